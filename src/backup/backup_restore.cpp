/*
 * Packs the program's data folders and its coordinate workbook into a ZIP with a JSON manifest of
 * MD5 digests, and puts such an archive back. A backup checks its sources, digests them, then
 * writes the entries and last the manifest into a temporary file that becomes the archive. A
 * restore checks the archive's directory, unpacks into a temporary folder, recomputes the digests,
 * asks the user, and then swaps the items in by rename. Both directions list and digest folders
 * through the same functions, so a change to file order, skipped names or path spelling there
 * makes existing archives fail verification. Errors travel as exceptions up to the two entry
 * points, which turn them into message boxes.
 */
#include "backup/backup_restore.h"

#include "platform/atomic_file.h"
#include "platform/user_dialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>
#include <quazip5/quazipnewinfo.h>
#include <quazip5/unzip.h>
#include <quazip5/zip.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <limits>
#include <vector>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace kiv {

namespace {

// Size of the read buffers, small enough for the int and uInt lengths that the hash and zlib calls
// take.
constexpr qint64 kChunk = 64 * 1024;
// The manifest is read into memory as a whole, so its size is capped, at 1 MiB.
constexpr qint64 kManifestLimit = 1024 * 1024;
const char kManifestName[] = "backup.json";
// UTF-8 bytes, so this name has to go through fromUtf8; the manifest's name is plain ASCII and may
// go through fromLatin1.
const char kWorkbookName[] = "字符坐标.xlsx";

using Kind = RestoreFailure::Kind;

// For failures that bring their own text: the detail is shown below a general heading, whereas the
// kinds NoManifest and Damaged have one fixed message.
[[noreturn]] void fail(const QString& detail) { throw RestoreFailure(Kind::Other, detail); }

// Word-processor lock files, temporary files, macOS resource forks and Explorer's thumbnail
// caches are not data.
bool skippedFileName(const QString& name)
{
    // The comparison is case-sensitive: "Thumbs.db" is skipped, "thumbs.db" is kept. Digests pass
    // over the same names, so such a file turning up in a folder does not change its digest.
    return name.startsWith(QLatin1Char('~')) || name.endsWith(QLatin1String(".tmp")) ||
           name.startsWith(QLatin1String("._")) || name == QLatin1String("Thumbs.db");
}

// Code-point order, not UTF-16 units: a name beyond the BMP sorts after U+FFFF.
bool codePointLess(const QString& a, const QString& b)
{
    // toUcs4 joins surrogate pairs first. U+1F600 is stored as D83D DE00 and would sort before
    // U+FFFF by units; as 0x1F600 it sorts after. The order matters because it decides in which
    // order a folder's files enter its digest.
    const QVector<uint> ua = a.toUcs4(), ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// One file found below an item's folder. The relative path serves twice: in the folder's digest
// and, after the item's name, as the entry name in the archive.
struct TreeFile {
    QString path;      // absolute
    QString relative;  // below the item's folder, parts joined by "/"
};

// Qt leaves a name out of its listings, without a word, when the name is no text in the
// file system's encoding (GBK bytes copied from Windows, say). The raw listing finds them.
void refuseUndecodableNames(const QString& folder)
{
#ifndef Q_OS_WIN
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = opendir(native.constData());
    if (!dir) return;  // a folder that cannot be listed contributes nothing
    QString refused;
    while (const dirent* e = readdir(dir)) {
        const QByteArray name(e->d_name);
        // A name that survives decoding and encoding unchanged is one Qt can list, so it needs no
        // further look here.
        if (name == "." || name == ".." || QFile::encodeName(QFile::decodeName(name)) == name) continue;
        const QByteArray path = native + '/' + name;
        struct stat st {};
        // stat follows links, so a link to a regular file counts as that file. What cannot be
        // examined, such as a dangling link, is passed over.
        if (stat(path.constData(), &st) != 0) continue;
        // Mirrors what collectTree takes: files that are not skipped, and folders that are not
        // links. The type test for a folder has to come before lstat, which overwrites `st`.
        const bool carried = S_ISREG(st.st_mode) ? !skippedFileName(QString::fromUtf8(name))
                                                 : S_ISDIR(st.st_mode) && lstat(path.constData(), &st) == 0 &&
                                                       !S_ISLNK(st.st_mode);
        if (carried) {
            // The text is kept and thrown after the loop, so that the directory handle is closed
            // first.
            refused = QStringLiteral("“%1”：文件名不是有效的 UTF-8 文本，备份文件无法保存它，请先为它改名")
                          .arg(QDir::toNativeSeparators(folder + QLatin1Char('/') + QString::fromUtf8(name)));
            break;
        }
    }
    closedir(dir);
    if (!refused.isEmpty()) throw Error(refused);
#else
    Q_UNUSED(folder);
#endif
}

// `checked`: refuse what the archive cannot carry so that its restore gives it back.
void collectTree(const QString& folder, const QString& relative, QVector<TreeFile>& out, bool checked)
{
    // Runs for each folder of the recursion, so an unreadable name is refused at whatever depth it
    // lies.
    if (checked) refuseUndecodableNames(folder);
    const QDir dir(folder);
    // Unsorted, because Qt's own orders are not by code point; the sort below sets the order that
    // the digest relies on.
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    const auto byName = [](const QFileInfo& a, const QFileInfo& b) { return codePointLess(a.fileName(), b.fileName()); };
    std::sort(files.begin(), files.end(), byName);
    std::sort(subfolders.begin(), subfolders.end(), byName);
    // The restore splits entry names at a backslash as well as at "/".
    const auto refuseBackslash = [checked](const QFileInfo& f) {
        if (checked && f.fileName().contains(QLatin1Char('\\')))
            throw Error(QStringLiteral("“%1”：名称中含有“\\”，恢复时会被拆成文件夹，请先为它改名")
                            .arg(QDir::toNativeSeparators(f.absoluteFilePath())));
    };
    // A folder's own files come before those of its subfolders: "b.txt" precedes "a/c.txt". The
    // digest depends on this order, so the two loops must not be merged or exchanged.
    for (const QFileInfo& f : files) {
        if (skippedFileName(f.fileName())) continue;
        refuseBackslash(f);
        out.append({f.absoluteFilePath(), relative + f.fileName()});
    }
    for (const QFileInfo& d : subfolders) {
        // Linked folders are not followed, which also keeps a link to a parent folder from
        // recursing without end. Linked files are taken as files above.
        if (d.isSymLink()) continue;
        refuseBackslash(d);
        // A subfolder without files adds nothing to the list, so it shows up neither in the digest
        // nor in the archive.
        collectTree(d.absoluteFilePath(), relative + d.fileName() + QLatin1Char('/'), out, checked);
    }
}

// `checked` is set when a backup is made; a plain digest reads the tree without those refusals.
QVector<TreeFile> treeFiles(const QString& folder, bool checked = false)
{
    QVector<TreeFile> out;
    collectTree(folder, QString(), out, checked);
    return out;
}

QString readError(const QString& path, const QString& why)
{
    return QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

// Adds the file's bytes to a running hash, so that a folder's digest can take in names and
// contents one after the other. The buffer is scratch space lent by the caller; its size sets the
// read size.
void hashFile(QCryptographicHash& hash, const QString& path, QByteArray& buffer)
{
    QFile f(path);
    // Unbuffered, as the reads already go in large blocks straight into the caller's buffer.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw Error(readError(path, f.errorString()));
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        // A negative count is a failure, zero the end. Treating both alike would give the digest
        // of a cut file.
        if (n < 0) throw Error(readError(path, f.errorString()));
        if (n == 0) break;
        hash.addData(buffer.constData(), int(n));
    }
}

// Lower-case digits. The restore compares digests as text, so the case is part of the format.
QString hex(QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

// The MD5 of no bytes at all: what a folder without files digests to, and what get_md5 gives for a
// path that is neither file nor folder. The restore recognises an empty folder by it.
const QString& emptyDigest()
{
    static const QString d = QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5).toHex());
    return d;
}

// Appends `s` in quotes with the escapes JSON demands. Characters beyond ASCII stay as they are,
// since the manifest is stored as UTF-8.
void appendJsonString(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

bool hasNonAscii(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0x7f; });
}

