// The verified restore: round trips, refused archives built entry by entry, and a swap that
// fails midway.
#include "backup/backup_restore.h"

#include "backup_fixtures.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QDirIterator>
#include <quazip5/quazipfileinfo.h>
#include <gtest/gtest.h>

#include <functional>

using kiv::BackupItem;
using kiv::BackupRestore;
using kivtest::md5Hex;
using kivtest::snapshot;
using kivtest::writeFile;
using kivtest::ZipEntry;

namespace {

const QString kWorkbook = QString::fromUtf8("字符坐标.xlsx");
// The folder digest of dataEntries(): each file's name and then its bytes, in order. Change the
// two together, or the cases that expect an intact item fail for the wrong reason.
const QString kDataMd5 = md5Hex("a.featherAAAb.featherBBB");

// A test puts an archive at box.archive(), queues the answer to the question, calls restore() and
// then looks at the dialogs shown and at the folders. Both the answers and the list of dialogs
// live in `dialogs` for the whole test, so tests that loop over cases clear what the last case
// left.
class Restore : public ::testing::Test {
protected:
    kivtest::RestoreSandbox box;
    kivtest::ScriptedDialogs dialogs;

    bool restore(kiv::RestoreFileOps* ops = nullptr) { return BackupRestore::restore(box.archive(), box.options(ops)); }
    // Gives an empty text when nothing was shown, so it can stand in a failure message at any
    // point.
    QString lastText() const { return dialogs.shown.isEmpty() ? QString() : dialogs.last().text; }
    // A backup of a filled working folder, made by the program itself.
    void backUpFilledFolder()
    {
        kivtest::fillWorkFolder(box.work());
        BackupRestore::backup(kiv::backupItemPaths(), box.archive(), box.work());
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
        // The backup's own dialog is dropped, so that the tests count the restore's dialogs from
        // zero.
        dialogs.shown.clear();
    }
    // The archive has to exist when this is called, since backup.zip is one of the three names
    // expected. The inside of the working folder is not looked at; the tests compare snapshots for
    // that.
    void expectNothingBesideTheWorkFolder()
    {
        EXPECT_EQ(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(QDir(box.root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"backup.zip", "tmp", "work"}));
    }
};

QList<ZipEntry> dataEntries()
{
    return {{"data/a.feather", "AAA"}, {"data/b.feather", "BBB"}};
}

}  // namespace

// Between backup and restore one file is changed, one added, one removed and the workbook
// rewritten, and a folder that is no item appears.
TEST_F(Restore, PutsBackEveryItemOfItsOwnBackupWhole)
{
    backUpFilledFolder();
    const auto backedUp = snapshot(box.work());
    writeFile(box.work() + "/data/data.feather", "records v2");
    writeFile(box.work() + "/data/new.feather", "made after the backup");
    QFile::remove(box.work() + "/ico/ico.ico");
    writeFile(box.work() + "/" + kWorkbook, "workbook v2");
    writeFile(box.work() + "/other/keep.txt", "not an item");
    dialogs.yesNoAnswers << true;

    EXPECT_TRUE(restore());

    // Items are replaced whole and not merged, so data/new.feather must be gone, while other/
    // stays because no item covers it.
    auto expected = backedUp;
    expected["other"] = "<dir>";
    expected["other/keep.txt"] = "not an item";
    EXPECT_EQ(snapshot(box.work()), expected);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("确认恢复"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("即将恢复到当前软件目录，是否继续？"));
    // The question must be preset to No.
    EXPECT_FALSE(dialogs.shown[0].defaultIsYes);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("恢复成功"));
    EXPECT_EQ(lastText(), QStringLiteral("数据已成功恢复到当前软件目录:\n") + box.work());
    expectNothingBesideTheWorkFolder();
}

