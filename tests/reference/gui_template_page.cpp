// The template page driven through its buttons: import, the single-cell edit row and save.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "stored_templates.h"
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

// The defaults give a row that the import accepts. An empty name or a date such as "x" turns it
// into a rejected one, and 30,40 is the value by which tests recognise an untouched date.
QStringList templateRow(const QString& name, const QString& date = "30,40")
{
    return kivtest::validTemplateRow(name, date);
}

// Each test starts with 甲 and 乙 both in the template file and in the view. The file can then be
// rewritten without touching the view, which is how the tests produce a stale view. Results are
// read from three places that must agree: the file, the table t4_bgk and the boxes recorded by the
// scripted dialogs.
class TemplatePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        work.makeDataFolder();
        kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("甲"), templateRow("乙")}));
        w = std::make_unique<MyKiv>();
        // This click loads the view from the file. Tests that write the file and want it shown
        // click it again.
        w->t0_an_zfzb->click();
        dialogs.shown.clear();
    }

    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }

    // Reads the file and not the view, so it tells what was really stored.
    QVector<QString> storedNames() const { return kiv::readTableFile(kiv::file_zfzb).column("票据名称"); }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;
    // Positions in the standard field order. They fit the view only while the file has that order;
    // the test with a picker-made file uses its own column numbers.
    const int dateColumn = kiv::TEMPLATE_FIELDS.indexOf("日期");
    const int fen = kiv::TEMPLATE_FIELDS.indexOf("分");
};

}  // namespace

TEST_F(TemplatePage, ImportListsRejectionsReplacesByNameAndRefillsTheBillNames)
{
    // The view still shows 甲 and 乙, but the file now holds 丙 and 甲. As 乙 is missing from the
    // result below, the import must work on the file and not on the rows shown.
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("丙"), templateRow("甲")}));
    dialogs.fileAnswers << kivtest::testFixture("reference/templates_checks.xlsx");
    w->t4_an_dr->click();

    // The file dialog is recorded along with the two message boxes, so all three count. The check
    // is fatal because the entries are read by index next.
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].caption, "文件选择");
    EXPECT_EQ(dialogs.shown[0].filter, "Excel Files (*.xls *.xlsx)");
    EXPECT_EQ(dialogs.shown[1].title, "导入警告");
    EXPECT_EQ(dialogs.shown[1].icon, kiv::UserDialogs::Icon::Warning);
    EXPECT_TRUE(dialogs.shown[1].text.startsWith("      不会被导入以下错误数据：\n第2行“乙”："));
    // One line break after the heading and four between the messages make five rejected rows.
    EXPECT_EQ(dialogs.shown[1].text.count('\n'), 5);
    EXPECT_EQ(dialogs.shown[2].text, "共导入3条数据！");

    // A name of two spaces is accepted, since only an empty one counts as missing.
    EXPECT_EQ(storedNames(), (QVector<QString>{"甲", "丙", "  "}));
    EXPECT_FALSE(kiv::readTableFile(kiv::file_zfzb).hasColumn("说明"));
    EXPECT_EQ(w->t4_bgk->rowCount(), 3);
    // The box is compared in order, and after an import that order is not the file's, which is 甲,
    // 丙 and the two spaces.
    EXPECT_EQ(items(w->t1_kk_pjmc), (QStringList{"  ", "丙", "甲"}));
}

