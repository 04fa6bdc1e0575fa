#pragma once
// Number texts as the picker reads them from its field edits.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kiv {

// A whole number the way a group part is read: blanks around it, an optional sign,
// decimal digits of any script and single underscores between digits. No value for
// anything else, an empty text or a number beyond 64 bits.
std::optional<qint64> parseWholeNumber(const QString& text);

// True when the text is not empty and every character is a digit character: decimal
// digits of any script, and digits without a decimal value (superscript, circled).
bool isAllDigitCharacters(const QString& text);

// The decimal value of a text that passes isAllDigitCharacters; values past 64 bits
// saturate. Throws Error for digit characters that have no decimal value.
qint64 digitCountValue(const QString& text);

}  // namespace kiv
