#pragma once
// Whole numbers as the templates write them: white space around, an optional sign, then
// decimal digits of any script (the coordinate pattern admits them), read by value.
#include <QString>

namespace kiv {

// False for an empty text, any other character, or a value beyond qint64.
bool parseWholeNumber(const QString& text, qint64* value);

}  // namespace kiv
