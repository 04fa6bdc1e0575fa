#pragma once
// Which file of cups-pdf's output folder a queue job wrote.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kivtest {

// The file in `dir` that job `jobId` wrote: of those named by the job's id
// ("<title>-job_<id>.pdf", or "job_<id>-<title>.pdf"), the newest one not older than
// `submitted`, the time noted before the job was sent. An older one is an earlier job's
// of the same id: a folder kept from before, or a CUPS whose job ids started again.
// Empty when there is none.
inline QString jobPdfWrittenSince(const QString& dir, int jobId, const QDateTime& submitted)
{
    const QFileInfoList files = QDir(dir).entryInfoList(
        {QStringLiteral("*-job_%1.pdf").arg(jobId), QStringLiteral("job_%1-*.pdf").arg(jobId)}, QDir::Files);
    QString found;
    QDateTime newest;
    for (const QFileInfo& f : files) {
        const QDateTime written = f.lastModified();
        if (written < submitted || (!found.isEmpty() && written <= newest)) continue;
        found = f.filePath();
        newest = written;
    }
    return found;
}

}  // namespace kivtest
