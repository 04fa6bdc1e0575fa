#pragma once
// Backup of the working folder's data into one ZIP archive with a manifest of MD5 digests,
// and the verified restore of such an archive. Message boxes go through the dialog seam
// (platform/user_dialogs.h), always without a parent window.
#include "tables/error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace kiv {

struct BackupItem {
    QString name;  // top-level name in the archive and in the restored folder
    QString type;  // "file" or "dir"
    QString md5;
};

struct BackupManifest {
    QString timestamp;
    QVector<BackupItem> items;
    QString total_md5;
};

// What the backup button saves, in this order.
QStringList backupItemPaths();

// The manifest as backup.json holds it: two-space indentation, members in order, non-ASCII
// characters unescaped, no final line break.
QString manifestText(const BackupManifest& manifest);
// ISO 8601 local time with six fractional digits, the fraction left out when it is zero.
QString manifestTimestamp(const QDateTime& local, int microseconds);

// The parts of an archive entry's name that extraction keeps: split on "/" and "\", empty, "."
// and ".." parts and a drive prefix dropped, so the result always lies below the folder.
QStringList confinedEntryPath(const QString& entryName);

// A restore that stops; the kind picks the message the user sees.
class RestoreFailure : public Error {
public:
    enum class Kind {
        NoManifest,   // "备份文件已损坏"
        Damaged,      // "备份文件已损坏": entries that share or overrun their data
        ItemMissing,  // "备份文件已损坏或缺失: " + detail (the item's source path)
        Tampered,     // "备份文件已被篡改: " + detail (the item's name)
        Other,        // "恢复过程中发生错误:\n" + detail
    };
    RestoreFailure(Kind kind, const QString& detail) : Error(detail), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Reads the manifest of the archive on `archive` first, then extracts into the empty folder
// `folder` only the entries that the manifest's known items cover, each within its declared
// size and the free space; never a link, never a permission bit. Returns the manifest's items
// as listed (unknown or repeated names included, for the verification to report). Throws
// RestoreFailure.
QVector<BackupItem> extractBackupArchive(QIODevice* archive, const QString& folder);

// The file moves of a restore's swap; tests replace it to fail one midway.
class RestoreFileOps {
public:
    virtual ~RestoreFileOps() = default;
    // Moves a file or folder within one file system; false when it cannot.
    virtual bool rename(const QString& from, const QString& to);
};

struct RestoreOptions {
    // Where the items are put back: the working folder, where the program reads its data.
    QString targetFolder;
    // Where the temporary folder is made; the system's temporary folder when empty.
    QString tempParent;
    RestoreFileOps* fileOps = nullptr;
};

class BackupRestore {
public:
    BackupRestore() = delete;

    // MD5 of a file's bytes, or of a folder tree's relative paths and contents in digest
    // order; nothing at `path` gives the digest of zero bytes. Throws Error on a read failure.
    static QString get_md5(const QString& path);

    // Writes the archive of `items` (relative to `workFolder`, the current folder when
    // empty) atomically at `zip_path` and reports the outcome in a box.
    static void backup(const QStringList& items, const QString& zip_path, const QString& workFolder = QString());

    // Verifies the archive at `zip_path`, asks, and swaps its items into the target folder;
    // true when they were put back. Every outcome is reported in a box.
    static bool restore(const QString& zip_path, const RestoreOptions& options);
};

}  // namespace kiv
