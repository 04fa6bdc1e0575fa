#pragma once
// The Arrow IPC file format as far as table files need it: ids of the flatbuffer schema
// (Schema.fbs, Message.fbs, File.fbs) and the codec on bytes.
#include "tables/arrow_flatbuf.h"
#include "tables/table.h"

#include <QByteArray>

namespace kiv::arrow {

inline constexpr char kMagic[] = "ARROW1";
inline constexpr size_t kMagicSize = 6;
inline constexpr uint32_t kContinuation = 0xFFFFFFFFu;

enum MetadataVersion : int16_t { V4 = 3, V5 = 4 };

// Type union of Field
enum TypeId : uint8_t {
    TypeNull = 1, TypeInt = 2, TypeFloatingPoint = 3, TypeBinary = 4, TypeUtf8 = 5, TypeBool = 6,
    TypeDecimal = 7, TypeDate = 8, TypeTime = 9, TypeTimestamp = 10, TypeInterval = 11, TypeList = 12,
    TypeStruct = 13, TypeUnion = 14, TypeFixedSizeBinary = 15, TypeFixedSizeList = 16, TypeMap = 17,
    TypeDuration = 18, TypeLargeBinary = 19, TypeLargeUtf8 = 20, TypeLargeList = 21,
    TypeRunEndEncoded = 22, TypeBinaryView = 23, TypeUtf8View = 24, TypeListView = 25,
    TypeLargeListView = 26,
};

// MessageHeader union
enum HeaderId : uint8_t { HeaderSchema = 1, HeaderDictionaryBatch = 2, HeaderRecordBatch = 3 };

enum CompressionCodec : int8_t { CodecLz4Frame = 0, CodecZstd = 1 };

// Table field ids
namespace footer { enum { version = 0, schema = 1, dictionaries = 2, recordBatches = 3 }; }
namespace schema { enum { endianness = 0, fields = 1 }; }
namespace field { enum { name = 0, nullable = 1, typeType = 2, type = 3, dictionary = 4, children = 5 }; }
namespace intType { enum { bitWidth = 0, isSigned = 1 }; }
namespace dictEncoding { enum { id = 0, indexType = 1, isOrdered = 2, kind = 3 }; }
namespace message { enum { version = 0, headerType = 1, header = 2, bodyLength = 3 }; }
namespace recordBatch { enum { length = 0, nodes = 1, buffers = 2, compression = 3 }; }
namespace dictBatch { enum { id = 0, data = 1, isDelta = 2 }; }
namespace bodyCompression { enum { codec = 0, method = 1 }; }

inline constexpr size_t kBlockSize = 24;      // offset i64, metaDataLength i32, pad, bodyLength i64
inline constexpr size_t kFieldNodeSize = 16;  // length i64, null_count i64
inline constexpr size_t kBufferSize = 16;     // offset i64, length i64

// A compressed buffer may claim at most this much once inflated, and no more than
// kMaxInflation times its stored size plus kInflationSlack.
inline constexpr int64_t kMaxBufferSize = int64_t(256) << 20;
inline constexpr int64_t kMaxInflation = 1000;
inline constexpr int64_t kInflationSlack = int64_t(1) << 20;

// Throw FormatError with a reason for the user.
Table decode(const uint8_t* data, size_t size);
QByteArray encode(const Table& table);

}  // namespace kiv::arrow
