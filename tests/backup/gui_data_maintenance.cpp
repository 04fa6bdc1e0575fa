// The home page's data-maintenance buttons, driven through the window.
#include "main_window/mykiv.h"

#include "backup_fixtures.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The members are built in the order written and SetUp creates the window last, so the window
// starts up with the test's folder and the scripted dialogs already in place. It is also the last
// member, so it is destroyed first, while both still exist.
class DataMaintenance : public ::testing::Test {
protected:
    kivtest::ScopedWorkDir wd;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;
    void SetUp() override { w = std::make_unique<MyKiv>(); }
};

}  // namespace

TEST_F(DataMaintenance, TheMaintenanceButtonShowsAndHidesBothTogether)
{
    ASSERT_TRUE(w->t0_an_bf->isHidden());
    w->t0_an_wf->click();
    // isVisible needs the parents up to the window to be shown as well, while isHidden looks only
    // at the widget's own state.
    EXPECT_TRUE(w->t0_an_bf->isVisible());
    EXPECT_TRUE(w->t0_an_hf->isVisible());
    w->t0_an_wf->click();
    EXPECT_TRUE(w->t0_an_bf->isHidden());
    EXPECT_TRUE(w->t0_an_hf->isHidden());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(DataMaintenance, BackUpAndRestoreTheWorkingFolder)
{
    kivtest::fillWorkFolder(wd.path());
    w->t0_an_wf->click();

    // Cancelling the save dialog does nothing at all.
    const auto clock = [] { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")); };
    // The proposed name carries the second of the click, so the clock is read on both sides: if
    // 090502 turns into 090503 during the click, either stem is accepted.
    const QString before = clock();
    w->t0_an_bf->click();
    const QString after = clock();
    // No file answer is queued, which stands for cancelling; a count of one shows that no message
    // follows.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.last().parent, w.get());
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("备份文件"));
    EXPECT_TRUE(dialogs.last().filter.isEmpty());
    const QString stem = QDir::homePath() + QStringLiteral("/备份数据");
    EXPECT_TRUE(dialogs.last().proposed == stem + before || dialogs.last().proposed == stem + after)
        << qPrintable(dialogs.last().proposed);

    QTemporaryDir elsewhere;
    // The archive goes outside the working folder, so the snapshots compared below never contain
    // it.
    const QString archive = elsewhere.filePath(QStringLiteral("备份数据"));
    dialogs.shown.clear();
    dialogs.fileAnswers << archive;
    w->t0_an_bf->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    EXPECT_EQ(dialogs.last().parent, nullptr);
    ASSERT_TRUE(QFileInfo(archive).isFile());
    const auto backedUp = kivtest::snapshot(wd.path());

    // Without a choice, only the hint.
    kivtest::writeFile(wd.file(QStringLiteral("data/data.feather")), "changed");
    dialogs.shown.clear();
    w->t0_an_hf->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].caption, QStringLiteral("选择恢复文件"));
    EXPECT_EQ(dialogs.shown[0].filter, QStringLiteral("Zip Files (*.zip *)"));
    EXPECT_EQ(dialogs.shown[0].parent, w.get());
    EXPECT_EQ(dialogs.last().title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("未选择恢复文件！"));
    EXPECT_EQ(dialogs.last().parent, w.get());

    // The restore goes into the working folder, where the tables are read.
    dialogs.shown.clear();
    dialogs.fileAnswers << archive;
    dialogs.yesNoAnswers << true;
    w->t0_an_hf->click();
    // The file choice, the question and the outcome, in that order.
    ASSERT_EQ(dialogs.shown.size(), 3);
    // The question and the outcome have no parent window.
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("确认恢复"));
    EXPECT_EQ(dialogs.shown[1].parent, nullptr);
    EXPECT_EQ(dialogs.last().parent, nullptr);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("恢复成功"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("数据已成功恢复到当前软件目录:\n") + QDir::currentPath());
    // Equality also shows that the "changed" bytes are gone and that the restore left nothing of
    // its own in the folder.
    EXPECT_EQ(kivtest::snapshot(wd.path()), backedUp);
}
