// A view that the pages fill again shows new rows under the positions the user had chosen:
// print, delete and change must then act as with nothing chosen, never on the row that
// happens to stand where the chosen one stood. A header sort moves the rows themselves:
// the choice goes with its records.
#include "main_window/mykiv.h"
#include "print_dialog/mydy.h"

#include "header_click.h"
#include "scripted_dialogs.h"
#include "stored_templates.h"
#include "test_paths.h"
#include "user_input.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/view_rows.h"

#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "qt_print.h"

using kiv::Table;

namespace {

// One record in the order of the stored columns. Mind the parameters: the amount comes before the
// date here, but after it in the row.
QStringList rec(const QString& name, const QString& amount, const QString& date)
{
    return {name, "出票", date, amount, "付款", "收款", "货款", ""};
}

// Runs an event loop for the given time, so timers and queued calls of the window are served. A
// plain sleep would hold them up.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

using kivtest::mouseClickHeader;

// A 进账单 template with the margins and places the print needs.
void storePrintableTemplate()
{
    // Built by walking `TEMPLATE_FIELDS`, so the texts stand in the order of the columns whatever
    // place a field has there.
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        if (f == "票据名称") row << "进账单";
        else if (f == "金额栏数") row << "6";
        else if (f == "整体边距") row << "10,20";
        else if (f == "金额") row << "300,150";
        else row << QString();
    }
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {row}));
}

// The first row whose cell in `column` has exactly this text, or -1. Tests find a record by its
// text because a sort changes its row number; cells without an item are passed over.
int rowOf(const QTableWidget* t, int column, const QString& text)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, column) && t->item(r, column)->text() == text) return r;
    return -1;
}


// Gives a test its own working folder, scripted answers and a window. Tests with several cases
// reset `win` and store the files again, so that no choice, form content or deleted row passes
// from one case to the next.
class ViewSelection : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    MyKiv& window()
    {
        // After `win.reset()` the next call builds a new window, which then reads the files as
        // they are at that time.
        if (!win) win = std::make_unique<MyKiv>();
        return *win;
    }

    // As the user chooses: a click on the first row (which fills the form), Ctrl+click on the others.
    static void choose(QTableWidget* t, const QVector<int>& rows, int column = 1)
    {
        // Needs at least one row. Setting the current cell does not emit `cellClicked`, and that
        // signal is what fills the form, so the next line sends it by hand. The other rows are
        // added without moving the current one, which stays at `rows.first()`.
        t->setCurrentCell(rows.first(), column);
        Q_EMIT t->cellClicked(rows.first(), column);
        for (int r : rows.mid(1))
            t->selectionModel()->select(t->model()->index(r, column),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Checks the current cell as well as the selection: 修改 can work from the current row when
    // nothing is selected, so an empty selection alone would not keep it from acting.
    static void expectNothingChosen(const QTableWidget* t)
    {
        EXPECT_TRUE(t->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_EQ(t->currentRow(), -1);
        EXPECT_EQ(t->currentColumn(), -1);
    }

    // 打印, 删除 and 修改 act as with nothing chosen, and the records file stays as it is.
    void expectRecordsActionsRefuse(MyKiv& w)
    {
        // Read at this point, after the view was filled again, so that what an import or a
        // deletion has just written belongs to the expected content.
        const QByteArray stored = kivtest::fileBytes(kiv::file_data);
        dialogs.shown.clear();
        dialogs.yesNoAnswers << true << true;  // should anything ask, it would go ahead
        w.t1_an_dy->click();
        w.t1_an_sc->click();
        w.t1_an_xg->click();
        // The messages come in the order of the three clicks. A question or a message of success
        // in between would break the comparison.
        EXPECT_EQ(dialogs.messageTexts(), (QStringList{"未选择打印数据！", "未选择要删除的数据！", "未选择要修改的数据！"}));
        EXPECT_TRUE(kivtest::fileBytes(kiv::file_data) == stored) << "the records file changed";
    }

    // A new window shown, as real clicks need, on the records page with `records` stored.
    MyKiv& shownRecordsPage(const QVector<QStringList>& records)
    {
        // The old window goes before the files are replaced, so it cannot react to them, and the
        // new one reads them when its page opens.
        win.reset();
        storePrintableTemplate();
        kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, records));
        MyKiv& w = window();
        w.resize(1200, 800);
        w.show();
        // Mouse clicks are aimed at positions of visible cells, so the window must be on screen
        // first. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.t0_an_sjlr->click();
        return w;
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    // Declared last, so destroyed first: the window closes while the folder and the dialogs it
    // uses are still there.
    std::unique_ptr<MyKiv> win;
};

}  // namespace

