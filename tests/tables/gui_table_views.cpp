// The table views as the pages drive them: opening pages, header clicks, the delete and
// export buttons, and errors that must end in a box rather than leave a slot.
#include "main_window/mykiv.h"

#include "header_click.h"
#include "scripted_dialogs.h"
#include "stored_templates.h"
#include "test_paths.h"

#include "platform/xlsx.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QDate>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

#include "qt_print.h"

using kiv::Table;

namespace {

// Gives a test a temporary working folder, scripted dialogs and a window that is built late, so a
// test stores its files first and then opens the pages over them.
class TableViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests write their tables right after this, and the folder must exist by then: a file
        // opened for writing does not create its parent folder.
        work.makeDataFolder();
        today = QDate::currentDate().toString("yyyy-MM-dd");
        // 1 January is in the current year on any day the test runs; on 1 January itself it equals
        // `today`, which the tests allow for.
        newYear = QDate(QDate::currentDate().year(), 1, 1).toString("yyyy-MM-dd");
    }

    // The window is built at the first call and kept, so files must be stored before that call if
    // the window is to find them from the start. Later calls return the same window.
    MyKiv& window()
    {
        if (!win) win = std::make_unique<MyKiv>();
        return *win;
    }

    static QStringList column(const QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : "<none>");
        return out;
    }

    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }

    // Emits the signal alone: the connected slots run, but the header gets no mouse event and so
    // does not flip its own sort indicator. Tests of the arrow use `mouseClickHeader` instead.
    static void clickHeader(QTableWidget* t, int section) { Q_EMIT t->horizontalHeader()->sectionClicked(section); }

    static void mouseClickHeader(QTableWidget* t, int section) { kivtest::mouseClickHeader(t, section); }

    // Adds a whole row to the selection. There is no Clear flag, so rows selected before stay
    // selected, and `cellClicked` is not emitted, so nothing that waits for a click runs.
    static void selectRow(QTableWidget* t, int r)
    {
        t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Each entry must hold three texts: bill name, date, amount. They go to columns 0, 2 and 3;
    // the other five columns get fixed texts, so rows differ just where a test needs it.
    Table records(const QVector<QStringList>& nameDateAmount) const
    {
        Table t(kiv::RECORD_FIELDS);
        for (const QStringList& r : nameDateAmount) t.appendRow({r[0], "出票", r[1], r[2], "付", "收", "用", "备"});
        return t;
    }

    // Replaces the content with bytes that are no table. The function returns void because
    // ASSERT_TRUE needs that; a failed open ends this helper, not the test that called it.
    void damage(const QString& path) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a table");
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    // Declared after the folder and the dialogs, so it is destroyed before them: the window closes
    // while its working folder and the scripted answers still exist.
    std::unique_ptr<MyKiv> win;
    QString today;
    QString newYear;
};

}  // namespace

