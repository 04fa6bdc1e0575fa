/*
 * Checks that deleting selected table rows keeps the view and its file in step. A test stores rows
 * and loads them into the view, selects some, scripts the answer to the question and calls drop(),
 * then compares what is shown with what is stored. The file is read before the question is asked
 * and written after a yes, and the view changes only once the write has succeeded. Selected rows
 * are matched to stored rows by content, and a reload follows when some have no match.
 */
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/bgk_load.h"
#include "tables/row_delete.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QFile>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "qt_print.h"
#include <sys/stat.h>

using kiv::Table;

namespace {

const QStringList kColumns = {"名称", "账号"};

class RowDelete : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    // Stores `rows` and shows them, as a page would after its load.
    void storeAndShow(const QVector<QStringList>& rows, const QString& path = QStringLiteral("data/t.feather"))
    {
        // Remembered for drop() and storedNames(), so that deletion, reload and checks work on the
        // same file.
        file = path;
        kiv::writeTableFile(file, Table::fromRows(kColumns, rows));
        kiv::BgkLoad(file, &view, kColumns, "t2").bgk_load();
    }

    // Adds to the current selection and does not replace it, so a test that uses the view a second
    // time clears the selection first.
    void selectRows(std::initializer_list<int> rows)
    {
        for (int r : rows)
            view.selectionModel()->select(view.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The callback stands for the page's own reload; counting its calls shows whether the view was
    // corrected in place or loaded again.
    void drop()
    {
        kiv::drop_selected_row(nullptr, &view, file, [&] {
            ++reloads;
            kiv::BgkLoad(file, &view, kColumns, "t2").bgk_load();
        });
    }

    static ino_t inode(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    }

    // Needs an item in column 0 of every row; tests that take an item away do so in column 1.
    QStringList shownNames() const
    {
        QStringList out;
        for (int r = 0; r < view.rowCount(); ++r) out << view.item(r, 0)->text();
        return out;
    }

    QStringList storedNames() const
    {
        const Table t = kiv::readTableFile(file);
        return QStringList(t.column(0).begin(), t.column(0).end());
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    QTableWidget view;
    QString file;
    int reloads = 0;
};

}  // namespace

TEST_F(RowDelete, NothingSelectedReadsNothing)
{
    storeAndShow({{"甲", "1"}});
    // Damaging the file after the view was loaded turns any read into an error, so a plain message
    // proves that the file was not opened.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("damaged");
    damaged.close();
    drop();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"未选择要删除的数据！"});
    EXPECT_EQ(view.rowCount(), 1);
}

TEST_F(RowDelete, OneSelectedCellDeletesItsRowAfterTheQuestion)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}, {"丙", "3"}});
    // Selects a single cell in the second column, which must still count as one whole row.
    view.setCurrentCell(1, 1, QItemSelectionModel::Select);
    dialogs.yesNoAnswers << true;
    drop();
    ASSERT_EQ(dialogs.shown.size(), 2);
    const kivtest::ShownBox& question = dialogs.shown[0];
    EXPECT_TRUE(question.question);
    EXPECT_FALSE(question.defaultIsYes);
    EXPECT_EQ(question.title, "警告");
    EXPECT_EQ(question.icon, kiv::UserDialogs::Icon::Warning);
    EXPECT_EQ(question.text, "      确定要删除这 1 条数据吗？\n删除后不能恢复！");
    EXPECT_EQ(dialogs.last().text, "数据已成功删除！");
    EXPECT_EQ(shownNames(), (QStringList{"甲", "丙"}));
    EXPECT_EQ(storedNames(), (QStringList{"甲", "丙"}));
    // With each row matched, the view drops its own rows and needs no reload.
    EXPECT_EQ(reloads, 0);
}

