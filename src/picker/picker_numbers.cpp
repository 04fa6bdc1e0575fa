/*
 * Reads numbers from field texts by Unicode code point, so digits of other scripts count like
 * ASCII ones. Group parts go through parseWholeNumber, which answers bad input with no value.
 * Digit counts are first tested with isAllDigitCharacters and then converted by digitCountValue,
 * which throws or saturates instead.
 */
#include "picker/picker_numbers.h"

#include "tables/error.h"

#include <QVector>
#include <unicode/uchar.h>

#include <limits>

namespace kiv {
namespace {

int decimalValue(uint cp)
{
    // An Arabic-Indic three gives 3, while a superscript two is no decimal digit and gives -1.
    if (u_charType(UChar32(cp)) != U_DECIMAL_DIGIT_NUMBER) return -1;
    return u_charDigitValue(UChar32(cp));
}

}  // namespace

std::optional<qint64> parseWholeNumber(const QString& text)
{
    const QVector<uint> cps = text.trimmed().toUcs4();
    int i = 0;
    bool negative = false;
    if (i < cps.size() && (cps[i] == '+' || cps[i] == '-')) negative = cps[i++] == '-';
    if (i >= cps.size()) return std::nullopt;
    // Accumulated as a negative number so that the lowest value fits too.
    qint64 v = 0;
    bool lastWasDigit = false;
    for (; i < cps.size(); ++i) {
        if (cps[i] == '_') {
            // "1_000" reads as 1000; "_1", "1__0" and "1_" have no value.
            if (!lastWasDigit || i + 1 >= cps.size()) return std::nullopt;
            lastWasDigit = false;
            continue;
        }
        const int d = decimalValue(cps[i]);
        if (d < 0) return std::nullopt;
        // Tested before the multiplication, because signed overflow would be undefined behaviour.
        if (v < (std::numeric_limits<qint64>::min() + d) / 10) return std::nullopt;
        v = v * 10 - d;
        lastWasDigit = true;
    }
    if (!lastWasDigit) return std::nullopt;
    if (negative) return v;
    // The lowest value has no positive counterpart in 64 bits, so negating it would overflow.
    if (v == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -v;
}

bool isAllDigitCharacters(const QString& text)
{
    if (text.isEmpty()) return false;
    for (uint cp : text.toUcs4()) {
        // This test is wider than decimalValue: a circled one passes here and then makes
        // digitCountValue throw.
        const int type = u_getIntPropertyValue(UChar32(cp), UCHAR_NUMERIC_TYPE);
        if (type != U_NT_DECIMAL && type != U_NT_DIGIT) return false;
    }
    return true;
}

qint64 digitCountValue(const QString& text)
{
    qint64 v = 0;
    for (uint cp : text.toUcs4()) {
        const int d = decimalValue(cp);
        if (d < 0) throw Error(QStringLiteral("“%1”不是十进制数字").arg(text));
        // Once the maximum is reached, further digits leave it there.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10)
            v = std::numeric_limits<qint64>::max();
        else
            v = v * 10 + d;
    }
    return v;
}

}  // namespace kiv
