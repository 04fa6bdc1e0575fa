// Only a click fills a page's form; the arrow, Home, End and page keys move the current row
// or cell without filling it. 修改 and the template's 保存 must then write the form only over
// the row or cell it was filled from, and refuse with nothing written otherwise.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "stored_templates.h"
#include "test_paths.h"
#include "user_input.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QDate>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "qt_print.h"

using kiv::Table;

namespace {

const QString kOtherRow = "所选的行不是输入框中的数据，请单击要修改的数据！";
const QString kOtherCell = "所选的单元格不是输入框中的数据，请单击要修改的单元格！";

struct StoredTable {
    QStringList columns;
    QVector<QStringList> rows;
    bool operator==(const StoredTable& o) const { return columns == o.columns && rows == o.rows; }
};

void PrintTo(const StoredTable& t, std::ostream* os)
{
    *os << t.columns.join('|').toStdString();
    for (const QStringList& r : t.rows) *os << "\n  " << r.join('|').toStdString();
}

StoredTable stored(const QString& file)
{
    const Table t = kiv::readTableFile(file);
    StoredTable out{t.columnNames(), {}};
    for (int r = 0; r < t.rowCount(); ++r) out.rows << t.row(r);
    return out;
}

// With 年 placed too, beside 日期, where the Right key goes.
QStringList templateRow(const QString& name)
{
    QStringList row = kivtest::validTemplateRow(name);
    row[kiv::TEMPLATE_FIELDS.indexOf("年")] = "50,60";
    return row;
}

class FormSource : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    // The window shown, as clicks need, with one of its pages opened.
    MyKiv& shown(QPushButton* MyKiv::*pageButton)
    {
        win = std::make_unique<MyKiv>();
        win->resize(1200, 800);
        win->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        (win.get()->*pageButton)->click();
        dialogs.shown.clear();
        return *win;
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> win;
};

}  // namespace

TEST_F(FormSource, RecordsChangeWritesOnlyOverTheClickedRow)
{
    kivtest::storeTemplates({"ABC支票"});
    // Inside the page's first date range on any day; shown last stored first: 丙 above 乙.
    const QString day = QDate(QDate::currentDate().year(), 1, 1).toString("yyyy-MM-dd");
    const QStringList yi{"ABC支票", "出票公司", day, "300.00", "付款乙", "乙公司", "货款B", ""};
    const QStringList bing{"ABC支票", "出票公司", day, "200.00", "付款丙", "丙公司", "货款C", ""};
    kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, {yi, bing}));
    const QByteArray before = kivtest::fileBytes(kiv::file_data);

    struct Case {
        const char* what;
        int clicked;
        Qt::Key key;  // moves the current row to the other record
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Down", 0, Qt::Key_Down, Qt::NoModifier},
                          {"Ctrl+End", 0, Qt::Key_End, Qt::ControlModifier},
                          {"Page Down", 0, Qt::Key_PageDown, Qt::NoModifier},
                          {"Up", 1, Qt::Key_Up, Qt::NoModifier},
                          {"Ctrl+Home", 1, Qt::Key_Home, Qt::ControlModifier},
                          {"Page Up", 1, Qt::Key_PageUp, Qt::NoModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyKiv& w = shown(&MyKiv::t0_an_sjlr);
        ASSERT_EQ(w.t1_bgk->rowCount(), 2);
        kivtest::clickCell(w.t1_bgk, c.clicked, 1);
        const QString clickedPayee = w.t1_kk_skdw->currentText();
        QTest::keyClick(w.t1_bgk, c.key, c.modifiers);
        ASSERT_EQ(w.t1_bgk->currentRow(), 1 - c.clicked);
        EXPECT_EQ(w.t1_kk_skdw->currentText(), clickedPayee) << "a key fills nothing";
        kivtest::typeOver(w.t1_kk_yt, "键盘测试");
        dialogs.yesNoAnswers << true;  // should it ask, it would go ahead
        w.t1_an_xg->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{kOtherRow});
        EXPECT_EQ(dialogs.yesNoAnswers.size(), 1) << "no question asked";
        dialogs.yesNoAnswers.clear();
        EXPECT_TRUE(kivtest::fileBytes(kiv::file_data) == before) << "the records file changed";
    }

    // A click on the highlighted row fills the form from it; then 修改 changes that record,
    // and again after a change, until a key moves away.
    MyKiv& w = shown(&MyKiv::t0_an_sjlr);
    kivtest::clickCell(w.t1_bgk, 0, 1);
    QTest::keyClick(w.t1_bgk, Qt::Key_Down);
    kivtest::clickCell(w.t1_bgk, 1, 1);
    ASSERT_EQ(w.t1_kk_skdw->currentText(), "乙公司");
    kivtest::typeOver(w.t1_kk_yt, "键盘测试");
    dialogs.yesNoAnswers << true;
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    QStringList changed = yi;
    changed[6] = "键盘测试";
    EXPECT_EQ(stored(kiv::file_data), (StoredTable{kiv::RECORD_FIELDS, {changed, bing}}));

    kivtest::typeOver(w.t1_kk_bz, "再改");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    changed[7] = "再改";
    EXPECT_EQ(stored(kiv::file_data), (StoredTable{kiv::RECORD_FIELDS, {changed, bing}}));

    const QByteArray changedBytes = kivtest::fileBytes(kiv::file_data);
    QTest::keyClick(w.t1_bgk, Qt::Key_Up);
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kOtherRow});
    dialogs.yesNoAnswers.clear();
    EXPECT_TRUE(kivtest::fileBytes(kiv::file_data) == changedBytes);
}

