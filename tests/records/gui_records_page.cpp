// The records page driven through its buttons: save, click, change, query, range ends and
// import, with every box the user sees.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "stored_templates.h"
#include "test_paths.h"
#include "user_input.h"

#include "records/record_form.h"
#include "records/record_view.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/view_rows.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "../tables/qt_print.h"

using kiv::Table;

namespace {

// Builds one record row in the column order of the stored table: bill name, drawer, date, amount,
// payer, payee, purpose, remark. The texts must already be in stored form, so the amount is
// "10.00" and not "10", because the tests compare rows text by text.
QStringList rec(const QString& name, const QString& date, const QString& amount, const QString& remark = "")
{
    return {name, "出票", date, amount, "付款", "收款", "货款", remark};
}

// Each test gets its own work folder, scripted dialogs and, on first use, a window. Messages, file
// choices and yes/no questions are answered from queues in dialogs and recorded in dialogs.shown,
// so a click returns without a user.
class RecordsPage : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    // The window is made on the first call and reused after that. A test can therefore store
    // templates or records before the window exists, and win.reset() followed by another call
    // gives a fresh window on the current files.
    MyKiv& window()
    {
        if (!win) win = std::make_unique<MyKiv>();
        return *win;
    }

    // The page opened as the user opens it, with the boxes of opening forgotten.
    MyKiv& openPage()
    {
        MyKiv& w = window();
        w.t0_an_sjlr->click();
        // Clearing here lets a test count boxes from zero: what shows up in dialogs.shown
        // afterwards was caused by the test's own steps.
        dialogs.shown.clear();
        return w;
    }

    // Replaces the whole records file with these rows in the given order. A window that is already
    // open is not told, which one test uses to change the file behind the view.
    void storeRecords(const QVector<QStringList>& rows) const
    {
        kiv::writeTableFile(kiv::file_data, Table::fromRows(kiv::RECORD_FIELDS, rows));
    }

    // Reads a table file back from disk as plain rows, in file order, so a check sees what was
    // really written and not what the view shows. Without an argument it reads the records; the
    // unit lists are passed by name.
    static QVector<QStringList> stored(const QString& file = kiv::file_data)
    {
        const Table t = kiv::readTableFile(file);
        QVector<QStringList> rows;
        for (int r = 0; r < t.rowCount(); ++r) rows << t.row(r);
        return rows;
    }

    static QStringList viewRow(const QTableWidget* t, int r)
    {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c) out << (t->item(r, c) ? t->item(r, c)->text() : "<none>");
        return out;
    }

    static QVector<QStringList> viewRows(const QTableWidget* t)
    {
        QVector<QStringList> rows;
        for (int r = 0; r < t->rowCount(); ++r) rows << viewRow(t, r);
        return rows;
    }

    // Sets the form through the widgets' setters, not by keys. The drawer is fixed as "出 票" with a
    // space inside, so a saved row holding "出票" also shows that the space was taken out. The range
    // ends, t1_kk_rq1 and t1_kk_je1, are left as they are.
    static void fillForm(MyKiv& w, const QString& name, const QDate& date, double amount, const QString& payer,
                         const QString& payee, const QString& purpose, const QString& remark)
    {
        w.t1_kk_pjmc->setCurrentText(name);
        w.t1_kk_cpdw->setCurrentText("出 票");
        w.t1_kk_rq->setDate(date);
        w.t1_kk_je->setValue(amount);
        w.t1_kk_fkdw->setCurrentText(payer);
        w.t1_kk_skdw->setCurrentText(payee);
        w.t1_kk_yt->setText(purpose);
        w.t1_kk_bz->setText(remark);
    }

    // As the user types it: the box's text replaced key by key.
    static void typeAmount(MyKiv& w, const QString& text)
    {
        w.t1_kk_je->selectAll();
        // Deleting the selected text first means the typed keys land in an empty box and don't mix
        // with the old amount or its separators.
        QTest::keyClick(w.t1_kk_je, Qt::Key_Delete);
        QTest::keyClicks(w.t1_kk_je, text);
    }

    static void clickRow(MyKiv& w, int row)
    {
        // setCurrentCell moves the current cell but does not emit cellClicked, so the signal is
        // sent by hand on the next line. Both are needed to stand in for a real click.
        w.t1_bgk->setCurrentCell(row, 0);
        Q_EMIT w.t1_bgk->cellClicked(row, 0);
    }

    // Waits with a running event loop, so timers and queued calls of the page are carried out
    // meanwhile; a plain sleep would hold them back.
    static void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    void import(MyKiv& w, const QString& fixture)
    {
        // The answer has to be queued before the click, because the file dialog is asked for and
        // answered inside click().
        dialogs.fileAnswers.enqueue(kivtest::testFixture("records/" + fixture));
        w.t1_an_dr->click();
    }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // while the dialogs and the work folder it may still use exist.
    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> win;
    // Same text form as the date column. Rows dated today fall inside the page's default range,
    // which ends today, so they show without touching the date boxes.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
};

}  // namespace

