/*
 * Converts the stored numbers and dates of workbook cells into display text, and tells date
 * formats from number formats. Both date entry points, one for serials and one for ISO text,
 * reduce their input to whole days and seconds and hand them to dayAndSecondText, which carries
 * surplus seconds into the next day and formats the result. Input that cannot be converted gives
 * an empty QString, so a caller can fall back to the stored text.
 */
#include "platform/xlsx_numbers.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kiv {

QString formatXlsxNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");  // also -0
    // The digit loop below relies on finding an 'e', so non-finite values leave first; value !=
    // value holds only for NaN.
    if (!std::isfinite(value))
        return value != value ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);  // e.g. "-1.5e-07"
    const std::size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    // Gather the significant digits without sign or point: "-1.5e-07" gives digits "15", exponent
    // -7 and point -6, hence "-0." plus six zeros plus "15", or -0.00000015.
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int point = exponent + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    const int n = int(digits.size());
    // The other two cases: 1e+21 has one digit and point 22, so 21 zeros follow it; 1.2345e+03 has
    // point 4 among five digits and splits into 1234.5.
    if (point <= 0) {
        out += "0.";
        out.append(std::size_t(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(std::size_t(point - n), '0');
    } else {
        out += digits.substr(0, std::size_t(point));
        out += '.';
        out += digits.substr(std::size_t(point));
    }
    return QString::fromLatin1(out.data(), int(out.size()));
}

namespace {

constexpr long long kLastSerial1900 = 2958466;  // 10000-01-01

// Whole days after serial 0 and seconds into the day, as the workbook's system shows them;
// the empty text past 9999-12-31.
QString dayAndSecondText(long long days, long long secs, bool date1904)
{
    // A time of 86400 seconds, from rounding up 23:59:59.5 or from 24:00:00, becomes 00:00:00 of
    // the next day; the range check must follow, since that day may be past the end.
    days += secs / 86400;
    secs %= 86400;
    // Serial 0 of the 1904 system is serial 1462 of the 1900 system, so the same calendar limit
    // lies 1462 lower.
    if (days < 0 || days >= (date1904 ? kLastSerial1900 - 1462 : kLastSerial1900))
        return QString();
    const QString time = QStringLiteral(" %1:%2:%3")
                             .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                             .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(secs % 60, 2, 10, QLatin1Char('0'));
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // Serial 1 is 1900-01-01 and 60 the leap day 1900 never had; serial 0 shows the day before.
        if (days == 60)
            return QStringLiteral("1900-02-29") + time;
        // From serial 61 on, step over the leap day that never was: 61 becomes 60 days after
        // 1899-12-31, which is 1900-03-01.
        if (days > 60)
            --days;
        date = QDate(1899, 12, 31).addDays(days);
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")) + time;
}

}  // namespace

QString xlsxSerialToDateTime(double serial, bool date1904)
{
    const double last = double(date1904 ? kLastSerial1900 - 1462 : kLastSerial1900);
    // Written negated so that NaN is refused too; the upper bound also keeps the product within
    // range for llround.
    if (!(serial >= 0) || serial >= last)
        return QString();
    // Round the whole serial before splitting it: 1.999999 gives 172800 seconds, so day 2 at
    // 00:00:00 rather than day 1 with 60 in the seconds place.
    const long long total = std::llround(serial * 86400.0);
    return dayAndSecondText(total / 86400, total % 86400, date1904);
}

QString xlsxIsoToDateTime(const QString& text, bool date1904)
{
    // Each piece is optional: a time follows a date after T or one space, or starts the text with
    // an optional T. The empty text and a bare offset match too, hence the two flags below.
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:(\d{4})-(\d{2})-(\d{2}))?(?:(?:^T?|(?<=\d)[T ])(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        R"((?:Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    const bool hasDate = m.hasMatch() && !m.captured(1).isEmpty();
    const bool hasTime = m.hasMatch() && !m.captured(4).isEmpty();
    if (!hasDate && !hasTime)
        return QString();
    long long days = 0;  // after serial 0
    if (hasDate) {
        const int y = m.captured(1).toInt();
        const int mo = m.captured(2).toInt();
        const int d = m.captured(3).toInt();
        // QDate rejects this day, so it is mapped to its serial before the validity test.
        if (!date1904 && y == 1900 && mo == 2 && d == 29) {
            days = 60;
        } else {
            const QDate date(y, mo, d);
            if (!date.isValid())
                return QString();
            if (date1904) {
                days = QDate(1904, 1, 1).daysTo(date);
            } else {
                days = QDate(1899, 12, 31).daysTo(date);
                if (days >= 60)
                    ++days;
            }
        }
    }
    long long secs = 0;
    if (hasTime) {
        const int h = m.captured(4).toInt();
        const int mi = m.captured(5).toInt();
        const int sec = m.captured(6).toInt();
        const bool fraction = m.captured(7).contains(QRegularExpression(QStringLiteral("[1-9]")));
        if (h > 24 || mi > 59 || sec > 59 || (h == 24 && (mi || sec || fraction)))
            return QString();
        secs = h * 3600LL + mi * 60LL + sec;
        if (!m.captured(7).isEmpty() && m.captured(7).at(0) >= QLatin1Char('5'))
            ++secs;  // half a second or more rounds up, as serials do
    }
    return dayAndSecondText(days, secs, date1904);
}

QString plainIntegerText(std::string_view t)
{
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return QString();
    for (const char c : t) {
        if (c < '0' || c > '9')
            return QString();
    }
    // All zeros, as in "-000", yield "0" and lose the sign; "-0012" keeps it and gives "-12".
    const std::size_t first = t.find_first_not_of('0');
    if (first == std::string_view::npos)
        return QStringLiteral("0");
    const std::string_view digits = t.substr(first);
    return (negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(digits.data(), int(digits.size()));
}

bool isBuiltinDateFormat(int id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian built-in date and
    // time formats (年/月/日, 时/分/秒) that Chinese spreadsheets store by number alone.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// Scans for a date or time letter that is not literal text; the first one decides, so "yyyy" is
// true at its first character and "0.00" is false.
bool isDateFormatCode(const QString& code)
{
    bool inQuotes = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            inQuotes = true;
            break;
        case '\\':  // an escaped literal
        case '_':   // a space as wide as the next character
        case '*':   // the next character repeated to fill
            ++i;
            break;
        case '[': {  // colours, conditions, locales
            const int close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return false;
            // Jump to the closing bracket, or the d of "[Red]0.00" would pass for a day.
            i = close;
            break;
        }
        case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D':
        case 'h': case 'H': case 's': case 'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

}  // namespace kiv
