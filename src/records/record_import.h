#pragma once
// Bringing the rows of a record workbook into the stored form: the header check, the
// three stages (bill name, date, amount), the warning text and the merge.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kiv {

class Table;

// The cleaned text, or the reason the cell is refused (then `text` is empty).
struct Cleaned {
    QString text;
    QString reason;
    bool ok() const { return reason.isEmpty(); }
};

// "yyyy-MM-dd" from a date cell: blanks dropped, "/", "\\", "年", "月" as "-", "日"
// dropped. The date ends where a time of day begins after a blank or "T" of the cell (or
// right after a full "yyyy-MM-dd"); nothing else may follow. A null text counts as empty.
Cleaned clean_date(const QString& date_str);
// "1,234.50" from an amount cell: blanks, "¥" "￥" "元" dropped, full-width digits and
// "．" read by value, "," and "，" only between groups of three whole digits; a sign, any
// other character or comma, a second point, a zero amount or more than 13 whole digits
// refuse it.
Cleaned clean_amount(const QString& amount_str);

// Most text the eight columns of a workbook may hold: one shared text referenced by
// millions of cells must not fill the memory.
constexpr qint64 kMaxImportChars = qint64(64) << 20;
// Throws Error when the sheet has no header row, fewer than eight columns, or more text
// than kMaxImportChars in its first eight columns.
void requireImportableSheet(const QVector<QStringList>& sheet, qint64 maxChars = kMaxImportChars);
// Whether the first eight titles are RECORD_FIELDS in order.
bool hasRecordHeader(const QVector<QStringList>& sheet);
QString headerRefusalText();

struct ImportCheck {
    QVector<QStringList> valid;  // accepted rows, eight cleaned texts each, in sheet order
    QStringList messages;        // one per refused row: bill names, then dates, then amounts
};
// The data rows (under the header) through the three stages; `names` are the bill names
// that have a template.
ImportCheck checkImportRows(const QVector<QStringList>& sheet, const QSet<QString>& names);

// The warning: the first `shown` messages and, when there are more, how many were left out.
QString importWarningText(const QStringList& messages, int shown = 20);

// The table to store: the accepted rows alone when nothing is stored; else the stored rows
// then the accepted ones, of each group of equal rows only the last kept.
Table mergeImported(const std::optional<Table>& stored, const QVector<QStringList>& valid);

}  // namespace kiv