// Follows one save through the file, the view and the three unit lists, then repeats it to show
// what counts as the same record. Spaces are removed from the bill name, drawer and units, but
// kept in the purpose.
TEST_F(RecordsPage, SaveStoresTheFormOnTopOfTheViewAndRemembersUnits)
{
    // A save is refused for a bill name that has no template, so one is stored under the name as
    // it reads without spaces.
    kivtest::storeTemplates({"进账单"});
    MyKiv& w = openPage();  // no records yet: the view has no columns
    ASSERT_EQ(w.t1_bgk->columnCount(), 0);
    fillForm(w, " 进 账单 ", QDate(2020, 2, 29), 1234567.5, "甲 公司|6222|银行", "乙公司|1|2|3|4", " 货 款 ", "");
    w.t1_an_bc->click();

    const QStringList saved{"进账单", "出票", "2020-02-29", "1,234,567.50", "甲公司|6222|银行", "乙公司|1|2|3|4",
                            " 货 款 ", ""};
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已保存！"});
    EXPECT_EQ(stored(), QVector<QStringList>{saved});
    EXPECT_EQ(kiv::readTableFile(kiv::file_data).columnNames(), kiv::RECORD_FIELDS);
    ASSERT_EQ(w.t1_bgk->rowCount(), 1);  // shown although its date lies outside the range
    EXPECT_EQ(viewRow(w.t1_bgk, 0), saved);
    EXPECT_EQ(w.t1_bgk->horizontalHeaderItem(3)->text(), "金额");
    EXPECT_EQ(w.t1_bgk->item(0, 2)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(w.t1_bgk->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(stored(kiv::file_cpdw), QVector<QStringList>{{"出票"}});
    EXPECT_EQ(stored(kiv::file_fkdw), (QVector<QStringList>{{"甲公司", "6222", "银行", ""}}));
    // A unit list has four columns. "乙公司|1|2|3|4" splits into five parts, so the list keeps 乙公司,
    // 1, 2, 3 and drops the 4, while the record itself keeps the whole text.
    EXPECT_EQ(stored(kiv::file_skdw), (QVector<QStringList>{{"乙公司", "1", "2", "3"}}));
    EXPECT_EQ(w.t1_kk_fkdw->count(), 0);  // lists refill only on the next load
    EXPECT_EQ(w.t1_kk_pjmc->currentText(), " 进 账单 ");

    // The same form again is the same record; a different remark is another one.
    dialogs.shown.clear();
    w.t1_an_bc->click();
    // The form still shows " 进 账单 " with its spaces. It counts as a repeat because the comparison
    // is made on the stored form of the texts, not on what the boxes show.
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"重复录入，请修改后重新保存！"});
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(w.t1_bgk->rowCount(), 1);
    w.t1_kk_bz->setText("另一张");
    w.t1_kk_fkdw->setCurrentText("");
    w.t1_an_bc->click();
    EXPECT_EQ(stored().size(), 2);
    // The new record is at view row 0, above the earlier one, although it was appended last in the
    // file.
    EXPECT_EQ(w.t1_bgk->item(0, 7)->text(), "另一张");
    // An empty payer is remembered too, as a row of four empty texts. The drawer is already in its
    // list and is not added a second time.
    EXPECT_EQ(stored(kiv::file_fkdw).last(), (QStringList{"", "", "", ""}));
    EXPECT_EQ(stored(kiv::file_cpdw).size(), 1);
}

// The required boxes are checked before the templates are looked up, and a refusal at either step
// leaves no file behind.
TEST_F(RecordsPage, SaveRefusesInItsOrderAndWritesNothing)
{
    struct Case {
        bool templates;
        const char* name;
        double amount;
        // Texts of the message boxes in the order they appear. With no template file, a save shows
        // two: one for the absent templates, then one for the unknown name.
        QStringList boxes;
    };
    const Case cases[] = {
        {true, "", 5, {"『票据名称』『金额』必填！"}},
        {false, "   ", 5, {"『票据名称』『金额』必填！"}},  // no template lookup yet
        {true, "进账单", 0, {"『票据名称』『金额』必填！"}},
        {true, "现金支票", 5, {"      票据名称“现金支票”不存在，\n请先设置其字符坐标信息!"}},
        {false, "进账单", 5, {"无基础数据，请先设置字符坐标信息！", "      票据名称“进账单”不存在，\n请先设置其字符坐标信息!"}},
    };
    MyKiv& w = openPage();
    for (const Case& c : cases) {
        // Removed for each case, or templates stored by an earlier case would still be there when
        // a case asks for none.
        QFile::remove(kiv::file_zfzb);
        if (c.templates) kivtest::storeTemplates({"进账单"});
        fillForm(w, c.name, QDate(2024, 1, 1), c.amount, "甲", "乙", "", "");
        dialogs.shown.clear();
        w.t1_an_bc->click();
        EXPECT_EQ(dialogs.messageTexts(), c.boxes) << c.name << " " << c.amount;
    }
    // One check after the loop covers all the cases, since nothing in the loop deletes these
    // files: a write in any case would show here.
    EXPECT_FALSE(QFileInfo::exists(kiv::file_data));
    EXPECT_FALSE(QFileInfo::exists(kiv::file_fkdw));
    EXPECT_EQ(w.t1_bgk->rowCount(), 0);
}

