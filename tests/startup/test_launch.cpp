// Launches the real program headless and watches its processes and the ready marker.
#include "startup/kivsetup.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Seen {
    qint64 pid;
    QStringList arguments;
};

// A process that has ended but has not been waited for keeps its entry in /proc, with state Z. If
// the entry cannot be opened, the process has gone since it was listed and counts as dead too.
bool isZombie(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may contain one itself, so the last one is the
    // true end. In "12 (a) b) Z 1" two characters past it lies the Z.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The live processes whose working folder is `dir`.
QList<Seen> processesIn(const QString& dir)
{
    QList<Seen> out;
    // The cwd links in /proc give paths with symbolic links resolved; a temporary folder reached
    // through a link would otherwise match no process.
    const QString wanted = QFileInfo(dir).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        if (!ok) continue;
        if (QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() != wanted || isZombie(pid)) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The process may end between the listing and this read; it is then left out.
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        QStringList args;
        // Arguments in cmdline each end with a NUL, so the split leaves an empty piece at the end,
        // which is dropped.
        for (const QByteArray& a : cmdline.readAll().split('\0'))
            if (!a.isEmpty()) args << QString::fromLocal8Bit(a);
        out << Seen{n, args};
    }
    return out;
}

bool hasSplash(const QList<Seen>& ps)
{
    for (const Seen& p : ps)
        if (p.arguments.contains(QString::fromLatin1(kiv::kSplashArgument))) return true;
    return false;
}

QByteArray markerBytes(const QString& path)
{
    QFile f(path);
    // The word for a missing file keeps it apart from a marker that exists but is still empty,
    // which gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("absent");
}

// Owns one run of the program. The folder must outlive it, so it is declared after the
// QTemporaryDir and destroyed first.
struct Launch {
    QProcess process;
    explicit Launch(const QString& dir, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // processesIn() recognises the program and its splash by this folder, and the marker and
        // the data folder are looked for in it as well.
        process.setWorkingDirectory(dir);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KIVARO_BINARY), arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
    }
    ~Launch()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

// The launch as a user meets it: the splash, the main window shown (marker "1"), the splash
// ended and the marker removed, the main process left alone running its event loop.
void expectSplashThenMainWindowThenSplashGone(const QTemporaryDir& dir)
{
    const QString marker = QDir(dir.path()).filePath(kiv::kReadyMarker);
    {
        // The inner scope closes the file before the launch, so the program finds the old marker
        // complete on disk.
        QFile stale(marker);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    Launch run(dir.path());

    // What the folder and its processes show, in the order it changes.
    QStringList phases;
    // Records changes only, so thousands of polls shrink to the few phases compared below.
    auto note = [&phases](const QString& phase) {
        if (phases.isEmpty() || phases.last() != phase) phases << phase;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // The processes are read before the marker, and the two readings are not one instant: a
        // splash listed as up can be paired with a marker removed a moment later.
        const QList<Seen> ps = processesIn(dir.path());
        const QByteArray m = markerBytes(marker);
        const bool splash = hasSplash(ps);
        // While the old marker is there the splash is not noted, so its arrival during that time
        // adds no phase.
        if (m == "stale") note(QStringLiteral("stale marker"));
        else note(QStringLiteral("marker %1, splash %2").arg(QString::fromLatin1(m), splash ? "up" : "gone"));
        // No marker and no splash is also the picture before the splash starts, so it ends the
        // watch only once the ready phase has been seen.
        if (m == "absent" && !splash && phases.contains(QStringLiteral("marker 1, splash up"))) break;
        QThread::msleep(2);
    }
    // Before the splash process is up: the stale marker, then none.
    while (!phases.isEmpty() && !phases.first().endsWith(QLatin1String("splash up"))) {
        EXPECT_TRUE(phases.first() == QLatin1String("stale marker") ||
                    phases.first() == QLatin1String("marker absent, splash gone"));
        phases.removeFirst();
    }
    // The splash is killed just before the marker goes; it may take a moment to die, or die
    // before the marker is removed.
    const int ready = phases.indexOf(QStringLiteral("marker 1, splash up"));
    // Drops at most one phase, and only if another follows it. From "absent up, 1 up, 1 gone,
    // absent gone", ready is 1 and 3 < 4, so entry 2 goes and the expected three remain.
    if (ready >= 0 && ready + 2 < phases.size() &&
        (phases[ready + 1] == QLatin1String("marker absent, splash up") ||
         phases[ready + 1] == QLatin1String("marker 1, splash gone")))
        phases.removeAt(ready + 1);
    EXPECT_EQ(phases.join(QStringLiteral(" / ")).toStdString(),
              "marker absent, splash up / marker 1, splash up / marker absent, splash gone");

    // The event loop runs: the main process lives on, with its data folder and nothing else.
    QThread::msleep(300);
    // A program that returned from main after its start-up would have finished by now.
    EXPECT_EQ(run.process.state(), QProcess::Running);
    const QList<Seen> ps = processesIn(dir.path());
    // Must stop here on a wrong count, since first() needs an entry. It leaves this helper only;
    // the calling test goes on.
    ASSERT_EQ(ps.size(), 1);
    EXPECT_EQ(ps.first().pid, run.process.processId());
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath("data")).isDir());
    EXPECT_FALSE(QFile::exists(marker));
}