// Three records are stored, and the one dated 31 December last year must not show. The two left
// come last stored first: 现金支票, then 进账单. The bill names are stored as 转账支票, 现金支票, 进账单 and must be
// listed in pinyin order: jin, xian, zhuan.
TEST_F(TableViews, RecordsPageShowsThisYearsRecordsAndFillsItsLists)
{
    // The day just before `newYear`, so the two records stand on either side of the start of the
    // range.
    const QString lastYear = QDate(QDate::currentDate().year() - 1, 12, 31).toString("yyyy-MM-dd");
    kiv::writeTableFile(kiv::file_data, records({{"进账单", newYear, "1.00"}, {"旧", lastYear, "2.00"},
                                                 {"现金支票", today, "3.00"}}));
    kivtest::storeTemplates({"转账支票", "现金支票", "进账单"});
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"上海", "1", "", ""}, {"北京", "", "", ""}}));
    MyKiv& w = window();
    w.t0_an_sjlr->click();
    EXPECT_EQ(column(w.t1_bgk, 0), (QStringList{"现金支票", "进账单"}));
    const std::pair<int, int> widths[] = {{0, 100}, {1, 100}, {2, 90}, {3, 110}, {4, 250}, {5, 250}, {6, 200}};
    for (const auto& [c, width] : widths) EXPECT_EQ(w.t1_bgk->columnWidth(c), width) << c;
    EXPECT_EQ(items(w.t1_kk_pjmc), (QStringList{"进账单", "现金支票", "转账支票"}));
    // A unit with an account is listed as name, bar, account; 北京 has no account and stands without
    // the bar.
    EXPECT_EQ(items(w.t1_kk_skdw), (QStringList{"北京", "上海|1"}));
    EXPECT_EQ(w.t1_kk_cpdw->count(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The two date boxes give the same range in either order.
    w.t1_kk_rq->setDate(QDate(QDate::currentDate().year(), 1, 1));
    w.t1_kk_rq1->setDate(QDate::currentDate());
    w.t1_bgk_load();
    EXPECT_EQ(column(w.t1_bgk, 0), (QStringList{"现金支票", "进账单"}));
}

// Opening the records page gives two messages, one for the missing records and one for the missing
// templates that its bill list needs. The three other pages give one each, and a page without a
// file does not keep the next from opening.
TEST_F(TableViews, PagesWithoutFilesSayItAndGoOn)
{
    MyKiv& w = window();
    w.t0_an_sjlr->click();
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"无数据文件！", "无基础数据，请先设置字符坐标信息！"}));
    dialogs.shown.clear();
    w.t0_an_yhxx->click();
    w.t0_an_rysj->click();
    w.t0_an_zfzb->click();
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"无数据文件！", "无数据文件！", "无数据文件！"}));
    EXPECT_EQ(w.t4_bgk->columnCount(), 0);
}

// An exception that leaves a slot would end the program, so a read error has to become a box
// titled 错误. Both reads of the records page are tried, then the load, the deletion and the name
// list behind the templates page.
TEST_F(TableViews, DamagedFilesEndInAnErrorBox)
{
    damage(kiv::file_data);
    damage(kiv::file_zfzb);
    MyKiv& w = window();
    w.t0_an_sjlr->click();  // both the table and the bill-name list fail
    ASSERT_EQ(dialogs.shown.size(), 2);
    for (const kivtest::ShownBox& box : dialogs.shown) {
        EXPECT_EQ(box.title, "错误");
        EXPECT_EQ(box.icon, kiv::UserDialogs::Icon::Critical);
    }
    dialogs.shown.clear();
    w.t0_an_zfzb->click();
    // The file could not fill the view, so a row is made by hand: without a selected row the
    // delete button would have nothing to work on and would not get as far as reading the file.
    w.t4_bgk->setRowCount(1);
    w.t4_bgk->setColumnCount(1);
    selectRow(w.t4_bgk, 0);
    w.t4_an_sc->click();  // deletion reads the damaged file, then the name list fails too
    // Box 0 comes from opening the page; boxes 1 and 2 come from the delete button.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[1].title, "错误");
    EXPECT_EQ(dialogs.shown[2].title, "错误");
}

// The payees load first, so the view holds a row when the payers' file fails. If that row stayed,
// an export would write payees while the payers are chosen.
TEST_F(TableViews, AFileThatCannotBeReadEmptiesTheViewSoNothingStaleIsExported)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"收款甲", "1", "", ""}}));
    damage(kiv::file_fkdw);
    MyKiv& w = window();
    w.t0_an_yhxx->click();
    ASSERT_EQ(w.t2_bgk->rowCount(), 1);
    w.t2_dx_2->click();  // the payers' file is damaged
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(w.t2_bgk->rowCount(), 0);

    dialogs.shown.clear();
    // An answer is ready, so an export that went on would really write stale.xlsx and the last
    // check would catch it.
    dialogs.fileAnswers << work.file("stale");
    w.t2_an_dc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据导出！"});
    EXPECT_FALSE(QFile::exists(work.file("stale.xlsx")));
}

