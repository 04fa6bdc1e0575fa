// The bank-information page driven through its buttons: save, change, query and import.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include "platform/xlsx.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using kiv::Table;

namespace {

// Gives each test its own work folder, scripted dialog answers and main window. Tests click the
// real buttons, then compare the boxes shown, the table on the page and the data files.
class BankPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder has to exist before the window is built and its pages start reading
        // files.
        work.makeDataFolder();
        w = std::make_unique<MyKiv>();
    }

    void open()
    {
        w->t0_an_yhxx->click();
        // Opening the page may show boxes of its own; dropping them lets a test count from the
        // first box it causes.
        dialogs.shown.clear();
    }

    // Sets all four fields, so an argument left out clears its field: typing just a name also
    // empties the account of the row shown before.
    void type(const QString& name, const QString& account = "", const QString& bank = "", const QString& number = "")
    {
        w->t2_kk_dwmc->setText(name);
        w->t2_kk_zh->setText(account);
        w->t2_kk_khh->setText(bank);
        w->t2_kk_hh->setText(number);
    }

    static QStringList column(const QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : "<none>");
        return out;
    }

    static Table units(const QVector<QStringList>& rows) { return Table::fromRows(kiv::UNIT_FIELDS, rows); }

    // Members are destroyed in reverse order, so the window goes first, while the dialogs and the
    // folder it uses still exist.
    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;
};

}  // namespace

TEST_F(BankPage, SaveRemovesSpacesRefusesEmptyNamesAndRepeats)
{
    open();
    // The ASCII blanks go from name and account, but the full-width blank before 支行 is kept in the
    // stored row.
    type("工商 银行 甲", "6222 0000 1111", "\u3000支行", "");
    w->t2_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已保存！"});
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw), units({{"工商银行甲", "622200001111", "\u3000支行", ""}}));
    EXPECT_EQ(column(w->t2_bgk, 0), QStringList{"工商银行甲"}) << "reloaded after the write";
    EXPECT_FALSE(QFile::exists(kiv::file_fkdw));

    dialogs.shown.clear();
    // The fields still hold the name with its blanks, so the repeat is recognised by the cleaned
    // texts, not by the typed ones.
    w->t2_an_bc->click();  // the same unit again
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"重复录入，请修改后重新保存！"});
    // An account alone does not help: the name is empty once its blanks are removed.
    type("   ", "1");
    w->t2_an_bc->click();
    EXPECT_EQ(dialogs.last().text, "『单位名称』必填！");
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw).rowCount(), 1);

    // The payer button picks the payer file; the payee file stays as it was.
    const QByteArray payees = kivtest::fileBytes(kiv::file_skdw);
    w->t2_dx_2->click();
    type("付款乙");
    w->t2_an_bc->click();
    // The payer file did not exist before, so this save also has to create it.
    EXPECT_EQ(kiv::readTableFile(kiv::file_fkdw), units({{"付款乙", "", "", ""}}));
    EXPECT_EQ(kivtest::fileBytes(kiv::file_skdw), payees);
}