// What the process writes to stderr until `line` is among it, it ends, or 15 s have passed.
QByteArray stderrUntil(QProcess& run, const QByteArray& line)
{
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && !err.contains(line) && run.state() == QProcess::Running) {
        run.waitForReadyRead(100);
        err += run.readAllStandardError();
    }
    return err;
}

// The values go in by position and so depend on the order of RECORD_FIELDS. The day runs from 01
// to 28 and starts again, row 27 giving 28 and row 28 giving 01, so each date is a real one.
void writeRecords(const QString& path, int count)
{
    kiv::Table t(kiv::RECORD_FIELDS);
    t.reserveRows(count);
    for (int i = 0; i < count; ++i)
        t.appendRow({QStringLiteral("进账单"), QStringLiteral("北京市朝阳区建设有限公司"),
                     QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                     QStringLiteral("%1.00").arg(i), QStringLiteral("上海浦东新区贸易公司|6222%1|工商银行|102").arg(i),
                     QStringLiteral("广州白云物流有限公司"), QStringLiteral("货款"), QStringLiteral("第%1批").arg(i)});
    kiv::writeTableFile(path, t);
}

}  // namespace

TEST(Launch, SplashThenMainWindowThenSplashGone)
{
    QTemporaryDir dir;
    expectSplashThenMainWindowThenSplashGone(dir);
}

TEST(Launch, WithAHundredThousandRecordsTheSplashStillGivesWayToTheMainWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QString records = QDir(dir.path()).filePath(kiv::file_data);
    writeRecords(records, 100000);
    const QByteArray before = kivtest::fileBytes(records);
    expectSplashThenMainWindowThenSplashGone(dir);
    // The program was already killed when the helper returned, so the file can no longer change
    // while it is compared.
    EXPECT_EQ(kivtest::fileBytes(records), before) << "the start-up changed the records";
}

TEST(Launch, SplashProcessShowsTheSplashAndNothingElse)
{
    QTemporaryDir dir;
    Launch run(dir.path(), {QString::fromLatin1(kiv::kSplashArgument)});
    QThread::msleep(800);

    EXPECT_EQ(run.process.state(), QProcess::Running) << "the splash ends only when it is ended";
    // Hidden entries are included: the splash may leave neither a marker nor a data folder behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const QList<Seen> ps = processesIn(dir.path());
    ASSERT_EQ(ps.size(), 1) << "it started a further process";
    EXPECT_EQ(ps.first().pid, run.process.processId());
}

