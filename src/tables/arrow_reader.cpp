/*
 * Decodes an Arrow IPC file held in memory into a Table of text cells. FileReader goes from the
 * trailing magic to the footer, then to the schema, the dictionaries and finally the record
 * batches, an order that matters because encoded cells are replaced by dictionary texts as they
 * are read. Each column of a batch gets its own Batch cursor, which hands out its node and buffers
 * in file order, inflated where needed. Long batches spread their columns over threads, each with
 * its own Worker. Input that fails a check raises FormatError.
 */
#include "tables/arrow_ipc.h"

#include <QHash>
#include <QRegularExpression>

#include <lz4frame.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

namespace kiv::arrow {

namespace {

[[noreturn]] void fail(const QString& reason)
{
    throw FormatError(reason);
}

[[noreturn]] void truncated()
{
    fail(QStringLiteral("文件不完整或已损坏"));
}

// The table is indexed by TypeId, so its order must follow that enum: 5 gives `Utf8`. Ids past its
// end come out as a number, 30 as `#30`.
QString typeName(uint8_t id)
{
    static const char* const names[] = {
        "NONE", "Null", "Int", "FloatingPoint", "Binary", "Utf8", "Bool", "Decimal", "Date", "Time",
        "Timestamp", "Interval", "List", "Struct", "Union", "FixedSizeBinary", "FixedSizeList", "Map",
        "Duration", "LargeBinary", "LargeUtf8", "LargeList", "RunEndEncoded", "BinaryView", "Utf8View",
        "ListView", "LargeListView"};
    if (id < sizeof names / sizeof names[0]) return QString::fromLatin1(names[id]);
    return QStringLiteral("#%1").arg(id);
}

enum class Kind { Null, Int, Utf8, LargeUtf8 };

struct ValueType {
    Kind kind = Kind::Null;
    int byteWidth = 0;  // Int only
    bool isSigned = true;
};

struct FieldInfo {
    QString name;
    ValueType type;
    bool encoded = false;  // dictionary-encoded: `type` is the dictionary's value type
    int64_t dictionaryId = 0;
    ValueType indexType;
    // A dropped field keeps its place in the list, since its node and buffers still count towards
    // the positions of later columns.
    bool dropped = false;
};

ValueType readIntType(const FbTable& t, const QString& column)
{
    ValueType v;
    v.kind = Kind::Int;
    // An absent width reads as 0 and is rejected like other odd sizes, so byteWidth ends up as 1,
    // 2, 4 or 8 and can be divided by later.
    const int32_t bits = t.scalar<int32_t>(intType::bitWidth, 0);
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64)
        fail(QStringLiteral("列“%1”的整数位宽 %2 无效").arg(column).arg(bits));
    v.byteWidth = bits / 8;
    v.isSigned = t.scalar<uint8_t>(intType::isSigned, 0) != 0;
    return v;
}

// Matches the index columns pandas writes, such as `__index_level_0__`. The Unicode option makes
// `\d` take digits of other scripts too.
bool isRowLabel(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^__index_level_\\d+__$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(name).hasMatch();
}

// Turns one schema field into what the column readers need, or throws with the column's name,
// which is read first because the messages quote it. For an encoded field, `type` describes the
// dictionary's values, while the batches hold integers of `indexType`.
FieldInfo readField(const FbTable& f)
{
    FieldInfo info;
    const std::string name = f.string(field::name);
    info.name = QString::fromUtf8(name.data(), int(name.size()));
    info.dropped = isRowLabel(info.name);

    const uint8_t typeId = f.scalar<uint8_t>(field::typeType, 0);
    const FbTable type = f.table(field::type);
    switch (typeId) {
    case TypeNull: info.type.kind = Kind::Null; break;
    case TypeUtf8: info.type.kind = Kind::Utf8; break;
    case TypeLargeUtf8: info.type.kind = Kind::LargeUtf8; break;
    case TypeInt:
        if (!type.present()) fail(QStringLiteral("列“%1”缺少类型信息").arg(info.name));
        info.type = readIntType(type, info.name);
        break;
    default:
        fail(QStringLiteral("列“%1”的类型 %2 不受支持").arg(info.name, typeName(typeId)));
    }
    // None of the accepted types nests, and a child would bring nodes and buffers of its own that
    // bufferCount does not allow for.
    if (f.vector(field::children, 4).size() != 0)
        fail(QStringLiteral("列“%1”的类型 %2 不应有子列").arg(info.name, typeName(typeId)));

    const FbTable dict = f.table(field::dictionary);
    if (dict.present()) {
        if (info.type.kind == Kind::Null)
            fail(QStringLiteral("列“%1”的类型 %2 不受支持").arg(info.name, QStringLiteral("Dictionary<Null>")));
        if (dict.scalar<int16_t>(dictEncoding::kind, 0) != 0)
            fail(QStringLiteral("列“%1”的字典编码方式不受支持").arg(info.name));
        info.encoded = true;
        info.dictionaryId = dict.scalar<int64_t>(dictEncoding::id, 0);
        const FbTable index = dict.table(dictEncoding::indexType);
        if (index.present()) {
            info.indexType = readIntType(index, info.name);
        } else {
            info.indexType = {Kind::Int, 4, true};  // the format's default index type
        }
    }
    return info;
}

std::vector<FieldInfo> readSchema(const FbTable& s)
{
    if (s.scalar<int16_t>(schema::endianness, 0) != 0) fail(QStringLiteral("不支持大端字节序的文件"));
    const FbVector fields = s.vector(schema::fields, 4);
    std::vector<FieldInfo> out;
    out.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) out.push_back(readField(fields.table(i)));
    return out;
}

