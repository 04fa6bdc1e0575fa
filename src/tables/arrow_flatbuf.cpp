/*
 * Reads and writes flatbuffer bytes. On the read side a table checks its vtable when it is opened,
 * and the accessors go through fieldPos and follow, which throw FormatError when a position leaves
 * the buffer. On the write side new bytes go in front of the old ones, so children must be
 * finished before startTable, and the add calls, endTable and finish come after it.
 */
#include "tables/arrow_flatbuf.h"

#include <QByteArray>

#include <algorithm>

namespace kiv::arrow {

namespace {

[[noreturn]] void damaged()
{
    throw FormatError(QStringLiteral("元数据已损坏"));
}

// Position that a uoffset stored at `at` points to.
size_t follow(const uint8_t* buf, size_t size, size_t at)
{
    if (at > size || size - at < 4) damaged();
    const uint64_t to = uint64_t(at) + loadLE<uint32_t>(buf + at);
    if (to >= size) damaged();
    return size_t(to);
}

}  // namespace

FbTable::FbTable(const uint8_t* buf, size_t size, size_t pos) : buf_(buf), size_(size), pos_(pos)
{
    if (pos > size || size - pos < 4) damaged();
    const int64_t vt = int64_t(pos) - loadLE<int32_t>(buf + pos);
    // The table's first word is a signed distance, so the vtable may lie before or after the
    // table. Its range is checked before its two size words are read.
    if (vt < 0 || uint64_t(vt) > size || size - size_t(vt) < 4) damaged();
    vtable_ = size_t(vt);
    vtableSize_ = loadLE<uint16_t>(buf + vtable_);
    const uint16_t tableSize = loadLE<uint16_t>(buf + vtable_ + 2);
    if (vtableSize_ < 4 || (vtableSize_ & 1) || size - vtable_ < vtableSize_) damaged();
    if (tableSize < 4 || size - pos < tableSize) damaged();
}

FbTable FbTable::root(const uint8_t* data, size_t size)
{
    return FbTable(data, size, follow(data, size, 0));
}

size_t FbTable::fieldPos(int field, size_t width) const
{
    if (!buf_) return 0;
    // The first two vtable words are sizes, so field 1 has its slot at byte 6 and needs a vtable
    // of at least 8 bytes. A shorter vtable or a zero entry means an absent field.
    const size_t slot = 4 + 2 * size_t(field);
    if (slot + 2 > vtableSize_) return 0;
    const uint16_t off = loadLE<uint16_t>(buf_ + vtable_ + slot);
    if (off == 0) return 0;
    const size_t at = pos_ + off;
    if (at > size_ || size_ - at < width) damaged();
    return at;
}

size_t FbTable::target(int field) const
{
    const size_t at = fieldPos(field, 4);
    return at ? follow(buf_, size_, at) : 0;
}

FbTable FbTable::table(int field) const
{
    const size_t to = target(field);
    return to ? FbTable(buf_, size_, to) : FbTable();
}

std::string FbTable::string(int field) const
{
    const size_t to = target(field);
    if (!to) return {};
    if (size_ - to < 4) damaged();
    const uint32_t len = loadLE<uint32_t>(buf_ + to);
    if (size_ - to - 4 < len) damaged();
    return std::string(reinterpret_cast<const char*>(buf_ + to + 4), len);
}

FbVector FbTable::vector(int field, size_t elementSize) const
{
    const size_t to = target(field);
    if (!to) return {};
    if (size_ - to < 4) damaged();
    const uint64_t count = loadLE<uint32_t>(buf_ + to);
    if (count * elementSize > size_ - to - 4) damaged();
    return FbVector(buf_, size_, to + 4, size_t(count), elementSize);
}

FbTable FbVector::table(size_t i) const
{
    return FbTable(buf_, size_, follow(buf_, size_, start_ + 4 * i));
}

// ---- builder ----

void FbBuilder::prepend(const void* p, size_t n)
{
    buf_.insert(0, static_cast<const char*>(p), n);
}

void FbBuilder::align(size_t alignment, size_t following)
{
    // `following` counts the bytes still to come before the position that must be aligned. For a
    // 5-byte string in an empty buffer, 6 bytes follow with the terminator, so 2 zeros are added
    // and the length word lands on a multiple of 4.
    const size_t pad = (alignment - (buf_.size() + following) % alignment) % alignment;
    buf_.insert(size_t(0), pad, '\0');
}

void FbBuilder::prependRef(Ref ref)
{
    align(4);
    // Once this word is in place it lies offset() + 4 from the end and its target `ref`, so the
    // difference is the forward distance.
    const uint32_t rel = qToLittleEndian(uint32_t(offset() + 4 - ref));
    prepend(&rel, 4);
}

FbBuilder::Ref FbBuilder::createString(const QByteArray& utf8)
{
    align(4, size_t(utf8.size()) + 1);
    buf_.insert(size_t(0), 1, '\0');
    prepend(utf8.constData(), size_t(utf8.size()));
    const uint32_t len = qToLittleEndian(uint32_t(utf8.size()));
    prepend(&len, 4);
    return offset();
}

FbBuilder::Ref FbBuilder::createOffsetVector(const std::vector<Ref>& refs)
{
    align(4, 4 * refs.size());
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) prependRef(*it);
    const uint32_t len = qToLittleEndian(uint32_t(refs.size()));
    prepend(&len, 4);
    return offset();
}

FbBuilder::Ref FbBuilder::createStructVector(const std::string& bytes, size_t count, size_t alignment)
{
    align(4, bytes.size());
    align(std::max<size_t>(alignment, 4), bytes.size());
    prepend(bytes.data(), bytes.size());
    const uint32_t len = qToLittleEndian(uint32_t(count));
    prepend(&len, 4);
    return offset();
}

void FbBuilder::startTable()
{
    fields_.clear();
    tableStart_ = offset();
}

void FbBuilder::addScalar(int field, const void* p, size_t n)
{
    align(n);
    prepend(p, n);
    fields_.emplace_back(field, offset());
}

void FbBuilder::addRef(int field, Ref ref)
{
    prependRef(ref);
    fields_.emplace_back(field, offset());
}

FbBuilder::Ref FbBuilder::endTable()
{
    align(4);
    const int32_t placeholder = 0;
    prepend(&placeholder, 4);
    const Ref object = offset();

    int maxField = -1;
    for (const auto& f : fields_) maxField = std::max(maxField, f.first);
    std::vector<uint16_t> vt(size_t(maxField + 1) + 2, 0);
    vt[0] = uint16_t(2 * vt.size());
    vt[1] = uint16_t(object - tableStart_);
    // Positions count from the end, so subtracting from `object` gives the distance from the
    // table's start. With one int32 as field 0 in an empty buffer, object is 8, the field lies at
    // 4 and the vtable reads 6, 8, 4.
    for (const auto& f : fields_) vt[size_t(f.first) + 2] = uint16_t(object - f.second);
    for (auto it = vt.rbegin(); it != vt.rend(); ++it) {
        const uint16_t v = qToLittleEndian(*it);
        prepend(&v, 2);
    }
    const Ref vtable = offset();
    // The table's first word says how far back its vtable lies.
    const int32_t back = qToLittleEndian(int32_t(vtable - object));
    std::memcpy(&buf_[buf_.size() - object], &back, 4);
    fields_.clear();
    return object;
}

std::string FbBuilder::finish(Ref root)
{
    // Leaves room for the 4-byte root reference, so that the length including it becomes a
    // multiple of 8.
    align(8, 4);
    prependRef(root);
    return buf_;
}

}  // namespace kiv::arrow