TEST_F(BankPage, ChangeReplacesEveryEqualStoredRowAfterYes)
{
    // The first and third rows are equal on purpose, and the second holds a blank that saving
    // through the form would have removed.
    kiv::writeTableFile(kiv::file_skdw, units({{"甲", "1", "", ""}, {"乙 乙", "2", "", ""}, {"甲", "1", "", ""}}));
    open();
    w->t2_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要修改的数据！"});

    // Emitting the signal fills the fields but does not move the current cell, as a real click
    // would. The change works on the current row, so setCurrentCell has to follow. Column 2 is
    // clicked, yet the name and account are filled too.
    Q_EMIT w->t2_bgk->cellClicked(0, 2);
    EXPECT_EQ(w->t2_kk_dwmc->text(), "甲");
    EXPECT_EQ(w->t2_kk_zh->text(), "1");
    w->t2_bgk->setCurrentCell(0, 2);
    dialogs.shown.clear();
    w->t2_an_xg->click();  // unchanged fields: the row itself is equal
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"重复录入，请修改后重新保存！"});

    type("丙", "3");
    // Answers are queued in advance and used up by the questions in turn.
    dialogs.yesNoAnswers << false;
    dialogs.shown.clear();
    w->t2_an_xg->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, "重要提示");
    EXPECT_EQ(dialogs.shown[0].text, "      确定修改该数据吗？\n修改后不能恢复。");
    EXPECT_TRUE(dialogs.shown[0].defaultIsYes);
    EXPECT_EQ(dialogs.shown[1].text, "数据未修改！");
    EXPECT_EQ(column(w->t2_bgk, 0), (QStringList{"甲", "乙 乙", "甲"}));

    dialogs.yesNoAnswers << true;
    dialogs.shown.clear();
    // After the refusal the typed fields and the chosen row are still in place, so a second click
    // is enough to ask again.
    w->t2_an_xg->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据已修改！"});
    // Both rows equal to the chosen one are replaced where they stand; the order of the file does
    // not change.
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw), units({{"丙", "3", "", ""}, {"乙 乙", "2", "", ""}, {"丙", "3", "", ""}}));
    EXPECT_EQ(column(w->t2_bgk, 0), (QStringList{"丙", "乙 乙", "甲"})) << "only the current row until reloaded";

    // A stored unit with spaces, changed without edits, is stored without them.
    Q_EMIT w->t2_bgk->cellClicked(1, 0);
    // The cleaned text 乙乙 equals no stored row, so this is a real change and not refused as a
    // repeat.
    w->t2_bgk->setCurrentCell(1, 0);
    dialogs.yesNoAnswers << true;
    w->t2_an_xg->click();
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw).cell(1, 0), "乙乙");
}

TEST_F(BankPage, ChangeWhoseWriteFailsLeavesTheViewAsStored)
{
    kiv::writeTableFile(kiv::file_skdw, units({{"甲", "1", "", ""}}));
    open();
    w->t2_bgk->setCurrentCell(0, 0);
    Q_EMIT w->t2_bgk->cellClicked(0, 0);
    type("丙", "3");
    dialogs.yesNoAnswers << true;
    // The data folder goes away while the question is open: the write cannot succeed.
    dialogs.onShow = [&](const kivtest::ShownBox& box) {
        // Renaming the folder during the question lets the earlier steps succeed and makes just
        // the write after Yes fail.
        if (box.question) ASSERT_TRUE(QDir(work.path()).rename("data", "away"));
    };
    w->t2_an_xg->click();
    // Removes the hook before the folder is put back, so that later boxes cannot run it again.
    dialogs.onShow = nullptr;
    ASSERT_TRUE(QDir(work.path()).rename("away", "data"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.last().title, "错误");
    // The table on the page must not run ahead of the file: the new texts may appear in it just
    // after a successful write.
    EXPECT_EQ(column(w->t2_bgk, 0), QStringList{"甲"});
    EXPECT_EQ(column(w->t2_bgk, 1), QStringList{"1"});
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw), units({{"甲", "1", "", ""}}));
}

TEST_F(BankPage, ChangeOfARowNoLongerStoredWritesNothingAndReloads)
{
    kiv::writeTableFile(kiv::file_skdw, units({{"甲", "", "", ""}, {"乙", "", "", ""}}));
    open();
    // Writes the file behind the window's back, so the page still lists 甲 although it is no longer
    // stored.
    kiv::writeTableFile(kiv::file_skdw, units({{"乙", "", "", ""}}));  // 甲 deleted on another page
    // Taken after that outside write, so the comparison below shows whether the change itself
    // touched the file.
    const QByteArray before = kivtest::fileBytes(kiv::file_skdw);
    w->t2_bgk->setCurrentCell(0, 0);
    Q_EMIT w->t2_bgk->cellClicked(0, 0);
    type("丙");
    dialogs.yesNoAnswers << true;
    w->t2_an_xg->click();
    EXPECT_EQ(dialogs.last().text, "该数据已不在数据文件中，未修改！列表已重新加载。");
    EXPECT_EQ(kivtest::fileBytes(kiv::file_skdw), before);
    EXPECT_EQ(column(w->t2_bgk, 0), QStringList{"乙"});
}

