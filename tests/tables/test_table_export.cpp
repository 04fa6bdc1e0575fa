/*
 * Checks the export of a shown table to a spreadsheet file, from the save dialog to the sheet read
 * back. The fixture fills a small view, and exportAs() scripts the chosen path before running the
 * export with a fixed time. Tests then look at the boxes shown and at the files in the work
 * folder, since a cancelled, refused or failed export must not report success.
 */
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "platform/xlsx.h"
#include "tables/table_export.h"

#include <QFile>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "qt_print.h"

namespace {

class TableExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setRowCount(3);
        view.setColumnCount(5);
        // Only two of five columns get a header; the others must be exported under a numbered name
        // such as 第3列.
        view.setHorizontalHeaderLabels({"名称", "编号"});
        // Texts that a spreadsheet would gladly convert: leading zeros, grouped digits, a date, an
        // exponent, a boolean and a formula. Each must come back unchanged, including the spaces
        // around x.
        const QStringList rows[] = {{"乙", "0012", "1,000.00", "2024-01-02", " x "},
                                    {"甲", "", "", "", ""},
                                    {"丙", "1e5", "TRUE", "=1+1", "3"}};
        // Row 1 gets an item only in its first column, so the export also meets cells without an
        // item and must write them as empty text. The view owns the items.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                if (!(r == 1 && c > 0)) view.setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }

    // A null answer scripts nothing, which the dialog double treats as a cancelled save.
    void exportAs(const QString& answer)
    {
        if (!answer.isNull()) dialogs.fileAnswers << answer;
        kiv::bgk_to_excel(nullptr, &view, "开票数据", when);
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    QTableWidget view;
    // Fixed so that the proposed file name is predictable: 2024-01-02 03:04:05 becomes the suffix
    // 20240102030405.
    const QDateTime when{QDate(2024, 1, 2), QTime(3, 4, 5)};
};

}  // namespace

TEST_F(TableExport, WritesHeadersAndEveryShownTextAsText)
{
    exportAs(work.file("out.xlsx"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    const kivtest::ShownBox& save = dialogs.shown[0];
    EXPECT_EQ(save.kind, "save");
    EXPECT_EQ(save.caption, "保存文件");
    EXPECT_EQ(save.proposed, "开票数据20240102030405");
    EXPECT_EQ(save.filter, "Excel Files (*.xlsx);;All Files (*.*)");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"导出数据已保存！"});

    const QVector<QStringList> sheet = kiv::readXlsxFirstSheet(work.file("out.xlsx"));
    const QVector<QStringList> expected = {{"名称", "编号", "第3列", "第4列", "第5列"},
                                           {"乙", "0012", "1,000.00", "2024-01-02", " x "},
                                           {"甲", "", "", "", ""},
                                           {"丙", "1e5", "TRUE", "=1+1", "3"}};
    EXPECT_EQ(sheet, expected);
}

TEST_F(TableExport, NoRowsOrCancelWriteNothing)
{
    exportAs(QString());  // cancelled
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());

    // The check for rows comes before the save dialog, so the scripted path is not used and the
    // message is the only box.
    view.setRowCount(0);
    dialogs.shown.clear();
    exportAs(work.file("never.xlsx"));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据导出！"});
    EXPECT_EQ(dialogs.shown.size(), 1);  // no dialog
    EXPECT_FALSE(QFile::exists(work.file("never.xlsx")));
}

TEST_F(TableExport, SuffixIsAddedAndAnExistingFileOfThatNameIsAskedAbout)
{
    exportAs(work.file("plain"));
    EXPECT_TRUE(QFile::exists(work.file("plain.xlsx")));
    EXPECT_FALSE(QFile::exists(work.file("plain")));

    dialogs.shown.clear();
    // The chosen name "plain" does not exist, but the name with its suffix does, so the question
    // must be about plain.xlsx. After a No there is no success message.
    exportAs(work.file("plain"));  // plain.xlsx exists now; the question is answered No
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].question);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    // The suffix is recognised in any letter case, so no second .xlsx is added.
    exportAs(work.file("Upper.XLSX"));
    EXPECT_TRUE(QFile::exists(work.file("Upper.XLSX")));
}

TEST_F(TableExport, FailedWriteThrowsAndShowsNoSuccess)
{
    // The missing parent folder is not created, and the error goes to the caller.
    EXPECT_THROW(exportAs(work.file("no/such/folder/out.xlsx")), kiv::Error);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}