// The kind a known item must have; no value for a name a backup never holds.
enum class ItemKind { None, File, Folder };
// The list of what may be backed up and restored, matched exactly and with case. A new item needs
// its name here and in backupItemPaths, since the backup refuses names this function does not
// know.
ItemKind knownItemKind(const QString& name)
{
    if (name == QString::fromUtf8(kWorkbookName)) return ItemKind::File;
    for (const char* folder : {"data", "ico", "images", "manual_img"})
        if (name == QLatin1String(folder)) return ItemKind::Folder;
    return ItemKind::None;
}
// Whatever is not "file" counts as a folder, not just the "dir" that a backup writes. A workbook
// declared with some other type is then refused, because the kinds differ.
ItemKind declaredKind(const BackupItem& item)
{
    return item.type == QLatin1String("file") ? ItemKind::File : ItemKind::Folder;
}

// The slash is added so that "/a/data2" does not count as inside "/a/data"; a root that already
// ends in one keeps it single. This compares text, so both paths should be canonical.
bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// ---- archive writing

// The UTF-8 flag only on names that need it; QuaZip's own switch is one for the whole archive.
void flagNameEncoding(QuaZip& zip, const QString& entryName)
{
    // The flag stays set on the ZIP handle from one entry to the next, so a plain name has to
    // clear what a Chinese one before it set. Call this before opening the entry, whose header
    // takes the flag.
    if (hasNonAscii(entryName)) zipSetFlags(zip.getZipFile(), ZIP_ENCODING_UTF8);
    else zipClearFlags(zip.getZipFile(), ZIP_ENCODING_UTF8);
}

// The entry's time and permissions from its source. A linked file is archived as the file it
// points to, so it must not be marked a link: the restore refuses links.
QuaZipNewInfo entryInfo(const QString& entryName, const QString& sourcePath)
{
    QuaZipNewInfo info(entryName, sourcePath);
    info.setPermissions(QFileInfo(sourcePath).permissions());
    return info;
}

// Streams a file into the archive through one buffer, so memory use does not grow with the file's
// size.
void writeEntry(QuaZip& zip, const QString& entryName, const QString& sourcePath, QByteArray& buffer)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw Error(readError(sourcePath, in.errorString()));
    // The name flag and the ZIP64 switch have to be set before the entry opens, since opening
    // writes its header. ZIP64 starts at 4,294,901,760 bytes, slightly below the 4,294,967,295
    // that a plain 32-bit size field can hold.
    flagNameEncoding(zip, entryName);
    // ZIP64 only where the size needs it.
    zip.setZip64Enabled(in.size() >= 0xFFFF0000LL);
    QuaZipFile out(&zip);
    if (!out.open(QIODevice::WriteOnly, entryInfo(entryName, sourcePath)))
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) throw Error(readError(sourcePath, in.errorString()));
        if (n == 0) break;
        if (out.write(buffer.constData(), n) != n)
            throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
    }
    // Closing writes the last compressed bytes and completes the entry, so a full disk may show up
    // here first; the error has to be read after it.
    out.close();
    if (out.getZipError() != UNZ_OK)
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
}

void writeBytesEntry(QuaZip& zip, const QString& entryName, const QByteArray& bytes)
{
    flagNameEncoding(zip, entryName);
    // Set explicitly, because the switch keeps the value the previous entry left.
    zip.setZip64Enabled(false);
    QuaZipFile out(&zip);
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName)) || out.write(bytes) != bytes.size())
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
    out.close();
    if (out.getZipError() != UNZ_OK)
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
}

// One file compressed ahead of the writer: Deflate at the default level, as the writer's own,
// so that the images of a backup compress on several cores while the entries stay in order.
struct Deflated {
    // A raw Deflate stream, as a ZIP entry stores it, without zlib's header and trailer.
    QByteArray data;
    // CRC-32 of the uncompressed bytes.
    quint32 crc = 0;
    // Length before compression; the compressed length is that of `data`.
    qint64 size = 0;
};