// Column 0 is 120 wide and columns 1 to 34 are 70; column 35 marks where that width ends.
TEST_F(TableViews, TemplatePageColumnWidthsAndNoHeaderSort)
{
    kivtest::storeTemplates({"乙", "甲"});
    MyKiv& w = window();
    w.t0_an_zfzb->click();
    EXPECT_EQ(w.t4_bgk->columnCount(), 39);
    EXPECT_EQ(w.t4_bgk->columnWidth(0), 120);
    for (int c = 1; c <= 34; ++c) EXPECT_EQ(w.t4_bgk->columnWidth(c), 70) << c;
    EXPECT_NE(w.t4_bgk->columnWidth(35), 70);
    EXPECT_TRUE(w.t4_bgk->horizontalHeader()->stretchLastSection());

    // Pinyin puts 甲 (jia) before 乙 (yi), so the stored order 乙, 甲 would turn round if this click
    // sorted. The counter `dj_col` must stay 0 as well, or the next click on another table would
    // sort the wrong way.
    clickHeader(w.t4_bgk, 0);
    EXPECT_EQ(w.dj_col, 0);
    EXPECT_EQ(column(w.t4_bgk, 0), (QStringList{"乙", "甲"}));
}

// `dj_col` counts the header clicks of the tables together: odd counts sort ascending, even counts
// descending. Three clicks over two tables therefore go ascending, descending, ascending.
TEST_F(TableViews, HeaderClicksShareOneCounter)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"上海", "9", "", ""}, {"北京", "10", "", ""}}));
    kiv::writeTableFile(kiv::file_data, records({{"甲", today, "987.00"}, {"乙", today, "1,234.56"}, {"丙", today, "12.50"}}));
    MyKiv& w = window();
    w.t0_an_yhxx->click();
    w.t0_an_sjlr->click();

    clickHeader(w.t1_bgk, 3);  // amounts by value, ascending
    // By value 12.50 comes before 987.00 and 1,234.56. Compared as text, 1,234.56 would come
    // first, since the comma sorts before the digit 2.
    EXPECT_EQ(column(w.t1_bgk, 3), (QStringList{"12.50", "987.00", "1,234.56"}));
    EXPECT_EQ(w.t1_bgk->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(w.t1_bgk->item(0, 2)->textAlignment(), int(Qt::AlignCenter));

    clickHeader(w.t2_bgk, 0);  // the next click anywhere sorts descending
    EXPECT_EQ(column(w.t2_bgk, 0), (QStringList{"上海", "北京"}));
    clickHeader(w.t2_bgk, 1);  // ascending, figures character by character
    // Accounts are texts: "10" comes before "9" because 1 is less than 9.
    EXPECT_EQ(column(w.t2_bgk, 1), (QStringList{"10", "9"}));
    EXPECT_EQ(w.dj_col, 3);
    EXPECT_TRUE(w.t2_bgk->horizontalHeader()->isSortIndicatorShown());

    // Files stay as they were; the next load shows the loader's order again.
    w.t2_bgk_load();
    EXPECT_EQ(column(w.t2_bgk, 0), (QStringList{"上海", "北京"}));
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw).column(0), (QVector<QString>{"上海", "北京"}));
}

// The five clicks count 1 to 5, so the order alternates whichever table is clicked. The third
// click is the second one on column 0 of `t2_bgk`: a header that flips by itself would turn to
// descending there, but count 3 means ascending.
TEST_F(TableViews, TheSortArrowShowsTheColumnAndDirectionApplied)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"北京", "2", "", ""}, {"上海", "1", "", ""}}));
    kiv::writeTableFile(kiv::file_data, records({{"甲", today, "1.00"}, {"乙", today, "2.00"}}));
    MyKiv& w = window();
    w.t0_an_sjlr->click();
    w.t0_an_yhxx->click();
    struct Click {
        QTableWidget* table;
        int section;
        Qt::SortOrder order;
        QStringList column;
    };
    // The counter is shared: each table's own header would otherwise flip on its own.
    const Click clicks[] = {
        {w.t2_bgk, 0, Qt::AscendingOrder, {"北京", "上海"}},
        {w.t1_bgk, 3, Qt::DescendingOrder, {"2.00", "1.00"}},
        {w.t2_bgk, 0, Qt::AscendingOrder, {"北京", "上海"}},
        {w.t2_bgk, 1, Qt::DescendingOrder, {"2", "1"}},
        {w.t2_bgk, 1, Qt::AscendingOrder, {"1", "2"}},
    };
    for (const Click& c : clicks) {
        mouseClickHeader(c.table, c.section);
        // Read after the click, so a failure names the number of the click that caused it.
        SCOPED_TRACE(w.dj_col);
        EXPECT_EQ(column(c.table, c.section), c.column);
        EXPECT_EQ(c.table->horizontalHeader()->sortIndicatorSection(), c.section);
        EXPECT_EQ(c.table->horizontalHeader()->sortIndicatorOrder(), c.order);
    }
}