// Each case builds a source folder and backs it up. Either the backup is refused with the
// offending path named and no archive left, or the archive is restored into an empty folder and
// must equal the source, less the paths in notCarried.
TEST_F(Restore, EveryArchiveItWritesRestoresAndWhatNoneCouldCarryIsRefusedFirst)
{
    // "字符" in GBK: no UTF-8 text.
    const QByteArray gbk("\xd7\xd6\xb7\xfb");
    struct Case {
        const char* what;
        std::function<void(const QString& root)> make;
        QString refused;        // the path the refusal names, below the folder; empty: a round trip
        QStringList notCarried; // what the restored tree lacks
    };
    // A backslash in a name is refused, while the folder digest itself uses one as its separator:
    // a file "a\b.feather" would enter it just like b.feather in a folder a.
    const Case cases[] = {
        {"every item, nested and beyond ASCII",
         [](const QString& root) {
             kivtest::fillWorkFolder(root);
             writeFile(root + "/images/sub/深/票.jpg", "deep");
         }, {}, {}},
        {"hidden, empty and odd but carried names",
         [](const QString& root) {
             writeFile(root + "/data/.hidden.feather", "h");
             writeFile(root + "/data/empty.feather", "");
             // A colon, and dots that form no parent step, are ordinary parts of a name.
             writeFile(root + "/data/a:b..feather", "c");
             writeFile(root + "/data/..x", "d");
         }, {}, {}},
        {"skipped files and empty folders stay behind",
         [](const QString& root) {
             // A folder below an item is lost when it holds nothing that is carried, as data/sub
             // and images/empty show. The items images and manual_img themselves still come back,
             // empty, which is why notCarried does not list them.
             writeFile(root + "/data/data.feather", "records");
             writeFile(root + "/data/Thumbs.db", "t");
             writeFile(root + "/data/sub/~$a.xlsx", "lock");
             QDir(root).mkpath("images/empty");
             writeFile(root + "/manual_img/old.tmp", "only a skipped file");
         }, {}, {"data/Thumbs.db", "data/sub", "data/sub/~$a.xlsx", "images/empty", "manual_img/old.tmp"}},
        {"a file name that is no UTF-8",
         [gbk](const QString& root) {
             writeFile(root + "/images/ok.jpg", "ok");
             // One such name refuses the whole backup, though ok.jpg beside it could be saved. The
             // message shows the name as Qt decodes it, with replacement characters for the bad
             // bytes, hence fromUtf8 in the expected path.
             kivtest::writeNativeFile(QFile::encodeName(root) + "/images/" + gbk + ".jpg", "scan");
         }, "images/" + QString::fromUtf8(gbk) + ".jpg", {}},
        {"a folder name that is no UTF-8",
         [gbk](const QString& root) { kivtest::writeNativeFile(QFile::encodeName(root) + "/data/" + gbk + "/x", "x"); },
         "data/" + QString::fromUtf8(gbk), {}},
        {"a backslash in a file name",
         [](const QString& root) { writeFile(root + "/data/a\\b.feather", "x"); }, "data/a\\b.feather", {}},
        {"a backslash in a folder name",
         [](const QString& root) { writeFile(root + "/images/a\\b/x.jpg", "x"); }, "images/a\\b", {}},
        {"the workbook as a folder",
         [](const QString& root) {
             // With a good data file present, the refusal can only come from the workbook's wrong
             // kind and not from having nothing to save.
             writeFile(root + "/data/data.feather", "records");
             writeFile(root + "/" + kWorkbook + "/x", "x");
         }, kWorkbook, {}},
        {"a folder item as a file",
         [](const QString& root) { writeFile(root + "/images", "x"); }, "images", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sandbox for each case keeps one case's files from the next. The source lies
        // beside the working folder, so the restore starts from an empty target.
        kivtest::RestoreSandbox sb;
        const QString source = sb.root.path() + "/source";
        c.make(source);
        dialogs.shown.clear();
        BackupRestore::backup(kiv::backupItemPaths(), sb.archive(), source);
        ASSERT_EQ(dialogs.shown.size(), 1);

        if (!c.refused.isEmpty()) {
            EXPECT_EQ(dialogs.last().title, QStringLiteral("备份失败"));
            EXPECT_TRUE(lastText().startsWith(QStringLiteral("创建备份文件失败:\n")) &&
                        lastText().contains(QStringLiteral("“") + source + "/" + c.refused + QStringLiteral("”")))
                << qPrintable(lastText());
            // No backup.zip in the list: a refusal leaves no archive, not even a partial one.
            EXPECT_EQ(QDir(sb.root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{"source", "tmp", "work"}));
            continue;
        }
        ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功")) << qPrintable(lastText());
        dialogs.shown.clear();
        dialogs.yesNoAnswers << true;
        EXPECT_TRUE(BackupRestore::restore(sb.archive(), sb.options())) << qPrintable(lastText());
        auto expected = snapshot(source);
        // Only the exact key is removed, so a lost folder and the files in it each need their own
        // entry in notCarried.
        for (const QString& gone : c.notCarried) expected.remove(gone);
        EXPECT_EQ(snapshot(sb.work()), expected);
    }
}

TEST_F(Restore, EveryFileKeepsItsModificationTimeThroughTheArchive)
{
    kivtest::fillWorkFolder(box.work());
    // Long before the backup, on even seconds: the archive keeps two-second steps.
    const QMap<QString, QDateTime> times{{"data/sub/x.feather", QDateTime(QDate(2021, 5, 6), QTime(7, 8, 10))},
                                         {kWorkbook, QDateTime(QDate(2019, 11, 12), QTime(13, 14, 16))}};
    for (auto it = times.begin(); it != times.end(); ++it) {
        QFile f(box.work() + "/" + it.key());
        // Setting the time needs an open file, and ReadWrite keeps the contents where WriteOnly
        // would empty them.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(it.value(), QFileDevice::FileModificationTime));
    }
    BackupRestore::backup(kiv::backupItemPaths(), box.archive(), box.work());
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));

    // The times are checked twice, in the archive and on the restored files, so that a failure
    // tells whether the backup or the restore lost them.
    QMap<QString, QDateTime> stamped;
    QuaZip zip(box.archive());
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        stamped[info.name] = info.dateTime;
    }
    zip.close();
    dialogs.yesNoAnswers << true;
    ASSERT_TRUE(restore()) << qPrintable(lastText());

    for (auto it = times.begin(); it != times.end(); ++it) {
        SCOPED_TRACE(qPrintable(it.key()));
        // Needed because secsTo gives 0 for an invalid time: without this check a missing entry
        // would pass the comparison below.
        ASSERT_TRUE(stamped.contains(it.key()));
        const QDateTime restored = QFileInfo(box.work() + "/" + it.key()).lastModified();
        EXPECT_LE(qAbs(stamped.value(it.key()).secsTo(it.value())), 2) << qPrintable(stamped.value(it.key()).toString());
        EXPECT_LE(qAbs(restored.secsTo(it.value())), 2) << qPrintable(restored.toString());
    }
}

