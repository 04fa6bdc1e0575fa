// Table file reader on arbitrary bytes: it may refuse them, never crash.
#include "tables/table_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    try {
        const kiv::Table t = kiv::decodeTableFile(bytes, QStringLiteral("fuzz"));
        // Touch every cell so that a bad string shows up here.
        size_t total = 0;
        for (int c = 0; c < t.columnCount(); ++c)
            for (const QString& s : t.column(c)) total += size_t(s.size());
        (void)total;
    } catch (const kiv::TableError&) {
    }
    return 0;
}