// The same view shows another file when the choice changes, so the header texts and the number of
// columns must change with the rows: one column for 字体样式, four for 收款单位.
TEST_F(TableViews, RadioButtonsAndListSelectorReload)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"收款甲", "", "", ""}}));
    kiv::writeTableFile(kiv::file_fkdw, Table::fromRows(kiv::UNIT_FIELDS, {{"付款甲", "", "", ""}}));
    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"出票甲"}}));
    kiv::writeTableFile(kiv::file_font, Table::fromRows({"字体样式"}, {{"宋体"}}));
    MyKiv& w = window();
    w.t0_an_yhxx->click();
    EXPECT_EQ(column(w.t2_bgk, 0), QStringList{"收款甲"});
    w.t2_dx_2->click();
    EXPECT_EQ(column(w.t2_bgk, 0), QStringList{"付款甲"});
    w.t2_dx_2->click();  // already checked: loads again
    EXPECT_EQ(column(w.t2_bgk, 0), QStringList{"付款甲"});

    w.t0_an_rysj->click();
    EXPECT_EQ(column(w.t3_bgk, 0), QStringList{"出票甲"});
    EXPECT_EQ(w.t3_bgk->horizontalHeaderItem(0)->text(), "单位名称");
    w.t3_kk_lb->setCurrentText("字体样式");
    EXPECT_EQ(column(w.t3_bgk, 0), QStringList{"宋体"});
    EXPECT_EQ(w.t3_bgk->columnCount(), 1);
    EXPECT_EQ(w.t3_bgk->horizontalHeaderItem(0)->text(), "字体样式");
    w.t3_kk_lb->setCurrentText("收款单位");
    EXPECT_EQ(w.t3_bgk->columnCount(), 4);
    EXPECT_EQ(w.t3_bgk->columnWidth(0), 200);
    EXPECT_EQ(w.t3_bgk->columnWidth(1), 160);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Covers one accepted deletion, one declined and one on the templates page, whose effect reaches a
// list on another page.
TEST_F(TableViews, DeleteButtonsRemoveFromFileAndView)
{
    kiv::writeTableFile(kiv::file_data, records({{"甲", today, "1.00"}, {"乙", today, "2.00"}}));
    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"出票甲"}, {"出票乙"}}));
    kivtest::storeTemplates({"乙", "甲"});
    MyKiv& w = window();

    w.t0_an_sjlr->click();
    selectRow(w.t1_bgk, 0);  // shown last stored first: 乙
    dialogs.yesNoAnswers << true;
    w.t1_an_sc->click();
    EXPECT_EQ(column(w.t1_bgk, 0), QStringList{"甲"});
    EXPECT_EQ(kiv::readTableFile(kiv::file_data).column(0), QVector<QString>{"甲"});
    EXPECT_EQ(dialogs.last().text, "数据已成功删除！");

    w.t0_an_rysj->click();
    w.t3_kk->setText("出票");
    selectRow(w.t3_bgk, 1);
    // No answer is queued here, and the scripted question then counts as a no.
    w.t3_an_sc->click();  // declined: the query text is cleared all the same
    EXPECT_EQ(dialogs.last().text, "数据未删除！");
    EXPECT_EQ(w.t3_kk->text(), "");
    EXPECT_EQ(w.t3_bgk->rowCount(), 2);

    w.t0_an_zfzb->click();
    selectRow(w.t4_bgk, 0);
    dialogs.yesNoAnswers << true;
    w.t4_an_sc->click();
    // The bill list belongs to the records page, yet it must lose 乙 as soon as the template is
    // deleted on the templates page.
    EXPECT_EQ(items(w.t1_kk_pjmc), QStringList{"甲"});
}