TEST_F(Restore, SmallAndLargeFilesComeBackIntact)
{
    // Small files are compressed ahead, large ones streamed: both must give the same bytes.
    QByteArray large(17 * 1024 * 1024, Qt::Uninitialized);
    // Unsigned multiplication wraps around in a defined way, so each run gets the same varied
    // bytes without a stored sample, and a misplaced block would show as a difference.
    for (int i = 0; i < large.size(); ++i) large[i] = char((i * 2654435761u) >> 13);
    writeFile(box.work() + "/data/large.feather", large);
    writeFile(box.work() + "/data/small.feather", large.left(100000));
    writeFile(box.work() + "/data/empty.feather", "");
    BackupRestore::backup(kiv::backupItemPaths(), box.archive(), box.work());
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    const auto backedUp = snapshot(box.work());
    // With the folder gone, the bytes can only come from the archive.
    QDir(box.work() + "/data").removeRecursively();
    dialogs.yesNoAnswers << true;
    EXPECT_TRUE(restore()) << qPrintable(lastText());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of file contents.
    EXPECT_TRUE(snapshot(box.work()) == backedUp);
}

TEST_F(Restore, LinkedFilesComeBackAsThePlainFilesTheyPointedTo)
{
    // The backup reads through a link; its entry must not claim to be one, or the restore
    // refuses an archive that was reported made.
    writeFile(box.root.path() + "/elsewhere/records.feather", "linked records");
    writeFile(box.root.path() + "/elsewhere/workbook.xlsx", "linked workbook");
    ASSERT_TRUE(QDir().mkpath(box.work() + "/data"));
    ASSERT_TRUE(QFile::link(box.root.path() + "/elsewhere/records.feather", box.work() + "/data/data.feather"));
    ASSERT_TRUE(QFile::link(box.root.path() + "/elsewhere/workbook.xlsx", box.work() + "/" + kWorkbook));
    BackupRestore::backup(kiv::backupItemPaths(), box.archive(), box.work());
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    // The files the links point to are removed as well, so the contents below can come only from
    // the archive and not through a link left in place.
    QDir(box.root.path() + "/elsewhere").removeRecursively();
    dialogs.yesNoAnswers << true;

    EXPECT_TRUE(restore()) << qPrintable(lastText());
    EXPECT_EQ(snapshot(box.work()), (QMap<QString, QByteArray>{{"data", "<dir>"},
                                                               {"data/data.feather", "linked records"},
                                                               {kWorkbook, "linked workbook"}}));
}