TEST_F(TemplatePage, RefusedImportsLeaveTheStoredTemplatesAlone)
{
    // Raw bytes are compared, so a rewrite that only changed the order or the formatting would
    // show up as well.
    const QByteArray before = kivtest::fileBytes(kiv::file_zfzb);
    QFile bad(work.file("bad.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no workbook");
    // Closing flushes the buffered text, so the import finds the whole content on disk.
    bad.close();

    struct Case {
        QString file;  // empty: the dialog is cancelled
        QStringList texts;
    };
    // An empty texts list means that the loop only checks for exactly one message and an unchanged
    // file; the wording of those two is checked after the loop.
    const Case cases[] = {
        {"", {"你未选择文件！"}},
        {kivtest::testFixture("reference/units_checks.xlsx"), {}},  // checked below: missing columns
        {work.file("bad.xlsx"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        dialogs.shown.clear();
        // A cancelled dialog is scripted by queuing no answer at all.
        if (!c.file.isEmpty()) dialogs.fileAnswers << c.file;
        w->t4_an_dr->click();
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(dialogs.messageTexts(), c.texts);
        }
        EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
    }
    // The last two boxes of the table above.
    dialogs.shown.clear();
    dialogs.fileAnswers << kivtest::testFixture("reference/units_checks.xlsx");
    w->t4_an_dr->click();
    EXPECT_TRUE(dialogs.last().text.startsWith("导入模板缺少以下字段：\n票据名称, 金额栏数, 整体边距, 出票单位"));
    dialogs.fileAnswers << work.file("bad.xlsx");
    w->t4_an_dr->click();
    EXPECT_EQ(dialogs.last().title, "错误");
    // Only both ends are fixed, because the middle carries the detail of the reading error.
    EXPECT_TRUE(dialogs.last().text.startsWith("导入过程中发生错误：")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.endsWith("！"));
}

TEST_F(TemplatePage, ImportWarningListsTwentyMessagesThenCountsTheRest)
{
    QVector<QStringList> rows;
    QStringList expected;
    // 25 rejected rows against a limit of 20 leave 5 for the closing count. Rows are numbered from
    // 1 at the first data row, without the header.
    for (int n = 1; n <= 25; ++n) {
        rows << templateRow("");
        expected << QString("第%1行：票据名称不能为空。").arg(n);
    }
    // The one valid row comes after all the rejected ones: they must not stop the import, which
    // still reports 1.
    rows << templateRow("丙");
    kiv::writeXlsx(work.file("25.xlsx"), kiv::TEMPLATE_FIELDS, rows);
    dialogs.fileAnswers << work.file("25.xlsx");
    w->t4_an_dr->click();
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"      不会被导入以下错误数据：\n" + expected.mid(0, 20).join('\n') + "\n...还有5个错误未显示！",
                           "共导入1条数据！"}));
}

TEST_F(TemplatePage, ImportWithoutAnAcceptedRowSaysSoAndWritesNothing)
{
    kiv::writeXlsx(work.file("header.xlsx"), kiv::TEMPLATE_FIELDS, {});
    // One row fails for its empty name, the other for its date, so the warning must hold both
    // messages and nothing is left to store.
    kiv::writeXlsx(work.file("rejected.xlsx"), kiv::TEMPLATE_FIELDS, {templateRow(""), templateRow("丙", "x")});
    struct Case {
        const char* what;
        QString workbook;
        bool stored;  // a template file exists before the import
        QStringList texts;
    };
    const Case cases[] = {
        {"header alone, no template file", work.file("header.xlsx"), false, {"无有效坐标数据导入！"}},
        {"every row rejected", work.file("rejected.xlsx"), true,
         {"      不会被导入以下错误数据：\n第1行：票据名称不能为空。\n"
          "第2行“丙”：“日期” x 错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。",
          "无有效坐标数据导入！"}},
    };
    // Each case sets up the file state itself, with both templates or with no file, so neither
    // depends on what the other left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("甲"), templateRow("乙")}));
        else
            QFile::remove(kiv::file_zfzb);
        const QByteArray before = c.stored ? kivtest::fileBytes(kiv::file_zfzb) : QByteArray();
        dialogs.shown.clear();
        dialogs.fileAnswers << c.workbook;
        w->t4_an_dr->click();
        EXPECT_EQ(dialogs.messageTexts(), c.texts);
        // Where no template file existed, an import that accepts nothing must not create one, not
        // even with a header alone.
        EXPECT_EQ(QFile::exists(kiv::file_zfzb), c.stored);
        if (c.stored) EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
        // The two rows were loaded by the setup. They stay even in the case where the file behind
        // them has been removed.
        EXPECT_EQ(w->t4_bgk->rowCount(), 2) << "the view as it was";
    }
}

