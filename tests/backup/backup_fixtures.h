#pragma once
// Helpers of the backup tests: working folders, archives written entry by entry, and
// snapshots of whole folder trees.
#include "backup/backup_restore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

#include <zlib.h>

namespace kivtest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

// A file whose name is given as the file system's own bytes, such as GBK bytes that are no
// UTF-8 text and that no QString can name.
inline void writeNativeFile(const QByteArray& path, const QByteArray& bytes)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    std::FILE* f = std::fopen(path.constData(), "wb");
    ASSERT_NE(f, nullptr) << path.constData();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fclose(f);
}

inline QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Every file, folder and link below `root` (hidden ones too), by relative path: a file's
// bytes, "<dir>" or "<link>" + target.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = base.relativeFilePath(path);
        if (fi.isSymLink()) out[rel] = "<link>" + fi.symLinkTarget().toUtf8();
        else if (fi.isDir()) out[rel] = "<dir>";
        else {
            QFile f(path);
            out[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
    }
    return out;
}

// A working folder with every item the backup button saves (images left to the test).
inline void fillWorkFolder(const QString& root)
{
    writeFile(root + "/data/data.feather", "records v1");
    writeFile(root + "/data/skdw.feather", "payees v1");
    writeFile(root + "/data/sub/x.feather", "nested v1");
    writeFile(root + "/ico/ico.ico", "icon");
    writeFile(root + "/images/转账支票.jpg", QByteArray("\xff\xd8 bill image", 13));
    writeFile(root + "/manual_img/1.png", "tutorial");
    writeFile(root + QString::fromUtf8("/字符坐标.xlsx"), "workbook v1");
}

struct ZipEntry {
    QString name;
    QByteArray bytes;
    quint32 unixMode = 0100644;  // high half of the external attributes
};

inline void writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate)) << qPrintable(path);
    for (const ZipEntry& e : entries) {
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.unixMode << 16;
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly, info));
        out.write(e.bytes);
        out.close();
        ASSERT_EQ(out.getZipError(), 0);
    }
    zip.close();
    ASSERT_EQ(zip.getZipError(), 0);
}

// A ZIP archive put together byte by byte, for damage that no ZIP writer makes: a central
// record points at a local header by offset, so records may share or overrun data.
class RawZip {
public:
    struct Local {
        QByteArray name;
        quint32 offset, crc, compressedSize, size;
        quint16 method;
    };
    // A local header and its data, Deflate or stored; `claimed` sizes, when given, in place of
    // the data's own, in the local header as in its central record.
    Local add(const QByteArray& name, const QByteArray& content, bool deflate, qint64 claimed = -1)
    {
        // qCompress: a 4-byte length and the zlib stream, whose 2-byte head and 4-byte check
        // surround the raw Deflate data.
        const QByteArray data = deflate ? qCompress(content).mid(6).chopped(4) : content;
        Local l{name, quint32(bytes.size()),
                quint32(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size()))),
                quint32(claimed < 0 ? data.size() : claimed), quint32(claimed < 0 ? content.size() : claimed),
                quint16(deflate ? 8 : 0)};
        bytes += "PK\x03\x04";
        u16(20); u16(0); u16(l.method); u16(0); u16(0x21); u32(l.crc); u32(l.compressedSize); u32(l.size);
        u16(quint16(name.size())); u16(0);
        bytes += name + data;
        return l;
    }
    // One central record for `l`, under `name` when given (of the same length).
    void record(Local l, const QByteArray& name = QByteArray())
    {
        if (!name.isEmpty()) l.name = name;
        records << l;
    }
    QByteArray finish()
    {
        const quint32 start = quint32(bytes.size());
        for (const Local& l : records) {
            bytes += "PK\x01\x02";
            u16(20); u16(20); u16(0); u16(l.method); u16(0); u16(0x21); u32(l.crc); u32(l.compressedSize); u32(l.size);
            u16(quint16(l.name.size())); u16(0); u16(0); u16(0); u16(0); u32(0100644u << 16); u32(l.offset);
            bytes += l.name;
        }
        const quint32 size = quint32(bytes.size()) - start;
        bytes += "PK\x05\x06";
        u16(0); u16(0); u16(quint16(records.size())); u16(quint16(records.size())); u32(size); u32(start); u16(0);
        return bytes;
    }

private:
    QByteArray bytes;
    QList<Local> records;
    void u16(quint16 v)
    {
        bytes += char(v & 0xff);
        bytes += char(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    }
};

// A manifest of the given items (name, type, md5) as the backup writes it.
inline QByteArray manifestBytes(const QVector<kiv::BackupItem>& items)
{
    kiv::BackupManifest m;
    m.timestamp = QStringLiteral("2025-03-07T09:05:02.004210");
    m.items = items;
    m.total_md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    return kiv::manifestText(m).toUtf8();
}

// A sandbox for one restore: the working folder, the temporary folders' parent and the
// archive's folder side by side, so that a test sees anything written beside them.
class RestoreSandbox {
public:
    RestoreSandbox()
    {
        QDir(root.path()).mkpath("work");
        QDir(root.path()).mkpath("tmp");
    }
    // Also the names that Qt cannot see, which some tests make.
    ~RestoreSandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(root.path()).toStdString(), ignored);
    }
    QTemporaryDir root;
    QString work() const { return root.path() + "/work"; }
    QString tmp() const { return root.path() + "/tmp"; }
    QString archive() const { return root.path() + "/backup.zip"; }
    kiv::RestoreOptions options(kiv::RestoreFileOps* ops = nullptr) const
    {
        kiv::RestoreOptions o;
        o.targetFolder = work();
        o.tempParent = tmp();
        o.fileOps = ops;
        return o;
    }
};

}  // namespace kivtest