TEST_F(RowDelete, DeclinedLeavesViewAndFile)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}});
    selectRows({0, 1});
    drop();  // no scripted answer: the box was closed
    EXPECT_EQ(dialogs.shown[0].text, "      确定要删除这 2 条数据吗？\n删除后不能恢复！");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"数据未删除！"});
    EXPECT_EQ(shownNames(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(storedNames(), (QStringList{"甲", "乙"}));
}

TEST_F(RowDelete, EqualRowsAreTakenOneStoredRowEach)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}, {"甲", "1"}});
    selectRows({2});  // the second of two equal rows: the first stored one goes
    dialogs.yesNoAnswers << true;
    drop();
    // The view loses the row that was selected, index 2, while the file loses its first equal row,
    // index 0. The same two rows remain on both sides, but in a different order.
    EXPECT_EQ(shownNames(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(storedNames(), (QStringList{"乙", "甲"}));

    storeAndShow({{"甲", "1"}, {"乙", "2"}, {"甲", "1"}});
    view.clearSelection();
    // Both equal rows are selected, so the second one must not match stored row 0 again but go on
    // to row 2.
    selectRows({0, 2});
    dialogs.yesNoAnswers << true;
    drop();
    EXPECT_EQ(shownNames(), QStringList{"乙"});
    EXPECT_EQ(storedNames(), QStringList{"乙"});
    EXPECT_EQ(dialogs.last().text, "数据已成功删除！");
}

TEST_F(RowDelete, RowsWithoutStoredEqualAreReportedAndTheViewReloaded)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"丁", "4"}});
    view.item(1, 1)->setText("2 ");  // no longer equal to its stored row
    delete view.takeItem(2, 1);      // a cell without item reads as "", which "3" is not
    selectRows({0, 1, 2});
    dialogs.yesNoAnswers << true;
    drop();
    EXPECT_EQ(dialogs.shown[0].text, "      确定要删除这 3 条数据吗？\n删除后不能恢复！");
    EXPECT_EQ(dialogs.last().text, "已删除 1 条数据，另有 2 条未在数据文件中找到，已重新加载。");
    // Only 甲 was found and deleted. 乙 and 丙 differ in the view but not in the file, so they stay
    // stored and the reload brings back their original cells.
    EXPECT_EQ(storedNames(), (QStringList{"乙", "丙", "丁"}));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(shownNames(), (QStringList{"乙", "丙", "丁"}));
}

TEST_F(RowDelete, NoMatchAtAllDoesNotRewriteTheFile)
{
    storeAndShow({{"甲", "1"}});
    view.item(0, 0)->setText("甲甲");
    const ino_t before = inode(file);
    selectRows({0});
    dialogs.yesNoAnswers << true;
    drop();
    EXPECT_EQ(dialogs.last().text, "已删除 0 条数据，另有 1 条未在数据文件中找到，已重新加载。");
    EXPECT_EQ(inode(file), before);  // a rewrite would have replaced the file
    EXPECT_EQ(storedNames(), QStringList{"甲"});
}

// Covers both points of failure: the read, before any question, and the write, after a yes. In
// either case no row may leave the view, or it would show a deletion that never reached the file.
TEST_F(RowDelete, ReadOrWriteFailureLeavesTheViewAsItWas)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}});
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("damaged");
    damaged.close();
    selectRows({0});
    EXPECT_THROW(drop(), kiv::Error);
    EXPECT_TRUE(dialogs.shown.isEmpty());  // reading comes before the question
    EXPECT_EQ(view.rowCount(), 2);

    // A name so long that no replacement can be written beside it: the write fails.
    storeAndShow({{"甲", "1"}, {"乙", "2"}}, "data/" + QString(246, 'x') + ".feather");
    // The file name has 246 + 8 = 254 characters, and common file systems allow 255 bytes, so the
    // file itself fits while a temporary name with a longer suffix does not.
    view.clearSelection();
    selectRows({0});
    dialogs.yesNoAnswers << true;
    EXPECT_THROW(drop(), kiv::Error);
    EXPECT_EQ(shownNames(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(storedNames(), (QStringList{"甲", "乙"}));
    EXPECT_TRUE(dialogs.last().question);  // failed after the question, and no success box
}

TEST_F(RowDelete, SortingSwitchIsKept)
{
    storeAndShow({{"甲", "1"}, {"乙", "2"}, {"丙", "3"}});
    // Turning sorting on sorts the view at once, so rows 0 and 2 need not be 甲 and 丙 any more. The
    // test therefore compares the surviving name in the file with the one shown and does not name
    // it.
    view.setSortingEnabled(true);
    selectRows({0, 2});
    dialogs.yesNoAnswers << true;
    drop();
    EXPECT_TRUE(view.isSortingEnabled());
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(storedNames(), shownNames());
}