// Runs on a worker thread and shares nothing with the others: file, buffers and zlib state are its
// own. The whole result stays in memory, so the caller has to limit which files come here.
Deflated deflateFile(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw Error(readError(path, in.errorString()));
    z_stream zs{};
    // Negative window bits ask zlib for the raw stream without header and checksum.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("无法压缩文件“%1”").arg(QDir::toNativeSeparators(path)));
    Deflated out;
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    int status = Z_OK;
    try {
        // Room for the file's size and a little more, which spares most regrowth as the output
        // comes in. The cap keeps the request within QByteArray's int sizes.
        out.data.reserve(int(std::min<qint64>(in.size() + 1024, std::numeric_limits<int>::max() / 2)));
        bool end = false;
        while (!end) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) throw Error(readError(path, in.errorString()));
            // The end is noticed by an empty read, so the last round brings no input and just
            // finishes the stream. A file of 100,000 bytes takes three rounds: 65,536, 34,464 and
            // 0.
            end = n == 0;
            out.crc = quint32(crc32(out.crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n)));
            out.size += n;
            zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
            zs.avail_in = uInt(n);
            // An output block filled to the brim may mean that zlib holds more, so the loop goes
            // on until a block is left with space. Stopping earlier would lose data or leave input
            // unread.
            do {
                const int used = out.data.size();
                out.data.resize(used + int(kChunk));
                zs.next_out = reinterpret_cast<Bytef*>(out.data.data() + used);
                zs.avail_out = uInt(kChunk);
                status = deflate(&zs, end ? Z_FINISH : Z_NO_FLUSH);
                // Cuts the block just added to what was produced: with 65,536 bytes used before
                // and 60,000 of the new block free, the size becomes 71,072.
                out.data.resize(used + int(kChunk - zs.avail_out));
            } while (zs.avail_out == 0);
        }
    } catch (...) {
        // zlib's state is not freed by a destructor, so the error path has to release it as well
        // as the normal one.
        deflateEnd(&zs);
        throw;
    }
    deflateEnd(&zs);
    // Z_STREAM_END means that the final call wrote the stream's end; any other status leaves an
    // incomplete entry.
    if (status != Z_STREAM_END) throw Error(QStringLiteral("无法压缩文件“%1”").arg(QDir::toNativeSeparators(path)));
    return out;
}

// Stores bytes that deflateFile has already compressed. In raw mode the ZIP writer cannot work out
// the CRC and the original size, so both come from `d`; wrong values would make the entry fail
// when it is read.
void writeDeflatedEntry(QuaZip& zip, const QString& entryName, const QString& sourcePath, const Deflated& d)
{
    flagNameEncoding(zip, entryName);
    // writeEntries sends files of up to 16 MiB this way, far below the need for ZIP64.
    zip.setZip64Enabled(false);
    QuaZipNewInfo info = entryInfo(entryName, sourcePath);
    info.uncompressedSize = ulong(d.size);
    QuaZipFile out(&zip);
    // The last argument selects raw mode: the data is written as it stands. The method and level
    // merely describe it in the header.
    if (!out.open(QIODevice::WriteOnly, info, nullptr, d.crc, Z_DEFLATED, Z_DEFAULT_COMPRESSION, true) ||
        out.write(d.data) != d.data.size())
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
    out.close();
    if (out.getZipError() != UNZ_OK)
        throw Error(QStringLiteral("无法写入条目“%1”（ZIP 错误 %2）").arg(entryName).arg(out.getZipError()));
}

// A place in the queue of entries. It can be moved but not copied, because of the future.
struct PendingEntry {
    QString name;
    QString path;
    std::future<Deflated> deflated;  // not valid: streamed by the writer itself
};

// Writes the entries in order; files up to a few MB are compressed ahead on worker threads,
// a few at a time, larger ones are streamed so that no big file is held in memory.
void writeEntries(QuaZip& zip, const QVector<QPair<QString, QString>>& entries, QByteArray& buffer)
{
    // With at most four entries in hand, this bounds the compressed results in memory to those of
    // some 64 MiB of files.
    constexpr qint64 kAheadLimit = 16 * 1024 * 1024;
    // One to four entries ahead; one is the fallback where the number of cores is unknown.
    const int ahead = std::clamp(QThread::idealThreadCount(), 1, 4);
    std::deque<PendingEntry> pending;
    int next = 0;
    // Tops the queue up in archive order. Files too large for compressing ahead take a place in it
    // too, with no future, so the order of entries holds.
    const auto fill = [&] {
        while (next < entries.size() && int(pending.size()) < ahead) {
            const auto& [name, path] = entries[next++];
            PendingEntry p{name, path, {}};
            // The async policy is given explicitly: the default one may put the work off until
            // get(), and nothing would run ahead.
            if (QFileInfo(path).size() <= kAheadLimit) p.deflated = std::async(std::launch::async, deflateFile, path);
            pending.push_back(std::move(p));
        }
    };
    try {
        // Filled once before the first test and again after each entry written, so the loop ends
        // when both the list and the queue are used up.
        for (fill(); !pending.empty(); fill()) {
            PendingEntry p = std::move(pending.front());
            pending.pop_front();
            // get() waits for the worker and rethrows its exception here. The ZIP itself is
            // touched by this thread alone, one entry at a time.
            if (p.deflated.valid()) writeDeflatedEntry(zip, p.name, p.path, p.deflated.get());
            else writeEntry(zip, p.name, p.path, buffer);
        }
    } catch (...) {
        // Lets running workers finish before the error goes on, so that none still reads a source
        // file after this function has ended.
        for (PendingEntry& p : pending)
            if (p.deflated.valid()) p.deflated.wait();
        throw;
    }
}

// An item to back up. For a folder, the file list made for its digest is kept and used again for
// the entries, so both cover the same names.
struct Source {
    QString path;  // absolute
    bool isFile;
    QVector<TreeFile> files;  // of a folder, in digest order
};

// Digests a folder as each file's relative path followed by its contents, in the order given.
// Without files the result equals emptyDigest().
QString folderDigest(const QVector<TreeFile>& files, QByteArray& buffer)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const TreeFile& f : files) {
        // The digest spells paths with backslashes on all platforms, while entries use "/":
        // "a/b.png" is hashed as "a\b.png". Both sides have to keep this, or the digests no longer
        // match.
        hash.addData(QString(f.relative).replace(QLatin1Char('/'), QLatin1Char('\\')).toUtf8());
        hashFile(hash, f.path, buffer);
    }
    return hex(hash);
}

// ---- restore

// One entry of the archive as the reader sees it.
struct EntryPlan {
    // Path parts after confinement; empty for a folder entry and for a name of which nothing is
    // left.
    QStringList parts;
    // Uncompressed size as the archive's directory declares it, which extraction later holds the
    // data to.
    qint64 size = 0;
    bool extract = false;
};

// The upper 16 bits of the external attributes hold the Unix mode. A link with mode 0120777 masks
// to 0120000, a regular file with 0100644 to 0100000.
bool isSymbolicLink(const QuaZipFileInfo64& info)
{
    constexpr quint32 typeMask = 0170000, link = 0120000;
    return ((info.externalAttr >> 16) & typeMask) == link;
}

