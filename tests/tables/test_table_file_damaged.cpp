// Damaged, truncated and hostile table files: a TableError that names the file, never a
// crash, and the file left as it was.
#include "tables/table_file.h"
#include "param_names.h"
#include "test_paths.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using kiv::Table;
using kiv::TableError;

using kivtest::fileBytes;

namespace {

// One row of three text columns and one column retyped to Int64, so the encoded file holds text
// and number data. The damage cases find their patch offsets in this encoder's output.
QByteArray smallFileOfOurs()
{
    Table t = Table::fromRows({"打印机", "字样", "字号", "纸张方向"}, {{"PDF", "宋体", "16", "横向"}});
    t.setColumnType(2, kiv::ColumnType::Int64);
    return kiv::encodeTableFile(t);
}

// Decodes and returns the error text; fails the test when the bytes decode.
QString decodeError(const QByteArray& bytes)
{
    // Only TableError is caught. An exception of another type leaves the function, and the test
    // framework reports it as a failure of the calling test.
    try {
        kiv::decodeTableFile(bytes, QStringLiteral("data/坏文件.feather"));
    } catch (const TableError& e) {
        return e.message();
    }
    // ADD_FAILURE doesn't stop the test, so the caller goes on with an empty message. That is why
    // a non-empty result proves that the decode threw.
    ADD_FAILURE() << "decoded without error";
    return QString();
}

QByteArray randomBytes(int n, unsigned seed)
{
    // The seed is fixed and mt19937 is fully specified, so a failing case comes back with the same
    // bytes on each run. The cast keeps the low eight bits of each number.
    std::mt19937 gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b) c = char(gen());
    return b;
}

// Offset of the 8-byte inflated-length prefix of the first LZ4 frame of a body.
int firstFramePrefix(const QByteArray& file)
{
    // The hex text is the LZ4 frame magic as stored in the file, low byte first. The file must
    // hold at least one frame: without a match indexOf gives -1 and the result is -9.
    return file.indexOf(QByteArray::fromHex("04224d18")) - 8;
}

// The bytes come in by value, and data() detaches the copy before the write, so the caller's array
// stays intact and can serve the next case. The eight bytes from at onwards must lie inside the
// array.
QByteArray withInt64At(QByteArray bytes, int at, qint64 v)
{
    qToLittleEndian(v, bytes.data() + at);
    return bytes;
}

// The 32-bit counterpart, used for the footer length. It overwrites four bytes in its own copy and
// never changes the size.
QByteArray withInt32At(QByteArray bytes, int at, qint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
    return bytes;
}

struct DamagedCase {
    const char* what;
    QByteArray bytes;
    const char* reason;  // expected part of the message
};

std::vector<DamagedCase> damagedCases()
{
    const QByteArray ours = smallFileOfOurs();
    // An Arrow file ends with a 4-byte footer length and the 6-byte magic, hence 10 bytes back
    // from the end. In a file of 1000 bytes the length would be at 990 to 993.
    const int footerLength = ours.size() - 10;
    const int prefix = firstFramePrefix(ours);
    QByteArray trashedFrame = ours;
    // Damages nine bytes of the frame, its offsets 7 to 15. The seven bytes before them are the
    // length of the shortest LZ4 frame header, so the frame still begins like a real one and the
    // failure has to come from later in the decoding.
    for (int i = prefix + 8 + 7; i < prefix + 8 + 16; ++i) trashedFrame[i] = char(0xA5);
    return {
        {"empty file", QByteArray(), "文件为空"},
        {"random bytes", randomBytes(4096, 7), "不是 Arrow 表格文件"},
        {"a text file", QByteArray("票据名称,出票单位\n转账支票,甲\n"), "不是 Arrow 表格文件"},
        {"the magic alone", QByteArray("ARROW1"), "文件不完整或已损坏"},
        {"cut in the middle", ours.left(ours.size() / 2), "文件不完整或已损坏"},
        {"garbage after the magic", QByteArray("ARROW1\0\0", 8) + randomBytes(600, 9) + QByteArray("ARROW1"), ""},
        {"footer length past the start", withInt32At(ours, footerLength, 0x7FFFFFF0), "文件不完整或已损坏"},
        {"negative footer length", withInt32At(ours, footerLength, -8), "文件不完整或已损坏"},
        {"zero footer length", withInt32At(ours, footerLength, 0), "文件不完整或已损坏"},
        {"inflated length of 1 TiB", withInt64At(ours, prefix, qint64(1) << 40), "长度不合理"},
        {"negative inflated length", withInt64At(ours, prefix, -2), "长度不合理"},
        {"damaged compressed data", trashedFrame, ""},
    };
}

