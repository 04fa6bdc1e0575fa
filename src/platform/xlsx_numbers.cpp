#include "platform/xlsx_numbers.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kiv {

QString formatXlsxNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");  // also -0
    if (!std::isfinite(value))
        return value != value ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);  // e.g. "-1.5e-07"
    const std::size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int point = exponent + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    const int n = int(digits.size());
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

QString xlsxSerialToDateTime(double serial, bool date1904)
{
    constexpr double kLastSerial1900 = 2958466.0;  // 10000-01-01
    const double last = date1904 ? kLastSerial1900 - 1462 : kLastSerial1900;
    if (!(serial >= 0) || serial >= last)
        return QString();
    const long long total = std::llround(serial * 86400.0);
    long long days = total / 86400;
    const long long secs = total % 86400;
    if (days >= (long long)last)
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
        if (days > 60)
            --days;
        date = QDate(1899, 12, 31).addDays(days);
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")) + time;
}

bool isBuiltinDateFormat(int id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian built-in date and
    // time formats (年/月/日, 时/分/秒) that Chinese spreadsheets store by number alone.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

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
