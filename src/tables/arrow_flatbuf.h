#pragma once
// Just enough of the flatbuffers wire form for Arrow IPC metadata: a reader that checks
// every offset against its buffer before use, and a back-to-front builder for the writer.
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiv::arrow {

// A file that is not what it claims; the reason is shown to the user.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

template <typename T>
inline T loadLE(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

class FbVector;

// One flatbuffer table inside a byte range. A default-constructed table is "absent".
class FbTable {
public:
    FbTable() = default;
    // The root table of the flatbuffer that fills [data, data + size).
    static FbTable root(const uint8_t* data, size_t size);

    bool present() const { return buf_ != nullptr; }

    template <typename T>
    T scalar(int field, T fallback) const
    {
        const size_t at = fieldPos(field, sizeof(T));
        return at ? loadLE<T>(buf_ + at) : fallback;
    }
    FbTable table(int field) const;
    // Absent field: empty string.
    std::string string(int field) const;
    // Absent field: empty vector.
    FbVector vector(int field, size_t elementSize) const;

private:
    friend class FbVector;
    FbTable(const uint8_t* buf, size_t size, size_t pos);
    size_t fieldPos(int field, size_t width) const;  // 0 when absent
    size_t target(int field) const;                  // position an offset field points at, 0 when absent

    const uint8_t* buf_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    size_t vtable_ = 0;
    uint16_t vtableSize_ = 0;
};

// A vector of structs (raw bytes per element) or of tables.
class FbVector {
public:
    FbVector() = default;
    size_t size() const { return count_; }
    const uint8_t* element(size_t i) const { return buf_ + start_ + i * elementSize_; }
    FbTable table(size_t i) const;  // for vectors of tables (elementSize 4)

private:
    friend class FbTable;
    FbVector(const uint8_t* buf, size_t size, size_t start, size_t count, size_t elementSize)
        : buf_(buf), size_(size), start_(start), count_(count), elementSize_(elementSize) {}
    const uint8_t* buf_ = nullptr;
    size_t size_ = 0;
    size_t start_ = 0;
    size_t count_ = 0;
    size_t elementSize_ = 0;
};

// Builds a flatbuffer from its leaves to its root, as flatbuffers itself does: every
// reference points forward, and scalars are aligned relative to the buffer's end, which
// finish() pads to a multiple of 8.
class FbBuilder {
public:
    using Ref = uint32_t;  // offset of an object from the end of the buffer

    Ref createString(const QByteArray& utf8);
    Ref createOffsetVector(const std::vector<Ref>& refs);
    // `bytes` holds `count` structs of equal size, each aligned to `align`.
    Ref createStructVector(const std::string& bytes, size_t count, size_t align);

    void startTable();
    void addInt8(int field, int8_t v) { addScalar(field, &v, 1); }
    void addBool(int field, bool v) { addInt8(field, v ? 1 : 0); }
    void addInt16(int field, int16_t v) { v = qToLittleEndian(v); addScalar(field, &v, 2); }
    void addInt32(int field, int32_t v) { v = qToLittleEndian(v); addScalar(field, &v, 4); }
    void addInt64(int field, int64_t v) { v = qToLittleEndian(v); addScalar(field, &v, 8); }
    void addRef(int field, Ref ref);
    Ref endTable();

    // The finished flatbuffer, its length a multiple of 8.
    std::string finish(Ref root);

private:
    void prepend(const void* p, size_t n);
    void align(size_t alignment, size_t following = 0);
    void addScalar(int field, const void* p, size_t n);
    void prependRef(Ref ref);
    Ref offset() const { return Ref(buf_.size()); }

    std::string buf_;  // the buffer's tail; new bytes go to the front
    Ref tableStart_ = 0;
    std::vector<std::pair<int, Ref>> fields_;
};

}  // namespace kiv::arrow