TEST_F(BankPage, QueryButtonClearsThenQueries)
{
    kiv::writeTableFile(kiv::file_skdw, units({{"中国工行", "6222", "", ""}, {"建行", "6217", "", ""}, {"abc", "", "", ""}}));
    open();
    type("x", "y");
    // The button's text decides what a click does. Anything but 查询 clears the fields and sets the
    // text to 查询; a click on 查询 runs the query and leaves 清空 for the next one.
    w->t2_an_cx->click();  // "清空/查询": clears, reads nothing
    EXPECT_EQ(w->t2_an_cx->text(), "查询");
    EXPECT_TRUE(w->t2_kk_dwmc->text().isEmpty() && w->t2_kk_zh->text().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->t2_kk_dwmc);

    struct Case {
        QString name, account;
        QStringList names;  // empty: nothing found
    };
    // The name and account are patterns: the bar matches either bank, ^62 matches the start of
    // both accounts, and ABC does not find abc because case counts.
    const Case cases[] = {{"", "", {"中国工行", "建行", "abc"}}, {"工行|建行", "", {"中国工行", "建行"}},
                          {"", "^62", {"中国工行", "建行"}},   {"ABC", "", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.shown.clear();
        type(c.name, c.account);
        // The previous round left 清空 on the button, so without this the click would clear the
        // typed fields instead of searching.
        w->t2_an_cx->setText("查询");
        w->t2_an_cx->click();
        EXPECT_EQ(w->t2_an_cx->text(), "清空");
        if (c.names.isEmpty()) {
            EXPECT_EQ(dialogs.last().title, "查询结果");
            EXPECT_EQ(dialogs.last().text, "无查询数据！");
            EXPECT_EQ(w->t2_bgk->rowCount(), 0);
            // An empty result removes the rows but must not reset the table, or the headings would
            // be lost with them.
            EXPECT_EQ(w->t2_bgk->columnCount(), 4) << "columns and labels stay";
            EXPECT_EQ(w->t2_bgk->horizontalHeaderItem(1)->text(), "账号");
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            EXPECT_EQ(column(w->t2_bgk, 0), c.names);
        }
    }

    // An invalid pattern says which field; the table stays.
    w->t2_an_cx->setText("查询");
    type("工行");
    w->t2_an_cx->click();
    // Leaves a single row in the table, so the checks after the failed queries can tell a kept
    // table from a reloaded one.
    ASSERT_EQ(column(w->t2_bgk, 0), QStringList{"中国工行"});
    w->t2_an_cx->setText("查询");
    type("(");
    dialogs.shown.clear();
    w->t2_an_cx->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.last().text.contains("“单位名称”")) << dialogs.last().text.toStdString();
    // A failed query still moves the button on to 清空, just as a successful one does.
    EXPECT_EQ(w->t2_an_cx->text(), "清空");
    EXPECT_EQ(column(w->t2_bgk, 0), QStringList{"中国工行"});

    // The payer file is missing: the table stays, and the next click clears.
    w->t2_dx_2->setChecked(true);
    w->t2_an_cx->setText("查询");
    type("");
    dialogs.shown.clear();
    w->t2_an_cx->click();
    EXPECT_EQ(dialogs.last().title, "重要提示");
    EXPECT_EQ(dialogs.last().text, "无数据文件！");
    EXPECT_EQ(w->t2_an_cx->text(), "清空");
    EXPECT_EQ(column(w->t2_bgk, 0), QStringList{"中国工行"});
}