TEST_F(RecordsPage, AmountsOfMoreThanThirteenWholeDigitsAreRefusedAndTheLargestRoundTrips)
{
    kivtest::storeTemplates({"进账单"});
    const QStringList a = rec("进账单", today, "10.00");
    storeRecords({a});
    MyKiv& w = openPage();
    const QString tooLarge = "10,000,000,000,000.00";

    // The box takes what is typed; save and change refuse it as the import would.
    w.t1_kk_pjmc->setCurrentText("进账单");
    typeAmount(w, "10000000000000");
    w.t1_an_bc->click();
    EXPECT_EQ(w.t1_kk_je->text(), tooLarge);
    // The click gives the change a row to work on and loads 10.00 into the form; the next line
    // then replaces that amount with the one over the limit.
    clickRow(w, 0);
    w.t1_kk_je->setValue(1e13);
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"金额超出范围(整数部分最多13位)", "金额超出范围(整数部分最多13位)"}));
    EXPECT_EQ(stored(), QVector<QStringList>{a});

    // The largest amount the import takes is saved, exported and imported as the same text.
    dialogs.shown.clear();
    typeAmount(w, "9999999999999.99");
    w.t1_an_bc->click();
    const QStringList largest = rec("进账单", today, "9,999,999,999,999.99");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已保存！"});
    EXPECT_EQ(stored(), (QVector<QStringList>{a, largest}));
    const QString workbook = work.file("records.xlsx");
    // The same path answers two dialogs: here the one that asks where to save, and further down
    // the one that asks what to open.
    dialogs.fileAnswers.enqueue(workbook);
    w.t1_an_dc->click();
    // With the records file gone, the rows found after the import can have come from the workbook
    // alone.
    QFile::remove(kiv::file_data);
    dialogs.shown.clear();
    dialogs.fileAnswers.enqueue(workbook);
    w.t1_an_dr->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"成功导入2条数据！"});
    EXPECT_EQ(stored(), (QVector<QStringList>{largest, a}));  // in the view's order
}

TEST_F(RecordsPage, TheStoredAmountIsTheOneTheBoxShows)
{
    MyKiv& w = openPage();
    // Near 2^45 a double holds the cents, but a hundredfold of it no longer does.
    for (const char* typed : {"35184372088831.99", "35184372088832", "35184372088832.01", "35184372088832.05",
                              "40870068886228.2", "40870068886228.21", "70368744177663.99", "1234.5"}) {
        typeAmount(w, typed);
        kiv::RecordForm form;
        // The record takes the amount as the box's text, not as a number. For 35184372088832.05
        // the nearest double ends in .046875, which shows as .05; times 100 it should end in
        // 4.6875, but doubles of that size are 0.5 apart, so it becomes 4.5, and rounding that to
        // a whole cent could go either way.
        form.je = kiv::shownAmount(w.t1_kk_je);
        EXPECT_EQ(kiv::storedRecord(form)[3], w.t1_kk_je->text()) << typed;
    }
}

// The record is written before the units are remembered. If a unit list can't be written, the
// record stays saved, the other lists are still tried, and a warning takes the place of the
// success message.
TEST_F(RecordsPage, ASaveWhoseUnitsCannotBeRememberedSaysWhatWasSaved)
{
    kivtest::storeTemplates({"进账单"});
    MyKiv& w = openPage();
    ASSERT_TRUE(QFile::link(work.file("missing/folder/fkdw.feather"), kiv::file_fkdw));
    fillForm(w, "进账单", QDate(2024, 1, 1), 5, "甲|6222", "乙", "", "");
    w.t1_an_bc->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "警告");
    const QString text = dialogs.last().text;
    EXPECT_TRUE(text.startsWith("数据已保存，但以下单位未能记入冗余数据：\n付款单位“甲|6222”：无法写入文件“"))
        << text.toStdString();
    // The message is one heading line plus one line for each failed unit, so a single line break
    // means a single failure.
    EXPECT_EQ(text.count('\n'), 1) << text.toStdString();  // only the payer failed
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(w.t1_bgk->rowCount(), 1);
    // The lists that could be written still were.
    EXPECT_EQ(stored(kiv::file_cpdw), QVector<QStringList>{{"出票"}});
    EXPECT_EQ(stored(kiv::file_skdw), (QVector<QStringList>{{"乙", "", "", ""}}));
}

TEST_F(RecordsPage, ExportProposesTheRecordsNameWithTheTime)
{
    storeRecords({rec("进账单", today, "1.00")});
    MyKiv& w = openPage();
    const QDateTime before = QDateTime::currentDateTime();
    // No file answer is queued, which the scripted dialog treats as a cancel. The proposed name is
    // recorded all the same.
    w.t1_an_dc->click();  // cancelled
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().kind, "save");
    const QString proposed = dialogs.last().proposed;
    const auto named = [](const QDateTime& t) { return "开票数据" + t.toString("yyyyMMddHHmmss"); };
    // The name carries the time to the second, and the second can change during the click, so the
    // time just before and the one just after are both accepted.
    EXPECT_TRUE(proposed == named(before) || proposed == named(after)) << proposed.toStdString();
}

TEST_F(RecordsPage, AFailedWriteShowsItsErrorAndLeavesTheViewAsTheFileIs)
{
    kivtest::storeTemplates({"进账单"});
    MyKiv& w = openPage();
    // A link into a folder that does not exist: no file to read, and none can be written.
    ASSERT_TRUE(QFile::link(work.file("missing/folder/data.feather"), kiv::file_data));
    fillForm(w, "进账单", QDate(2024, 1, 1), 5, "甲", "乙", "", "");
    w.t1_an_bc->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(w.t1_bgk->rowCount(), 0);
    // Units are remembered only once the record is written, so a failed save leaves no payer list.
    EXPECT_FALSE(QFileInfo::exists(kiv::file_fkdw));

    // Moves the start of the date range back to take in the workbook's 2023 rows. If any had
    // reached the view they would be counted below, not hidden by the range.
    w.t1_kk_rq1->setDate(QDate(2023, 1, 1));
    dialogs.shown.clear();
    import(w, "openpyxl_records.xlsx");
    EXPECT_TRUE(dialogs.last().text.startsWith("导入过程中发生错误：")) << dialogs.last().text.toStdString();
    wait(200);  // no reload follows a failed import
    // The three are the file dialog, the warning about refused rows and the error. A reload after
    // the failure could have added another.
    EXPECT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(w.t1_bgk->rowCount(), 0);
}

