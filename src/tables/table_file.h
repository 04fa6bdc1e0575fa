#pragma once
// Table files: Arrow IPC file format ("Feather" version 2), the form every file in `data` has.
#include "tables/table.h"

#include <QByteArray>
#include <QString>

namespace kiv {

// Reads a whole table file. Dictionary-encoded columns are decoded, nulls become "",
// columns named like "__index_level_0__" are dropped. Throws TableError naming the file
// when it is missing, damaged or of another form; the file is never changed.
Table readTableFile(const QString& path);

// Writes the whole table (LZ4 frame compressed) atomically: a temporary file in the same
// folder, then a rename, so a failed write leaves the old file whole. Throws TableError,
// also for a cell of an Int64 column that is not a whole number; an empty one is a null.
void writeTableFile(const QString& path, const Table& table);

// The codec on bytes; `nameForMessages` is put into error texts.
Table decodeTableFile(const QByteArray& bytes, const QString& nameForMessages);
QByteArray encodeTableFile(const Table& table);

}  // namespace kiv
