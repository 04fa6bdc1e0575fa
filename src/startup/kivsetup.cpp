#include "startup/kivsetup.h"

#include "platform/process.h"
#include "platform/user_dialogs.h"
#include "startup/start_window.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kiv {

const char kSplashArgument[] = "--kivaro-splash";
const char kReadyMarker[] = ".main_ready";

namespace {

QString markerPath() { return QString::fromLatin1(kReadyMarker); }

void removeMarker()
{
    QFile marker(markerPath());
    if (marker.exists() && !marker.remove())
        throw Error(QStringLiteral("无法删除文件“%1”：%2").arg(markerPath(), marker.errorString()));
}

void writeMarker()
{
    // Whole or not at all: whoever looks never finds it empty.
    QSaveFile marker(markerPath());
    if (!marker.open(QIODevice::WriteOnly) || marker.write("1", 1) != 1 || !marker.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(markerPath(), marker.errorString()));
}

#ifdef Q_OS_UNIX
// Whether an application object can be made here. Qt ends the process when its platform
// cannot start (xcb without a display), so a child of ours tries first and we look at how it
// ended.
bool canMakeApplication(int argc, char** argv)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Only the child's ending tells: no message of its own, no core file.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type == QtFatalMsg) ::_exit(1);
        });
        int n = argc;
        QApplication probe(n, argv);
        ::_exit(0);
    }
    // A display that does not answer counts as none.
    for (int waited = 0; waited < 10000; waited += 10) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}
#else
bool canMakeApplication(int, char**) { return true; }
#endif

}  // namespace

int start(StartParts& parts)
{
    std::optional<ProcessControl::Handle> splash_proc;
    std::unique_ptr<QWidget> main_window;
    // Ends the splash and drops the marker; on a failure nothing must stay behind, above all
    // not a frameless window that stays on top.
    auto endSplash = [&] {
        if (splash_proc) {
            const ProcessControl::Handle h = *splash_proc;
            splash_proc.reset();
            parts.processes->end(h);
        }
        removeMarker();
    };
    try {
        removeMarker();
        splash_proc = parts.processes->start(
            parts.program,
            {QString::fromLatin1(kSplashArgument), QString::number(QCoreApplication::applicationPid())});
        parts.sleep(300);
        parts.loadDefinitions();
        main_window = parts.buildMainWindow();
        writeMarker();
        parts.sleep(200);
        endSplash();
    } catch (...) {
        const QString text = describeException(std::current_exception());
        main_window.reset();
        try {
            endSplash();
        } catch (...) {
        }
        parts.tellFailure(text);
        return 1;
    }
    return parts.runEventLoop();
}

int run_splash(int& argc, char** argv)
{
    QApplication app(argc, argv);
    StartWindow splash;
    splash.show();
    // A main process that dies without ending us (a crash, a kill) must not leave a window
    // on top of everything for good.
    const qint64 mainPid = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    QTimer watch;
    if (mainPid > 0) {
        QObject::connect(&watch, &QTimer::timeout, [mainPid] {
            if (!isProcessRunning(mainPid)) QCoreApplication::exit(0);
        });
        watch.start(200);
    }
    return app.exec();
}

void tellStartFailure(const QString& text, std::unique_ptr<QApplication>& app, int& argc, char** argv)
{
    std::fprintf(stderr, "Kivaro: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!QApplication::instance()) {
        // Without a display the line above is all the user gets.
        if (!canMakeApplication(argc, argv)) return;
        app.reset(new QApplication(argc, argv));
        app->setStyleSheet(button_style());
    }
    showCritical(nullptr, QStringLiteral("错误"), text);
}

int runProgram(int argc, char** argv, const std::function<std::unique_ptr<QWidget>()>& buildMainWindow)
{
    if (argc > 1 && std::strcmp(argv[1], kSplashArgument) == 0) return run_splash(argc, argv);

    SystemProcesses processes;
    std::unique_ptr<QApplication> app;
    StartParts parts;
    parts.processes = &processes;
    parts.program = ownExecutablePath(argc > 0 ? argv[0] : nullptr);
    parts.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    parts.loadDefinitions = [&] { app.reset(setupModule(argc, argv)); };
    parts.buildMainWindow = buildMainWindow;
    parts.runEventLoop = [&] { return app->exec(); };
    parts.tellFailure = [&](const QString& text) { tellStartFailure(text, app, argc, argv); };
    return start(parts);
}

}  // namespace kiv
