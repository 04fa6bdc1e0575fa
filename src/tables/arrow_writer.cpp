#include "tables/arrow_ipc.h"
#include "tables/kiv_w.h"

#include <lz4frame.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <thread>
#include <limits>

namespace kiv::arrow {

namespace {

// Rows per record batch: keeps every batch's text well inside 32-bit offsets.
constexpr int kBatchRows = 65536;
constexpr int kPrefetch = 16;
// Batches this long encode their columns on several threads.
constexpr int kParallelRows = 16384;

struct Block {
    int64_t offset;
    int32_t metaDataLength;
    int64_t bodyLength;
};

template <typename T>
void appendLE(std::string& out, T v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void padTo8(std::string& out)
{
    out.append((8 - out.size() % 8) % 8, '\0');
}

// UTF-16 to UTF-8 straight into `out`; a lone surrogate becomes U+FFFD, as QString::toUtf8 does.
void appendUtf8(std::string& out, const QString& s)
{
    const ushort* p = reinterpret_cast<const ushort*>(s.constData());
    const int n = s.size();
    const size_t start = out.size();
    out.resize(start + 3 * size_t(n));  // no UTF-16 unit takes more than 3 bytes
    char* o = &out[start];
    for (int i = 0; i < n; ++i) {
        uint c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(ushort(c), p[++i]);  // 2 units, 4 bytes
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(o - out.data()));
}

// The cell as a whole number over the full Int64 range; digits of any script count.
qint64 wholeNumber(const Table& table, int col, int row)
{
    const QString& text = table.cell(row, col);
    const bool negative = text.startsWith(QLatin1Char('-'));
    std::string ascii = negative ? "-" : "";
    bool digits = text.size() > (negative ? 1 : 0);
    for (int i = negative ? 1 : 0; digits && i < text.size(); ++i) {
        uint cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const int d = QChar::category(cp) == QChar::Number_DecimalDigit ? QChar::digitValue(cp) : -1;
        if (d < 0) digits = false;
        else ascii.push_back(char('0' + d));
    }
    qint64 v = 0;
    const char* end = ascii.data() + ascii.size();
    const auto [stop, ec] = std::from_chars(ascii.data(), end, v);
    if (!digits || ec != std::errc() || stop != end)
        throw TableError(QStringLiteral("列“%1”第 %2 行的值“%3”不是整数").arg(table.columnName(col)).arg(row + 1).arg(text));
    return v;
}

// One buffer of a record batch body: LZ4 frame behind its inflated length; empty stays empty.
std::string compressed(const char* data, size_t size)
{
    if (size == 0) return {};
    const size_t bound = LZ4F_compressFrameBound(size, nullptr);
    std::string out(8 + bound, '\0');
    const int64_t length = qToLittleEndian(int64_t(size));
    std::memcpy(&out[0], &length, 8);
    const size_t written = LZ4F_compressFrame(&out[8], bound, data, size, nullptr);
    if (LZ4F_isError(written)) throw TableError(QStringLiteral("数据压缩失败"));
    out.resize(8 + written);
    return out;
}

// A column's part of a record batch: its null count and its buffers, compressed. A text
// column whose text would pass what a reader accepts in one buffer stops early and says how
// many of the rows fit.
struct EncodedColumn {
    int64_t nulls = 0;
    std::vector<std::string> buffers;
    int rowsThatFit = -1;
};
static_assert(kMaxBufferSize <= std::numeric_limits<int32_t>::max(), "text offsets are 32-bit");

EncodedColumn encodeColumn(const Table& table, int c, int first, int count)
{
    EncodedColumn out;
    const QVector<QString>& cells = table.column(c);
    if (table.columnType(c) == ColumnType::Int64) {
        // An empty cell of an integer column can only be a null (it was read as one).
        std::string values, validity(size_t(count + 7) / 8, '\0');
        values.reserve(size_t(count) * 8);
        for (int r = first; r < first + count; ++r) {
            const bool empty = cells.at(r).isEmpty();
            appendLE<int64_t>(values, empty ? 0 : wholeNumber(table, c, r));
            if (empty) ++out.nulls;
            else validity[size_t(r - first) / 8] |= char(1 << ((r - first) % 8));
        }
        out.buffers.push_back(out.nulls ? compressed(validity.data(), validity.size()) : std::string());
        out.buffers.push_back(compressed(values.data(), values.size()));
        return out;
    }
    std::string offsets, chars;
    offsets.reserve(size_t(count + 1) * 4);
    appendLE<int32_t>(offsets, 0);
    for (int r = first; r < first + count; ++r) {
        // Cells of a column lie all over the heap; fetching ahead hides the misses.
        if (r + kPrefetch < first + count) __builtin_prefetch(const_cast<QString&>(cells.at(r + kPrefetch)).data_ptr());
        appendUtf8(chars, cells.at(r));
        if (chars.size() > size_t(kMaxBufferSize)) {
            out.rowsThatFit = r - first;
            return out;
        }
        appendLE<int32_t>(offsets, int32_t(chars.size()));
    }
    out.buffers.push_back({});  // no validity bitmap: empty texts are texts, not nulls
    out.buffers.push_back(compressed(offsets.data(), offsets.size()));
    out.buffers.push_back(compressed(chars.data(), chars.size()));
    return out;
}

// Encodes the columns of rows [first, first + count), several at a time for long batches.
std::vector<EncodedColumn> encodeColumns(const Table& table, int first, int count)
{
    const size_t columns = size_t(table.columnCount());
    std::vector<EncodedColumn> out(columns);
    const size_t threads = count < kParallelRows
                               ? 1
                               : std::min<size_t>({columns, std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::exception_ptr> errors(columns);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t c; (c = next++) < columns;) {
            try {
                out[c] = encodeColumn(table, int(c), first, count);
            } catch (...) {
                errors[c] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    return out;
}

FbBuilder::Ref buildSchema(FbBuilder& b, const Table& table)
{
    std::vector<FbBuilder::Ref> fields;
    for (int c = 0; c < table.columnCount(); ++c) {
        const bool integer = table.columnType(c) == ColumnType::Int64;
        const FbBuilder::Ref name = b.createString(table.columnName(c).toUtf8());
        const FbBuilder::Ref children = b.createOffsetVector({});
        b.startTable();
        if (integer) {
            b.addInt32(intType::bitWidth, 64);
            b.addBool(intType::isSigned, true);
        }
        const FbBuilder::Ref type = b.endTable();
        b.startTable();
        b.addRef(field::name, name);
        b.addBool(field::nullable, true);
        b.addInt8(field::typeType, int8_t(integer ? TypeInt : TypeUtf8));
        b.addRef(field::type, type);
        b.addRef(field::children, children);
        fields.push_back(b.endTable());
    }
    const FbBuilder::Ref vec = b.createOffsetVector(fields);
    b.startTable();
    b.addInt16(schema::endianness, 0);
    b.addRef(schema::fields, vec);
    return b.endTable();
}

std::string finishMessage(FbBuilder& b, HeaderId type, FbBuilder::Ref header, int64_t bodyLength)
{
    b.startTable();
    b.addInt16(message::version, V5);
    b.addInt8(message::headerType, int8_t(type));
    b.addRef(message::header, header);
    b.addInt64(message::bodyLength, bodyLength);
    return b.finish(b.endTable());
}

// Appends continuation marker, metadata length, metadata and body; returns its footer block.
Block appendMessage(std::string& out, const std::string& metadata, const std::string& body)
{
    Block block{int64_t(out.size()), 0, int64_t(body.size())};
    appendLE<uint32_t>(out, kContinuation);
    appendLE<int32_t>(out, int32_t(metadata.size()));  // finish() leaves it a multiple of 8
    out += metadata;
    block.metaDataLength = int32_t(out.size() - size_t(block.offset));
    out += body;
    return block;
}

// Appends rows from `first` on, at most `count` of them, and sets `count` to the rows taken:
// fewer when a text column would not fit one buffer.
Block appendRecordBatch(std::string& out, const Table& table, int first, int& count)
{
    std::vector<EncodedColumn> columns = encodeColumns(table, first, count);
    int fit = count;
    int tightest = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].rowsThatFit >= 0 && columns[c].rowsThatFit < fit) {
            fit = columns[c].rowsThatFit;
            tightest = int(c);
        }
    }
    if (fit < count) {
        if (fit == 0)
            throw TableError(QStringLiteral("列“%1”第 %2 行的文本过长，无法保存").arg(table.columnName(tightest)).arg(first + 1));
        count = fit;
        columns = encodeColumns(table, first, count);
    }
    std::string nodes, buffers, body;
    size_t bufferCount = 0;
    for (const EncodedColumn& col : columns) {
        appendLE<int64_t>(nodes, count);
        appendLE<int64_t>(nodes, col.nulls);
        for (const std::string& buf : col.buffers) {
            appendLE<int64_t>(buffers, int64_t(body.size()));
            appendLE<int64_t>(buffers, int64_t(buf.size()));
            body += buf;
            padTo8(body);
            ++bufferCount;
        }
    }

    FbBuilder b;
    const FbBuilder::Ref nodeVec = b.createStructVector(nodes, size_t(table.columnCount()), 8);
    const FbBuilder::Ref bufferVec = b.createStructVector(buffers, bufferCount, 8);
    b.startTable();
    b.addInt8(bodyCompression::codec, CodecLz4Frame);
    b.addInt8(bodyCompression::method, 0);
    const FbBuilder::Ref compression = b.endTable();
    b.startTable();
    b.addInt64(recordBatch::length, count);
    b.addRef(recordBatch::nodes, nodeVec);
    b.addRef(recordBatch::buffers, bufferVec);
    b.addRef(recordBatch::compression, compression);
    const FbBuilder::Ref batch = b.endTable();
    return appendMessage(out, finishMessage(b, HeaderRecordBatch, batch, int64_t(body.size())), body);
}

std::string blockStructs(const std::vector<Block>& blocks)
{
    std::string out;
    for (const Block& bl : blocks) {
        appendLE<int64_t>(out, bl.offset);
        appendLE<int32_t>(out, bl.metaDataLength);
        appendLE<int32_t>(out, 0);
        appendLE<int64_t>(out, bl.bodyLength);
    }
    return out;
}

}  // namespace

QByteArray encode(const Table& table)
{
    std::string out(kMagic, kMagicSize);
    out.append(2, '\0');
    {
        FbBuilder b;
        const FbBuilder::Ref s = buildSchema(b, table);
        appendMessage(out, finishMessage(b, HeaderSchema, s, 0), {});
    }
    std::vector<Block> batches;
    int first = 0;
    do {
        int count = std::min(kBatchRows, table.rowCount() - first);
        batches.push_back(appendRecordBatch(out, table, first, count));
        first += count;
    } while (first < table.rowCount());
    // End-of-stream marker, for readers that read the file as a stream.
    appendLE<uint32_t>(out, kContinuation);
    appendLE<int32_t>(out, 0);

    FbBuilder b;
    const FbBuilder::Ref s = buildSchema(b, table);
    const FbBuilder::Ref dicts = b.createStructVector({}, 0, 8);
    const FbBuilder::Ref recs = b.createStructVector(blockStructs(batches), batches.size(), 8);
    b.startTable();
    b.addInt16(footer::version, V5);
    b.addRef(footer::schema, s);
    b.addRef(footer::dictionaries, dicts);
    b.addRef(footer::recordBatches, recs);
    const std::string foot = b.finish(b.endTable());
    out += foot;
    appendLE<int32_t>(out, int32_t(foot.size()));
    out.append(kMagic, kMagicSize);
    return QByteArray(out.data(), int(out.size()));
}

}  // namespace kiv::arrow
