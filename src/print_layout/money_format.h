#pragma once
// Amounts as the records show them: two decimals, digits grouped by three with ",".
#include <QString>

namespace kiv {

// The binary value rounded as printf rounds it (0.125 -> "0.12", 2.675 -> "2.67",
// 999.995 -> "1,000.00"); a leading "-" for negatives.
QString formatMoney(double value);

}  // namespace kiv