// Accepts both separators, as confinedEntryPath does. Folder entries are not extracted; folders
// come into being with the files in them.
bool isDirectoryEntry(const QString& name)
{
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// A ZIP archive with no entry at all is its end record alone; the ZIP reader takes it for no
// archive, yet it is one, only without a manifest.
bool isEmptyArchive(QIODevice* device)
{
    const qint64 size = device->size();
    // The end record takes 22 bytes and may be followed by a comment of up to 65,535.
    if (size < 22 || size > 22 + 0xFFFF || !device->seek(0)) return false;
    const QByteArray head = device->read(22);
    device->seek(0);
    const auto u16 = [&head](int at) { return quint16(quint8(head[at]) | quint8(head[at + 1]) << 8); };
    // Both entry counts must be zero, and the comment length must account for the rest of the
    // file: 5 for a file of 27 bytes. The length test comes first, so that the reads behind it
    // stay inside `head`.
    return head.size() == 22 && head.startsWith("PK\x05\x06") && u16(8) == 0 && u16(10) == 0 &&
           u16(20) == size - 22;
}

// Where the central directory starts, as the ZIP reader places it: the position of its end
// record (the ZIP64 one where there is one) less the directory's size; -1 when not found.
qint64 centralDirectoryStart(QIODevice* device)
{
    // Little-endian, put together from the highest byte down: 78 56 34 12 gives 0x12345678.
    const auto u32 = [](const QByteArray& b, int at) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | quint8(b[at + i]);
        return v;
    };
    const auto u64 = [&u32](const QByteArray& b, int at) { return quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32; };
    const qint64 size = device->size();
    // Reads the last 65,577 bytes at most: an end record with the longest comment, and the 20-byte
    // ZIP64 locator before it.
    const qint64 tailStart = std::max<qint64>(0, size - (22 + 0xFFFF + 20));
    if (!device->seek(tailStart)) return -1;
    const QByteArray tail = device->read(size - tailStart);
    const int locator = tail.lastIndexOf("PK\x06\x07");
    if (locator >= 0 && locator + 20 <= tail.size()) {
        // The locator gives the position of the ZIP64 end record. It is compared as an unsigned
        // number before the cast, so a huge value cannot turn into a negative position.
        const quint64 recordAt = u64(tail, locator + 8);
        if (recordAt < quint64(size) && device->seek(qint64(recordAt))) {
            const QByteArray record = device->read(56);
            // Offset 40 of the ZIP64 record holds the directory's size in 64 bits. If no such
            // record is found there, the plain end record below decides.
            if (record.size() == 56 && record.startsWith("PK\x06\x06")) return qint64(recordAt) - qint64(u64(record, 40));
        }
    }
    const int end = tail.lastIndexOf("PK\x05\x06");
    if (end < 0 || end + 22 > tail.size()) return -1;
    // An end record at 5,000 with a directory of 800 bytes gives 4,200. A declared size larger
    // than the position gives a negative result, which requireDisjointData treats as damage.
    return tailStart + end - qint64(u32(tail, end + 12));
}

// The archive's bytes that an entry's data takes, from past its local header.
struct DataRange {
    quint64 start;
    quint64 size;
};

// A few kilobytes must not unpack to hundreds of megabytes: each entry's data lies before the
// central directory, and no two entries share any of it.
void requireDisjointData(std::vector<DataRange> ranges, qint64 directoryStart)
{
    const auto damaged = [] { throw RestoreFailure(Kind::Damaged, QString()); };
    if (directoryStart < 0) damaged();
    const quint64 limit = quint64(directoryStart);
    // Sorted by start, so comparing each range with the end reached so far is enough to find an
    // overlap.
    std::sort(ranges.begin(), ranges.end(), [](const DataRange& a, const DataRange& b) { return a.start < b.start; });
    quint64 taken = 0;  // end of the data seen so far
    for (const DataRange& r : ranges) {
        // Written as a subtraction, because start + size could wrap around. With a limit of 1,000
        // and a start of 900, sizes up to 100 pass.
        if (r.start > limit || r.size > limit - r.start) damaged();
        // An empty entry takes no bytes, so it may lie anywhere before the directory, even where
        // another one begins.
        if (r.size == 0) continue;
        if (r.start < taken) damaged();
        // After a range of 100 bytes from 40 the end is 140: a next start of 130 is damage, 140 is
        // fine.
        taken = r.start + r.size;
    }
}

// Reads the items in their order and checks that the three texts are there. Whether a name is
// known, fits its type or comes twice is judged later, by acceptedItems and the restore.
QVector<BackupItem> parseManifest(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("备份清单 backup.json 不是有效的 JSON 文本"));
    const QJsonValue items = doc.object().value(QLatin1String("items"));
    if (!items.isArray()) fail(QStringLiteral("备份清单 backup.json 中没有 items"));
    QVector<BackupItem> out;
    int index = 0;
    for (const QJsonValue& v : items.toArray()) {
        // Counts from 1, for the message to the user.
        ++index;
        // An element that is no object becomes an empty one here, and is then refused for lacking
        // "name".
        const QJsonObject o = v.toObject();
        BackupItem item;
        const std::pair<const char*, QString*> fields[] = {{"name", &item.name}, {"type", &item.type}, {"md5", &item.md5}};
        for (const auto& [key, field] : fields) {
            const QJsonValue value = o.value(QLatin1String(key));
            if (!value.isString())
                fail(QStringLiteral("备份清单 backup.json 的第 %1 项缺少“%2”").arg(index).arg(QLatin1String(key)));
            *field = value.toString();
        }
        out.append(item);
    }
    return out;
}

// The names whose entries are extracted: known items of the matching kind, first mention only.
QHash<QString, ItemKind> acceptedItems(const QVector<BackupItem>& items)
{
    QHash<QString, ItemKind> accepted;
    QSet<QString> seen;
    for (const BackupItem& item : items) {
        const ItemKind kind = knownItemKind(item.name);
        // The first mention decides even when it is refused: "data" declared first as "file" and
        // then as "dir" is not accepted at all, since its name is already in `seen`.
        if (!seen.contains(item.name) && kind != ItemKind::None && kind == declaredKind(item)) accepted.insert(item.name, kind);
        seen.insert(item.name);
    }
    return accepted;
}

// Reads the entry the archive stands at into memory, with `limit` as the largest size allowed.
QByteArray readCurrentEntry(QuaZip& zip, const QString& name, qint64 limit)
{
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("无法读取条目“%1”（ZIP 错误 %2）").arg(name).arg(in.getZipError()));
    // Asking for one byte more than the limit reveals an entry that is longer than it declares.
    const QByteArray bytes = in.read(limit + 1);
    if (bytes.size() > limit) fail(QStringLiteral("条目“%1”超过其应有的大小").arg(name));
    // The CRC is compared on closing, so the error has to be read afterwards.
    in.close();
    if (in.getZipError() != UNZ_OK) fail(QStringLiteral("条目“%1”已损坏（ZIP 错误 %2）").arg(name).arg(in.getZipError()));
    return bytes;
}

