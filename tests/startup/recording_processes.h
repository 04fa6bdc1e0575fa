#pragma once
// A ProcessControl that starts nothing: it records what it was asked, in one log shared with
// the other steps of a test, and can be told to fail.
#include "platform/process.h"
#include "tables/error.h"

#include <QStringList>
#include <functional>

namespace kivtest {

class RecordingProcesses : public kiv::ProcessControl {
public:
    explicit RecordingProcesses(QStringList* log) : log_(log) {}

    bool failToStart = false;
    std::function<void()> onStart;  // runs as the process "starts"
    QList<Handle> ended;

    Handle start(const QString& program, const QStringList& arguments) override
    {
        if (onStart) onStart();
        if (failToStart) throw kiv::Error(QStringLiteral("无法启动进程“%1”").arg(program));
        *log_ << QStringLiteral("start %1 %2").arg(program, arguments.join(QLatin1Char(' ')));
        return ++last_;
    }
    void end(Handle process) override
    {
        *log_ << QStringLiteral("end %1").arg(process);
        ended << process;
    }

private:
    QStringList* log_;
    Handle last_ = 100;
};

}  // namespace kivtest
