#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

namespace kiv {

// Writes `bytes` to `path` through a temporary file in the same folder and a rename.
// Throws Error (with the path and the system's reason) when anything fails; the old file stays.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// For writers that want a file name of their own (libxlsxwriter): `produce` writes the
// temporary file it is given; on success it is renamed onto `path`, otherwise removed.
// `produce` throws to report its failure.
void produceFileAtomically(const QString& path, const std::function<void(const QString& tempPath)>& produce);

}  // namespace kiv
