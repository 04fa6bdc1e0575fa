#include "recording_processes.h"
#include "scripted_dialogs.h"
#include "startup/kivsetup.h"
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using kivtest::RecordingProcesses;

namespace {

// The process id is that of the test program, because kiv::start runs inside it. applicationPid()
// is static and works during static initialisation, before an application object exists.
const QString kStartSplash =
    QStringLiteral("start /opt/kivaro/kivaro --kivaro-splash %1").arg(QCoreApplication::applicationPid());

// Tells three states apart: absent, present but not openable, and readable with its content. A
// folder under the marker's name exists but cannot be opened as a file, so it gives "unreadable
// marker"; a file holding 1 gives "marker 1".
QString markerState()
{
    QFile f(QString::fromLatin1(kiv::kReadyMarker));
    if (!f.exists()) return QStringLiteral("no marker");
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable marker");
    return QStringLiteral("marker ") + QString::fromLatin1(f.readAll());
}

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The bytes are on disk on
// return, because f is closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every step logs itself and what the working folder holds at that moment.
struct Harness {
    QStringList log;
    // Takes the address of log, so log has to stay declared before it.
    RecordingProcesses processes{&log};
    kiv::StartParts parts;
    // Goes null by itself when the widget is deleted, which shows whether the window is still
    // alive after its unique_ptr was handed over.
    QPointer<QWidget> window;
    QString failStep;  // the step that fails, or none
    int loopResult = 0;

    // The lambdas hold this, so a Harness must stay where it was built: the steps of a copy would
    // still write to the first one's log.
    Harness()
    {
        processes.onStart = [this] { log << markerState(); };
        parts.processes = &processes;
        parts.program = QStringLiteral("/opt/kivaro/kivaro");
        parts.sleep = [this](int ms) { log << QStringLiteral("sleep %1, %2").arg(ms).arg(markerState()); };
        parts.loadDefinitions = [this] {
            log << QStringLiteral("load");
            if (failStep == QLatin1String("load")) throw kiv::Error(QStringLiteral("无法创建数据文件夹"));
        };
        // The two throwing steps use different types, kiv::Error in load and std::runtime_error
        // here, and both must end as a told failure. With "build" no window exists yet; with
        // "marker" the window is built first and the failure comes after it, so that case proves
        // the window is dropped.
        parts.buildMainWindow = [this] {
            log << QStringLiteral("build");
            if (failStep == QLatin1String("build")) throw std::runtime_error("form broken");
            // A folder of that name cannot be written as the marker.
            if (failStep == QLatin1String("marker")) QDir().mkdir(QString::fromLatin1(kiv::kReadyMarker));
            auto w = std::make_unique<QWidget>();
            window = w.get();
            return w;
        };
        parts.runEventLoop = [this] {
            log << QStringLiteral("loop, %1, window %2").arg(markerState(), window ? "alive" : "gone");
            return loopResult;
        };
        parts.tellFailure = [this](const QString& text) {
            log << QStringLiteral("failure: %1, %2").arg(text, markerState());
        };
    }
};

}  // namespace

// The marker appears after the window is built, stays through the 200 ms sleep and is gone again
// when the event loop runs. The splash is ended between the two.
TEST(StartSequence, SplashFirstThenDefinitionsWindowMarkerAndLoop)
{
    kivtest::ScopedWorkDir wd;
    // Were this file not removed first, the first log entry would read "marker left from an
    // earlier run".
    writeFile(wd.file(kiv::kReadyMarker), "left from an earlier run");
    Harness h;
    h.loopResult = 7;

    EXPECT_EQ(kiv::start(h.parts), 7);
    EXPECT_EQ(h.log, (QStringList{
                         "no marker",  // the stale one is gone before the splash starts
                         kStartSplash,
                         "sleep 300, no marker",
                         "load",
                         "build",
                         "sleep 200, marker 1",
                         "end 101",
                         "loop, no marker, window alive",
                     }));
}