TEST_F(TemplatePage, EditRowTogglesAndFillsFromClicksOnlyWhileOpen)
{
    // The signal is emitted directly, so the handler runs without a real mouse click and without
    // changing the current cell.
    Q_EMIT w->t4_bgk->cellClicked(0, dateColumn);  // closed: nothing changes
    EXPECT_EQ(w->t4_bq->text(), "『票据』坐标参数:");
    EXPECT_TRUE(w->t4_kk_cs->text().isEmpty());

    w->t4_an_xg->click();
    EXPECT_TRUE(w->t4_bq->isVisible() && w->t4_kk_cs->isVisible() && w->t4_an_bc->isVisible());
    Q_EMIT w->t4_bgk->cellClicked(1, dateColumn);
    EXPECT_EQ(w->t4_bq->text(), "『乙“日期”』坐标参数:");
    EXPECT_EQ(w->t4_kk_cs->text(), "30,40");
    // Column 0 holds the name, which has no coordinates. The field then shows a prompt to choose
    // again instead of the name, so the name is not offered for editing.
    Q_EMIT w->t4_bgk->cellClicked(1, 0);
    EXPECT_EQ(w->t4_bq->text(), "“票据名称”无坐标参数:");
    EXPECT_EQ(w->t4_kk_cs->text(), "重选参数");

    w->t4_an_xg->click();
    // isHidden is about the widget's own state, so it holds because the row was closed and not
    // merely because a parent is out of sight.
    EXPECT_TRUE(w->t4_bq->isHidden() && w->t4_kk_cs->isHidden() && w->t4_an_bc->isHidden());
    EXPECT_EQ(w->t4_bq->text(), "『票据』坐标参数:");
    EXPECT_TRUE(w->t4_kk_cs->text().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TemplatePage, SaveValidatesAsksThenWritesBeforeTheView)
{
    w->t4_an_xg->click();
    // No cell has been made current yet, which must be reported before anything else is checked.
    w->t4_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要修改的数据！"});

    struct Case {
        const char* what;
        int column;
        QString text;
        bool yes;
        QString message;  // empty: stored, "参数已修改！"
    };
    // The cases run in turn on the same file, and a stored edit stays for the next ones, so the
    // bytes to compare with are taken anew each time. The trailing space shows that the text is
    // checked as typed, without trimming, and the last case that saving is confirmed even when the
    // text is the same.
    const Case cases[] = {
        {"trailing space", dateColumn, "30,40 ", true,
         "第2行“乙”：“日期” 30,40  错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。"},
        {"required box emptied", fen, "", true, "第2行“乙”：“分” 为空值，不能为空。"},
        {"bill name is the key", 0, "丙", true, "“票据名称”不能在此修改，请选择坐标参数所在的单元格！"},
        {"answered No", dateColumn, "1,2", false, "<question only>"},
        {"optional emptied", dateColumn, "", true, ""},
        {"unchanged text", fen, "5,5", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        const QByteArray before = kivtest::fileBytes(kiv::file_zfzb);
        w->t4_bgk->setCurrentCell(1, c.column);
        w->t4_kk_cs->setText(c.text);
        dialogs.yesNoAnswers << c.yes;
        // Runs while a box is open, so it sees the file at the moment of the question. A write
        // made before the answer would be caught here even if it were undone later.
        dialogs.onShow = [&](const kivtest::ShownBox& box) {
            if (box.question) {
                EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before) << "nothing written before Yes";
            }
        };
        w->t4_an_bc->click();
        // The callback holds a reference to this round's bytes, which are gone after the round, so
        // it must be taken off first.
        dialogs.onShow = nullptr;
        // A case refused by validation may never reach the question. Its unused answer would
        // otherwise be given to the next case.
        dialogs.yesNoAnswers.clear();
        if (c.message == "<question only>") {
            // messageTexts leaves questions out, so the answer No is checked on the full record:
            // the question alone, with no message after it.
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].title, "重要提示");
            EXPECT_EQ(dialogs.shown[0].text, "      确定修改该坐标数据吗？\n修改后不能恢复。");
            EXPECT_TRUE(dialogs.shown[0].defaultIsYes);
            EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
        } else if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
            EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
        } else {
            EXPECT_EQ(dialogs.messageTexts(), QStringList{"参数已修改！"});
            // File and view share the standard column order here, so one index serves both.
            EXPECT_EQ(kiv::readTableFile(kiv::file_zfzb).cell(1, c.column), c.text);
            EXPECT_EQ(w->t4_bgk->item(1, c.column)->text(), c.text);
            // The edited cell must stay centred, so writing the text back may not lose the
            // alignment.
            EXPECT_EQ(w->t4_bgk->item(1, c.column)->textAlignment(), int(Qt::AlignCenter));
        }
    }
    EXPECT_TRUE(w->t4_an_bc->isVisible()) << "the edit row stays open";
}