// Each case chooses rows, has the view filled again in its own way and then expects nothing chosen
// and three refusals. If a choice outlived the refill, the button would act on whatever record had
// moved into that row.
TEST_F(ViewSelection, RecordsPagePrintDeleteAndChangeRefuseAfterTheViewIsFilledAgain)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Shown last stored first: row 2 is 进账单 12,345.60; the query for 转账凭证 puts
    // 转账凭证 66,666.66 in that row.
    const QVector<QStringList> records{
        rec("转账凭证", "1.00", today),     rec("转账凭证", "2.00", today), rec("转账凭证", "66,666.66", today),
        rec("进账单", "12,345.60", today), rec("进账单", "5.00", today),   rec("现金支票", "7.00", today)};

    // `chosen` holds row numbers of the view as first shown, and `refill` is the step that fills
    // it again. It returns nothing, so ASSERT can be used inside it.
    struct Case {
        const char* name;
        QVector<int> chosen;
        std::function<void(MyKiv&)> refill;
    };
    const Case cases[] = {
        {"query",
         {2},
         [&](MyKiv& w) {
             w.t1_an_cx->click();  // clears the form
             w.t1_kk_pjmc->setCurrentText("转账凭证");
             w.t1_an_cx->click();
             ASSERT_EQ(w.t1_bgk->rowCount(), 3);
             // Row 2 was chosen as 进账单 12,345.60 and now shows another bill with another amount: a
             // choice kept by position would print or delete this one.
             ASSERT_EQ(w.t1_bgk->item(2, 3)->text(), "66,666.66");
         }},
        {"import and its reload",
         {0, 2},
         [&](MyKiv& w) {
             // The records page shows the range between its two dates. Without moving one of them
             // back to 2023, the imported rows would stay out of view and the reload could not be
             // seen in the row count.
             w.t1_kk_rq1->setDate(QDate(2023, 1, 1));  // the workbook's records are of 2023
             dialogs.fileAnswers.enqueue(kivtest::testFixture("records/openpyxl_records.xlsx"));
             w.t1_an_dr->click();
             ASSERT_EQ(dialogs.last().text, "成功导入4条数据！");
             // The reload does not come within the click but later, from the event loop. The check
             // that follows proves it has come; otherwise the choice would be tested on the old
             // rows.
             wait(300);
             ASSERT_GT(w.t1_bgk->rowCount(), 6);  // the reload came
         }},
        {"the page opened again",
         {4},
         [&](MyKiv& w) {
             // The same six records return to the same rows, so the choice would still fit; it
             // must be dropped all the same.
             w.t0_an_sjlr->click();
             ASSERT_EQ(w.t1_bgk->rowCount(), 6);
         }},
        {"a delete that reloads",
         {0, 1},
         [&](MyKiv& w) {
             // One chosen row is no longer stored: the view is loaded again after the delete.
             QVector<QStringList> left = records;
             // Takes 现金支票 7.00 out of the file while the view still shows it at row 0, which is
             // chosen. The deletion then finds just the other chosen record, 进账单 5.00: of six
             // records one was gone and one is deleted, so four are shown.
             left.removeLast();
             kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, left));
             dialogs.yesNoAnswers << true;
             w.t1_an_sc->click();
             ASSERT_TRUE(dialogs.last().text.startsWith("已删除 1 条数据")) << dialogs.last().text.toStdString();
             ASSERT_EQ(w.t1_bgk->rowCount(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win.reset();
        dialogs.shown.clear();
        kivtest::storeTemplates({"进账单", "转账凭证", "现金支票", "转账支票"});
        kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, records));
        MyKiv& w = window();
        w.t0_an_sjlr->click();
        ASSERT_EQ(w.t1_bgk->rowCount(), 6);
        choose(w.t1_bgk, c.chosen);
        c.refill(w);
        // An ASSERT that fails inside `refill` leaves that lambda alone; this ends the test before
        // it checks a view that was not set up.
        if (HasFatalFailure()) return;

        expectNothingChosen(w.t1_bgk);
        expectRecordsActionsRefuse(w);
    }
}