TEST_F(RecordsPage, AClickedRowFillsTheFormAndSavingItAgainIsADuplicate)
{
    kivtest::storeTemplates({"进账单"});
    // An amount that is no number can stand in the file. It is stored first and so appears at view
    // row 1, below the newer record.
    storeRecords({rec("进账单", today, "一百元"),  // listed below the other one
                  {"进账单", "出票", today, "1,234,567.50", "甲|6222|银行", "乙", " 货款 ", "备注"}});
    MyKiv& w = openPage();
    w.dj_t1_xz();
    clickRow(w, 0);
    EXPECT_EQ(w.t1_kk_pjmc->currentText(), "进账单");
    EXPECT_EQ(w.t1_kk_rq->date(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(w.t1_kk_je->value(), 1234567.5);
    EXPECT_EQ(w.t1_kk_fkdw->currentText(), "甲|6222|银行");
    EXPECT_EQ(w.t1_kk_yt->text(), " 货款 ");
    EXPECT_EQ(w.t1_kk_bz->text(), "备注");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Saving the form untouched must give back the very texts it was filled from: "1,234,567.50"
    // becomes 1234567.5 in the box and the same text again. Any difference would make this a new
    // record instead of a repeat.
    w.t1_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"重复录入，请修改后重新保存！"});

    // An amount that is no number leaves no amount of the last record behind.
    clickRow(w, 1);
    EXPECT_EQ(w.t1_kk_je->value(), 0);
    EXPECT_EQ(w.t1_kk_bz->text(), "");
    clickRow(w, 0);

    // 新增 keeps the bill name and drawer and empties the rest.
    w.t1_an_xz->click();
    EXPECT_EQ(w.t1_kk_pjmc->currentText(), "进账单");
    EXPECT_EQ(w.t1_kk_cpdw->currentText(), "出票");
    EXPECT_EQ(w.t1_kk_fkdw->currentText(), "");
    EXPECT_EQ(w.t1_kk_je->value(), 0);
    EXPECT_EQ(w.t1_kk_bz->text(), "");
}

// Editable boxes can complete a typed name to a list entry that differs only in case. The test
// types into each of the four boxes, ends the editing with a key, and expects the typed spelling
// to stay in the box and in the record.
TEST_F(RecordsPage, ATypedNameStaysAsTypedBesideAStoredNameOfOtherCase)
{
    // Each name is stored in both cases: whichever the box lists first must not replace the other.
    kivtest::storeTemplates({"ABC支票", "abc支票"});
    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"ABC出票"}, {"abc出票"}}));
    for (const QString& file : {kiv::file_fkdw, kiv::file_skdw})
        kiv::writeTableFile(file, Table::fromRows(kiv::UNIT_FIELDS, {{"ABC单位", "", "", ""}, {"abc单位", "", "", ""}}));
    MyKiv& w = openPage();
    w.show();
    // Focus and key handling need a window that is exposed and active; without this the focus
    // check on each box could not hold.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(w.t1_kk_pjmc->count(), 2);
    ASSERT_EQ(w.t1_kk_fkdw->count(), 2);

    struct Case {
        const char* what;
        QString bill, drawer, unit;
        // Tab and Enter are both tried, because the end of editing is the moment when a box might
        // swap the typed text for a listed one.
        Qt::Key leave;  // the key that ends each box's editing
    };
    const Case cases[] = {
        {"lower case, Tab", "abc支票", "abc出票", "abc单位", Qt::Key_Tab},
        {"upper case, Tab", "ABC支票", "ABC出票", "ABC单位", Qt::Key_Tab},
        {"lower case, Enter", "abc支票", "abc出票", "abc单位", Qt::Key_Return},
        {"units of a case not stored", "abc支票", "aBC出票", "Abc单位", Qt::Key_Tab},
    };
    QVector<QStringList> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::pair<QComboBox*, QString> typed[] = {
            {w.t1_kk_pjmc, c.bill}, {w.t1_kk_cpdw, c.drawer}, {w.t1_kk_fkdw, c.unit}, {w.t1_kk_skdw, c.unit}};
        for (const auto& [box, text] : typed) {
            box->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), box);  // the box's edit hands its focus to the box
            kivtest::typeOver(box, text);
            QTest::keyClick(box, c.leave);
            EXPECT_NE(QApplication::focusWidget(), box) << "the editing ended";
            EXPECT_EQ(box->currentText(), text) << box->objectName().toStdString();
        }
        w.t1_kk_je->setValue(5);
        // The remark differs from case to case, so no save can be turned down as a repeat of an
        // earlier one.
        w.t1_kk_bz->setText(c.what);
        dialogs.shown.clear();
        w.t1_an_bc->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已保存！"});
        saved << QStringList{c.bill, c.drawer, today, "5.00", c.unit, c.unit, "", c.what};
    }
    EXPECT_EQ(stored(), saved);
}