// Unpacks the entry the archive stands at to `dest`, creating its parent folders. The size has to
// match `declared` exactly, because the disk space was checked against that number.
void extractCurrentEntry(QuaZip& zip, const QString& entryName, const QString& dest, qint64 declared,
                         const QDateTime& modified, QByteArray& buffer)
{
    if (!QDir().mkpath(QFileInfo(dest).path()))
        fail(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(QFileInfo(dest).path())));
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取条目“%1”（ZIP 错误 %2）").arg(entryName).arg(in.getZipError()));
    QFile out(dest);
    // NewOnly: an entry never writes through anything already there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(dest), out.errorString()));
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) fail(QStringLiteral("条目“%1”已损坏（ZIP 错误 %2）").arg(entryName).arg(in.getZipError()));
        if (n == 0) break;
        total += n;
        // Tested before the write, so that no more than the declared bytes reach the disk.
        if (total > declared) fail(QStringLiteral("条目“%1”超过其声明的大小").arg(entryName));
        if (out.write(buffer.constData(), n) != n)
            fail(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(dest), out.errorString()));
    }
    in.close();
    // Damage to the contents shows up here: the CRC is compared when the entry closes.
    if (in.getZipError() != UNZ_OK) fail(QStringLiteral("条目“%1”已损坏（ZIP 错误 %2）").arg(entryName).arg(in.getZipError()));
    if (total != declared) fail(QStringLiteral("条目“%1”的大小与声明不符").arg(entryName));
    // Brings buffered bytes to the file now, so that a full disk is reported instead of passing
    // unnoticed in close().
    if (!out.flush()) fail(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(dest), out.errorString()));
    // After the last write, which would move the time again.
    if (modified.isValid()) out.setFileTime(modified, QFileDevice::FileModificationTime);
    out.close();
}

void requireSpace(const QString& folder, qint64 needed)
{
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    // A negative number means that the free space is unknown; the check is then left out and a
    // full disk shows up when writing.
    if (available >= 0 && needed > available)
        fail(QStringLiteral("磁盘空间不足：“%1”需要 %2 字节，只有 %3 字节可用")
                 .arg(QDir::toNativeSeparators(folder)).arg(needed).arg(available));
}

void copyFileWithTimes(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an existing target counts as a failure.
    if (!QFile::copy(from, to))
        fail(QStringLiteral("无法复制文件“%1”").arg(QDir::toNativeSeparators(from)));
    const QFileInfo src(from);
    QFile dest(to);
    // The times are an extra: if the copy cannot be opened for writing, it keeps its new times and
    // the restore goes on.
    if (dest.open(QIODevice::ReadWrite)) {
        dest.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
        dest.setFileTime(src.lastRead(), QFileDevice::FileAccessTime);
    }
}

// Copies everything it lists, without the filter for skipped names. The folder is created first,
// so one without files is carried over as well.
void copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to)) fail(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(to)));
    const QDir dir(from);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        copyFileWithTimes(f.absoluteFilePath(), to + QLatin1Char('/') + f.fileName());
    for (const QFileInfo& d : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        copyTree(d.absoluteFilePath(), to + QLatin1Char('/') + d.fileName());
}

bool existsAt(const QString& path)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a dangling one, yet the name is taken and has to be
    // moved aside like any other old item.
    return fi.exists() || fi.isSymLink();
}

// Copies every item into a staging folder beside the targets, then swaps each in by rename;
// on any failure the swapped items are put back, so the old data stays whole. Returns where
// old copies are kept that could not be removed, or the empty text.
QString swapIntoPlace(const QVector<BackupItem>& items, const QString& source, const QString& target, RestoreFileOps& ops)
{
    if (!QDir().mkpath(target)) fail(QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(target)));
    // Created inside the target folder, next to the items, so that the swap needs no more than
    // renames of neighbours. It is removed automatically if an exception leaves this function,
    // unless the roll-back decides otherwise.
    QTemporaryDir staging(target + QStringLiteral("/.kivaro-restore-XXXXXX"));
    if (!staging.isValid())
        fail(QStringLiteral("无法在“%1”中创建暂存文件夹：%2").arg(QDir::toNativeSeparators(target), staging.errorString()));
    const QString fresh = staging.path() + QStringLiteral("/new/"), old = staging.path() + QStringLiteral("/old/");
    QDir().mkpath(fresh);
    QDir().mkpath(old);

    // Until the swap ends, the old and the new copies are both on the disk.
    qint64 needed = 0;
    for (const BackupItem& item : items) {
        const QString from = source + QLatin1Char('/') + item.name;
        if (QFileInfo(from).isFile()) needed += QFileInfo(from).size();
        // Finds nothing when the item is a single file, which the line above has already counted.
        for (QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            it.next();
            needed += it.fileInfo().size();
        }
    }
    requireSpace(target, needed);
    // All copying is done before the target's items are touched, so a failure up to here leaves
    // the old data where it was.
    for (const BackupItem& item : items) {
        const QString from = source + QLatin1Char('/') + item.name;
        if (QFileInfo(from).isFile()) copyFileWithTimes(from, fresh + item.name);
        else copyTree(from, fresh + item.name);
    }

    // An item already swapped in. Without an old copy, undoing it means just taking the new one
    // away.
    struct Swapped {
        QString name;
        bool hadOld;
    };
    QVector<Swapped> done;
    QStringList stuck;  // items whose old copy could not be put back
    // Undoes the finished swaps, latest first, and then throws in either case, so control does not
    // come back to the loop that called it.
    const auto rollBack = [&](const QString& why) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const QString t = target + QLatin1Char('/') + it->name;
            // The new copy has to leave the name before the old one can return to it. If either
            // rename fails, the item is noted and the others are still tried.
            if (!ops.rename(t, fresh + it->name) || (it->hadOld && !ops.rename(old + it->name, t))) stuck << it->name;
        }
        // Everything is back in place, so the staging folder may go with all it holds.
        if (stuck.isEmpty()) fail(why);
        // The old copies are all that is left of those items: keep them where the user can find them.
        staging.setAutoRemove(false);
        fail(QStringLiteral("%1\n无法放回原有的“%2”，原有数据保存在：%3")
                 .arg(why, stuck.join(QStringLiteral("”、“")), QDir::toNativeSeparators(old)));
    };
    for (const BackupItem& item : items) {
        const QString t = target + QLatin1Char('/') + item.name;
        const QString why = QStringLiteral("无法替换“%1”").arg(QDir::toNativeSeparators(t));
        const bool hadOld = existsAt(t);
        // If the old item cannot be moved aside it still stands in its place, so the earlier items
        // alone need undoing.
        if (hadOld && !ops.rename(t, old + item.name)) rollBack(why);
        if (!ops.rename(fresh + item.name, t)) {
            // The current item is not yet in `done`, so its old copy is put back here before the
            // roll-back takes care of the others. If the third of three items fails, the third,
            // second and first return in that order.
            if (hadOld && !ops.rename(old + item.name, t)) stuck << item.name;
            rollBack(why);
        }
        // Recorded after both renames, so `done` lists complete swaps.
        done.append({item.name, hadOld});
    }
    // An old copy that cannot be removed (a name Qt cannot spell, say) is all that is left of
    // what it held: keep it and say where.
    staging.setAutoRemove(false);
    if (staging.remove()) return QString();
    // Names the folder of old copies if it is still there, otherwise the staging folder that could
    // not be removed.
    return QDir::toNativeSeparators(QFileInfo::exists(old) ? QDir::cleanPath(old) : staging.path());
}

