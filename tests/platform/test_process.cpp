/*
 * Runs real sleep processes and checks that they can be started, ended and queried. The helpers
 * look at the kernel's view directly, so the code under test is not judged by its own answer.
 */
#include "platform/process.h"
#include "tables/error.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>

namespace {

bool alive(qint64 pid)
{
    // Signal 0 delivers nothing and just tells whether the process can be signalled.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    // An ended child that nobody has reaped yet counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a stat file the process vanished after the call above.
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    // The program name may itself contain a bracket, hence the last one; "7 (sleep) S 1" yields S.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

bool goneWithin(qint64 pid, int ms)
{
    QElapsedTimer t;
    t.start();
    while (alive(pid)) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

TEST(SystemProcesses, EndsAStartedProcessAtOnceAndAnEndedOneQuietly)
{
    kiv::SystemProcesses processes;
    // Thirty seconds outlast the 3-second wait below, so a quick disappearance comes from end().
    const qint64 pid = processes.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(alive(pid));

    processes.end(pid);
    EXPECT_TRUE(goneWithin(pid, 3000));
    EXPECT_NO_THROW(processes.end(pid));
}

TEST(SystemProcesses, AProgramThatCannotStartIsAnError)
{
    kiv::SystemProcesses processes;
    EXPECT_THROW(processes.start(QStringLiteral("/nonexistent/kivaro"), {}), kiv::Error);
}

TEST(SystemProcesses, TellsWhetherAProcessStillRuns)
{
    EXPECT_TRUE(kiv::isProcessRunning(QCoreApplication::applicationPid()));
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint64 pid = child.processId();
    EXPECT_TRUE(kiv::isProcessRunning(pid));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QThread::msleep(100);  // ended, not yet reaped
    EXPECT_FALSE(kiv::isProcessRunning(pid));
    // Reaps the child, so its entry is now gone altogether.
    child.waitForFinished(5000);
    EXPECT_FALSE(kiv::isProcessRunning(pid));
    // For kill(), 0 means the caller's own process group, so it must not count as a running
    // process.
    EXPECT_FALSE(kiv::isProcessRunning(0));
}

TEST(SystemProcesses, KnowsItsOwnExecutable)
{
    EXPECT_EQ(QFileInfo(kiv::ownExecutablePath("ignored")).fileName(), QStringLiteral("platform_test_process"));
}
