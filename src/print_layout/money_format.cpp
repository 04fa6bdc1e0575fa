#include "print_layout/money_format.h"

#include <charconv>
#include <string>

namespace kiv {

QString formatMoney(double value)
{
    // to_chars rounds as printf does but never looks at the process locale.
    char buffer[400];  // the largest double needs 309 integer digits
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    const std::string plain(buffer, written.ptr);
    const std::size_t digitsStart = plain[0] == '-' ? 1 : 0;
    const std::size_t point = plain.find('.');
    if (point == std::string::npos) return QString::fromLatin1(plain.c_str());  // inf, nan

    std::string grouped = plain.substr(0, digitsStart);
    const std::size_t intDigits = point - digitsStart;
    for (std::size_t i = 0; i < intDigits; ++i) {
        if (i > 0 && (intDigits - i) % 3 == 0) grouped += ',';
        grouped += plain[digitsStart + i];
    }
    grouped += plain.substr(point);
    return QString::fromLatin1(grouped.c_str());
}

}  // namespace kiv
