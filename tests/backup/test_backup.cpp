// Writing the backup archive: what it holds, in which order, and when it is refused.
#include "backup/backup_restore.h"

#include "backup_fixtures.h"
#include "file_size_limit.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <quazip5/quazipfileinfo.h>

#include <ctime>

using kiv::BackupRestore;
using kivtest::md5Hex;
using kivtest::writeFile;

namespace {

// One archive entry with its unpacked bytes. readZip fills it by position, so the order of the
// fields matters.
struct ReadEntry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    QByteArray bytes;
};

// Gives the entries in the order of the archive's directory, which is what the order checks
// compare. A file that is no archive records a failure and yields an empty list; ADD_FAILURE is
// used because the ASSERT macros cannot stand in a function that returns a value.
std::vector<ReadEntry> readZip(const QString& path)
{
    std::vector<ReadEntry> out;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        ADD_FAILURE() << "not a zip: " << path.toStdString();
        return out;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        // Reads whichever entry the archive currently stands on, so it must be finished before
        // goToNextFile moves on; the end of the loop body closes it.
        QuaZipFile f(&zip);
        f.open(QIODevice::ReadOnly);
        out.push_back({info.name, info.flags, info.method, f.readAll()});
    }
    return out;
}

QStringList names(const std::vector<ReadEntry>& entries)
{
    QStringList out;
    for (const ReadEntry& e : entries) out << e.name;
    return out;
}

// The full list of item paths is passed on each run, so a test chooses what is backed up only by
// the files it creates in `work`. Most archives are written into that same folder, beside the
// items.
class Backup : public ::testing::Test {
protected:
    QTemporaryDir work;
    kivtest::ScriptedDialogs dialogs;
    QString at(const QString& rel) const { return work.path() + "/" + rel; }
    void backup(const QString& archive) { BackupRestore::backup(kiv::backupItemPaths(), archive, work.path()); }
};

}  // namespace

TEST_F(Backup, HoldsThePresentItemsInOrderWithTheManifestLast)
{
    writeFile(at("data/data.feather"), "records");
    writeFile(at("data/sub/x.feather"), "nested");
    writeFile(at("data/Thumbs.db"), "thumbs");
    // Only the names the rule lists stay out: a dot-file is data like any other.
    writeFile(at("data/._x"), "resource fork");
    writeFile(at("data/.hidden.jpg"), "hidden");
    writeFile(at("data/empty.feather"), "");
    // An empty folder gets no entry: data/hollow is missing from the expected names, although data
    // itself is saved.
    QDir(work.path()).mkpath("data/hollow");
    const QString workbook = QString::fromUtf8("字符坐标.xlsx");
    writeFile(at(workbook), "workbook");

    const QString archive = at("备份数据20250307090502");  // no extension, none added
    backup(archive);

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功备份，保存至:\n") + archive);
    const auto entries = readZip(archive);
    // Within data the entries are sorted by path, which puts the dot-file first. Thumbs.db and ._x
    // are left out.
    EXPECT_EQ(names(entries), (QStringList{"data/.hidden.jpg", "data/data.feather", "data/empty.feather",
                                           "data/sub/x.feather", workbook, "backup.json"}));
    for (const ReadEntry& e : entries) {
        // 8 is Deflate, and it is expected even of the empty file.
        EXPECT_EQ(e.method, 8) << qPrintable(e.name);
        // The UTF-8 flag exactly on names beyond ASCII.
        EXPECT_EQ(bool(e.flags & 0x800), e.name == workbook) << qPrintable(e.name);
    }
    EXPECT_EQ(entries[1].bytes, QByteArray("records"));
    EXPECT_EQ(entries[4].bytes, QByteArray("workbook"));

    const QByteArray manifest = entries.back().bytes;
    const QJsonObject doc = QJsonDocument::fromJson(manifest).object();
    // QJsonObject returns its keys sorted, so this checks which keys exist and not their order in
    // the text; the byte comparison at the end covers the order.
    EXPECT_EQ(doc.keys(), (QStringList{"items", "timestamp", "total_md5"}));
    const QJsonArray items = doc.value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    // A folder's digest runs over each file's path below the item followed by its bytes, with
    // nothing between them and with a backslash as the separator. The empty file adds only its
    // name, and sub/x.feather goes in as "sub\x.feather" and then "nested".
    const QString dataMd5 = md5Hex(".hidden.jpghiddendata.featherrecordsempty.feathersub\\x.feathernested");
    EXPECT_EQ(items[0].toObject().value("name").toString(), QStringLiteral("data"));
    EXPECT_EQ(items[0].toObject().value("type").toString(), QStringLiteral("dir"));
    EXPECT_EQ(items[0].toObject().value("md5").toString(), dataMd5);
    EXPECT_EQ(items[1].toObject().value("name").toString(), workbook);
    EXPECT_EQ(items[1].toObject().value("type").toString(), QStringLiteral("file"));
    EXPECT_EQ(items[1].toObject().value("md5").toString(), md5Hex("workbook"));
    // The total is the MD5 of the items' hex digests joined in order, here 64 characters of text,
    // not of the files' bytes.
    EXPECT_EQ(doc.value("total_md5").toString(), md5Hex((dataMd5 + md5Hex("workbook")).toLatin1()));

    // Written in our own layout, byte for byte.
    kiv::BackupManifest expected;
    // The time and the total are copied from the manifest under test, so the comparison below
    // judges the layout alone.
    expected.timestamp = doc.value("timestamp").toString();
    expected.items = {{"data", "dir", dataMd5}, {workbook, "file", md5Hex("workbook")}};
    expected.total_md5 = doc.value("total_md5").toString();
    EXPECT_EQ(manifest, kiv::manifestText(expected).toUtf8());
    EXPECT_TRUE(QDateTime::fromString(expected.timestamp, Qt::ISODateWithMs).isValid()) << qPrintable(expected.timestamp);
}