TEST(Launch, SplashEndsWhenItsMainProcessDiesWithoutEndingIt)
{
    QTemporaryDir dir;
    QProcess mainProcess;  // stands in for a main process that crashes
    mainProcess.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(mainProcess.waitForStarted(5000));
    // The second argument is the id of the process to watch. The case above passes none, and there
    // the splash stays up.
    Launch run(dir.path(), {QString::fromLatin1(kiv::kSplashArgument), QString::number(mainProcess.processId())});
    QThread::msleep(400);
    // Without this, a splash that failed at once would pass the last check as well.
    ASSERT_EQ(run.process.state(), QProcess::Running);

    mainProcess.kill();
    // A killed child keeps its process id until it is waited for, so to the splash it could still
    // seem to exist.
    mainProcess.waitForFinished(5000);
    EXPECT_TRUE(run.process.waitForFinished(3000)) << "the splash stayed on the screen";
}

namespace {

// An X server of our own for the life of the object; display() is empty when none started.
struct OwnXServer {
    QProcess server;
    QString display;
    OwnXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // It writes the display it took on the given descriptor, here its stdout. Without
        // -noreset it resets when its last client (the killed splash) goes, and refuses the
        // next one meanwhile.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("800x600x24")});
        if (!server.waitForStarted(5000)) return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && !server.canReadLine()) server.waitForReadyRead(100);
        const QByteArray n = server.readLine().trimmed();
        if (!n.isEmpty()) display = QStringLiteral(":") + QString::fromLatin1(n);
    }
    ~OwnXServer()
    {
        server.kill();
        server.waitForFinished(5000);
    }
};

// A display number no server answers on.
QString deadDisplay()
{
    for (int n = 90;; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

}  // namespace

// The working folder is removed under the program before it makes `data`: the line on stderr
// names that folder, and the "错误" box comes only where a display can be opened; without one
// the program still ends with 1, never with Qt's abort.
TEST(Launch, DataFolderFailureNamesTheFolderAndEndsWith1WithOrWithoutADisplay)
{
    std::unique_ptr<OwnXServer> x;
    struct Case {
        const char* name;
        QString platform;
        QString display;  // empty: DISPLAY unset
        bool boxShown;    // the program waits on the box instead of ending
    };
    QList<Case> cases = {
        {"no DISPLAY", QStringLiteral("xcb"), QString(), false},
        {"a DISPLAY no server answers", QStringLiteral("xcb"), deadDisplay(), false},
        {"a platform Qt does not have", QStringLiteral("no-such-platform"), QString(), false},
    };
    x = std::make_unique<OwnXServer>();
    if (!x->display.isEmpty()) cases.append({"an X server", QStringLiteral("xcb"), x->display, true});
    else ADD_FAILURE() << "Xvfb did not start; the case with a display is not run";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (c.display.isEmpty()) env.remove(QStringLiteral("DISPLAY"));
        else env.insert(QStringLiteral("DISPLAY"), c.display);
        run.setProcessEnvironment(env);
        // The folder goes after the program is in it and before its first step.
        run.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\""),
                                              QStringLiteral("sh"), folder, QStringLiteral(KIVARO_BINARY)});
        ASSERT_TRUE(run.waitForStarted(5000));

        const QByteArray line =
            QStringLiteral("Kivaro: 无法创建数据文件夹“%1/data”：").arg(folder).toUtf8();
        QByteArray err = stderrUntil(run, line);
        if (c.boxShown) {
            // The box waits for the user; nothing else keeps the process alive.
            run.waitForFinished(1500);
            EXPECT_EQ(run.state(), QProcess::Running) << "no box: it ended with " << run.exitCode();
            run.kill();
        }
        run.waitForFinished(15000);
        err += run.readAllStandardError();
        EXPECT_TRUE(err.contains(line)) << err.toStdString();
        if (!c.boxShown) {
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
        }
    }
}

namespace {

// The live splash processes started for the main process `mainPid`.
int splashesOf(qint64 mainPid)
{
    int n = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (isZombie(pid) || !cmdline.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.contains(kiv::kSplashArgument) && args.contains(QByteArray::number(mainPid))) ++n;
    }
    return n;
}

}  // namespace