// Used when the restore's options bring no file operations of their own.
RestoreFileOps& defaultFileOps()
{
    static RestoreFileOps ops;
    return ops;
}

void restoreFailed(const QString& text) { showCritical(nullptr, QStringLiteral("恢复失败"), text); }

}  // namespace

// ---- public

QStringList backupItemPaths()
{
    // Relative names, resolved against the work folder by the backup. They have to agree with
    // knownItemKind.
    return {QStringLiteral("data"), QStringLiteral("ico"), QStringLiteral("images"), QStringLiteral("manual_img"),
            QString::fromUtf8(kWorkbookName)};
}

QString manifestTimestamp(const QDateTime& local, int microseconds)
{
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Six digits with leading zeros: 1,500 microseconds become ".001500". At exactly zero the
    // fraction is left out.
    if (microseconds != 0) text += QStringLiteral(".%1").arg(microseconds, 6, 10, QLatin1Char('0'));
    return text;
}

// Builds the JSON by hand, which fixes the order of the keys and the indentation; QJsonObject
// would sort the keys by name.
QString manifestText(const BackupManifest& m)
{
    QString out = QStringLiteral("{\n  \"timestamp\": ");
    appendJsonString(out, m.timestamp);
    out += QStringLiteral(",\n  \"items\": ");
    if (m.items.isEmpty()) {
        out += QStringLiteral("[]");
    } else {
        out += QStringLiteral("[\n");
        for (int i = 0; i < m.items.size(); ++i) {
            const BackupItem& item = m.items[i];
            out += QStringLiteral("    {\n      \"name\": ");
            appendJsonString(out, item.name);
            out += QStringLiteral(",\n      \"type\": ");
            appendJsonString(out, item.type);
            out += QStringLiteral(",\n      \"md5\": ");
            appendJsonString(out, item.md5);
            // A comma between items but none after the last, which JSON does not allow.
            out += i + 1 < m.items.size() ? QStringLiteral("\n    },\n") : QStringLiteral("\n    }\n");
        }
        out += QStringLiteral("  ]");
    }
    out += QStringLiteral(",\n  \"total_md5\": ");
    appendJsonString(out, m.total_md5);
    out += QStringLiteral("\n}");
    return out;
}

// Reduces an entry name to parts that can lead nowhere but downwards. ".." is dropped, not
// resolved: "C:\..\data/./a.png" gives data, a.png, and "data/../ico/a" gives data, ico, a.
QStringList confinedEntryPath(const QString& entryName)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QStringList parts;
    for (QString part : entryName.split(separators)) {
        // A drive prefix is taken off as long as no part has been kept, so "C:data" becomes
        // "data"; a later part with a colon stays as it is.
        if (parts.isEmpty()) part.remove(drive);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        parts << part;
    }
    return parts;
}

// Unpacks the accepted items into `folder` and returns the manifest's items in their order.
// Digests are not compared here; that is left to restore. It goes through the archive twice: first
// to check and plan, then to extract.
QVector<BackupItem> extractBackupArchive(QIODevice* archive, const QString& folder)
{
    if (isEmptyArchive(archive)) throw RestoreFailure(Kind::NoManifest, QString());
    // Looked up on the bare device before the ZIP reader takes it over; the position is set back
    // afterwards.
    const qint64 directoryStart = centralDirectoryStart(archive);
    archive->seek(0);
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip)) fail(QStringLiteral("所选文件不是有效的 ZIP 备份文件（ZIP 错误 %1）").arg(zip.getZipError()));

    // First pass: every entry's confined name and size, and the manifest.
    std::vector<EntryPlan> plan;
    // Runs parallel to `plan`: the same index means the same entry, in the order of the archive's
    // directory.
    std::vector<QuaZipFileInfo64> infos;
    std::vector<DataRange> ranges;
    QByteArray manifestBytes;
    bool haveManifest = false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) fail(QStringLiteral("备份文件的目录已损坏"));
        {
            // Opened raw, only its local header is read: where its data begins.
            QuaZipFile raw(&zip);
            int method = 0, level = 0;
            if (!raw.open(QIODevice::ReadOnly, &method, &level, true)) throw RestoreFailure(Kind::Damaged, QString());
            ranges.push_back({quint64(unzGetCurrentFileZStreamPos64(zip.getUnzFile())), info.compressedSize});
            raw.close();
        }
        EntryPlan p;
        if (!isDirectoryEntry(info.name)) p.parts = confinedEntryPath(info.name);
        // Capped, so that a declared size beyond the signed range does not turn negative.
        p.size = qint64(std::min<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max())));
        // Compared after confinement, so "./backup.json" counts as the manifest too, and a second
        // one under another spelling is noticed.
        if (p.parts == QStringList{QString::fromLatin1(kManifestName)}) {
            if (haveManifest) fail(QStringLiteral("备份文件中有多个 backup.json"));
            if (p.size > kManifestLimit) fail(QStringLiteral("备份清单 backup.json 过大"));
            manifestBytes = readCurrentEntry(zip, info.name, kManifestLimit);
            haveManifest = true;
        }
        plan.push_back(p);
        infos.push_back(info);
    }
    // goToNextFile returns false at the end and on an error alike; the error code tells them
    // apart.
    if (zip.getZipError() != UNZ_OK) fail(QStringLiteral("备份文件的目录已损坏（ZIP 错误 %1）").arg(zip.getZipError()));
    // Comes after the loop because it needs the ranges of all entries, and before anything is
    // written to the folder.
    requireDisjointData(std::move(ranges), directoryStart);
    if (!haveManifest) throw RestoreFailure(Kind::NoManifest, QString());

    const QVector<BackupItem> items = parseManifest(manifestBytes);
    const QHash<QString, ItemKind> accepted = acceptedItems(items);

    // Which entries to extract.
    qint64 needed = 0;
    QSet<QString> targets;
    for (size_t i = 0; i < plan.size(); ++i) {
        EntryPlan& p = plan[i];
        if (p.parts.isEmpty()) continue;
        // Entries of a shape that does not fit the item's kind are extracted too: the
        // verification then finds a file where a folder was declared, or the reverse.
        if (!accepted.contains(p.parts.first())) continue;
        const QString joined = p.parts.join(QLatin1Char('/'));
        if (isSymbolicLink(infos[i])) fail(QStringLiteral("备份文件中的“%1”是符号链接").arg(joined));
        if (joined.contains(QChar(0))) fail(QStringLiteral("备份文件中有无效的条目名"));
        // Different names can become equal through confinement, such as "data/a" and "data//a", so
        // the joined parts are compared.
        if (targets.contains(joined)) fail(QStringLiteral("备份文件中有重复的条目“%1”").arg(joined));
        targets.insert(joined);
        p.extract = true;
        // Claims near the largest number must not wrap around into a small sum.
        needed = p.size > std::numeric_limits<qint64>::max() - needed ? std::numeric_limits<qint64>::max() : needed + p.size;
    }
    requireSpace(folder, needed);

    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QByteArray buffer(int(kChunk), Qt::Uninitialized);
    size_t i = 0;
    // Walks the entries in the same order as the first pass, so `i` has to advance for skipped
    // ones as well.
    for (bool more = zip.goToFirstFile(); more && i < plan.size(); more = zip.goToNextFile(), ++i) {
        const EntryPlan& p = plan[i];
        if (!p.extract) continue;
        const QString dest = QDir::cleanPath(root + QLatin1Char('/') + p.parts.join(QLatin1Char('/')));
        // Checks the final path once more. The slash belongs to the prefix, so that a neighbour
        // such as "x2" does not pass for "x".
        if (!dest.startsWith(root + QLatin1Char('/'))) fail(QStringLiteral("备份文件中有无效的条目名"));
        extractCurrentEntry(zip, infos[i].name, dest, p.size, infos[i].dateTime, buffer);
    }
    zip.close();
    return items;
}