TEST_F(TemplatePage, SaveIntoAViewThatNoLongerShowsTheFileWritesNothingAndReloads)
{
    // Another template came first in the file since the view was loaded, and 甲's date changed.
    QStringList changed = templateRow("甲", "70,80");
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("丁"), changed, templateRow("乙")}));
    const QByteArray before = kivtest::fileBytes(kiv::file_zfzb);
    w->t4_an_xg->click();
    // Two things differ here: row 0 of the file is now 丁, and 甲, now at row 1, has the date 70,80.
    // A move alone is accepted, as the next test shows. The changed content is what makes the save
    // stop, since it would overwrite a value the user never saw.
    w->t4_bgk->setCurrentCell(0, dateColumn);  // still shows 甲 with 30,40
    w->t4_kk_cs->setText("1,1");
    dialogs.yesNoAnswers << true;
    w->t4_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"坐标数据已被更改，列表已重新加载，请重新选择要修改的参数！"});
    EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
    // The refusal reloads the view, which now shows 丁, 甲 and 乙 as the file has them.
    EXPECT_EQ(w->t4_bgk->rowCount(), 3);
    EXPECT_EQ(w->t4_bgk->item(0, 0)->text(), "丁");

    // The same template found by name at its new place is changed there.
    dialogs.shown.clear();
    // After the reload 甲 stands in row 1. The text is not typed again: the field still holds 1,1
    // from the refused attempt, and that is what gets stored.
    w->t4_bgk->setCurrentCell(1, dateColumn);
    dialogs.yesNoAnswers << true;
    w->t4_an_bc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"参数已修改！"});
    EXPECT_EQ(kiv::readTableFile(kiv::file_zfzb).cell(1, dateColumn), "1,1");
}

TEST_F(TemplatePage, SaveFindsTheTemplateByNameWhereverItNowStands)
{
    struct Case {
        const char* what;
        QVector<QStringList> file;  // written behind the view, which shows 甲, 乙
        int viewRow;
        QString name;  // the template changed
    };
    // In the first case 甲 is row 0 of the view but row 1 of the file. In the second 乙 is row 1 of
    // the view while the file has only row 0, so using the view's row number would point past the
    // end.
    const Case cases[] = {
        {"sorted", {templateRow("乙"), templateRow("甲")}, 0, "甲"},
        {"a row deleted", {templateRow("乙")}, 1, "乙"},
    };
    // The button toggles the edit row, so it is pressed once before the loop; a press in each
    // round would close the row again.
    w->t4_an_xg->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("甲"), templateRow("乙")}));
        // Loads 甲 and 乙 into the view. The write after it is deliberately not followed by a
        // reload, which leaves the view out of step.
        w->t0_an_zfzb->click();
        kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, c.file));
        dialogs.shown.clear();
        w->t4_bgk->setCurrentCell(c.viewRow, dateColumn);
        w->t4_kk_cs->setText("1,2");
        dialogs.yesNoAnswers << true;
        w->t4_an_bc->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"参数已修改！"});
        const Table stored = kiv::readTableFile(kiv::file_zfzb);
        ASSERT_EQ(stored.rowCount(), c.file.size());
        for (int r = 0; r < stored.rowCount(); ++r) {
            SCOPED_TRACE(stored.cell(r, 0).toStdString());
            // All rows are checked, so an edit that landed on the wrong template fails as clearly
            // as one that was lost.
            EXPECT_EQ(stored.cell(r, dateColumn), stored.cell(r, 0) == c.name ? "1,2" : "30,40");
        }
    }
}