// After 新增 or a successful save no row is chosen any more. Otherwise a following 修改 or 删除 would
// act on a row the user is no longer working on.
TEST_F(RecordsPage, NewAndASuccessfulSaveEndTheChoice)
{
    kivtest::storeTemplates({"进账单"});
    const QStringList jia = rec("进账单", today, "100.00", "甲公司");
    const QStringList yi = rec("进账单", today, "200.00", "乙公司");
    const QStringList bing = rec("进账单", today, "300.00", "丙公司");
    const QStringList fresh{"进账单", "出票", today, "5.00", "丁公司", "收款", "货款", ""};
    struct Case {
        const char* name;
        bool pressNew;
        bool save;
    };
    const Case cases[] = {
        {"新增", true, false},
        {"新增 and 保存", true, true},
        {"保存 of an edited form", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three records: the old window goes first, then the file
        // is rewritten, then a new window reads it.
        win.reset();
        storeRecords({jia, yi, bing});
        MyKiv& w = openPage();  // 丙, 乙, 甲
        // clickRow sets the current cell and sends the signal, while selectRow selects the full
        // row as a user's click would. The selection, the current row and the row the page
        // remembers must later all be gone.
        w.t1_bgk->selectRow(1);
        clickRow(w, 1);
        ASSERT_EQ(w.t1_kk_bz->text(), "乙公司");
        if (c.pressNew) {
            w.t1_an_xz->click();
            EXPECT_EQ(w.t1_kk_bz->text(), "");  // the rest of 新增 as it was
            EXPECT_EQ(w.t1_kk_pjmc->currentText(), "进账单");
        }
        QVector<QStringList> expected{jia, yi, bing};
        if (c.save) {
            fillForm(w, "进账单", QDate::currentDate(), 5, "丁公司", "收款", "货款", "");
            w.t1_an_bc->click();
            ASSERT_EQ(dialogs.messageTexts(), QStringList{"数据已保存！"});
            expected << fresh;
        }
        EXPECT_TRUE(w.t1_bgk->selectionModel()->selectedIndexes().isEmpty());
        EXPECT_EQ(w.t1_bgk->currentRow(), -1);

        // 修改, 删除 and 打印 refuse until a row is clicked; nothing is written.
        w.t1_kk_je->setValue(7);
        dialogs.shown.clear();
        // Two yes answers wait in the queue, so if 修改 or 删除 did go on to ask, it would be
        // confirmed and the stored rows would differ from the expected ones.
        dialogs.yesNoAnswers << true << true;
        w.t1_an_xg->click();
        w.t1_an_sc->click();
        w.t1_an_dy->click();
        EXPECT_EQ(dialogs.messageTexts(), (QStringList{"未选择要修改的数据！", "未选择要删除的数据！", "未选择打印数据！"}));
        EXPECT_EQ(stored(), expected);
        // No anchor either: a Shift+click on the top row chooses it alone, as in a view just filled.
        w.t1_bgk->resize(800, 400);
        w.t1_bgk->show();
        QTest::mouseClick(w.t1_bgk->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          w.t1_bgk->visualRect(w.t1_bgk->model()->index(0, 1)).center());
        // Shift+click selects from the anchor to the clicked row. With an anchor left on row 1,
        // the click on row 0 would choose rows 0 and 1.
        EXPECT_EQ(kiv::selectedViewRows(w.t1_bgk), QVector<int>{0});
    }
}

// Equal records can't be told apart, so a change replaces the first stored row that equals the
// chosen one, whichever of them was clicked, and keeps its place in the file.
TEST_F(RecordsPage, ChangeReplacesTheFirstEqualStoredRowInPlace)
{
    kivtest::storeTemplates({"进账单"});
    const QStringList a = rec("进账单", today, "10.00", "旧");
    const QStringList b = rec("进账单", today, "20.00");
    storeRecords({a, b, a});
    MyKiv& w = openPage();  // shown newest first: a, b, a
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要修改的数据！"});

    clickRow(w, 1);  // b, unchanged: a duplicate of itself
    dialogs.shown.clear();
    w.t1_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"重复录入，请修改后重新保存！"});

    // View row 2 is file row 0, as the view runs in the opposite order to the file.
    clickRow(w, 2);  // the older a
    w.t1_kk_bz->setText("新");
    dialogs.shown.clear();
    // With no yes/no answer queued the question counts as answered No, so two boxes appear: the
    // question and the notice that nothing was changed.
    w.t1_an_xg->click();  // answered No
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, "      确定修改该数据吗？\n修改后不能恢复。");
    EXPECT_EQ(dialogs.shown[0].title, "警告");
    EXPECT_TRUE(dialogs.shown[0].defaultIsYes);
    EXPECT_EQ(dialogs.shown[1].text, "数据未修改！");
    EXPECT_EQ(stored(), (QVector<QStringList>{a, b, a}));

    // The units remembered are the new row's, never the old one's.
    w.t1_kk_cpdw->setCurrentText("新 出票");
    w.t1_kk_fkdw->setCurrentText("新付|1");
    w.t1_kk_skdw->setCurrentText("新收");
    dialogs.shown.clear();
    dialogs.yesNoAnswers.enqueue(true);
    w.t1_an_xg->click();
    const QStringList changed{"进账单", "新出票", today, "10.00", "新付|1", "新收", "货款", "新"};
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    EXPECT_EQ(stored(), (QVector<QStringList>{changed, b, a}));  // the first equal row in file order
    // The changed row kept file position 0, so in the reversed view it is still at the bottom.
    EXPECT_EQ(viewRows(w.t1_bgk), (QVector<QStringList>{a, b, changed}));
    EXPECT_EQ(stored(kiv::file_cpdw), QVector<QStringList>{{"新出票"}});
    EXPECT_EQ(stored(kiv::file_fkdw), (QVector<QStringList>{{"新付", "1", "", ""}}));
    EXPECT_EQ(stored(kiv::file_skdw), (QVector<QStringList>{{"新收", "", "", ""}}));
}

