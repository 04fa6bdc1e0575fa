#include "print_layout/money_format.h"

#include <cstdio>
#include <string>

namespace kiv {

QString formatMoney(double value)
{
    char buffer[400];  // the largest double needs 309 integer digits
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    const std::string plain(buffer);
    const std::size_t digitsStart = plain[0] == '-' ? 1 : 0;
    const std::size_t point = plain.find('.');
    if (point == std::string::npos) return QString::fromLatin1(buffer);  // inf, nan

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