TEST_F(TemplatePage, SaveWhoseWriteFailsLeavesTheViewAsStored)
{
    w->t4_an_xg->click();
    w->t4_bgk->setCurrentCell(1, dateColumn);
    w->t4_kk_cs->setText("1,2");
    dialogs.yesNoAnswers << true;
    // The data folder goes away while the question is open: the write cannot succeed.
    dialogs.onShow = [&](const kivtest::ShownBox& box) {
        // By the time of the question the file has been read and the text accepted, so only the
        // write meets the missing folder. A failed ASSERT here leaves the lambda, not the test.
        if (box.question) ASSERT_TRUE(QDir(work.path()).rename("data", "away"));
    };
    w->t4_an_bc->click();
    dialogs.onShow = nullptr;
    // The folder must be back before the checks, since the last one reads the stored file from it.
    ASSERT_TRUE(QDir(work.path()).rename("away", "data"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.last().title, "错误");
    // The cell may take the new text only after the write has succeeded; otherwise the view would
    // show a value that is not stored.
    EXPECT_EQ(w->t4_bgk->item(1, dateColumn)->text(), "30,40");
    EXPECT_EQ(kiv::readTableFile(kiv::file_zfzb).cell(1, dateColumn), "30,40");
}

TEST_F(TemplatePage, SaveWithoutATemplateFileSaysItCannotRead)
{
    w->t4_an_xg->click();
    w->t4_bgk->setCurrentCell(0, dateColumn);
    // Removed after the view was loaded, so a valid cell is selected and only reading the file can
    // fail. The save must not recreate the file from the view.
    QFile::remove(kiv::file_zfzb);
    w->t4_an_bc->click();
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_TRUE(dialogs.last().text.startsWith("读取源文件失败："));
    EXPECT_FALSE(QFile::exists(kiv::file_zfzb));
}

TEST_F(TemplatePage, DeleteRefillsTheBillNamesWhateverTheAnswer)
{
    // No template has this name. It can only disappear if the box is filled anew from the file,
    // which must happen after the answer No as well.
    w->t1_kk_pjmc->addItem("旧");
    w->t4_bgk->selectRow(0);
    dialogs.yesNoAnswers << false;
    w->t4_an_sc->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据未删除！"});
    EXPECT_EQ(items(w->t1_kk_pjmc), (QStringList{"甲", "乙"}));

    w->t4_bgk->selectRow(0);
    dialogs.yesNoAnswers << true;
    w->t4_an_sc->click();
    EXPECT_EQ(storedNames(), QVector<QString>{"乙"});
    EXPECT_EQ(items(w->t1_kk_pjmc), QStringList{"乙"});
}

TEST_F(TemplatePage, SaveIntoAPickerMadeFileChangesTheCellTheViewShows)
{
    // The picker writes the margin before the count: the save finds the column the view
    // shows, whatever the stored order.
    QStringList pickerOrder = kiv::TEMPLATE_FIELDS;
    // Names and values are swapped alike, so each value stays under its field: 整体边距 becomes column
    // 1 and 金额栏数 column 2.
    pickerOrder.swapItemsAt(1, 2);
    QStringList row = templateRow("甲");
    row.swapItemsAt(1, 2);
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(pickerOrder, {row}));
    w->t0_an_zfzb->click();
    // The view follows the file's order. Both checks are fatal because the column numbers in the
    // cases below depend on it.
    ASSERT_EQ(w->t4_bgk->item(0, 1)->text(), "0,0");
    ASSERT_EQ(w->t4_bgk->horizontalHeaderItem(1)->text(), "整体边距");

    struct Case {
        int column;
        QString text;
        QString stored;  // the column that must hold the text afterwards
    };
    // If columns were taken from the standard order, 10,5 would be treated as the count and 1 as
    // the margin.
    const Case cases[] = {{1, "10,5", "整体边距"}, {2, "1", "金额栏数"}};
    w->t4_an_xg->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        dialogs.shown.clear();
        w->t4_bgk->setCurrentCell(0, c.column);
        w->t4_kk_cs->setText(c.text);
        dialogs.yesNoAnswers << true;
        w->t4_an_bc->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"参数已修改！"});
        const Table stored = kiv::readTableFile(kiv::file_zfzb);
        // The save must also keep the file's own column order and not bring it back to the
        // standard one.
        EXPECT_EQ(stored.columnNames(), pickerOrder);
        EXPECT_EQ(stored.cell(0, stored.columnIndex(c.stored)), c.text);
        EXPECT_EQ(w->t4_bgk->item(0, c.column)->text(), c.text);
    }
}

TEST_F(TemplatePage, ClickLabelsTheRowByItsFirstCellEvenWhenEmpty)
{
    // Written straight to the file, because the import refuses an empty name. The label must then
    // leave the name part empty and still name the field.
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow("")}));
    w->t0_an_zfzb->click();
    w->t4_an_xg->click();
    Q_EMIT w->t4_bgk->cellClicked(0, dateColumn);
    EXPECT_EQ(w->t4_bq->text(), "『“日期”』坐标参数:");
    EXPECT_EQ(w->t4_kk_cs->text(), "30,40");
}