TEST_F(RecordsPage, AChangeWhoseWriteFailsLeavesTheViewAsItWas)
{
    kivtest::storeTemplates({"进账单"});
    const QStringList a = rec("进账单", today, "10.00");
    storeRecords({a});
    MyKiv& w = openPage();
    clickRow(w, 0);
    w.t1_kk_bz->setText("新");
    // Once the file is read, it can no longer be written.
    dialogs.onShow = [&](const kivtest::ShownBox& box) {
        // The hook runs for every box. Only the confirmation may trigger it, since the error box
        // that follows would otherwise remove and remake the link.
        if (!box.question) return;
        QFile::remove(kiv::file_data);
        // Inside a lambda, a failed ASSERT leaves the lambda and not the test; the checks further
        // down still run.
        ASSERT_TRUE(QFile::link(work.file("missing/folder/data.feather"), kiv::file_data));
    };
    dialogs.yesNoAnswers.enqueue(true);
    w.t1_an_xg->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(viewRows(w.t1_bgk), QVector<QStringList>{a});
    // As with a failed save, the units of a change that wasn't written are not remembered.
    EXPECT_FALSE(QFileInfo::exists(kiv::file_cpdw));
}

// The stored row is looked up before the user is asked to confirm. If it is gone, a notice appears
// instead of the question, the file is left alone and the view is read again.
TEST_F(RecordsPage, ChangeOfARowNoLongerStoredSaysSoAndReloads)
{
    kivtest::storeTemplates({"进账单"});
    const QStringList a = rec("进账单", today, "10.00");
    storeRecords({a});
    MyKiv& w = openPage();
    clickRow(w, 0);
    const QStringList other = rec("进账单", today, "99.00");
    storeRecords({other});  // the file changed behind the view
    w.t1_kk_bz->setText("新");
    // This answer should stay unused. If the question were asked after all, it would be confirmed,
    // and the count of boxes below would be wrong.
    dialogs.yesNoAnswers.enqueue(true);
    w.t1_an_xg->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(dialogs.shown[0].question);
    EXPECT_EQ(dialogs.shown[0].title, "提示");
    EXPECT_EQ(dialogs.shown[0].text, "      数据文件中找不到该数据，\n可能已被修改或删除，将重新加载列表。");
    EXPECT_EQ(stored(), QVector<QStringList>{other});
    EXPECT_EQ(viewRows(w.t1_bgk), QVector<QStringList>{other});
}

// One button does two jobs in turn, and its text names what the next click will do. The first
// click clears the form, the second queries with what has been entered since.
TEST_F(RecordsPage, QueryButtonClearsThenQueriesByTurns)
{
    // The default range runs from 1 January to today: on 1 January that is one day.
    const QDate newYear(QDate::currentDate().year(), 1, 1);
    const QString inRange = newYear.toString("yyyy-MM-dd");
    // Four rows lie on the first day of the range and one on the day before it. Of the four, one
    // amount is far above what the page accepts for saving and one is empty, to show how a query
    // treats amounts outside the usual.
    storeRecords({rec("进账单", inRange, "100.50", "Abc"), rec("转账支票", inRange, "300.00", "abc"),
                  rec("进账单", inRange, "2,000,000,000,000,000.00"), rec("进账单", inRange, ""),
                  rec("进账单", newYear.addDays(-1).toString("yyyy-MM-dd"), "1.00")});
    MyKiv& w = openPage();
    EXPECT_EQ(w.t1_an_cx->text(), "清空/查询");
    w.t1_kk_yt->setText("x");
    w.t1_kk_je->setValue(5);
    w.t1_an_cx->click();  // the first click clears
    EXPECT_EQ(w.t1_an_cx->text(), "查询");
    EXPECT_EQ(w.t1_kk_yt->text(), "");
    EXPECT_EQ(w.t1_kk_je->value(), 0);
    // The clear shows the four rows in the range, whatever their amounts; just the row dated the
    // day before is left out.
    EXPECT_EQ(w.t1_bgk->rowCount(), 4);

    w.t1_an_cx->click();  // everything in the default range, in stored order
    EXPECT_EQ(w.t1_an_cx->text(), "清空");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A query with both amount boxes at 0 is stricter than the plain list: it drops the empty
    // amount and the one of 2,000,000,000,000,000.00.
    ASSERT_EQ(w.t1_bgk->rowCount(), 2);
    EXPECT_EQ(w.t1_bgk->item(0, 3)->text(), "100.50");
    EXPECT_EQ(w.t1_bgk->item(1, 3)->text(), "300.00");

    struct Case {
        const char* remark;
        double je, je1;
        // Whether the range ends are shown. Hidden, the amount must match exactly: 100.5 finds
        // 100.50. Shown, the two boxes are a range in either order: 400 and 0 find 100.50 and
        // 300.00, while 200 and 400 find 300.00.
        bool shown;
        QStringList amounts;
    };
    const Case cases[] = {
        {"", 100.5, 0, false, {"100.50"}},  // the hidden box plays no part
        {"", 100.5, 400, false, {"100.50"}},
        {"", 2e15, 0, false, {"2,000,000,000,000,000.00"}},
        {"", 400, 0, true, {"100.50", "300.00"}},
        {"", 200, 400, true, {"300.00"}},
        {"", 0, 0, true, {"100.50", "300.00"}},
        {"^a", 0, 0, false, {"300.00"}},
    };
    for (const Case& c : cases) {
        // Toggles when the state is the wrong one: if the ends are hidden and the case wants them
        // shown, both sides are true and the button is clicked.
        if (w.t1_kk_rq1->isHidden() == c.shown) w.t1_an_yckj->click();
        w.t1_an_cx->click();  // clear
        // The remark is used as a regular expression that respects case, so "^a" finds the row
        // with "abc" and not the one with "Abc".
        w.t1_kk_bz->setText(c.remark);
        w.t1_kk_je->setValue(c.je);
        w.t1_kk_je1->setValue(c.je1);
        w.t1_an_cx->click();
        QStringList amounts;
        for (int r = 0; r < w.t1_bgk->rowCount(); ++r) amounts << w.t1_bgk->item(r, 3)->text();
        EXPECT_EQ(amounts, c.amounts) << c.remark << " " << c.je << " " << c.je1 << " " << c.shown;
    }

    dialogs.shown.clear();
    w.t1_an_cx->click();
    w.t1_kk_pjmc->setCurrentText("无此票据");
    w.t1_an_cx->click();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "查询结果");
    EXPECT_EQ(dialogs.last().text, "无查询数据！");
    EXPECT_EQ(w.t1_bgk->rowCount(), 0);
    // An empty result removes the rows but keeps the eight columns, unlike a page with no records
    // file, whose view has no columns.
    EXPECT_EQ(w.t1_bgk->columnCount(), 8);
    EXPECT_EQ(w.t1_an_cx->text(), "清空");
}

