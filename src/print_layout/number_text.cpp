/*
 * Reads a whole number by stripping white space and one sign, then leaving the digits to
 * parseUnicodeDigits(); on failure the caller's value stays untouched.
 */
#include "print_layout/number_text.h"

#include "tables/kiv_w.h"

namespace kiv {

bool parseWholeNumber(const QString& text, qint64* value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    qint64 v = 0;
    if (!parseUnicodeDigits(t, &v)) return false;
    if (value) *value = negative ? -v : v;
    return true;
}

}  // namespace kiv
