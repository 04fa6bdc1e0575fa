// The digest of a file or a folder tree, which the restore recomputes for every item.
#include "backup/backup_restore.h"

#include "backup_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using kiv::BackupRestore;
using kivtest::md5Hex;
using kivtest::writeFile;

// The first expected value is a literal digest, so this check does not lean on md5Hex, which the
// other tests use as their reference.
TEST(Digest, OfAFileIsThePlainMd5OfItsBytes)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.bin"), "abc");
    EXPECT_EQ(BackupRestore::get_md5(dir.filePath("a.bin")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Long enough to cross the read chunks.
    QByteArray big(200000, '\0');
    // Only the low byte of i * 7 is kept, and as 7 is odd it runs through 256 values before
    // repeating: i = 37 gives 259, stored as 3.
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    writeFile(dir.filePath("big.bin"), big);
    EXPECT_EQ(BackupRestore::get_md5(dir.filePath("big.bin")), md5Hex(big));
}

TEST(Digest, OfNothingIsTheDigestOfZeroBytes)
{
    // A missing path yields a digest rather than an error, unlike a file that exists but cannot be
    // read, which throws.
    QTemporaryDir dir;
    EXPECT_EQ(BackupRestore::get_md5(dir.filePath("missing")), md5Hex(QByteArray()));
}

TEST(Digest, OfAFolderFeedsRelativePathsAndContentsInOrder)
{
    struct File {
        const char* path;
        const char* bytes;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<const char*> emptyFolders;
        const char* fed;  // what the digest must have been fed, in UTF-8
    };
    // Files are listed in an order that often differs from the expected one, so the order must
    // come from get_md5. In the third case 'B' (0x42) precedes 'a' (0x61), yet folder A comes last
    // because files go before subfolders. U+FF61 precedes U+1F600 by code point, though the
    // latter's first UTF-16 unit, 0xD83D, is the smaller.
    const Case cases[] = {
        {"files before subfolders, backslash joins", {{"sub/b.txt", "y"}, {"a.txt", "x"}}, {}, "a.txtxsub\\b.txty"},
        {"no separator between path and bytes", {{"a", "bc"}}, {}, "abc"},
        {"code-point order, no case folding", {{"a.txt", "1"}, {"A/x.txt", "3"}, {"B.txt", "2"}}, {},
         "B.txt2a.txt1A\\x.txt3"},
        {"a name before a longer one it begins", {{"ab", "2"}, {"a", "1"}}, {}, "a1ab2"},
        {"code points, not UTF-16 units, beyond the BMP", {{"\U0001F600", "2"}, {"\uFF61", "1"}}, {},
         "\uFF611\U0001F6002"},
        {"skipped names, case-sensitive", {{"Thumbs.db", "s"}, {"~$a.xlsx", "s"}, {"old.tmp", "s"}, {"._x", "s"},
                                           {"thumbs.db", "k"}, {"old.TMP", "k"}, {"~old/f", "k"}}, {},
         "old.TMPkthumbs.dbk~old\\fk"},
        {"empty folders leave no trace", {{"a", "1"}}, {"e", "e/deeper"}, "a1"},
        {"names beyond ASCII in UTF-8", {{"字符/坐标", "z"}}, {}, "字符\\坐标z"},
        {"only skipped files", {{"Thumbs.db", "s"}}, {}, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const File& f : c.files) writeFile(dir.filePath(QString::fromUtf8(f.path)), f.bytes);
        for (const char* e : c.emptyFolders) QDir(dir.path()).mkpath(QString::fromUtf8(e));
        EXPECT_EQ(BackupRestore::get_md5(dir.path()), md5Hex(c.fed)) << c.what;
    }
}

TEST(Digest, AFolderLinkInsideIsNotEntered)
{
    QTemporaryDir dir, elsewhere;
    writeFile(dir.filePath("a"), "1");
    writeFile(elsewhere.filePath("b"), "2");
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("link")));
    // Neither the link's own name nor b's contents may be fed: only "a" and "1" remain.
    EXPECT_EQ(BackupRestore::get_md5(dir.path()), md5Hex("a1"));
}

TEST(Digest, AFileThatCannotBeReadFails)
{
    QTemporaryDir dir;
    // Reading address 0 of the process's memory fails, even for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), dir.filePath("unreadable")));
    EXPECT_THROW(BackupRestore::get_md5(dir.filePath("unreadable")), kiv::Error);
    // The folder digest must pass the failure on; skipping the file would yield a digest that
    // hides its absence.
    EXPECT_THROW(BackupRestore::get_md5(dir.path()), kiv::Error);
}