TEST_F(TableViews, RememberedListDeletionHitsTheFileItsSelectorNames)
{
    struct List {
        const char* entry;
        QString file;
        QStringList columns;
    };
    // Pairs each selector entry with the file and the columns it stands for.
    const List lists[] = {
        {"收款单位", kiv::file_skdw, kiv::UNIT_FIELDS},
        {"付款单位", kiv::file_fkdw, kiv::UNIT_FIELDS},
        {"出票单位", kiv::file_cpdw, {"单位名称"}},
        {"字体样式", kiv::file_font, {"字体样式"}},
    };
    // Every list holds the same two texts, so a delete from the wrong file would find its row.
    auto store = [](const List& l) {
        QVector<QStringList> rows{{"同名"}, {"其他"}};
        // Rows are filled up to the width of the table: the unit lists have four columns, the
        // other two lists one.
        for (QStringList& row : rows)
            while (row.size() < l.columns.size()) row << "";
        kiv::writeTableFile(l.file, Table::fromRows(l.columns, rows));
    };
    for (const List& l : lists) store(l);
    MyKiv& w = window();
    w.t0_an_rysj->click();
    for (const List& chosen : lists) {
        SCOPED_TRACE(chosen.entry);
        w.t3_kk_lb->setCurrentText(chosen.entry);
        ASSERT_EQ(w.t3_bgk->rowCount(), 2);
        // `selectRow` adds to the selection, so what an earlier round left must go first.
        w.t3_bgk->clearSelection();
        selectRow(w.t3_bgk, 0);
        dialogs.yesNoAnswers << true;
        w.t3_an_sc->click();
        EXPECT_EQ(dialogs.last().text, "数据已成功删除！");
        const QVector<QString> left{"其他"};
        const QVector<QString> kept{"同名", "其他"};
        // The loops run over the same array by reference, so comparing addresses tells the chosen
        // list from the others: it has lost 同名, and the other three still hold both rows.
        for (const List& l : lists) EXPECT_EQ(kiv::readTableFile(l.file).column(0), &l == &chosen ? left : kept) << l.entry;
        // Puts the deleted row back, so the next round again starts with four full files.
        store(chosen);
    }
}

// Tries an export that works, one whose target folder does not exist and one from an empty view.
TEST_F(TableViews, ExportButtonsWriteTheViewOrReportTheFailure)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"甲", "0012", "", "1"}}));
    MyKiv& w = window();
    w.t0_an_yhxx->click();
    dialogs.fileAnswers << work.file("units");
    w.t2_an_dc->click();
    // Two boxes: the question for the file, then the message.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].proposed.startsWith("银行资料数据"));
    EXPECT_EQ(dialogs.shown[0].proposed.size(), QString("银行资料数据").size() + 14);
    EXPECT_EQ(dialogs.last().text, "导出数据已保存！");
    const QVector<QStringList> sheet = kiv::readXlsxFirstSheet(work.file("units.xlsx"));
    // The first sheet row holds the column names. The account 0012 must keep its zeros, so it has
    // to be written as text and not as a number. The chosen name "units" had no extension; the
    // file read here has one.
    EXPECT_EQ(sheet, (QVector<QStringList>{kiv::UNIT_FIELDS, {"甲", "0012", "", "1"}}));

    dialogs.shown.clear();
    dialogs.fileAnswers << work.file("no/such/folder/x.xlsx");
    w.t2_an_dc->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.last().title, "错误");

    dialogs.shown.clear();
    w.t0_an_sjlr->click();  // no records file: an empty view
    // Opening the page without its files has shown messages of its own; they must not mix with the
    // export's.
    dialogs.shown.clear();
    w.t1_an_dc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据导出！"});
}
