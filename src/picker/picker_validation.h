#pragma once
#include "tables/table.h"

#include <QStringList>

namespace kiv {

// Every fault of every row, one message each, in the order found: an empty bill name, an
// empty, non-positive or unprintably large digit count (which stops that row), each required
// amount box that is empty or no coordinate text, each other field holding text that is no
// coordinate text.
// A missing column reads as empty. Throws Error for a count of digit characters without a
// decimal value.
QStringList validate_dataframe(const Table& df, const QStringList& fields);

}  // namespace kiv
