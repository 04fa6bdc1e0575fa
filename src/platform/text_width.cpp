/*
 * Steps through UTF-16 text by code point: codePointAt is the single step, and the counting and
 * offset functions repeat it, so they agree on where a character begins.
 */
#include "platform/text_width.h"

#include <unicode/uchar.h>

namespace kiv {

int displayWidth(char32_t codePoint)
{
    const int w = u_getIntPropertyValue(UChar32(codePoint), UCHAR_EAST_ASIAN_WIDTH);
    return (w == U_EA_FULLWIDTH || w == U_EA_WIDE) ? 2 : 1;
}

char32_t codePointAt(const QString& text, int i, int* next)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *next = i + 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *next = i + 1;
    return c.unicode();
}

int codePointCount(const QString& text)
{
    int n = 0;
    // The call itself moves i on by one or two units, so the header only counts.
    for (int i = 0; i < text.size(); ++n) codePointAt(text, i, &i);
    return n;
}

int utf16Offset(const QString& text, int n)
{
    int i = 0;
    for (int k = 0; k < n && i < text.size(); ++k) codePointAt(text, i, &i);
    return i;
}

}  // namespace kiv