// Without a display all the user gets is one line of ours and status 1: none of Qt's lines,
// no abort and no core file, from the main process or the splash; also when the working
// folder fails first.
TEST(Launch, WithoutADisplayOneLineSaysWhyAndTheStatusIs1)
{
    struct Case {
        const char* name;
        QString platform;  // null: QT_QPA_PLATFORM unset
        QString display;   // null: DISPLAY unset
        bool folderGone;
        QString line;      // %1: the working folder
    };
    const QString dead = deadDisplay();
    const QString folderLine = QStringLiteral("Kivaro: 无法创建数据文件夹“%1/data”：No such file or directory\n");
    const Case cases[] = {
        {"nothing set", QString(), QString(), false, QStringLiteral("Kivaro: 无法打开显示：Qt 平台插件“xcb”无法启动（未设置 DISPLAY）\n")},
        {"nothing set, the folder gone", QString(), QString(), true, folderLine},
        {"a DISPLAY no server answers", QStringLiteral("xcb"), dead, false,
         QStringLiteral("Kivaro: 无法打开显示：Qt 平台插件“xcb”无法启动（DISPLAY=%1）\n").arg(dead)},
        {"a DISPLAY no server answers, the folder gone", QStringLiteral("xcb"), dead, true, folderLine},
        {"a platform Qt does not have", QStringLiteral("no-such-platform"), QString(), false,
         QStringLiteral("Kivaro: 无法打开显示：Qt 平台插件“no-such-platform”无法启动\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QTemporaryDir errDir;  // stderr of both processes, outside the working folder
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString errFile = QDir(errDir.path()).filePath(QStringLiteral("stderr"));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (c.platform.isNull()) env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        if (c.display.isNull()) env.remove(QStringLiteral("DISPLAY"));
        else env.insert(QStringLiteral("DISPLAY"), c.display);
        run.setProcessEnvironment(env);
        // Core files allowed, so that an abort would leave one in the working folder.
        run.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("ulimit -c unlimited 2>/dev/null; cd \"$1\" && %1 exec \"$2\" 2>\"$3\"")
                       .arg(c.folderGone ? QStringLiteral("rmdir \"$1\" &&") : QString()),
                   QStringLiteral("sh"), folder, QStringLiteral(KIVARO_BINARY), errFile});
        ASSERT_TRUE(run.waitForStarted(5000));
        const qint64 mainPid = run.processId();
        EXPECT_TRUE(run.waitForFinished(15000)) << "it did not end";
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && splashesOf(mainPid) > 0) QThread::msleep(20);
        EXPECT_EQ(splashesOf(mainPid), 0) << "the splash stayed";

        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(kivtest::fileBytes(errFile)).toStdString(), c.line.arg(folder).toStdString());
        if (!c.folderGone) {
            const QStringList cores = QDir(folder).entryList({QStringLiteral("core*")}, QDir::Files);
            EXPECT_TRUE(cores.isEmpty()) << cores.join(' ').toStdString();
        }
    }
}

// Qt's messages from making the application object are held back in case Qt cannot start;
// when it starts they are said after all, by Qt's own handler and as what they were. An
// unknown style is one that Qt warns of while the application object is made.
TEST(Launch, WhatQtSaidWhileStartingIsSaidOnceItStarted)
{
    QTemporaryDir dir;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("nosuchstyle"));
    // The process that says it: the splash says the same.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{pid} %{type}: %{message}"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(KIVARO_BINARY), QStringList());
    ASSERT_TRUE(run.waitForStarted(5000));
    const QByteArray line = QByteArray::number(run.processId()) +
                            " warning: QApplication: invalid style override 'nosuchstyle' passed, ignoring it.";
    const QByteArray err = stderrUntil(run, line);
    EXPECT_TRUE(err.contains(line)) << err.toStdString();
    const qint64 mainPid = run.processId();
    run.kill();
    run.waitForFinished(5000);
    // The splash ends itself once its main process is gone.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && splashesOf(mainPid) > 0) QThread::msleep(20);
    EXPECT_EQ(splashesOf(mainPid), 0) << "the splash stayed";
}