namespace {

// The process's local time zone for the life of the object.
class ScopedTimeZone {
public:
    // `tz` is a POSIX zone text, whose offset is what must be added to local time to reach UTC;
    // that is why a zone east of UTC has a minus sign. Both members are read before the body
    // changes the variable.
    explicit ScopedTimeZone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // Makes the C library read TZ again; setting the variable alone need not change a zone it
        // has already loaded.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one, and the destructor must bring back the right one of the two.
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST_F(Backup, TheManifestTimeIsTheLocalClock)
{
    // Ten and a half hours east of UTC: a time in UTC cannot pass for local time.
    const ScopedTimeZone zone("KIV-10:30");
    writeFile(at("data/data.feather"), "records");
    const auto clock = [] { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); };
    const QString before = clock();
    backup(at("out.zip"));
    const QString after = clock();
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    const QString stamp = QJsonDocument::fromJson(readZip(at("out.zip")).back().bytes).object().value("timestamp").toString();
    // The first 19 characters drop the fraction of a second: "2025-03-07T09:05:02.004210" becomes
    // "2025-03-07T09:05:02". Both sides then have the same fixed-width form, so comparing them as
    // text compares them as times.
    EXPECT_TRUE(stamp.left(19) >= before && stamp.left(19) <= after)
        << qPrintable(stamp) << " not between " << qPrintable(before) << " and " << qPrintable(after);
}

TEST_F(Backup, WithNothingToSaveCreatesNoFile)
{
    backup(at("out.zip"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有找到任何可备份的文件"));
    EXPECT_FALSE(QFileInfo::exists(at("out.zip")));
}

TEST_F(Backup, AnUnreadableItemFailsAndLeavesTheOldArchive)
{
    writeFile(at("data/data.feather"), "records");
    writeFile(at("ico/ico.ico"), "icon");
    // On Linux this file opens but reading it from the start fails, so the error comes in the
    // middle of the work. Unlike missing permissions, it also fails for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), at("ico/broken.ico")));
    writeFile(at("out.zip"), "an earlier archive");

    backup(at("out.zip"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败"));
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("创建备份文件失败:\n"))) << qPrintable(dialogs.last().text);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("broken.ico"))) << qPrintable(dialogs.last().text);
    EXPECT_EQ(kivtest::fileBytes(at("out.zip")), QByteArray("an earlier archive"));
    // No half-written archive may stay behind either, not even a hidden one.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zip"});
}

TEST_F(Backup, RefusesAnArchiveInsideWhatItSaves)
{
    writeFile(at("data/data.feather"), "records");
    writeFile(at("data/sub/x.feather"), "nested");
    writeFile(at(QString::fromUtf8("字符坐标.xlsx")), "workbook");
    const auto before = kivtest::snapshot(work.path());
    // The targets lie directly in an item, deeper in it, behind a ".." step that still ends in
    // data, and on the workbook itself, where the archive would replace the very file it saves.
    for (const QString& target : {at("data/b.zip"), at("data/sub/b.zip"), at("data/sub/../b.zip"),
                                  at(QString::fromUtf8("字符坐标.xlsx"))}) {
        dialogs.shown.clear();
        backup(target);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败")) << qPrintable(target);
        EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("创建备份文件失败:\n"))) << qPrintable(target);
        EXPECT_EQ(kivtest::snapshot(work.path()), before) << qPrintable(target);
    }
}

TEST_F(Backup, AFolderReachedThroughALinkIsStillInside)
{
    writeFile(at("data/data.feather"), "records");
    ASSERT_TRUE(QFile::link(at("data"), at("alias")));
    // As text, alias/b.zip lies in no item; only resolving the link shows that the file would land
    // in data.
    backup(at("alias/b.zip"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败"));
    EXPECT_FALSE(QFileInfo::exists(at("data/b.zip")));
}


TEST_F(Backup, ADiskThatFillsAtTheEndFailsAndKeepsTheOldArchive)
{
    writeFile(at("data/data.feather"), QByteArray(100000, 'r'));
    writeFile(at("data/b.feather"), "b");
    backup(at("first.zip"));
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    // The size is measured on the same files, because the limit below has to cut off just the
    // tail. The end record of a ZIP file without a comment takes 22 bytes, so 40 bytes less also
    // reaches into the last directory record.
    const qint64 whole = QFileInfo(at("first.zip")).size();
    writeFile(at("out.zip"), "an earlier archive");
    dialogs.shown.clear();

    {
        // Room for the entries, not for the end of the archive's directory.
        kivtest::FileSizeLimit full(whole - 40);
        // The block ends the life of the limit right after the call, before the checks run.
        backup(at("out.zip"));
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败"));
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("创建备份文件失败:\n"))) << qPrintable(dialogs.last().text);
    EXPECT_EQ(kivtest::fileBytes(at("out.zip")), QByteArray("an earlier archive"));
}