TEST_F(BankPage, QueryThePatternEngineGivesUpOnSaysSoAndKeepsTheTable)
{
    // The long text has no y, so the engine tries a vast number of ways to split the x run before
    // it could turn to the z alternative.
    kiv::writeTableFile(kiv::file_skdw, units({{"xxxxxxxxxxxxxxxxxxxxxxxz", "", "", ""}, {"z", "", "", ""}}));
    open();
    w->t2_an_cx->setText("查询");
    type("(x+x+)+y|z");
    w->t2_an_cx->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"“单位名称”的查询内容“(x+x+)+y|z”过于复杂，无法完成匹配，请简化后重新查询。"});
    EXPECT_EQ(dialogs.last().title, "错误");
    // The second row would match z at once, yet no partial result is shown: one row the engine
    // gives up on stops the whole query.
    EXPECT_EQ(column(w->t2_bgk, 0), (QStringList{"xxxxxxxxxxxxxxxxxxxxxxxz", "z"}));
}

TEST_F(BankPage, ImportGoesToTheCheckedTableWithItsWarningAndCount)
{
    // The first stored unit comes back in the workbook and the second does not, which shows how
    // old and new rows are ordered.
    kiv::writeTableFile(kiv::file_fkdw, units({{"建行乙", "6217000012345678", "", "NA"}, {"旧", "", "", ""}}));
    open();
    w->t2_dx_2->click();
    dialogs.shown.clear();
    // The second pass imports the same workbook again and must give the same boxes, count and file
    // as the first.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        dialogs.shown.clear();
        dialogs.fileAnswers << kivtest::testFixture("reference/units_checks.xlsx");
        w->t2_an_dr->click();
        ASSERT_GE(dialogs.shown.size(), 3);
        EXPECT_EQ(dialogs.shown[0].caption, "文件选择");
        EXPECT_EQ(dialogs.shown[0].filter, "Excel Files (*.xlsx)");
        EXPECT_EQ(dialogs.shown[1].title, "导入警告");
        // The texts are grouped by kind, not by row: the empty names of rows 2 and 4 come before
        // the repeats in rows 3 and 6.
        EXPECT_EQ(dialogs.shown[1].text,
                  "      不会导入以下错误数据：\n第2行\"单位名称\"为空。\n第4行\"单位名称\"为空。\n"
                  "第3行数据完全重复：工行甲|6222 0001|工商银行|102。\n第6行数据完全重复：工行甲|6222 0001|工商银行|102。");
        // No template yet: the records page's name list says so, the import still ends well.
        EXPECT_TRUE(dialogs.messageTexts().contains("无基础数据，请先设置字符坐标信息！"));
        // Counts the rows taken from the workbook, not those new to the file, so the second pass
        // reports 3 as well.
        EXPECT_EQ(dialogs.last().text, "成功导入3条数据！");
        // The stored 建行乙 gives way to the imported one and ends last, while 旧 stays in front. The
        // name with blanks around it remains a unit of its own, since an import does not strip
        // them.
        EXPECT_EQ(kiv::readTableFile(kiv::file_fkdw).column(0), (QVector<QString>{"旧", "工行甲", " 工行甲 ", "建行乙"}));
    }
    EXPECT_EQ(column(w->t2_bgk, 0), (QStringList{"旧", "工行甲", " 工行甲 ", "建行乙"}));
    EXPECT_EQ(w->t1_kk_fkdw->count(), 4) << "the records form's payers are refilled";
    // The payer choice made at the start decides the target, so no payee file may appear.
    EXPECT_FALSE(QFile::exists(kiv::file_skdw));

    const QByteArray before = kivtest::fileBytes(kiv::file_fkdw);
    dialogs.shown.clear();
    dialogs.fileAnswers << kivtest::testFixture("reference/units_fifth_column.xlsx");
    w->t2_an_dr->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"      导入模板错误！表头及顺序如下：\n单位名称|账号|开户行|行号"});
    // No file answer is left in the queue, which the scripted dialog treats as a cancelled choice.
    w->t2_an_dr->click();  // cancelled
    EXPECT_EQ(dialogs.last().text, "你未选择文件！");
    EXPECT_EQ(kivtest::fileBytes(kiv::file_fkdw), before);
}