// Neither an invalid pattern nor a lost records file may empty the view: the row shown before
// stays, and the buttons go on working.
TEST_F(RecordsPage, QueryErrorsEndInABoxAndThePageGoesOn)
{
    storeRecords({rec("进账单", today, "1.00")});
    MyKiv& w = openPage();
    w.t1_an_cx->click();
    w.t1_kk_skdw->setCurrentText("(收款");
    w.t1_an_cx->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "错误");
    // Said to be invalid, where it is, not too complex.
    EXPECT_EQ(dialogs.last().text, "查询条件“(收款”不是有效的正则表达式：missing closing parenthesis（第4个字符处）");
    EXPECT_EQ(w.t1_bgk->rowCount(), 1);

    QFile::remove(kiv::file_data);
    w.t1_an_cx->click();
    w.t1_an_cx->click();
    EXPECT_EQ(dialogs.last().title, "重要提示");
    EXPECT_EQ(dialogs.last().text, "无数据文件！");
    EXPECT_EQ(w.t1_bgk->rowCount(), 1);
}

TEST_F(RecordsPage, RangeEndsShowAndHideTogether)
{
    MyKiv& w = openPage();
    // isHidden tells whether the widget itself was hidden. isVisible would be false for all of
    // them here, as the window is not shown.
    EXPECT_TRUE(w.t1_kk_rq1->isHidden());
    w.t1_an_yckj->click();
    EXPECT_FALSE(w.t1_kk_rq1->isHidden());
    EXPECT_FALSE(w.t1_kk_je1->isHidden());
    EXPECT_FALSE(w.t1_bq4->isHidden());
    EXPECT_EQ(w.t1_an_yckj->text(), "<");
    w.t1_an_cx->click();  // clearing with the ends shown puts the cursor in the date box
    // The window remembers which child was given the focus even while it is not active, so this
    // works without showing it.
    EXPECT_EQ(w.focusWidget(), w.t1_kk_rq);
    w.t1_an_yckj->click();
    EXPECT_TRUE(w.t1_kk_rq1->isHidden());
    EXPECT_TRUE(w.t1_bq4->isHidden());
    EXPECT_EQ(w.t1_an_yckj->text(), ">");
    w.t1_an_cx->click();  // a query (no file yet), then a clear with the ends hidden
    w.t1_an_cx->click();
    EXPECT_EQ(w.focusWidget(), w.t1_kk_yt);
}