TEST(StartSequence, ExitCodeIsTheEventLoopsResult)
{
    // Failures return 1, so neither 0 nor 3 can come from a start that failed.
    for (int code : {0, 3}) {
        kivtest::ScopedWorkDir wd;
        Harness h;
        h.loopResult = code;
        EXPECT_EQ(kiv::start(h.parts), code);
    }
}

TEST(StartSequence, EveryFailureEndsTheSplashDropsTheWindowAndIsTold)
{
    const QStringList upToLoad{"no marker", kStartSplash, "sleep 300, no marker",
                               "load"};
    struct Case {
        const char* failStep;
        QStringList log;
        // Decides whether exactly one process or none must have been ended by the time the failure
        // is told.
        bool splashStarted;
    };
    const Case cases[] = {
        {"stale marker", {"failure: 无法删除文件“.main_ready”, unreadable marker"}, false},
        {"splash", {"no marker", "failure: 无法启动进程“/opt/kivaro/kivaro”, no marker"}, false},
        {"load", upToLoad + QStringList{"end 101", "failure: 无法创建数据文件夹, no marker"}, true},
        {"build", upToLoad + QStringList{"build", "end 101", "failure: form broken, no marker"}, true},
        {"marker", upToLoad + QStringList{"build", "end 101", "failure: 无法写入文件“.main_ready”, unreadable marker"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failStep);
        kivtest::ScopedWorkDir wd;
        Harness h;
        h.failStep = QString::fromLatin1(c.failStep);
        // Made before the start, the folder cannot be deleted as a file, so the sequence stops
        // before the splash. The "marker" case makes the same folder during the build, after the
        // stale check has passed, so there the writing fails instead.
        if (h.failStep == QLatin1String("stale marker")) QDir().mkdir(QString::fromLatin1(kiv::kReadyMarker));
        h.processes.failToStart = h.failStep == QLatin1String("splash");
        // Replaces the Harness version so that the checks run at the moment of telling; after
        // kiv::start has returned, the order could no longer be seen.
        h.parts.tellFailure = [&h, &c](const QString& text) {
            // The splash is gone before the user is told: it stays on top and would cover the box.
            EXPECT_EQ(h.processes.ended.size(), c.splashStarted ? 1 : 0);
            EXPECT_FALSE(h.window) << "the main window outlived the failure";
            // Keeps the text before the first full-width colon (U+FF1A), so details behind it need
            // not match. A text without one, such as "form broken", stays whole.
            h.log << QStringLiteral("failure: %1, %2").arg(text.section(QChar(0xFF1A), 0, 0), markerState());
        };

        EXPECT_EQ(kiv::start(h.parts), 1);
        EXPECT_EQ(h.log, c.log);
    }
}

TEST(StartSequence, DataFolderThatCannotBeMadeIsShownInABoxAfterTheSplashEnded)
{
    kivtest::ScopedWorkDir wd;
    // A working folder that vanished: nothing can be made in it, whoever runs the test.
    ASSERT_TRUE(QDir(wd.path()).removeRecursively());
    kivtest::ScriptedDialogs dialogs;
    Harness h;
    h.parts.loadDefinitions = [] { kiv::ensureDataFolder(); };
    int argc = 1;
    char name[] = "kivaro";
    char* argv[] = {name, nullptr};
    // Handed to tellStartFailure together with argc and argv. It must still be null at the end,
    // since the test run already has its application object.
    std::unique_ptr<QApplication> unused;
    h.parts.tellFailure = [&](const QString& text) { kiv::tellStartFailure(text, unused, argc, argv); };
    // Runs while the box counts as open, so it proves that the splash had ended before the box
    // appeared and not merely by the end of the test.
    dialogs.onShow = [&h](const kivtest::ShownBox&) { EXPECT_EQ(h.processes.ended.size(), 1); };

    EXPECT_EQ(kiv::start(h.parts), 1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("无法创建数据文件夹"))) << dialogs.last().text.toStdString();
    EXPECT_FALSE(unused) << "an application object existed already";
}
