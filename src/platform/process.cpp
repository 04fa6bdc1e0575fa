/*
 * Starts detached processes, kills them, checks whether they still run and finds the program's own
 * path. A handle is the bare process id, so nothing has to be released after a start.
 */
#include "platform/process.h"

#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#endif

namespace kiv {

ProcessControl::Handle SystemProcesses::start(const QString& program, const QStringList& arguments)
{
    // Detached: the child is no child of ours to reap, and ending it later leaves no zombie.
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0)
        throw Error(QStringLiteral("无法启动进程“%1”").arg(program));
    return pid;
}

void SystemProcesses::end(Handle process)
{
    // On POSIX, kill() takes 0 or a negative id as a process group or as every process it may
    // signal, so such ids must stop here.
    if (process <= 0) return;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(process));
    if (!h) return;  // already gone
    TerminateProcess(h, 1);
    CloseHandle(h);
#else
    if (::kill(static_cast<pid_t>(process), SIGKILL) != 0 && errno != ESRCH)
        throw Error(QStringLiteral("无法结束进程 %1：%2").arg(process).arg(QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

bool isProcessRunning(qint64 pid)
{
    if (pid <= 0) return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    // Signal 0 delivers nothing and only checks the id; EPERM still proves that the process
    // exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;  // no /proc: trust kill()
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold blanks or ")", so the state letter is sought after
    // the last one: in "42 (a) b) Z 1" that is index 8, and index 10 gives Z, a zombie.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
#endif
}

QString ownExecutablePath(const char* argv0)
{
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // A result equal to the buffer size means the path was cut off, so it is passed over for
    // `argv0`.
    if (n > 0 && n < sizeof buffer / sizeof buffer[0]) return QString::fromWCharArray(buffer, int(n));
#else
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty()) return self;
#endif
    return QString::fromLocal8Bit(argv0 ? argv0 : "");
}

}  // namespace kiv
