#pragma once
// Chinese capitals for bank bills: amounts in words, figures with place values, bill dates,
// the overflow of the digit boxes, and where a line of a bill field must be cut.
// All are pure; the failures they name throw kiv::Error.
#include <QString>

namespace kiv::uc {

// "零壹贰叁肆伍陆柒捌玖", indexed by the digit's value.
extern const QString CAPITAL_DIGITS;

// Amount text (thousands separators and a decimal point allowed) -> Renminbi wording.
// A negative or malformed text yields one of the two messages as the result; more than
// 24 significant integer digits throws.
QString z_je(const QString& num);

// Digits (with "¥" anywhere, which is dropped) -> capitals with place values; zeros only
// give the empty text. Throws for any other character and beyond 16 places.
QString z_cn(const QString& str0);

// Year, month or day as digits -> bill-date capitals, or "无效日期" for an empty or
// non-digit text. Throws for a text of zeros only.
QString z_date(const QString& date);

// The overflow box's text ("¥" plus the leading digits that did not fit) and the number of
// digit boxes -> capitals of the value those digits stand for, or the empty text.
// Throws for max_cols below 2, a rest that is not digits, and through z_cn.
QString z_money_overflow(const QString& val_str, int max_cols);

// Number of leading code points of `zfc` whose display width stays within 2 * zf_max.
int zfc_fd(const QString& zfc, int zf_max);

}  // namespace kiv::uc