// The view shows 3.00, 2.00, 1.00 and the first two are deleted. The row that is left moves up to
// row 0, where a deleted one stood, and must not count as chosen.
TEST_F(ViewSelection, ADeleteLeavesNothingToPrintOrDeleteAgain)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    kivtest::storeTemplates({"进账单"});
    kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, {rec("进账单", "1.00", today),
                                                                            rec("进账单", "2.00", today),
                                                                            rec("进账单", "3.00", today)}));
    MyKiv& w = window();
    w.t0_an_sjlr->click();
    choose(w.t1_bgk, {0, 1});
    dialogs.yesNoAnswers << true;
    w.t1_an_sc->click();
    ASSERT_EQ(dialogs.last().text, "数据已成功删除！");
    ASSERT_EQ(w.t1_bgk->rowCount(), 1);
    expectNothingChosen(w.t1_bgk);  // Qt would make the remaining row current
    expectRecordsActionsRefuse(w);
}

// The form stays filled while the list under it changes, so 修改 could write the typed account 99
// over a unit the user did not choose. Row 1 is chosen as 收款乙; afterwards it may hold 付款乙 or 收款丙.
TEST_F(ViewSelection, BankPageChangeRefusesAfterItsListIsLoadedAgain)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"收款甲", "1", "", ""},
                                                                          {"收款乙", "2", "", ""},
                                                                          {"收款丙", "3", "", ""}}));
    kiv::writeTableFile(kiv::file_fkdw, Table::fromRows(kiv::UNIT_FIELDS, {{"付款甲", "4", "", ""},
                                                                          {"付款乙", "5", "", ""},
                                                                          {"付款丙", "6", "", ""}}));
    struct Case {
        const char* name;
        std::function<void(MyKiv&)> refill;
    };
    const Case cases[] = {
        {"the payers shown", [](MyKiv& w) { w.t2_dx_2->click(); }},
        {"a query",
         [](MyKiv& w) {
             // 收款丙 comes to stand where the chosen 收款乙 stood.
             w.t2_an_cx->click();  // "清空/查询" clears the fields first
             // The bar separates alternatives: 甲 or 丙 matches 收款甲 and 收款丙 and leaves 收款乙 out, so
             // 收款丙 moves up to row 1.
             w.t2_kk_dwmc->setText("甲|丙");
             w.t2_an_cx->click();
             ASSERT_EQ(w.t2_bgk->rowCount(), 2);
             ASSERT_EQ(w.t2_bgk->item(1, 0)->text(), "收款丙");
             // Set after the query, because the clearing emptied the fields and an account present
             // earlier would have narrowed the search.
             w.t2_kk_zh->setText("99");
         }},
        {"a unit saved",
         [](MyKiv& w) {
             w.t2_kk_dwmc->setText("收款丁");
             w.t2_an_bc->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win.reset();
        MyKiv& w = window();
        w.t0_an_yhxx->click();
        choose(w.t2_bgk, {1});  // fills the fields with 收款乙
        w.t2_kk_zh->setText("99");
        c.refill(w);
        if (HasFatalFailure()) return;
        // Row 1, the one chosen, must still exist; otherwise a refusal would prove nothing about a
        // choice kept by position.
        ASSERT_GE(w.t2_bgk->rowCount(), 2);

        expectNothingChosen(w.t2_bgk);
        // Both files are compared because the page writes to either, depending on the radio
        // button. They are read after the refill, so the unit saved by the last case is included.
        const QByteArray payees = kivtest::fileBytes(kiv::file_skdw);
        const QByteArray payers = kivtest::fileBytes(kiv::file_fkdw);
        dialogs.shown.clear();
        dialogs.yesNoAnswers << true;
        w.t2_an_xg->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要修改的数据！"});
        EXPECT_TRUE(kivtest::fileBytes(kiv::file_skdw) == payees) << "the payees file changed";
        EXPECT_TRUE(kivtest::fileBytes(kiv::file_fkdw) == payers) << "the payers file changed";
    }
}

// Here the choice must survive. Each case chooses by text, sorts by header clicks, checks that
// selection and current row went along and then acts. The stored rows keep their order throughout:
// a sort moves the rows of the view, not those of the file.
TEST_F(ViewSelection, AfterAHeaderSortTheActionsTakeTheChosenRecords)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Told apart by their drawers; shown last stored first: 丙 2.00, 乙 1.00, 甲 3.00.
    const auto record = [&](const QString& drawer, const QString& amount, const QString& remark = "") {
        return QStringList{"进账单", drawer, today, amount, "付款", "收款", "货款", remark};
    };
    const QStringList jia = record("甲", "3.00"), yi = record("乙", "1.00"), bing = record("丙", "2.00");
    const auto unit = [](const QString& name, const QString& account) { return QStringList{name, account, "", ""}; };
    const QStringList jiaUnit = unit("甲公司", "3"), yiUnit = unit("乙公司", "1"), bingUnit = unit("丙公司", "2");

    // One action on one page. `open` shows the page and returns its view, `act` presses the
    // button, and `stored` is the whole content expected in `file` afterwards, in stored order.
    struct Case {
        const char* name;
        std::function<QTableWidget*(MyKiv&)> open;
        int keyColumn;           // the column that tells the rows apart
        QStringList chosen;      // its texts; the first is clicked, the others Ctrl+clicked
        int sortColumn;
        int headerClicks;        // 1: ascending, 2: descending
        std::function<void(MyKiv&)> act;
        QString box;             // the box that ends the action ("": none)
        QString file;
        QVector<QStringList> stored;
    };
    const auto records = [](MyKiv& w) { w.t0_an_sjlr->click(); return w.t1_bgk; };
    const auto payees = [](MyKiv& w) { w.t0_an_yhxx->click(); return w.t2_bgk; };
    const auto drawers = [](MyKiv& w) { w.t0_an_rysj->click(); return w.t3_bgk; };
    // Queues one yes for the question that 删除 and 修改 ask before they write.
    const auto yes = [this] { dialogs.yesNoAnswers << true; };
    const Case cases[] = {
        {"records: delete one", records, 1, {"丙"}, 3, 1,
         [&](MyKiv& w) { yes(); w.t1_an_sc->click(); }, "数据已成功删除！", kiv::file_data, {jia, yi}},
        {"records: delete two, descending", records, 1, {"乙", "丙"}, 3, 2,
         [&](MyKiv& w) { yes(); w.t1_an_sc->click(); }, "数据已成功删除！", kiv::file_data, {jia}},
        {"records: change", records, 1, {"乙"}, 3, 2,
         [&](MyKiv& w) {
             // The form was filled when 乙 was chosen, before the sort. Changing the remark alone
             // shows that its other fields still belong to 乙.
             w.t1_kk_bz->setText("改");
             yes();
             w.t1_an_xg->click();
         },
         "数据已修改！", kiv::file_data, {jia, record("乙", "1.00", "改"), bing}},
        {"records: print", records, 1, {"乙", "丙"}, 1, 1,
         [&](MyKiv& w) {
             w.t1_an_dy->click();
             // The cast gives null when no print window opened; the texts of the boxes shown then
             // tell why.
             auto* dy = qobject_cast<MyDy*>(w.dy_window.data());
             ASSERT_NE(dy, nullptr) << dialogs.messageTexts().join(" | ").toStdString();
             // Pinyin order of the drawers: 丙 bing, 甲 jia, 乙 yi; printed in table order.
             EXPECT_EQ(dy->raw_data.final_data.column("金额"), (QVector<QString>{"2.00", "1.00"}));
             dy->close();
         },
         "", kiv::file_data, {jia, yi, bing}},
        {"bank: change", payees, 0, {"丙公司"}, 1, 1,
         [&](MyKiv& w) {
             w.t2_kk_zh->setText("22");
             yes();
             w.t2_an_xg->click();
         },
         "数据已修改！", kiv::file_skdw, {jiaUnit, yiUnit, unit("丙公司", "22")}},
        {"lists: delete", drawers, 0, {"乙"}, 0, 2,
         [&](MyKiv& w) { yes(); w.t3_an_sc->click(); }, "数据已成功删除！", kiv::file_cpdw, {{"甲"}, {"丙"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is built anew for each case, since the one before may have deleted or changed
        // rows in these files.
        win.reset();
        storePrintableTemplate();
        kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, {jia, yi, bing}));
        kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {jiaUnit, yiUnit, bingUnit}));
        kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"甲"}, {"乙"}, {"丙"}}));
        MyKiv& w = window();
        QTableWidget* view = c.open(w);
        ASSERT_EQ(view->rowCount(), 3);
        QVector<int> rows;
        for (const QString& text : c.chosen) rows << rowOf(view, c.keyColumn, text);
        choose(view, rows, c.keyColumn);
        for (int i = 0; i < c.headerClicks; ++i) mouseClickHeader(view, c.sortColumn);
        // A sort that left the row in place would pass even if the choice went by position. For
        // example 丙 with 2.00 starts at row 0, and sorting by amount gives 1.00, 2.00, 3.00, so it
        // must now be at row 1.
        ASSERT_NE(rowOf(view, c.keyColumn, c.chosen.first()), rows.first()) << "the sort moved the chosen row";

        EXPECT_EQ(view->currentRow(), rowOf(view, c.keyColumn, c.chosen.first()));
        QStringList chosenNow;
        for (int r : kiv::selectedViewRows(view)) chosenNow << view->item(r, c.keyColumn)->text();
        // Both lists are sorted, because the sort of the view may turn round the order in which
        // the chosen rows are read. What counts here is which records are chosen.
        QStringList chosenSorted = c.chosen;
        std::sort(chosenSorted.begin(), chosenSorted.end());
        std::sort(chosenNow.begin(), chosenNow.end());
        EXPECT_EQ(chosenNow, chosenSorted);

        dialogs.shown.clear();
        c.act(w);
        if (HasFatalFailure()) return;
        // Printing ends without a box, which the case states as an empty text.
        EXPECT_EQ(dialogs.shown.isEmpty() ? QString() : dialogs.last().text, c.box)
            << dialogs.messageTexts().join(" | ").toStdString();
        const Table after = kiv::readTableFile(c.file);
        QVector<QStringList> rowsAfter;
        for (int r = 0; r < after.rowCount(); ++r) rowsAfter << after.row(r);
        EXPECT_EQ(rowsAfter, c.stored);
    }
}