TEST_F(BankPage, ImportWarningListsTenTextsThenCountsTheRest)
{
    QVector<QStringList> rows;
    QStringList expected;
    for (int n = 1; n <= 12; ++n) {
        // A name of one blank counts as empty. The differing account keeps the rows from being
        // equal, so they give one message each.
        rows << QStringList{" ", QString::number(n), "", ""};
        expected << QString("第%1行\"单位名称\"为空。").arg(n);
    }
    // One good row lets the import go on after the warning; twelve messages then show as ten texts
    // and a count of 2.
    rows << QStringList{"甲", "", "", ""};
    kiv::writeXlsx(work.file("12.xlsx"), kiv::UNIT_FIELDS, rows);
    open();
    dialogs.fileAnswers << work.file("12.xlsx");
    w->t2_an_dr->click();
    ASSERT_GE(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].title, "导入警告");
    EXPECT_EQ(dialogs.shown[1].text,
              "      不会导入以下错误数据：\n" + expected.mid(0, 10).join('\n') + "\n...还有2个错误未显示！");
    EXPECT_EQ(dialogs.last().text, "成功导入1条数据！");
}

TEST_F(BankPage, ImportWithoutAUnitNameSaysSoAndWritesNothing)
{
    kiv::writeXlsx(work.file("header.xlsx"), kiv::UNIT_FIELDS, {});
    // A full-width blank alone also counts as an empty name here, although such a blank is kept
    // inside other texts.
    kiv::writeXlsx(work.file("blank.xlsx"), kiv::UNIT_FIELDS, {{"", "1", "", ""}, {"\u3000", "2", "", ""}});
    struct Case {
        const char* what;
        QString workbook;
        // Tells whether the import must leave the file's bytes alone or must not create the file.
        bool stored;  // a payee file exists before the import
    };
    const Case cases[] = {{"header alone", work.file("header.xlsx"), true},
                          {"every name blank, no payee file", work.file("blank.xlsx"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) kiv::writeTableFile(kiv::file_skdw, units({{"甲", "", "", ""}}));
        else QFile::remove(kiv::file_skdw);
        open();
        const QByteArray before = c.stored ? kivtest::fileBytes(kiv::file_skdw) : QByteArray();
        dialogs.fileAnswers << c.workbook;
        w->t2_an_dr->click();
        // Blank names would normally bring up the warning; with no valid row at all, this one
        // message takes its place.
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"无有效数据导入！"}) << "and no warning";
        // Without a valid row the import must not leave an empty file behind, since the page
        // treats a missing file differently from one without matches.
        EXPECT_EQ(QFile::exists(kiv::file_skdw), c.stored);
        if (c.stored) EXPECT_EQ(kivtest::fileBytes(kiv::file_skdw), before);
    }
}

TEST_F(BankPage, NewClearsTheFieldsAndEndsTheChoice)
{
    kiv::writeTableFile(kiv::file_skdw, units({{"甲", "1", "", ""}}));
    open();
    // Sets the current cell and fills the form, the same state a real click leaves before a
    // change.
    w->t2_bgk->setCurrentCell(0, 1);
    Q_EMIT w->t2_bgk->cellClicked(0, 1);
    type("a", "b", "c", "d");
    w->t2_an_xz->click();
    for (QLineEdit* f : {w->t2_kk_dwmc, w->t2_kk_zh, w->t2_kk_khh, w->t2_kk_hh}) EXPECT_TRUE(f->text().isEmpty());
    EXPECT_EQ(w->focusWidget(), w->t2_kk_dwmc);
    // The current row is what a later change would replace, so it has to be dropped along with the
    // fields. Qt keeps the selection separately, hence the second check.
    EXPECT_EQ(w->t2_bgk->currentRow(), -1) << "the form no longer shows the row";
    EXPECT_FALSE(w->t2_bgk->selectionModel()->hasSelection());
    // Just the choice ends; the listed units stay on the page.
    EXPECT_EQ(w->t2_bgk->rowCount(), 1);
}