bool RestoreFileOps::rename(const QString& from, const QString& to) { return QDir().rename(from, to); }

// Digest of a file's bytes or of a folder's tree; anything else gives the digest of nothing. The
// backup stores it for files and the restore recomputes it for all items, so both have to stay the
// same.
QString BackupRestore::get_md5(const QString& path)
{
    const QFileInfo fi(path);
    QByteArray buffer(int(kChunk), Qt::Uninitialized);
    if (fi.isFile()) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        hashFile(hash, path, buffer);
        return hex(hash);
    }
    if (fi.isDir()) return folderDigest(treeFiles(path), buffer);
    return emptyDigest();
}

// Relative paths are taken from `workFolder`, or from the current folder if that is empty. Success
// and failure are reported in message boxes; there is no return value.
void BackupRestore::backup(const QStringList& items, const QString& zip_path, const QString& workFolder)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    BackupManifest backup_info;
    // 1,700,000,000,123,456 microseconds split into 1,700,000,000,123 milliseconds for the date
    // and 123,456 for the fraction. The date is printed to whole seconds, so the milliseconds do
    // not appear twice.
    backup_info.timestamp = manifestTimestamp(QDateTime::fromMSecsSinceEpoch(micros / 1000), int(micros % 1000000));

    const QDir work(workFolder.isEmpty() ? QDir::currentPath() : workFolder);
    QVector<Source> sources;
    for (const QString& item : items) {
        const QString absolute = QDir::cleanPath(work.absoluteFilePath(item));
        const QFileInfo fi(absolute);
        // A missing item is left out of the backup; it is an error just when none is found.
        if (!fi.exists()) continue;
        sources.append({absolute, fi.isFile(), {}});
    }
    if (sources.isEmpty()) {
        showCritical(nullptr, QStringLiteral("备份失败"), QStringLiteral("没有找到任何可备份的文件"));
        return;
    }
    const QString archive = QDir::cleanPath(work.absoluteFilePath(zip_path));
    try {
        // The archive must not land in what it saves: it would hold a part of itself, or
        // replace the workbook it backs up.
        const QString archiveFolder = QFileInfo(QFileInfo(archive).path()).canonicalFilePath();
        // Empty while the archive does not exist yet, and then equal to no source. The folder test
        // goes by the archive's parent folder for the same reason.
        const QString archiveCanonical = QFileInfo(archive).canonicalFilePath();
        for (const Source& s : sources) {
            const QString canonical = QFileInfo(s.path).canonicalFilePath();
            if ((s.isFile && archiveCanonical == canonical) || (!s.isFile && isInside(archiveFolder, canonical)))
                throw Error(QStringLiteral("备份文件不能保存在要备份的“%1”中").arg(QDir::toNativeSeparators(s.path)));
        }

        // Only what the restore takes back, each of the kind it expects.
        for (const Source& s : sources) {
            const ItemKind expected = knownItemKind(QFileInfo(s.path).fileName());
            const QString path = QDir::toNativeSeparators(s.path);
            if (expected == ItemKind::None)
                throw Error(QStringLiteral("“%1”：不是可备份的项目，恢复时无法放回").arg(path));
            // Without this check, an item of the wrong kind would be archived and then refused by
            // the restore.
            if ((expected == ItemKind::File) != s.isFile)
                throw Error(expected == ItemKind::File ? QStringLiteral("“%1”：应是文件，却是文件夹").arg(path)
                                                       : QStringLiteral("“%1”：应是文件夹，却是文件").arg(path));
        }

        QByteArray buffer(int(kChunk), Qt::Uninitialized);
        // Digest over the items' digests, in the order of the items.
        QCryptographicHash total(QCryptographicHash::Md5);
        for (Source& s : sources) {
            BackupItem entry{QFileInfo(s.path).fileName(), QString(), QString()};
            if (s.isFile) {
                entry.type = QStringLiteral("file");
                entry.md5 = get_md5(s.path);
            } else {
                entry.type = QStringLiteral("dir");
                // Reads the tree with the refusals switched on, so a name the archive cannot carry
                // stops the backup before anything is written.
                s.files = treeFiles(s.path, true);
                entry.md5 = folderDigest(s.files, buffer);
            }
            backup_info.items.append(entry);
            // The 32 hex characters go in as text, not the 16 bytes they stand for.
            total.addData(entry.md5.toLatin1());
        }
        backup_info.total_md5 = hex(total);

        produceFileAtomically(archive, [&](const QString& tempPath) {
            // Our own file, closed by us: the writer's last bytes leave its buffer only then, and a
            // full disk must fail the backup there, not let a cut archive replace the old one.
            QFile file(tempPath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Error(QStringLiteral("无法创建文件“%1”：%2").arg(QDir::toNativeSeparators(archive), file.errorString()));
            QuaZip zip(&file);
            // Closing the ZIP must leave the file open, since it is flushed and checked for errors
            // afterwards.
            zip.setAutoClose(false);
            zip.setFileNameCodec("UTF-8");
            // Without data descriptors, the CRC and sizes of an entry stand in its local header.
            zip.setDataDescriptorWritingEnabled(false);
            if (!zip.open(QuaZip::mdCreate))
                throw Error(QStringLiteral("无法创建文件“%1”（ZIP 错误 %2）").arg(QDir::toNativeSeparators(archive)).arg(zip.getZipError()));
            QVector<QPair<QString, QString>> entries;
            // Items and sources were filled in the same loop, so index `k` pairs them.
            for (int k = 0; k < sources.size(); ++k) {
                const Source& s = sources[k];
                const QString& name = backup_info.items[k].name;
                if (s.isFile) entries.append({name, s.path});
                for (const TreeFile& f : s.files) entries.append({name + QLatin1Char('/') + f.relative, f.path});
            }
            writeEntries(zip, entries, buffer);
            // Written last; the restore finds it by name, not by position.
            writeBytesEntry(zip, QString::fromLatin1(kManifestName), manifestText(backup_info).toUtf8());
            zip.close();
            if (zip.getZipError() != UNZ_OK)
                throw Error(QStringLiteral("无法写入文件“%1”（ZIP 错误 %2）").arg(QDir::toNativeSeparators(archive)).arg(zip.getZipError()));
            if (!file.flush() || file.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(archive), file.errorString()));
            file.close();
        });
    } catch (...) {
        showCritical(nullptr, QStringLiteral("备份失败"),
                     QStringLiteral("创建备份文件失败:\n") + describeException(std::current_exception()));
        return;
    }
    showInformation(nullptr, QStringLiteral("备份成功"), QStringLiteral("成功备份，保存至:\n") + QDir::toNativeSeparators(archive));
}

