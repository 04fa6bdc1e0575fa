#pragma once
// Starting a second process of this program and ending it again. The splash runs in its own
// process so that it animates while the main process is busy building the main window.
#include <QString>
#include <QStringList>

namespace kiv {

class ProcessControl {
public:
    using Handle = qint64;

    virtual ~ProcessControl() = default;

    // Starts `program` with `arguments` in the working folder and returns as soon as it runs,
    // without waiting for its window. Throws Error when it cannot be started.
    virtual Handle start(const QString& program, const QStringList& arguments) = 0;
    // Ends the process at once: no request to quit, no wait. A process that has already
    // ended is no error.
    virtual void end(Handle process) = 0;
};

// The operating system's processes.
class SystemProcesses : public ProcessControl {
public:
    Handle start(const QString& program, const QStringList& arguments) override;
    void end(Handle process) override;
};

// Whether a process of that id still runs (an ended one not yet reaped counts as ended).
bool isProcessRunning(qint64 pid);

// The path of the running executable; `argv0` when the system cannot tell.
QString ownExecutablePath(const char* argv0);

}  // namespace kiv
