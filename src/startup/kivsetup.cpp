#include "startup/kivsetup.h"

#include "platform/process.h"
#include "platform/user_dialogs.h"
#include "startup/start_window.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include <QApplication>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>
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
    // A missing marker is no error, so this can run both before the first write and after a
    // failure.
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

// Qt set the C library's locale from the environment when it made the application object;
// numbers are still read and written with a '.', whatever the user's language.
void useCNumbers() { std::setlocale(LC_NUMERIC, "C"); }

// Why Qt could not start, from what it said before its fatal message.
QString platformFailure(const QStringList& said, const QString& fatal)
{
    if (!fatal.contains(QLatin1String("platform plugin"))) return fatal.section(QLatin1Char('\n'), 0, 0);
    static const QRegularExpression named(QStringLiteral("platform plugin \"([^\"]*)\""));
    QString plugin;
    for (const QString& text : said) {
        const QRegularExpressionMatch m = named.match(text);
        if (m.hasMatch()) plugin = m.captured(1);
    }
    QString why = QStringLiteral("无法打开显示");
    if (plugin.isEmpty()) return why;
    why += QStringLiteral("：Qt 平台插件“%1”无法启动").arg(plugin);
    if (plugin == QLatin1String("xcb")) {
        const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        why += display.isEmpty() ? QStringLiteral("（未设置 DISPLAY）") : QStringLiteral("（DISPLAY=%1）").arg(display);
    }
    return why;
}

// For the life of the object, while an application object is made, Qt's messages are held
// back. Qt ends the process with abort() when no platform can start (xcb without a display),
// after lines of its own: instead the process ends with status 1 and, unless `quiet`, one
// line of ours. Otherwise the held messages are said at the end as Qt would have.
class QtStartMessages {
public:
    QtStartMessages(bool quiet, std::function<void()> beforeExit)
        : quiet_(quiet), beforeExit_(std::move(beforeExit))
    {
        active_ = this;
        previous_ = qInstallMessageHandler(&QtStartMessages::hold);
    }
    ~QtStartMessages()
    {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
        for (const Held& m : held_) {
            const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
            previous_(m.type, context, m.text);
        }
    }
    QtStartMessages(const QtStartMessages&) = delete;
    QtStartMessages& operator=(const QtStartMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QtStartMessages* self = active_;
        if (!self) return;
        QMutexLocker lock(&self->mutex_);
        if (type != QtFatalMsg) {
            self->held_.push_back({type, context.file, context.function, context.category, context.line, text});
            return;
        }
        if (!self->quiet_) {
            QStringList said;
            for (const Held& m : self->held_) said << m.text;
            std::fprintf(stderr, "Kivaro: %s\n", platformFailure(said, text).toLocal8Bit().constData());
            std::fflush(stderr);
        }
        if (self->beforeExit_) self->beforeExit_();
        ::_exit(1);  // no abort, no core file
    }

    static QtStartMessages* active_;
    bool quiet_;
    std::function<void()> beforeExit_;
    QtMessageHandler previous_ = nullptr;
    QMutex mutex_;
    QVector<Held> held_;
};

QtStartMessages* QtStartMessages::active_ = nullptr;

// The system's processes, the ones still running remembered: Qt's fatal path ends them
// where the start-up sequence gets no say.
class OwnProcesses : public SystemProcesses {
public:
    Handle start(const QString& program, const QStringList& arguments) override
    {
        const Handle h = SystemProcesses::start(program, arguments);
        running_.push_back(h);
        return h;
    }
    void end(Handle process) override
    {
        running_.removeAll(process);
        SystemProcesses::end(process);
    }
    void endAll() noexcept
    {
        for (const Handle h : running_) {
            try {
                SystemProcesses::end(h);
            } catch (...) {
            }
        }
        running_.clear();
    }

private:
    QVector<Handle> running_;
};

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
            // Cleared before the call, so if ending the process throws, the second endSplash in
            // the handler skips it and still removes the marker.
            splash_proc.reset();
            parts.processes->end(h);
        }
        removeMarker();
    };
    try {
        // A run that was killed may have left its marker, which would announce a window that does
        // not exist yet.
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
        // The half-started window goes before the message box appears.
        main_window.reset();
        try {
            // A second failure is dropped, so the user is told the first one, which stopped the
            // start.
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
    // The main process tells the user why nothing starts; the splash ends without a word.
    std::unique_ptr<QApplication> made;
    {
        const QtStartMessages quiet(true, {});
        made = std::make_unique<QApplication>(argc, argv);
    }
    useCNumbers();
    QApplication& app = *made;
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
        {
            const QtStartMessages quiet(true, {});  // the line above is said
            app.reset(new QApplication(argc, argv));
        }
        useCNumbers();
        app->setStyleSheet(button_style());
    }
    showCritical(nullptr, QStringLiteral("错误"), text);
}

int runProgram(int argc, char** argv, const std::function<std::unique_ptr<QWidget>()>& buildMainWindow)
{
    if (argc > 1 && std::strcmp(argv[1], kSplashArgument) == 0) return run_splash(argc, argv);

    OwnProcesses processes;
    std::unique_ptr<QApplication> app;
    StartParts parts;
    parts.processes = &processes;
    parts.program = ownExecutablePath(argc > 0 ? argv[0] : nullptr);
    parts.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    parts.loadDefinitions = [&] {
        {
            const QtStartMessages messages(false, [&processes] { processes.endAll(); });
            app.reset(setupModule(argc, argv));
        }
        useCNumbers();
    };
    parts.buildMainWindow = buildMainWindow;
    parts.runEventLoop = [&] { return app->exec(); };
    parts.tellFailure = [&](const QString& text) { tellStartFailure(text, app, argc, argv); };
    return start(parts);
}

}  // namespace kiv
