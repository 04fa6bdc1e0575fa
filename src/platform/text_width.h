#pragma once
// Characters of a printed line: code points (a surrogate pair is one character, a lone
// surrogate one as well) and their display width, in which wide and full-width characters
// take two cells and everything else (ambiguous width included) one.
#include <QString>

namespace kiv {

// 2 for East Asian Width F and W, else 1.
int displayWidth(char32_t codePoint);

// The code point that starts at UTF-16 index i, and the index after it.
char32_t codePointAt(const QString& text, int i, int* next);

// Number of code points of `text`.
int codePointCount(const QString& text);

// UTF-16 index of the code point number `n` (the size of `text` when n reaches past it).
int utf16Offset(const QString& text, int n);

}  // namespace kiv
