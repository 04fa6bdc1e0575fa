#pragma once
// The rules a coordinate template must pass before it is stored: the template import checks
// every sheet row with them, the template page's cell edit the changed row, the picker what
// the user picked.
#include <QHash>
#include <QString>

namespace kiv {

class Table;

// Column name -> cell text; a column the row lacks reads as the empty text.
using TemplateRow = QHash<QString, QString>;

struct RowVerdict {
    bool ok = true;
    QString message;  // the first broken rule, in the user's words; empty when ok
};

// Checks bill name, amount-box count (at most one box fewer than MONEY_FIELDS, as printing
// needs), overall margin, the optional fields, then the first count + 1 amount boxes, and
// stops at the first failure. Messages name the row as rowIndex + 1. Never throws: an
// unexpected failure is itself a verdict.
RowVerdict validateTemplateRow(const TemplateRow& row, int rowIndex);

// Row r of a table as a TemplateRow.
TemplateRow templateRowOf(const Table& table, int r);

// Whole-text checks: a CoordinateSpec (the language of RE_ZB_FORMAT) and the overall margin
// ("^\d+,\d+$"); digits are any Unicode decimal digits, and, as those patterns' "$" allows,
// one final line feed may follow.
bool isCoordinateSpecText(const QString& text);
bool isMarginText(const QString& text);

// The amount-box count of a "金额栏数" text: decimal digits of any script, counted by value
// and capped at `cap` (a count too large for an integer is still a count). False when the
// text is empty, holds anything but digits, or is 0.
bool amountBoxCount(const QString& text, int cap, int* count);

}  // namespace kiv
