// The restore's reading of an archive on arbitrary bytes: it may refuse them, never crash,
// and never write outside its folder. The seed archives in corpus/backup_archive were written
// with Python's zipfile: one like a backup, one with hostile names and a link.
#include "backup/backup_restore.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/x");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        (void)kiv::extractBackupArchive(&device, folder);
    } catch (const kiv::Error&) {
    }
    // Everything the reader wrote lies in its folder.
    const QStringList beside = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (beside != QStringList{QStringLiteral("x")}) std::abort();
    return 0;
}