// A view that owns nothing: it points into the file or into a Scratch and lasts only as long as
// that memory stays put.
struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A buffer that inflated data goes to, kept from column to column so that a file costs a few
// large allocations, not three a column.
class Scratch {
public:
    size_t capacity() const { return capacity_; }
    uint8_t* data() { return data_.get(); }
    // At least `n` bytes; the first `keep` bytes stay.
    uint8_t* reserve(size_t n, size_t keep = 0)
    {
        if (n > capacity_) {
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[n]);
            if (keep) std::memcpy(bigger.get(), data_.get(), keep);
            data_ = std::move(bigger);
            capacity_ = n;
        }
        return data_.get();
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
};

// Holds one LZ4 frame context for reuse over many buffers. The context is stateful, so two threads
// must not use it at once, and copying is deleted because the destructor frees it.
class Decompressor {
public:
    Decompressor()
    {
        if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx_, LZ4F_VERSION))) throw std::bad_alloc();
    }
    ~Decompressor() { LZ4F_freeDecompressionContext(ctx_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Inflates the LZ4 frames in [src, src + srcSize) into `out`; returns the inflated size.
    // `expected` only sizes the buffer at first: Arrow JS stores the compressed length there,
    // so the frames themselves decide. Output beyond `limit` fails.
    size_t inflate(const uint8_t* src, size_t srcSize, size_t expected, size_t limit, Scratch& out)
    {
        LZ4F_resetDecompressionContext(ctx_);
        // Starting with all the room the scratch already has avoids growing. The minimum of 64
        // keeps the doubling effective when `expected` is 0.
        size_t capacity = std::min(std::max({expected, size_t(64), out.capacity()}), limit);
        uint8_t* dst = out.reserve(capacity);
        size_t produced = 0;
        size_t consumed = 0;
        for (;;) {
            // When the output is full, a one-byte probe tells a finished frame from a longer one.
            uint8_t probe;
            const bool full = produced == capacity;
            size_t dstLen = full ? 1 : capacity - produced;
            size_t srcLen = srcSize - consumed;
            // The call changes dstLen and srcLen to the bytes written and consumed. A result of 0
            // means the frame is complete, a positive one that it wants to go on.
            const size_t hint =
                LZ4F_decompress(ctx_, full ? &probe : dst + produced, &dstLen, src + consumed, &srcLen, nullptr);
            if (LZ4F_isError(hint)) fail(QStringLiteral("压缩数据已损坏"));
            consumed += srcLen;
            // The probe byte proves that more output exists, so the buffer grows and the byte
            // moves to its place. With a fresh scratch, `expected` 100 and 300 real bytes,
            // capacity goes 100, 200, 400.
            if (full && dstLen != 0) {
                if (capacity == limit) fail(QStringLiteral("压缩数据解压后过大"));
                capacity = std::min(capacity * 2, limit);
                dst = out.reserve(capacity, produced);
                dst[produced] = probe;
            }
            produced += dstLen;
            if (hint == 0) {  // a frame ended; zero padding may follow it
                const uint8_t* rest = src + consumed;
                // Non-zero bytes after a frame are taken as the start of another one, whose output
                // the next round appends.
                if (std::all_of(rest, src + srcSize, [](uint8_t c) { return c == 0; })) return produced;
            } else if (dstLen == 0 && srcLen == 0) {
                // Neither side moved: the input is used up while the frame still expects more, and
                // another round would change nothing.
                fail(QStringLiteral("压缩数据不完整"));
            }
        }
    }

private:
    LZ4F_dctx* ctx_ = nullptr;
};

struct FieldNode {
    int64_t length;
    int64_t nullCount;
};

// One record batch (or the data of a dictionary batch) with its message body.
class Batch {
public:
    Batch(const FbTable& rb, Span body, Decompressor& lz4) : body_(body), lz4_(&lz4)
    {
        length_ = rb.scalar<int64_t>(recordBatch::length, 0);
        // Rows are later counted in int by QVector, hence the upper bound.
        if (length_ < 0 || length_ > std::numeric_limits<int>::max()) fail(QStringLiteral("行数无效"));
        nodes_ = rb.vector(recordBatch::nodes, kFieldNodeSize);
        buffers_ = rb.vector(recordBatch::buffers, kBufferSize);
        const FbTable compression = rb.table(recordBatch::compression);
        if (compression.present()) {
            const int8_t codec = compression.scalar<int8_t>(bodyCompression::codec, CodecLz4Frame);
            if (codec != CodecLz4Frame)
                fail(codec == CodecZstd ? QStringLiteral("不支持 ZSTD 压缩") : QStringLiteral("压缩方式无效"));
            if (compression.scalar<int8_t>(bodyCompression::method, 0) != 0)
                fail(QStringLiteral("压缩方式无效"));
            compressed_ = true;
        }
    }

    int64_t length() const { return length_; }

    // A cursor at the given node and buffer that inflates with `lz4`.
    Batch at(size_t node, size_t buffer, Decompressor& lz4) const
    {
        // The copy refers to the same file bytes but has its own positions, so several threads can
        // walk one batch at once.
        Batch b = *this;
        b.nextNode_ = node;
        b.nextBuffer_ = buffer;
        b.lz4_ = &lz4;
        return b;
    }

    // `nullType`: a column of the Null type, whose cells are all null whatever its node says
    // (Arrow JS writes -1 there in later batches).
    FieldNode nextNode(bool nullType = false)
    {
        if (nextNode_ >= nodes_.size()) fail(QStringLiteral("数据批次缺少列"));
        const uint8_t* p = nodes_.element(nextNode_++);
        FieldNode n{loadLE<int64_t>(p), loadLE<int64_t>(p + 8)};
        if (n.length != length_) fail(QStringLiteral("列的行数与数据批次不符"));
        if (nullType) n.nullCount = n.length;
        if (n.nullCount < 0 || n.nullCount > n.length) fail(QStringLiteral("空值个数无效"));
        return n;
    }

    void skipBuffer()
    {
        if (nextBuffer_ >= buffers_.size()) fail(QStringLiteral("数据批次缺少缓冲区"));
        ++nextBuffer_;
    }

    // The next buffer, inflated into `storage` when the body is compressed.
    Span nextBuffer(Scratch& storage)
    {
        if (nextBuffer_ >= buffers_.size()) fail(QStringLiteral("数据批次缺少缓冲区"));
        const uint8_t* p = buffers_.element(nextBuffer_++);
        const int64_t offset = loadLE<int64_t>(p);
        const int64_t length = loadLE<int64_t>(p + 8);
        if (offset < 0 || length < 0 || uint64_t(offset) > body_.size || uint64_t(length) > body_.size - uint64_t(offset))
            truncated();
        Span raw{body_.data + offset, size_t(length)};
        if (!compressed_ || raw.size == 0) return raw;
        if (raw.size < 8) fail(QStringLiteral("压缩缓冲区过短"));
        const int64_t inflated = loadLE<int64_t>(raw.data);
        // A length of -1 marks a buffer stored uncompressed behind its 8-byte prefix.
        if (inflated == -1) return {raw.data + 8, raw.size - 8};
        // For 1000 stored bytes this allows 1,000,000 + 1,048,576 = 2,048,576 inflated bytes; from
        // about 267 KB on, the 256 MiB cap takes over.
        const int64_t limit = std::min(kMaxBufferSize, kMaxInflation * int64_t(raw.size) + kInflationSlack);
        if (inflated < 0 || inflated > limit) fail(QStringLiteral("压缩缓冲区声明的长度不合理"));
        // Only the prefix is present. inflate() would report such input as incomplete, so a
        // declared size of 0 is answered here.
        if (raw.size == 8) {
            if (inflated != 0) truncated();
            return {};
        }
        const size_t size = lz4_->inflate(raw.data + 8, raw.size - 8, size_t(inflated), size_t(limit), storage);
        return {storage.data(), size};
    }

private:
    Span body_;
    Decompressor* lz4_;
    int64_t length_ = 0;
    FbVector nodes_;
    FbVector buffers_;
    bool compressed_ = false;
    size_t nextNode_ = 0;
    size_t nextBuffer_ = 0;
};

// Tells whether a cell holds a value, from a bitmap with the lowest bit first: row 10 is bit 2 of
// byte 1. When the node counts no nulls the bitmap is not looked at and may be empty; otherwise it
// must cover all rows, 9 rows taking 2 bytes.
class Validity {
public:
    Validity(const FieldNode& node, Span bitmap) : all_(node.nullCount == 0), bits_(bitmap.data)
    {
        if (!all_ && bitmap.size < size_t((node.length + 7) / 8)) truncated();
    }
    bool operator()(size_t i) const { return all_ || (bits_[i >> 3] >> (i & 7)) & 1; }

private:
    bool all_;
    const uint8_t* bits_;
};

// Reads the integer at index i, sign- or zero-extended to 64 bits. Unsigned 64-bit values above
// the signed range come out negative; intText handles them separately and readEncoded rejects them
// as an index.
int64_t intAt(const uint8_t* p, size_t i, const ValueType& t)
{
    switch (t.byteWidth) {
    case 1: return t.isSigned ? int64_t(int8_t(p[i])) : int64_t(p[i]);
    case 2: return t.isSigned ? int64_t(loadLE<int16_t>(p + 2 * i)) : int64_t(loadLE<uint16_t>(p + 2 * i));
    case 4: return t.isSigned ? int64_t(loadLE<int32_t>(p + 4 * i)) : int64_t(loadLE<uint32_t>(p + 4 * i));
    default: return loadLE<int64_t>(p + 8 * i);
    }
}

QString intText(const uint8_t* p, size_t i, const ValueType& t)
{
    if (t.byteWidth == 8 && !t.isSigned) return QString::number(loadLE<uint64_t>(p + 8 * i));
    return QString::number(qlonglong(intAt(p, i, t)));
}

// Number of bytes of `m` whose top bit is set (no other bit may be set); no popcnt needed.
inline int highBits(uint64_t m)
{
    // Each flag moves to the lowest bit of its byte, and the multiplication adds all eight bytes
    // up in the top one. Three flagged bytes give 3, and the maximum of 8 cannot overflow a byte.
    return int(((m >> 7) * 0x0101010101010101ull) >> 56);
}

// A quick hash of a short byte string, for the table of repeated texts.
inline size_t bytesHash(const char* p, int n)
{
    uint64_t h = uint64_t(n) * 0x9E3779B97F4A7C15ull;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, p + i, size_t(n - i));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return size_t(h ^ (h >> 29));
}