namespace {

// Six records told apart by their drawers, amounts falling from 甲 to 己: shown 甲 to 己 from
// the top, and a sort by amount turns the order round.
const QStringList kDrawers{"甲", "乙", "丙", "丁", "戊", "己"};

// Builds the rows from 己 up to 甲. The amount is 6 minus the index, so 己 gets 1.00 and 甲 gets 6.00.
// In the result 己 is at index 0, 乙 at 4 and 甲 at 5; the tests below use these positions.
QVector<QStringList> sixRecords()
{
    const QString day = QDate(QDate::currentDate().year(), 1, 1).toString("yyyy-MM-dd");
    QVector<QStringList> rows;
    for (int i = kDrawers.size() - 1; i >= 0; --i)  // shown last stored first
        rows << QStringList{"进账单", kDrawers[i], day, QString::number(kDrawers.size() - i) + ".00", "付款", "收款", "货款", ""};
    return rows;
}

// Reads the file and not the view, so that a change which reached just one of them is noticed.
QVector<QStringList> storedRecords()
{
    const Table t = kiv::readTableFile(kiv::file_data);
    QVector<QStringList> rows;
    for (int r = 0; r < t.rowCount(); ++r) rows << t.row(r);
    return rows;
}

}  // namespace

// A click on 甲, Ctrl+click on 丙 and Shift+click on 戊 choose 甲 and the range 丙 to 戊. Header clicks
// before the last step must not alter that: the range has to start from the record 丙, not from the
// row number it had. One click turns the six rows round, two bring them back, and the range stays
// the same three records.
TEST_F(ViewSelection, AfterAHeaderSortCtrlAndShiftClicksChooseAsWithoutIt)
{
    const QVector<QStringList> records = sixRecords();
    for (int headerClicks : {0, 1, 2}) {
        SCOPED_TRACE("header clicks between: " + std::to_string(headerClicks));
        MyKiv& w = shownRecordsPage(records);
        QTableWidget* view = w.t1_bgk;
        ASSERT_EQ(view->rowCount(), 6);
        ASSERT_EQ(view->item(0, 1)->text(), "甲");
        kivtest::clickCell(view, rowOf(view, 1, "甲"), 1);
        kivtest::clickCell(view, rowOf(view, 1, "丙"), 1, Qt::ControlModifier);
        for (int i = 0; i < headerClicks; ++i) mouseClickHeader(view, 3);
        kivtest::clickCell(view, rowOf(view, 1, "戊"), 1, Qt::ShiftModifier);

        QStringList chosen;
        for (int r : kiv::selectedViewRows(view)) chosen << view->item(r, 1)->text();
        // Orders the names as in `kDrawers`, since after one header click the view gives them from
        // the other end.
        std::sort(chosen.begin(), chosen.end(), [](const QString& a, const QString& b) {
            return kDrawers.indexOf(a) < kDrawers.indexOf(b);
        });
        EXPECT_EQ(chosen, (QStringList{"甲", "丙", "丁", "戊"}));

        dialogs.shown.clear();
        dialogs.yesNoAnswers << true;
        w.t1_an_sc->click();
        EXPECT_EQ(dialogs.last().text, "数据已成功删除！");
        // Four of the six are deleted. Index 0 is 己 and index 4 is 乙, because the records are
        // stored in reverse.
        EXPECT_EQ(storedRecords(), (QVector<QStringList>{records[0], records[4]})) << "己 and 乙 are left";
    }
}