// Some rows of the workbook are refused with a reason and the others are stored. The list reloads
// a moment later, without waiting for the user to close the success box.
TEST_F(RecordsPage, ImportOfAnOpenpyxlWorkbookWarnsStoresAndReloads)
{
    kivtest::storeTemplates({"进账单", "转账支票"});
    const QStringList kept = rec("进账单", "2023-01-09", "9.00");
    storeRecords({kept});
    MyKiv& w = openPage();
    // The imported rows are dated May 2023 and the kept one January 2023; the default range starts
    // this year and would hide them.
    w.t1_kk_rq1->setDate(QDate(2023, 1, 1));
    // Starts at -1 so that a hook that never ran can't be taken for an empty view.
    int rowsWhileOpen = -1;
    dialogs.onShow = [&](const kivtest::ShownBox& box) {
        if (!box.text.startsWith("成功导入")) return;
        wait(300);  // the reload comes while the success box is open
        rowsWhileOpen = w.t1_bgk->rowCount();
    };
    import(w, "openpyxl_records.xlsx");

    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].caption, "文件选择");
    EXPECT_EQ(dialogs.shown[0].filter, "Excel Files (*.xlsx)");
    EXPECT_EQ(dialogs.shown[1].title, "导入警告");
    EXPECT_EQ(dialogs.shown[1].text, "      不会导入以下错误数据：\n"
                                     "第3行“”无坐标信息，请完善后再导入。\n"
                                     "第4行“无模板票”无坐标信息，请完善后再导入。\n"
                                     "第5行“日期”错误：“2023-05-011” - 日期格式不正确。\n"
                                     "第6行“金额”错误：“5万元” - 金额含有无法识别的字符“万”。");
    EXPECT_EQ(dialogs.shown[2].text, "成功导入4条数据！");
    const QStringList first{"进账单", "甲公司", "2023-05-01", "1,234.50", "甲公司|6222|工商银行|102", "乙公司", "货款", ""};
    const QStringList second{"转账支票", "甲公司", "2023-05-02", "1,000.00", "甲公司", "乙公司", "货款", ""};
    // An import keeps the spaces in the drawer, where a save takes them out, and it stores "N/A"
    // as ordinary text rather than as an empty value.
    const QStringList spaced{"进账单", " 甲 公司 ", "2023-05-06", "100.00", "甲公司", "乙公司", "N/A", " 留 空格 "};
    // The message counts four rows, yet the file grows by three, so the count is of accepted rows,
    // repeats included.
    const QVector<QStringList> afterFirst{kept, second, spaced, first};
    EXPECT_EQ(stored(), afterFirst);
    EXPECT_EQ(rowsWhileOpen, 4);
    EXPECT_EQ(viewRows(w.t1_bgk), (QVector<QStringList>{first, spaced, second, kept}));
    EXPECT_FALSE(QFileInfo::exists(kiv::file_cpdw));  // imports remember no units

    dialogs.shown.clear();
    import(w, "openpyxl_records.xlsx");
    EXPECT_EQ(dialogs.last().text, "成功导入4条数据！");
    // A second import of the same workbook again reports four rows but leaves the file as it was,
    // order included: rows already stored are not added twice.
    EXPECT_EQ(stored(), afterFirst);
}

TEST_F(RecordsPage, ImportOfALibreOfficeWorkbookCreatesTheFile)
{
    kivtest::storeTemplates({"进账单", "转账支票"});
    // There is no records file at this point, so the import has to create it and not just add to
    // it.
    MyKiv& w = openPage();
    import(w, "libreoffice_records.xlsx");
    ASSERT_EQ(dialogs.messageTexts(), (QStringList{"      不会导入以下错误数据：\n第3行“现金支票”无坐标信息，请完善后再导入。",
                                                   "成功导入3条数据！"}));
    EXPECT_EQ(stored(), (QVector<QStringList>{
                            {"进账单", "丙公司", "2024-01-15", "2,500.00", "丙公司", "丁公司|6228|建设银行|105", "服务费", "备注一"},
                            {"进账单", "丙公司", "2024-01-16", "0.10", "丙公司", "丁公司", "服务费", ""},
                            {"转账支票", "丙公司", "2024-01-17", "1,234.56", "丙公司", "丁公司", "服务费", "备注一"},
                        }));
}

// Runs through the ways an import can end without storing a row: a cancel, a wrong header, no data
// rows, an unreadable workbook and, last, no templates.
TEST_F(RecordsPage, ImportRefusalsChangeNothing)
{
    kivtest::storeTemplates({"进账单"});
    MyKiv& w = openPage();
    struct Case {
        const char* fixture;  // nullptr: the dialog is cancelled
        QStringList texts;
    };
    const Case cases[] = {
        {nullptr, {"你未选择文件！"}},
        {"openpyxl_wrong_header.xlsx",
         {"      导入模板错误！表头及顺序如下：\n票据名称|出票单位|日期|金额|付款单位|收款单位|用途|备注"}},
        {"openpyxl_header_only.xlsx", {"未导入数据。"}},
        {"no_such_file.xlsx", {"导入过程中发生错误："}},
        {"openpyxl_seven_columns.xlsx", {"导入过程中发生错误："}},
        {"expanding_shared_text.xlsx", {"导入过程中发生错误："}},  // refused before it fills the memory
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        if (c.fixture) import(w, c.fixture);
        else w.t1_an_dr->click();
        const QStringList texts = dialogs.messageTexts();
        // The sizes must agree before the loop below indexes both lists, hence ASSERT and not
        // EXPECT.
        ASSERT_EQ(texts.size(), c.texts.size()) << (c.fixture ? c.fixture : "cancel");
        // Comparing the start of each text is enough: an error message goes on after the colon
        // with details that the cases leave open.
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts[i].startsWith(c.texts[i])) << texts[i].toStdString();
        if (c.texts.first().startsWith("导入过程")) {
            EXPECT_EQ(dialogs.last().title, "错误");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(kiv::file_data));

    // Without any template every row is refused, after the missing-templates box.
    QFile::remove(kiv::file_zfzb);
    dialogs.shown.clear();
    import(w, "openpyxl_records.xlsx");
    const QStringList texts = dialogs.messageTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "无基础数据，请先设置字符坐标信息！");
    // With its template present, row 8 was not among the refused ones in the import test above;
    // without templates it is refused like the rest.
    EXPECT_TRUE(texts[1].contains("第8行“进账单”无坐标信息"));
    EXPECT_EQ(texts[2], "未导入数据。");
    EXPECT_FALSE(QFileInfo::exists(kiv::file_data));
}