TEST(DamagedTableFile, FailsWithAMessageThatNamesTheFile)
{
    for (const DamagedCase& c : damagedCases()) {
        SCOPED_TRACE(c.what);
        const QString message = decodeError(c.bytes);
        // The whole opening of the message is compared, with the name exactly as decodeError
        // passed it in, so a message that gives the reason without the file fails here.
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法读取数据文件“data/坏文件.feather”："))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    }
}

TEST(DamagedTableFile, ADamagedColumnOfALongFileFailsTheRead)
{
    // Long batches are decoded column by column on several threads.
    QVector<QStringList> rows;
    for (int i = 0; i < 40000; ++i) rows.push_back({QStringLiteral("单位%1").arg(i), QStringLiteral("%1").arg(i * 7)});
    QByteArray bytes = kiv::encodeTableFile(Table::fromRows({"单位名称", "账号"}, rows));
    const int lastFrame = bytes.lastIndexOf(QByteArray::fromHex("04224d18"));
    ASSERT_GT(lastFrame, 0);
    // Overwrites 33 bytes, offsets 7 to 39 of the last frame. The frames before it stay intact, so
    // one bad buffer among good ones must be enough to fail the whole read.
    for (int i = lastFrame + 7; i < lastFrame + 40; ++i) bytes[i] = char(0xEE);
    // The error has to arrive in the calling thread as a TableError, because decodeError catches
    // it there.
    EXPECT_FALSE(decodeError(bytes).isEmpty());
}

// These fixtures go through readTableFile from disk, and each must be refused for its own stated
// reason, not with a general message about damage.
TEST(DamagedTableFile, HostileButWellFormedContentsAreRefused)
{
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"float_column.feather", "列“金额”的类型 FloatingPoint 不受支持"},
        {"dictionary_index_out_of_range.feather", "列“票据名称”的字典索引超出范围"},
        {"text_offset_out_of_range.feather", "文本偏移量超出范围"},
        {"null_column_huge_length.feather", "空类型列的行数不合理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = kivtest::testFixture(QStringLiteral("tables/") + c.file);
        try {
            kiv::readTableFile(path);
            ADD_FAILURE() << "read without error";
        } catch (const TableError& e) {
            // Here the name in the message is the full fixture path that was handed to
            // readTableFile.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

// Every shorter prefix, and every byte changed in turn: an error or a table, nothing else
// (run under the sanitizers, this is where reads past a buffer would show).
class DamagedCopies : public ::testing::TestWithParam<const char*> {
protected:
    QByteArray original() const
    {
        const QString name = QString::fromLatin1(GetParam());
        // The parameter "ours" is encoded afresh in memory. Every other parameter is taken as a
        // path below the fixture folder.
        return name == QLatin1String("ours") ? smallFileOfOurs() : fileBytes(kivtest::testFixture(name));
    }
};

TEST_P(DamagedCopies, EveryTruncationFails)
{
    const QByteArray bytes = original();
    // The loop stops one short of the full size, since the complete file is the one prefix that
    // may decode. A file of 500 bytes gives 500 decodes, of lengths 0 to 499.
    for (int n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(kiv::decodeTableFile(bytes.left(n), QStringLiteral("t")), TableError) << "prefix " << n;
}

TEST_P(DamagedCopies, EveryChangedByteReadsOrFailsCleanly)
{
    const QByteArray bytes = original();
    for (int i = 0; i < bytes.size(); ++i) {
        // All bits flipped, zero, 0x7F and one more than before: 0x41 becomes 0xBE, 0x00, 0x7F and
        // 0x42. A value can equal the byte it replaces, which does no harm because a successful
        // decode is accepted too.
        for (const char value : {char(bytes[i] ^ 0xFF), char(0x00), char(0x7F), char(bytes[i] + 1)}) {
            // A new copy for each value keeps the damage to a single byte at a time.
            QByteArray damaged = bytes;
            damaged[i] = value;
            try {
                kiv::decodeTableFile(damaged, QStringLiteral("t"));
            } catch (const TableError&) {
            } catch (...) {
                ADD_FAILURE() << "byte " << i << ": an exception that is not a TableError";
            }
        }
    }
}

// Both parameterized tests run once for each entry, eight runs in all.
INSTANTIATE_TEST_SUITE_P(Files, DamagedCopies,
                         ::testing::Values("ours", "arrow/fonts_null_column.feather",
                                           "arrow/generated_dictionary.arrow_file",
                                           "arrow/generated_lz4.arrow_file"),
                         kivtest::NameByText());

TEST(DamagedTableFile, AMissingFileOrAFolderFailsTheRead)
{
    kivtest::ScopedWorkDir dir;
    dir.makeDataFolder();
    for (const QString& path : {QStringLiteral("data/data.feather"), QStringLiteral("data")}) {
        try {
            kiv::readTableFile(path);
            ADD_FAILURE() << path.toStdString() << " was read";
        } catch (const TableError& e) {
            // The path must stand in the message between Chinese quotation marks, in the relative
            // form the caller used.
            EXPECT_TRUE(e.message().contains(QStringLiteral("“%1”").arg(path))) << e.message().toStdString();
        }
    }
}

TEST(DamagedTableFile, AFailedReadLeavesTheFileAsItWas)
{
    kivtest::ScopedWorkDir dir;
    dir.makeDataFolder();
    const QByteArray cut = smallFileOfOurs().left(100);
    {
        // The inner block destroys the QFile, which flushes and closes it. Without that, the read
        // below could find the bytes still in the write buffer.
        QFile f(dir.file("data/zfzb.feather"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cut);
    }
    EXPECT_THROW(kiv::readTableFile(QStringLiteral("data/zfzb.feather")), TableError);
    // Compares the bytes on disk with what was written, so a reader that repaired, emptied or
    // removed the file would fail.
    EXPECT_EQ(fileBytes(dir.file("data/zfzb.feather")), cut);
}

}  // namespace