// Deselecting a row leaves it current, and the form stays filled from it. Sorting by amount moves
// 乙 from row 1 to row 4; the current row has to follow, or 修改 would take the form for that of
// another record.
TEST_F(ViewSelection, ACurrentRowWithNothingChosenGoesWithItsRecordThroughASort)
{
    const QVector<QStringList> records = sixRecords();
    MyKiv& w = shownRecordsPage(records);
    QTableWidget* view = w.t1_bgk;
    kivtest::clickCell(view, rowOf(view, 1, "乙"), 1);  // fills the form
    // Ctrl+click on a selected row takes it out of the selection but keeps it as the current one.
    kivtest::clickCell(view, rowOf(view, 1, "乙"), 1, Qt::ControlModifier);
    ASSERT_FALSE(view->selectionModel()->hasSelection());
    mouseClickHeader(view, 3);
    ASSERT_EQ(view->item(view->currentRow(), 1)->text(), "乙");

    kivtest::typeOver(w.t1_kk_bz, "改");
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    QVector<QStringList> expected = records;
    // Index 4 is 乙, since 己 is stored first; column 7 is the last field, the one the form's
    // `t1_kk_bz` writes.
    expected[4][7] = "改";  // 乙
    EXPECT_EQ(storedRecords(), expected);
}