TEST_F(Restore, AnEmptyFolderItemComesBackEmpty)
{
    kivtest::fillWorkFolder(box.work());
    QDir(box.work() + "/images").removeRecursively();
    QDir(box.work()).mkpath("images");
    // Two ways to be empty: images has no file at all, and manual_img has only one that the backup
    // skips.
    writeFile(box.work() + "/manual_img/Thumbs.db", "only a skipped file");
    QFile::remove(box.work() + "/manual_img/1.png");
    BackupRestore::backup(kiv::backupItemPaths(), box.archive(), box.work());
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    // Must disappear again: an item that was empty when saved empties the folder it replaces.
    writeFile(box.work() + "/images/later.jpg", "x");
    dialogs.yesNoAnswers << true;

    EXPECT_TRUE(restore()) << qPrintable(lastText());
    for (const char* folder : {"images", "manual_img"}) {
        EXPECT_TRUE(QFileInfo(box.work() + "/" + folder).isDir()) << folder;
        // For manual_img this also means that the skipped Thumbs.db goes away with the old folder.
        EXPECT_EQ(QDir(box.work() + "/" + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
            << folder;
    }
}

TEST_F(Restore, TheAnswerNoChangesNothing)
{
    backUpFilledFolder();
    writeFile(box.work() + "/data/data.feather", "records v2");
    const auto before = snapshot(box.work());
    dialogs.yesNoAnswers << false;
    // Declining returns false just as a failure does; only the dialog tells them apart.
    EXPECT_FALSE(restore());
    EXPECT_EQ(dialogs.last().title, QStringLiteral("已取消"));
    EXPECT_EQ(lastText(), QStringLiteral("恢复操作已取消"));
    EXPECT_EQ(snapshot(box.work()), before);
    expectNothingBesideTheWorkFolder();
}

TEST_F(Restore, AMissingArchiveIsReportedWithoutATemporaryFolder)
{
    EXPECT_FALSE(restore());
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("恢复失败"));
    EXPECT_EQ(lastText(), QStringLiteral("找不到备份文件:\n") + box.archive());
    // The helper for this check does not fit here, since it expects backup.zip to exist.
    EXPECT_EQ(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Each archive must be refused with one dialog, without the question being asked and without a
// change to the filled working folder.
TEST_F(Restore, RefusesDamagedOrAlteredArchivesBeforeAnythingChanges)
{
    // This record is right for dataEntries(), so each case that uses both differs from a good
    // archive only in the point it names.
    const BackupItem data{"data", "dir", kDataMd5};
    struct Case {
        const char* what;
        QList<ZipEntry> entries;
        QString expected;  // the whole text, or its start when it ends with "…"
    };
    const QString missing = QStringLiteral("备份文件已损坏或缺失: ");
    const QString altered = QStringLiteral("备份文件已被篡改: ");
    const QString failed = QStringLiteral("恢复过程中发生错误:\n…");
    // Takes the entries by value and appends the manifest last, where the backup puts it too.
    const auto withManifest = [](QList<ZipEntry> entries, const QVector<BackupItem>& items) {
        entries << ZipEntry{"backup.json", kivtest::manifestBytes(items)};
        return entries;
    };
    // An added empty file is noticed because its name enters the digest, and a capital digest
    // fails because the comparison is exact. Where ico is absent and data is also changed, the
    // absence is what gets reported. The mode 0120777 marks an entry as a symbolic link.
    const Case cases[] = {
        {"no manifest", dataEntries(), QStringLiteral("备份文件已损坏")},
        {"no entry at all", {}, QStringLiteral("备份文件已损坏")},
        {"manifest below a folder", dataEntries() << ZipEntry{"data/backup.json", kivtest::manifestBytes({data})},
         QStringLiteral("备份文件已损坏")},
        {"manifest not JSON", dataEntries() << ZipEntry{"backup.json", "{\"items\": ["}, failed},
        {"manifest without items", dataEntries() << ZipEntry{"backup.json", "{\"timestamp\": \"x\"}"}, failed},
        {"item without md5", dataEntries() << ZipEntry{"backup.json", "{\"items\": [{\"name\": \"data\", \"type\": \"dir\"}]}"},
         failed},
        {"item's entries removed", withManifest({{"ico/ico.ico", "i"}}, {data}), missing + "…/data"},
        {"one byte changed", withManifest({{"data/a.feather", "AAB"}, {"data/b.feather", "BBB"}}, {data}),
         altered + "data"},
        {"a file renamed", withManifest({{"data/a.feather", "AAA"}, {"data/c.feather", "BBB"}}, {data}),
         altered + "data"},
        {"a file removed", withManifest({{"data/a.feather", "AAA"}}, {data}), altered + "data"},
        {"a file added", withManifest(dataEntries() << ZipEntry{"data/z.feather", ""}, {data}), altered + "data"},
        {"capital digest", withManifest(dataEntries(), {{"data", "dir", kDataMd5.toUpper()}}), altered + "data"},
        {"workbook altered", withManifest({{kWorkbook, "wb!"}}, {{kWorkbook, "file", md5Hex("wb")}}), altered + kWorkbook},
        {"absence before the digest, first in order",
         withManifest({{"data/a.feather", "changed"}}, {{"ico", "dir", md5Hex("x")}, data}), missing + "…/ico"},
        {"a folder declared a file", withManifest(dataEntries(), {{"data", "file", kDataMd5}}), missing + "…/data"},
        {"the workbook declared a folder", withManifest({{kWorkbook + "/x", "wb"}}, {{kWorkbook, "dir", md5Hex("x")}}),
         missing + "…/" + kWorkbook},
        {"a folder item archived as a file", withManifest({{"data", "AAA"}}, {{"data", "dir", md5Hex("AAA")}}),
         missing + "…/data"},
        {"an item named twice", withManifest(dataEntries(), {data, data}), missing + "…/data"},
        {"a symbolic link in a folder item",
         withManifest({{"data/a.feather", "AAA"}, {"data/b.feather", "/etc/passwd", 0120777}}, {data}), failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(box.archive());
        kivtest::writeZip(box.archive(), c.entries);
        // The folder is filled, so a refusal that came too late would show as lost or changed
        // files.
        kivtest::fillWorkFolder(box.work());
        const auto before = snapshot(box.work());
        dialogs.shown.clear();
        dialogs.yesNoAnswers.clear();
        // A yes is waiting on purpose: if the restore did ask, it would go ahead, and the count of
        // dialogs and the snapshot would both give it away. The clear above drops the unused
        // answer of the case before.
        dialogs.yesNoAnswers << true;

        EXPECT_FALSE(restore());
        ASSERT_EQ(dialogs.shown.size(), 1) << qPrintable(lastText());
        EXPECT_EQ(dialogs.last().title, QStringLiteral("恢复失败"));
        if (c.expected.contains(QStringLiteral("…"))) {
            // The mark stands for any text in between. missing + "…/data" asks for the message at
            // the start and "/data" at the end, whatever folder comes before it; `failed` ends
            // with the mark, so its second part is empty and matches any ending.
            const QStringList around = c.expected.split(QStringLiteral("…"));
            EXPECT_TRUE(lastText().startsWith(around[0]) && lastText().endsWith(around[1])) << qPrintable(lastText());
        } else {
            EXPECT_EQ(lastText(), c.expected);
        }
        EXPECT_EQ(snapshot(box.work()), before);
        expectNothingBesideTheWorkFolder();
    }
}

TEST_F(Restore, AManifestNamingAnythingElseIsAbsent)
{
    // Each name is listed once as a folder and once as a file. The file digest is that of
    // "outside", the very bytes of the entries x and abs, so a lookup that strayed to one of them
    // would find matching contents; the name itself has to be turned down.
    for (const char* name : {"other", "../x", "/abs", "C:", ".", "..", "data/sub", ""}) {
        SCOPED_TRACE(name);
        QFile::remove(box.archive());
        kivtest::writeZip(box.archive(), QList<ZipEntry>{{"x", "outside"}, {"abs", "outside"}, {"other/f", "o"}}
                                             << ZipEntry{"backup.json",
                                                         kivtest::manifestBytes({{QString::fromUtf8(name), "dir", md5Hex("")},
                                                                                 {QString::fromUtf8(name), "file", md5Hex("outside")}})});
        dialogs.shown.clear();
        dialogs.yesNoAnswers.clear();
        dialogs.yesNoAnswers << true;
        EXPECT_FALSE(restore());
        // The message for a missing item and not the one for an altered item: the names must fail
        // before any digest matters.
        EXPECT_TRUE(lastText().startsWith(QStringLiteral("备份文件已损坏或缺失: "))) << qPrintable(lastText());
        EXPECT_EQ(snapshot(box.work()), (QMap<QString, QByteArray>{}));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs")));
        expectNothingBesideTheWorkFolder();
    }
}

TEST_F(Restore, HostileEntryNamesStayInsideTheirItem)
{
    // The digest the archive carries is that of what confined extraction gives: the restore
    // succeeds, and every byte lands below the working folder.
    const QString dataMd5 = md5Hex("a.featherAAAx\x01");
    // Parent steps are dropped and the rest is kept below the entry's own top folder, so
    // data/../../x becomes data/x and counts in data's digest. The first four entries belong to no
    // listed item, so nothing of them reaches the working folder.
    kivtest::writeZip(box.archive(), {{"../x", "0"}, {"/abs", "0"}, {"C:\\x", "0"}, {"../../etc/evil", "0"},
                                      {"data/a.feather", "AAA"}, {"data/../../x", "\x01"},
                                      {"backup.json", kivtest::manifestBytes({{"data", "dir", dataMd5}})}});
    dialogs.yesNoAnswers << true;
    EXPECT_TRUE(restore()) << qPrintable(lastText());
    EXPECT_EQ(snapshot(box.work()), (QMap<QString, QByteArray>{
                                        {"data", "<dir>"}, {"data/a.feather", "AAA"}, {"data/x", "\x01"}}));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs")));
    expectNothingBesideTheWorkFolder();
}

TEST_F(Restore, AnEntryClaimingMoreThanTheFreeSpaceIsRefusedBeforeExtraction)
{
    // A few bytes of Deflate that claim a petabyte: nothing may be unpacked at all.
    const QByteArray raw = QByteArray::fromHex("4b4c4a0600");  // "abc"
    struct Case {
        const char* what;
        std::vector<quint64> claims;
    };
    // In the second case the claims are twice 2^63 - 1 and then 4. Their sum is 2^64 + 2, which
    // wraps to 2 in 64 bits and would seem to fit on any disk, so the adding itself has to notice
    // the overflow.
    const Case cases[] = {
        {"a petabyte", {1ULL << 50}},
        {"claims whose sum passes the largest number", {~0ULL >> 1, ~0ULL >> 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(box.archive());
        {
            QuaZip zip(box.archive());
            // The ordinary size fields have 32 bits and cannot hold these claims.
            zip.setZip64Enabled(true);
            ASSERT_TRUE(zip.open(QuaZip::mdCreate));
            for (size_t i = 0; i < c.claims.size(); ++i) {
                QuaZipNewInfo info(QStringLiteral("data/huge%1.feather").arg(i));
                info.uncompressedSize = c.claims[i];
                QuaZipFile out(&zip);
                // The last argument selects raw mode: the bytes are stored as they are, and the
                // checksum and the uncompressed size are taken from the caller instead of being
                // measured. That is what lets five bytes claim any size.
                ASSERT_TRUE(out.open(QIODevice::WriteOnly, info, nullptr, 0x352441c2, Z_DEFLATED, Z_DEFAULT_COMPRESSION, true));
                out.write(raw);
                out.close();
            }
            QuaZipFile manifest(&zip);
            ASSERT_TRUE(manifest.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("backup.json"))));
            manifest.write(kivtest::manifestBytes({{"data", "dir", kDataMd5}}));
            manifest.close();
            zip.close();
        }
        dialogs.yesNoAnswers << true;
        EXPECT_FALSE(restore());
        // The text must name the lack of disk space, so a refusal for another reason, such as the
        // digest, does not pass.
        EXPECT_TRUE(lastText().startsWith(QStringLiteral("恢复过程中发生错误:\n磁盘空间不足"))) << qPrintable(lastText());
        expectNothingBesideTheWorkFolder();
    }
}

// The archives come from RawZip, since their directory records have to disagree with the data they
// point at. Each must be called damaged before a single file is unpacked.
TEST_F(Restore, EntriesThatShareOrOverrunTheirDataAreDamagedBeforeAnyExtraction)
{
    const QByteArray manifest = kivtest::manifestBytes({{"data", "dir", kDataMd5}});
    struct Case {
        const char* what;
        // A function, so that each archive is built only when its case runs.
        std::function<QByteArray()> archive;
    };
    const Case cases[] = {
        {"a hundred entries sharing one stream",
         [&] {
             kivtest::RawZip zip;
             const auto shared = zip.add("data/f000.feather", QByteArray(1 << 20, '\0'), true);
             // Each record points at the same local header, so one small stream stands for 100
             // files of 1 MiB each. The number is padded to three digits, 7 giving f007, because
             // record() needs names of equal length.
             for (int i = 0; i < 100; ++i) zip.record(shared, QStringLiteral("data/f%1.feather").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
             zip.record(zip.add("backup.json", manifest, true));
             return zip.finish();
         }},
        {"an entry inside another's data",
         [&] {
             kivtest::RawZip inner;
             inner.add("data/b.feather", "BBB", false);
             // Keeps only the local part of the inner archive: a 30-byte header, the 14 bytes of
             // "data/b.feather" and the 3 bytes of data, 47 in all. The directory that finish()
             // adds is cut off.
             const QByteArray quoted = inner.finish().left(30 + 14 + 3);
             kivtest::RawZip zip;
             const auto outer = zip.add("data/a.feather", quoted, false);
             zip.record(outer);
             auto b = outer;
             // The outer header starts at 0 and its data at 30 + 14 = 44, which is where the
             // quoted header begins. The second record thus finds a proper header with the right
             // name, checksum and sizes, but inside the data of the first.
             b.offset = 30 + 14;
             b.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>("BBB"), 3));
             b.compressedSize = b.size = 3;
             zip.record(b, "data/b.feather");
             zip.record(zip.add("backup.json", manifest, true));
             return zip.finish();
         }},
        {"data running into the central directory",
         [&] {
             kivtest::RawZip zip;
             zip.record(zip.add("backup.json", manifest, true));
             // The entry has 3 bytes and claims 43. It must be the last one added: only then does
             // the directory follow its data directly, so that the 40 bytes too many come from
             // there.
             zip.record(zip.add("data/a.feather", "AAA", false, 3 + 40));
             return zip.finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(box.archive());
        writeFile(box.archive(), c.archive());
        dialogs.shown.clear();
        dialogs.yesNoAnswers << true;
        QStringList extracted;
        // Looks into the temporary folder while the dialog is up. Once restore() returns, the
        // folder has been cleared away and an extraction would leave no trace.
        dialogs.onShow = [&](const kivtest::ShownBox&) {
            for (QDirIterator it(box.tmp(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
                extracted << it.next();
        };

        EXPECT_FALSE(restore());
        // The handler refers to `extracted`, which ends with this pass of the loop, so it must not
        // stay installed.
        dialogs.onShow = nullptr;
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("恢复失败"));
        EXPECT_EQ(lastText(), QStringLiteral("备份文件已损坏"));
        EXPECT_EQ(extracted, QStringList());
        EXPECT_EQ(snapshot(box.work()), (QMap<QString, QByteArray>{}));
        expectNothingBesideTheWorkFolder();
    }
}

// Three archives in turn: one that cannot be opened, one whose total does not match its items, and
// one that lists no items.
TEST_F(Restore, ANonArchiveOrAWrongTotalIsJudgedByItsItems)
{
    writeFile(box.archive(), "not a zip at all");
    EXPECT_FALSE(restore());
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("恢复过程中发生错误:\n"))) << qPrintable(lastText());
    expectNothingBesideTheWorkFolder();

    // timestamp and total_md5 are never checked: each item is.
    QFile::remove(box.archive());
    // The fixed total in manifestBytes has nothing to do with these files, and still the restore
    // succeeds. The stray entry is in no listed item; it neither causes a refusal nor reaches the
    // working folder.
    kivtest::writeZip(box.archive(), dataEntries() << ZipEntry{"stray/entry", "ignored"}
                                                   << ZipEntry{"backup.json", kivtest::manifestBytes({{"data", "dir", kDataMd5}})});
    dialogs.yesNoAnswers << true;
    EXPECT_TRUE(restore()) << qPrintable(lastText());
    EXPECT_EQ(snapshot(box.work()).keys(), (QStringList{"data", "data/a.feather", "data/b.feather"}));

    // An empty list still asks, and then changes nothing.
    QFile::remove(box.archive());
    kivtest::writeZip(box.archive(), {{"backup.json", kivtest::manifestBytes({})}});
    const auto before = snapshot(box.work());
    dialogs.shown.clear();
    dialogs.yesNoAnswers << true;
    EXPECT_TRUE(restore());
    // The question and the success message: an empty list counts as a restore that worked.
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(snapshot(box.work()), before);
}

namespace {

// Fails the moves whose source ends with one of the given texts.
class FailingMoves : public kiv::RestoreFileOps {
public:
    // Matched by ending, because the folders in front are chosen by the restore and not known to
    // the test.
    QStringList failFrom;
    bool rename(const QString& from, const QString& to) override
    {
        for (const QString& f : failFrom)
            if (from.endsWith(f)) return false;
        // Other moves are really carried out, so the files stand as they would after a true
        // failure at that point.
        return RestoreFileOps::rename(from, to);
    }
};

}  // namespace

TEST_F(Restore, AFailureMidwayPutsEverySwappedItemBack)
{
    backUpFilledFolder();
    writeFile(box.work() + "/data/data.feather", "records v2");
    writeFile(box.work() + "/ico/ico.ico", "icon v2");
    // Rolling back must also take the restored manual_img out again, since there is no old copy to
    // put in its place.
    QDir(box.work() + "/manual_img").removeRecursively();  // an item that had no old copy
    const auto before = snapshot(box.work());

    // data, ico and manual_img are swapped in before the workbook cannot be.
    FailingMoves ops;
    // Restored items are moved in from a folder "new" and the old copies wait in a folder "old",
    // so this ending stops only the move of the new workbook.
    ops.failFrom << "/new/" + kWorkbook;
    dialogs.yesNoAnswers << true;
    EXPECT_FALSE(restore(&ops));
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("恢复过程中发生错误:\n"))) << qPrintable(lastText());
    EXPECT_EQ(snapshot(box.work()), before);
    expectNothingBesideTheWorkFolder();
}

TEST_F(Restore, AnOldCopyThatCannotGoBackIsKeptAndNamed)
{
    backUpFilledFolder();
    writeFile(box.work() + "/data/data.feather", "records v2");

    FailingMoves ops;
    // The two endings act one after the other: data is already swapped when ico fails, and undoing
    // data's swap then fails too.
    ops.failFrom << "/new/ico"    // the swap stops at ico
                 << "/old/data";  // and data's old copy cannot go back
    dialogs.yesNoAnswers << true;
    EXPECT_FALSE(restore(&ops));
    EXPECT_TRUE(lastText().contains(QStringLiteral("原有数据保存在"))) << qPrintable(lastText());
    // Takes what follows the marker in the message as the path of the kept folder, without the
    // white space around it.
    const QString kept = lastText().section(QStringLiteral("原有数据保存在："), 1).trimmed();
    // The kept copy must be the state just before the restore, "records v2", and not the "records
    // v1" of the backup.
    EXPECT_EQ(kivtest::fileBytes(kept + "/data/data.feather"), QByteArray("records v2"));
}

TEST_F(Restore, AnOldCopyThatCannotBeRemovedIsKeptAndNamed)
{
    backUpFilledFolder();
    // Taken before the scan is added, so it describes exactly what the archive holds.
    const auto backedUp = snapshot(box.work());
    // A scan added after the backup under GBK bytes: Qt can neither list nor remove it.
    const QByteArray scan = QFile::encodeName(box.work()) + "/images/\xd7\xd6\xb7\xfb.jpg";
    kivtest::writeNativeFile(scan, "scan");
    dialogs.yesNoAnswers << true;

    // The swap itself has worked, so an old copy that cannot be deleted leaves the result a
    // success; the message only adds where it lies.
    EXPECT_TRUE(restore()) << qPrintable(lastText());
    const QString head = QStringLiteral("数据已成功恢复到当前软件目录:\n") + box.work() +
                         QStringLiteral("\n原有数据未能全部删除，保存在：");
    ASSERT_TRUE(lastText().startsWith(head)) << qPrintable(lastText());
    const QString kept = lastText().mid(head.size());
    // Built from bytes and opened through the C library, since no QString can name this file.
    const QByteArray keptScan = QFile::encodeName(kept) + "/images/\xd7\xd6\xb7\xfb.jpg";
    std::FILE* f = std::fopen(keptScan.constData(), "rb");
    ASSERT_NE(f, nullptr) << keptScan.constData();
    // Eight zeroed bytes for four of content, so the text is terminated when it is compared below.
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 4u);
    std::fclose(f);
    EXPECT_EQ(QByteArray(bytes), QByteArray("scan"));

    // Beside what is kept, the working folder holds exactly the backup.
    auto after = snapshot(box.work());
    // The first step of the path from the working folder to the kept copy: for a copy at hold/old
    // it is "hold", and everything below that is left out of the comparison.
    const QString keptFolder = QDir(box.work()).relativeFilePath(kept).section('/', 0, 0);
    // keys() returns a separate list, so entries can be removed during the loop. The added slash
    // in the test keeps a neighbour whose name merely starts the same way.
    for (const QString& rel : after.keys())
        if (rel == keptFolder || rel.startsWith(keptFolder + "/")) after.remove(rel);
    EXPECT_EQ(after, backedUp);
    // The scan must have moved out with the old images folder and not remain among the restored
    // ones; the standard library is asked because Qt cannot see the name.
    EXPECT_FALSE(std::filesystem::exists(scan.toStdString()));
}