// Returns true once the swap is done, and false after an error or when the user declines; in each
// case a message has been shown.
bool BackupRestore::restore(const QString& zip_path, const RestoreOptions& options)
{
    if (!QFileInfo::exists(zip_path)) {
        restoreFailed(QStringLiteral("找不到备份文件:\n") + zip_path);
        return false;
    }
    const QString tempParent = options.tempParent.isEmpty() ? QDir::tempPath() : options.tempParent;
    // Removed when the function returns, by whichever way, so the unpacked files do not stay
    // behind.
    QTemporaryDir temp(tempParent + QStringLiteral("/kivaro-restore-XXXXXX"));
    if (!temp.isValid()) {
        restoreFailed(QStringLiteral("恢复过程中发生错误:\n无法创建临时文件夹：") + temp.errorString());
        return false;
    }
    const QString target = QDir::cleanPath(QDir(options.targetFolder.isEmpty() ? QDir::currentPath() : options.targetFolder).absolutePath());
    try {
        QFile file(zip_path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(zip_path), file.errorString()));
        const QVector<BackupItem> items = extractBackupArchive(&file, temp.path());
        file.close();

        const QHash<QString, ItemKind> accepted = acceptedItems(items);
        QSet<QString> seen;
        // Stricter than the extraction, which passes over what it does not accept: here an
        // unknown, repeated, missing or wrongly typed item ends the restore.
        for (const BackupItem& item : items) {
            const QString source = temp.path() + QLatin1Char('/') + item.name;
            const bool first = !seen.contains(item.name);
            seen.insert(item.name);
            if (!first || !accepted.contains(item.name)) throw RestoreFailure(Kind::ItemMissing, QDir::toNativeSeparators(source));
            const QFileInfo fi(source);
            if (!fi.exists()) {
                // A folder that held no file leaves no entry; it comes back empty.
                if (declaredKind(item) == ItemKind::Folder && item.md5 == emptyDigest()) QDir().mkpath(source);
                else throw RestoreFailure(Kind::ItemMissing, QDir::toNativeSeparators(source));
            } else if ((declaredKind(item) == ItemKind::File) != fi.isFile()) {
                throw RestoreFailure(Kind::ItemMissing, QDir::toNativeSeparators(source));
            }
            // Recomputed from the unpacked files, so this covers the file names in a folder as
            // well as their contents.
            if (get_md5(source) != item.md5) throw RestoreFailure(Kind::Tampered, item.name);
        }

        // Asked after all checks and before the target is touched, so declining leaves the
        // program's data as it was.
        if (!UserDialogs::current().askYesNo(nullptr, UserDialogs::Icon::Question, QStringLiteral("确认恢复"),
                                             QStringLiteral("即将恢复到当前软件目录，是否继续？"), false)) {
            showInformation(nullptr, QStringLiteral("已取消"), QStringLiteral("恢复操作已取消"));
            return false;
        }
        // Copies left over after a successful swap are no failure; the message just names where
        // they are.
        const QString kept = swapIntoPlace(items, temp.path(), target, options.fileOps ? *options.fileOps : defaultFileOps());
        QString text = QStringLiteral("数据已成功恢复到当前软件目录:\n") + QDir::toNativeSeparators(target);
        if (!kept.isEmpty()) text += QStringLiteral("\n原有数据未能全部删除，保存在：") + kept;
        showInformation(nullptr, QStringLiteral("恢复成功"), text);
        return true;
    } catch (const RestoreFailure& e) {
        // The kind chooses the message: two kinds have a fixed text, the others add the detail the
        // exception carries.
        switch (e.kind()) {
        case Kind::NoManifest:
        case Kind::Damaged: restoreFailed(QStringLiteral("备份文件已损坏")); break;
        case Kind::ItemMissing: restoreFailed(QStringLiteral("备份文件已损坏或缺失: ") + e.message()); break;
        case Kind::Tampered: restoreFailed(QStringLiteral("备份文件已被篡改: ") + e.message()); break;
        case Kind::Other: restoreFailed(QStringLiteral("恢复过程中发生错误:\n") + e.message()); break;
        }
    } catch (...) {
        restoreFailed(QStringLiteral("恢复过程中发生错误:\n") + describeException(std::current_exception()));
    }
    return false;
}

}  // namespace kiv
