#pragma once
// How the workbook reader turns stored numbers into the texts a user sees.
#include <QString>

namespace kiv {

// The shortest decimal that reads back as `value`, in fixed notation without an exponent;
// whole numbers without a fraction ("12", not "12.0").
QString formatXlsxNumber(double value);

// A date serial as "yyyy-MM-dd HH:MM:SS", rounded to the second; the empty text when the
// serial lies outside the dates the system can show (negative, past 9999-12-31).
// The 1900 system keeps the fictitious 1900-02-29 (serial 60) that spreadsheets show.
QString xlsxSerialToDateTime(double serial, bool date1904);

// Whether a cell with this number format shows a date or a time.
bool isBuiltinDateFormat(int numFmtId);
bool isDateFormatCode(const QString& formatCode);

}  // namespace kiv