// UTF-8 to a QString allocated once at its exact size (QString::fromUtf8 allocates for the
// worst case and shrinks, which fragments the heap over a whole table). Anything that is not
// well-formed UTF-8 goes to QString::fromUtf8, which replaces it as usual.
QString textFromUtf8(const char* p, int n)
{
    // UTF-16 length: every byte but continuation bytes (10xxxxxx), plus one for each
    // four-byte lead (11110xxx); eight bytes at a time.
    constexpr uint64_t high = 0x8080808080808080ull;
    // Starts at one unit per byte and corrects from there: a three-byte character ends at 3 - 2 =
    // 1, a four-byte one at 4 - 3 + 1 = 2, its surrogate pair.
    int units = n;
    uint64_t any = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
        // Shifting brings the lower bits of each byte under its top bit: bit 7 set with bit 6
        // clear is a continuation byte, the top four bits set is a four-byte lead. Bits that cross
        // into the next byte fall outside `high`.
        units -= highBits(w & ~(w << 1) & high);
        units += highBits(w & (w << 1) & (w << 2) & (w << 3) & high);
    }
    for (; i < n; ++i) {
        const uint8_t c = uint8_t(p[i]);
        any |= c;
        units -= (c & 0xC0) == 0x80;
        units += c >= 0xF0;
    }
    if (!(any & high)) return QString::fromLatin1(p, n);
    QString s(units, Qt::Uninitialized);
    ushort* out = reinterpret_cast<ushort*>(s.data());
    const uint8_t* in = reinterpret_cast<const uint8_t*>(p);
    const uint8_t* end = in + n;
    int o = 0;
    auto cont = [&](int k) { return in + k < end && (in[k] & 0xC0) == 0x80; };
    while (in < end) {
        const uint8_t c = *in;
        uint cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            cp = (uint(c & 0x1F) << 6) | (in[1] & 0x3F);
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            cp = (uint(c & 0x0F) << 12) | (uint(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            // Overlong forms and surrogates have the right bit pattern but are not well-formed.
            // Overlong two-byte forms are already shut out, because that branch starts at 0xC2.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return QString::fromUtf8(p, n);
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = (uint(c & 0x07) << 18) | (uint(in[1] & 0x3F) << 12) | (uint(in[2] & 0x3F) << 6) | (in[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF) return QString::fromUtf8(p, n);
            len = 4;
        } else {
            return QString::fromUtf8(p, n);
        }
        if (o + (cp >= 0x10000 ? 2 : 1) > units) return QString::fromUtf8(p, n);
        if (cp >= 0x10000) {
            out[o++] = QChar::highSurrogate(cp);
            out[o++] = QChar::lowSurrogate(cp);
        } else {
            out[o++] = ushort(cp);
        }
        in += len;
    }
    // A shortfall would leave uninitialised units at the end of `s`.
    if (o != units) return QString::fromUtf8(p, n);
    return s;
}

// Columns repeat their texts (bill names, dates, units); equal texts of a column share one
// QString, which saves an allocation per cell and most of the memory. A column whose texts
// rarely repeat stops looking after a while.
class RepeatedTexts {
public:
    explicit RepeatedTexts(size_t cells)
    {
        // A power of two, so that masking the hash yields a slot: 100 cells get 128 slots, 5000
        // get the maximum of 4096.
        size_t count = 16;
        while (count < cells && count < kMaxSlots) count *= 2;
        slots_.resize(count);
    }

    // Looks in the one slot the hash leads to; a miss decodes the text and, while the table is on,
    // replaces what was there. Slots keep pointers to the caller's bytes, so those must stay
    // unchanged as long as the object is in use.
    QString get(const char* p, int n)
    {
        if (!on_) return textFromUtf8(p, n);
        Slot& slot = slots_[bytesHash(p, n) & (slots_.size() - 1)];
        ++lookups_;
        if (slot.size == n && std::memcmp(slot.bytes, p, size_t(n)) == 0) {
            ++hits_;
            return slot.text;
        }
        // Judged once, at lookup 4096: with fewer than 1024 hits the table is given up. clear()
        // ends the life of `slot`, hence the test of `on_` before it is assigned below.
        if (lookups_ == kTrial && hits_ < kTrial / 4) {
            on_ = false;
            slots_.clear();
        }
        QString text = textFromUtf8(p, n);
        if (on_) slot = {p, n, text};
        return text;
    }

private:
    static constexpr size_t kMaxSlots = 4096;
    static constexpr int kTrial = 4096;
    struct Slot {
        const char* bytes = nullptr;
        // -1 matches no length, so an unused slot never counts as a hit.
        int size = -1;
        QString text;
    };
    std::vector<Slot> slots_;
    int lookups_ = 0;
    int hits_ = 0;
    bool on_ = true;
};

// Cells of columns whose type has no buffers (Null) are not backed by any byte of the
// file, so their number is bounded by the file's size.
class NullBudget {
public:
    explicit NullBudget(size_t fileSize) : left_(int64_t(fileSize) * kMaxInflation + kInflationSlack) {}
    void spend(int64_t cells)
    {
        // fetch_sub returns the value before the subtraction, so one atomic step both takes and
        // tests the share, even when several threads decode columns.
        if (left_.fetch_sub(cells) < cells) fail(QStringLiteral("空类型列的行数不合理"));
    }

private:
    std::atomic<int64_t> left_;
};

// Appends the cells of one column (not dictionary-encoded) of `batch` to `out`.
void readValues(Batch& batch, const ValueType& type, QVector<QString>& out, NullBudget& nullBudget, Scratch* scratch)
{
    const FieldNode node = batch.nextNode(type.kind == Kind::Null);
    const size_t n = size_t(node.length);
    if (type.kind == Kind::Null) {
        nullBudget.spend(node.length);
        out.resize(out.size() + int(n));
        return;
    }
    // Each buffer gets a scratch of its own because validity, offsets and text are in use
    // together. The calls must stay in this order, which is the buffers' order in the file.
    const Validity valid(node, batch.nextBuffer(scratch[0]));
    if (type.kind == Kind::Int) {
        const Span data = batch.nextBuffer(scratch[1]);
        if (data.size / size_t(type.byteWidth) < n) truncated();
        out.reserve(out.size() + int(n));
        for (size_t i = 0; i < n; ++i) out.push_back(valid(i) ? intText(data.data, i, type) : QString());
        return;
    }
    const size_t width = type.kind == Kind::Utf8 ? 4 : 8;
    const Span offsets = batch.nextBuffer(scratch[1]);
    const Span data = batch.nextBuffer(scratch[2]);
    // Comes after the three buffers are taken but before the offsets check, so a column without
    // rows may store no offsets at all.
    if (n == 0) return;
    // n cells need n + 1 offsets, as each cell ends where the next begins: 3 Utf8 cells take 16
    // bytes.
    if (offsets.size / width < n + 1) truncated();
    out.reserve(out.size() + int(n));
    const char* chars = reinterpret_cast<const char*>(data.data);
    RepeatedTexts texts(n);
    for (size_t i = 0; i < n; ++i) {
        if (!valid(i)) {
            out.push_back(QString());
            continue;
        }
        int64_t begin, end;
        if (width == 4) {
            begin = loadLE<int32_t>(offsets.data + 4 * i);
            end = loadLE<int32_t>(offsets.data + 4 * i + 4);
        } else {
            begin = loadLE<int64_t>(offsets.data + 8 * i);
            end = loadLE<int64_t>(offsets.data + 8 * i + 8);
        }
        if (begin < 0 || end < begin || uint64_t(end) > data.size || end - begin > std::numeric_limits<int>::max())
            fail(QStringLiteral("文本偏移量超出范围"));
        // An empty text becomes a null QString, the same as a missing cell.
        out.push_back(begin == end ? QString() : texts.get(chars + begin, int(end - begin)));
    }
}

// Decodes a dictionary-encoded column by replacing each index with the dictionary's text. QString
// shares its data on copying, so repeated values cost no new text storage. An index is checked
// only where the cell is valid, since the place under a null need not hold a usable one.
void readEncoded(Batch& batch, const FieldInfo& f, const QVector<QString>& dict, QVector<QString>& out, Scratch* scratch)
{
    const FieldNode node = batch.nextNode();
    const size_t n = size_t(node.length);
    const Validity valid(node, batch.nextBuffer(scratch[0]));
    const Span data = batch.nextBuffer(scratch[1]);
    if (data.size / size_t(f.indexType.byteWidth) < n) truncated();
    out.reserve(out.size() + int(n));
    for (size_t i = 0; i < n; ++i) {
        if (!valid(i)) {
            out.push_back(QString());
            continue;
        }
        const int64_t k = intAt(data.data, i, f.indexType);
        if (k < 0 || k >= dict.size()) fail(QStringLiteral("列“%1”的字典索引超出范围").arg(f.name));
        out.push_back(dict.at(int(k)));
    }
}

// Buffers of a column in a batch: validity and values (integers, dictionary indices), validity,
// offsets and text (texts), none (Null).
int bufferCount(const FieldInfo& f)
{
    // `encoded` is tested first: a dictionary-encoded text column stores indices in its batches
    // and so has 2 buffers, not 3.
    return f.encoded || f.type.kind == Kind::Int ? 2 : f.type.kind == Kind::Null ? 0 : 3;
}

// Skips a column that is not kept: its nodes and buffers are passed over unread.
void skipColumn(Batch& batch, const FieldInfo& f)
{
    batch.nextNode(!f.encoded && f.type.kind == Kind::Null);
    for (int i = 0; i < bufferCount(f); ++i) batch.skipBuffer();
}

// What one thread needs to decode columns.
struct Worker {
    Decompressor lz4;
    Scratch scratch[3];  // validity, offsets or values, text
};

// Batches this long decode their columns on several threads.
constexpr int64_t kParallelRows = 16384;

// A braced list would have to copy its elements, which unique_ptr forbids, so the vector with its
// single object is built by hand.
template <typename T>
std::vector<std::unique_ptr<T>> one()
{
    std::vector<std::unique_ptr<T>> v;
    v.push_back(std::make_unique<T>());
    return v;
}

struct Message {
    FbTable header;
    uint8_t headerType = 0;
    Span body;
};

class FileReader {
public:
    FileReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    Table read()
    {
        if (size_ == 0) fail(QStringLiteral("文件为空"));
        if (size_ < kMagicSize || std::memcmp(data_, kMagic, kMagicSize) != 0)
            fail(QStringLiteral("不是 Arrow 表格文件"));
        // Leading magic with its padding, trailing footer length and magic.
        if (size_ < 8 + 4 + kMagicSize || std::memcmp(data_ + size_ - kMagicSize, kMagic, kMagicSize) != 0)
            truncated();
        const int32_t footerSize = loadLE<int32_t>(data_ + size_ - kMagicSize - 4);
        const size_t footerEnd = size_ - kMagicSize - 4;
        // At least 8 bytes must remain in front for the padded leading magic. In a 1000-byte file
        // with a 200-byte footer, footerEnd is 990 and dataEnd_ becomes 790.
        if (footerSize <= 0 || size_t(footerSize) > footerEnd - 8) truncated();
        dataEnd_ = footerEnd - size_t(footerSize);
        const FbTable foot = FbTable::root(data_ + dataEnd_, size_t(footerSize));

        FbTable schemaTable = foot.table(footer::schema);
        if (!schemaTable.present()) {
            // The stream part starts with the schema message.
            const Message m = readMessage(8, 0);
            if (m.headerType != HeaderSchema) fail(QStringLiteral("缺少表结构"));
            schemaTable = m.header;
        }
        fields_ = readSchema(schemaTable);
        columns_.resize(fields_.size());

        // Must precede the batches: readEncoded looks texts up at once, in the dictionaries as
        // they stand after their last batch.
        const FbVector dicts = foot.vector(footer::dictionaries, kBlockSize);
        for (size_t i = 0; i < dicts.size(); ++i) readDictionary(readBlock(dicts.element(i)));
        const FbVector batches = foot.vector(footer::recordBatches, kBlockSize);
        for (size_t i = 0; i < batches.size(); ++i) readRecordBatch(readBlock(batches.element(i)));

        Table table;
        for (size_t c = 0; c < fields_.size(); ++c) {
            const FieldInfo& f = fields_[c];
            if (f.dropped) continue;
            // An encoded column goes by its value type, so a dictionary of integers also gives
            // Int64; Null columns become Text.
            table.addColumn(f.name, f.type.kind == Kind::Int ? ColumnType::Int64 : ColumnType::Text,
                            std::move(columns_[c]));
        }
        return table;
    }

private:
    Message readBlock(const uint8_t* block)
    {
        const int64_t offset = loadLE<int64_t>(block);
        const int32_t metaLength = loadLE<int32_t>(block + 8);
        // metaLength must be positive here because readMessage takes 0 to mean the schema message.
        if (offset < 8 || uint64_t(offset) >= dataEnd_ || metaLength <= 0) truncated();
        return readMessage(size_t(offset), size_t(metaLength));
    }

    // The encapsulated message at `offset`: continuation marker (absent in old files),
    // metadata length, flatbuffer Message, then the body. `metaLength` is the block's
    // length of all but the body, 0 for the schema message read from the stream.
    Message readMessage(size_t offset, size_t metaLength)
    {
        const size_t limit = dataEnd_;
        if (offset > limit || limit - offset < 8 || metaLength > limit - offset) truncated();
        size_t at = offset;
        if (loadLE<uint32_t>(data_ + at) == kContinuation) at += 4;
        const int32_t fbSize = loadLE<int32_t>(data_ + at);
        at += 4;
        const size_t metaEnd = metaLength ? offset + metaLength : limit;
        if (fbSize <= 0 || at > metaEnd || size_t(fbSize) > metaEnd - at) truncated();
        const FbTable msg = FbTable::root(data_ + at, size_t(fbSize));
        const int16_t version = msg.scalar<int16_t>(message::version, 0);
        if (version != V4 && version != V5) fail(QStringLiteral("不支持的 Arrow 元数据版本"));
        Message m;
        m.headerType = msg.scalar<uint8_t>(message::headerType, 0);
        m.header = msg.table(message::header);
        if (!m.header.present()) fail(QStringLiteral("元数据已损坏"));
        // A block's metadata length may include padding after the flatbuffer, so the body starts
        // at metaEnd: offset 8 and length 200 put it at 208.
        const size_t bodyStart = metaLength ? metaEnd : at + size_t(fbSize);
        const int64_t bodyLength = msg.scalar<int64_t>(message::bodyLength, 0);
        if (bodyLength < 0 || uint64_t(bodyLength) > limit - bodyStart) truncated();
        m.body = {data_ + bodyStart, size_t(bodyLength)};
        return m;
    }

    void readDictionary(const Message& m)
    {
        if (m.headerType != HeaderDictionaryBatch) fail(QStringLiteral("字典批次已损坏"));
        const int64_t id = m.header.scalar<int64_t>(dictBatch::id, 0);
        const FieldInfo* user = nullptr;
        // Several columns may share a dictionary; the last match supplies the value type, and the
        // texts are stored once under the id.
        for (const FieldInfo& f : fields_)
            if (f.encoded && f.dictionaryId == id) user = &f;
        if (!user) return;  // a dictionary no column refers to
        const FbTable data = m.header.table(dictBatch::data);
        if (!data.present()) fail(QStringLiteral("字典批次已损坏"));
        Worker& main = *workers_.front();
        Batch batch(data, m.body, main.lz4);
        QVector<QString>& values = dictionaries_[id];
        // A delta adds to the values already there, so earlier indices keep their meaning; other
        // batches replace them.
        if (!m.header.scalar<uint8_t>(dictBatch::isDelta, 0)) values.clear();
        readValues(batch, user->type, values, nullBudget_, main.scratch);
    }

    void readRecordBatch(const Message& m)
    {
        if (m.headerType != HeaderRecordBatch) fail(QStringLiteral("数据批次已损坏"));
        Worker& main = *workers_.front();
        const Batch batch(m.header, m.body, main.lz4);
        if (!fields_.empty() && int64_t(rows_) + batch.length() > std::numeric_limits<int>::max())
            fail(QStringLiteral("行数过多"));
        // Where each column's node and buffers start.
        std::vector<std::pair<size_t, size_t>> starts;
        // Running sums give each column its start without reading the ones before it. For Int,
        // Utf8, Null and an encoded column, in that order, the starts are (0,0), (1,2), (2,5) and
        // (3,5).
        size_t node = 0, buffer = 0;
        for (const FieldInfo& f : fields_) {
            starts.emplace_back(node, buffer);
            node += 1;
            buffer += size_t(bufferCount(f));
        }
        // hardware_concurrency() may return 0, hence the lower bound of 1; more threads than
        // columns would have nothing to do.
        const size_t threads = batch.length() < kParallelRows
                                   ? 1
                                   : std::min<size_t>({fields_.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
        if (threads <= 1) {
            for (size_t c = 0; c < fields_.size(); ++c) {
                Batch cursor = batch.at(starts[c].first, starts[c].second, main.lz4);
                readColumn(cursor, c, main);
            }
        } else {
            while (workers_.size() < threads) workers_.push_back(std::make_unique<Worker>());
            std::vector<std::exception_ptr> errors(fields_.size());
            std::atomic<size_t> next{0};
            // Each thread takes the next column number until none is left. No lock is needed: a
            // number goes to one thread, which writes only that entry of columns_ and `errors`,
            // while fields_ and dictionaries_ are only read.
            auto work = [&](Worker& w) {
                for (size_t c; (c = next++) < fields_.size();) {
                    try {
                        Batch cursor = batch.at(starts[c].first, starts[c].second, w.lz4);
                        readColumn(cursor, c, w);
                    } catch (...) {
                        // An exception leaving a thread's function would terminate the program, so
                        // it is stored and rethrown after the join.
                        errors[c] = std::current_exception();
                    }
                }
            };
            std::vector<std::thread> pool;
            for (size_t t = 1; t < threads; ++t) pool.emplace_back(work, std::ref(*workers_[t]));
            work(main);
            // All threads must end before a rethrow, because they hold references to locals of
            // this function.
            for (std::thread& t : pool) t.join();
            // The same error a column-by-column read would have met first.
            for (const std::exception_ptr& e : errors)
                if (e) std::rethrow_exception(e);
        }
        rows_ += batch.length();
    }

    void readColumn(Batch& batch, size_t c, Worker& w)
    {
        const FieldInfo& f = fields_[c];
        if (f.dropped) {
            skipColumn(batch, f);
        } else if (f.encoded) {
            // constFind neither inserts nor detaches, which keeps the hash unchanged while several
            // threads look things up.
            const auto dict = dictionaries_.constFind(f.dictionaryId);
            if (dict == dictionaries_.cend()) fail(QStringLiteral("列“%1”缺少字典").arg(f.name));
            readEncoded(batch, f, *dict, columns_[c], w.scratch);
        } else {
            readValues(batch, f.type, columns_[c], nullBudget_, w.scratch);
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t dataEnd_ = 0;  // where the footer starts
    std::vector<FieldInfo> fields_;
    std::vector<QVector<QString>> columns_;
    QHash<int64_t, QVector<QString>> dictionaries_;
    // Grows on demand and is kept between batches, so contexts and scratch buffers are reused; the
    // front one serves the calling thread.
    std::vector<std::unique_ptr<Worker>> workers_ = one<Worker>();
    NullBudget nullBudget_{size_};
    int64_t rows_ = 0;
};

}  // namespace

Table decode(const uint8_t* data, size_t size)
{
    return FileReader(data, size).read();
}

}  // namespace kiv::arrow