TEST_F(FormSource, BankChangeWritesOnlyOverTheClickedRowAndNewEndsTheChoice)
{
    const QStringList x{"新单位X", "111", "", ""};
    const QStringList ding{"丁公司", "444", "", ""};
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {x, ding}));
    const QByteArray before = kivtest::fileBytes(kiv::file_skdw);

    MyKiv& w = shown(&MyKiv::t0_an_yhxx);
    ASSERT_EQ(w.t2_bgk->item(1, 0)->text(), "丁公司");
    kivtest::clickCell(w.t2_bgk, 0, 0);
    QTest::keyClick(w.t2_bgk, Qt::Key_Down);
    ASSERT_EQ(w.t2_bgk->currentRow(), 1);
    EXPECT_EQ(w.t2_kk_dwmc->text(), "新单位X");
    kivtest::typeOver(w.t2_kk_zh, "999");
    dialogs.yesNoAnswers << true;
    w.t2_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{kOtherRow});
    dialogs.yesNoAnswers.clear();
    EXPECT_TRUE(kivtest::fileBytes(kiv::file_skdw) == before);

    // 新增 empties the form: nothing is chosen until a row is clicked.
    kivtest::clickCell(w.t2_bgk, 0, 0);
    w.t2_an_xz->click();
    kivtest::typeText(w.t2_kk_dwmc, "新单位Y");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t2_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要修改的数据！"});
    dialogs.yesNoAnswers.clear();
    EXPECT_TRUE(kivtest::fileBytes(kiv::file_skdw) == before);

    kivtest::clickCell(w.t2_bgk, 1, 0);
    kivtest::typeOver(w.t2_kk_zh, "999");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t2_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    EXPECT_EQ(stored(kiv::file_skdw), (StoredTable{kiv::UNIT_FIELDS, {x, {"丁公司", "999", "", ""}}}));
}

TEST_F(FormSource, TemplateSaveWritesOnlyTheCellTheLabelNames)
{
    const QStringList jin = templateRow("进账单"), other = templateRow("转账支票");
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {jin, other}));
    const QByteArray before = kivtest::fileBytes(kiv::file_zfzb);
    const int date = kiv::TEMPLATE_FIELDS.indexOf("日期");
    const int year = kiv::TEMPLATE_FIELDS.indexOf("年");
    ASSERT_EQ(year, date + 1);

    MyKiv& w = shown(&MyKiv::t0_an_zfzb);
    w.t4_an_xg->click();  // the edit row opens
    kivtest::clickCell(w.t4_bgk, 0, date);
    ASSERT_EQ(w.t4_bq->text(), "『进账单“日期”』坐标参数:");
    struct Move {
        const char* what;
        Qt::Key key;
        int row, column;
    };
    for (const Move& m : {Move{"Right", Qt::Key_Right, 0, year}, Move{"Down", Qt::Key_Down, 1, date}}) {
        SCOPED_TRACE(m.what);
        kivtest::clickCell(w.t4_bgk, 0, date);
        QTest::keyClick(w.t4_bgk, m.key);
        ASSERT_EQ(w.t4_bgk->currentRow(), m.row);
        ASSERT_EQ(w.t4_bgk->currentColumn(), m.column);
        kivtest::typeOver(w.t4_kk_cs, "70,80");
        dialogs.shown.clear();
        dialogs.yesNoAnswers << true;
        w.t4_an_bc->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{kOtherCell});
        dialogs.yesNoAnswers.clear();
        EXPECT_EQ(w.t4_bq->text(), "『进账单“日期”』坐标参数:");
        EXPECT_TRUE(kivtest::fileBytes(kiv::file_zfzb) == before);
    }

    // The cell clicked takes the text, and again after a save.
    kivtest::clickCell(w.t4_bgk, 0, date);
    kivtest::typeOver(w.t4_kk_cs, "70,80");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true << true;
    w.t4_an_bc->click();
    kivtest::typeOver(w.t4_kk_cs, "71,81");
    w.t4_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"参数已修改！", "参数已修改！"}));
    QStringList changed = jin;
    changed[date] = "71,81";
    EXPECT_EQ(stored(kiv::file_zfzb), (StoredTable{kiv::TEMPLATE_FIELDS, {changed, other}}));

    // The plain label of an edit row opened after the click names no cell: the current one
    // takes the text.
    w.t4_an_xg->click();
    w.t4_an_xg->click();
    ASSERT_EQ(w.t4_bq->text(), "『票据』坐标参数:");
    QTest::keyClick(w.t4_bgk, Qt::Key_Right);
    kivtest::typeOver(w.t4_kk_cs, "90,95");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t4_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"参数已修改！"});
    changed[year] = "90,95";
    EXPECT_EQ(stored(kiv::file_zfzb), (StoredTable{kiv::TEMPLATE_FIELDS, {changed, other}}));
}
