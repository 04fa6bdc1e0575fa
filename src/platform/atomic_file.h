#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QFileDevice;

namespace kiv {

// Writes all of `bytes` to `file`, opened Unbuffered (a buffer would keep a short write
// for later). Returns an empty text, or why it failed: "磁盘空间不足" when the device is
// full, else the system's reason. A write cut short is tried again for the rest, since
// only that one makes the system say why.
QString writeWholly(QFileDevice& file, const QByteArray& bytes);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename.
// Throws Error (with the path and the system's reason) when anything fails; the old file stays.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// For writers that want a file name of their own (libxlsxwriter): `produce` writes the
// temporary file it is given; on success it is renamed onto `path`, otherwise removed.
// `produce` throws to report its failure.
void produceFileAtomically(const QString& path, const std::function<void(const QString& tempPath)>& produce);

}  // namespace kiv
