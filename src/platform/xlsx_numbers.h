#pragma once
// How the workbook reader turns stored numbers into the texts a user sees.
#include <QString>
#include <string_view>

namespace kiv {

// The shortest decimal that reads back as `value`, in fixed notation without an exponent;
// whole numbers without a fraction ("12", not "12.0").
QString formatXlsxNumber(double value);

// A date serial as "yyyy-MM-dd HH:MM:SS", rounded to the second; the empty text when the
// serial lies outside the dates the system can show (negative, past 9999-12-31).
// The 1900 system keeps the fictitious 1900-02-29 (serial 60) that spreadsheets show.
QString xlsxSerialToDateTime(double serial, bool date1904);

// A date-time stored as ISO 8601 text ("2024-03-14T09:26:53.5", "2024-03-14", "09:26:53",
// an offset or "Z" left as written) by the same rule as a serial: "yyyy-MM-dd HH:MM:SS",
// fractions rounded to the second, a time alone on the day serial 0 shows. The empty text
// for anything else.
QString xlsxIsoToDateTime(const QString& text, bool date1904);

// A plain whole number ("-0012", "+7", "6222021234567890123") as its digits without sign
// or leading zeros, "-" kept for a value other than 0; the empty text for anything else.
QString plainIntegerText(std::string_view text);

// Whether a cell with this number format shows a date or a time.
bool isBuiltinDateFormat(int numFmtId);
bool isDateFormatCode(const QString& formatCode);

}  // namespace kiv
