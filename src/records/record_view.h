#pragma once
// The records view as the page's handlers change it: rows in place, query results; and
// the amount as the form's box shows it.
#include <QStringList>
#include <QVector>

class QDoubleSpinBox;
class QTableWidget;

namespace kiv {

class Table;

// The texts of the items of one row, left to right; cells without an item are left out.
QStringList rowItemTexts(const QTableWidget* bgk, int row);

// New items for the eight texts in `row`, the date centred and the amount right-aligned as
// the loader sets them. A view without its columns yet gets them first.
void setRecordRow(QTableWidget* bgk, int row, const QStringList& record);

// The view filled with these stored rows, in this order, headed RECORD_FIELDS; column
// widths stay as they are.
void fillRecordsView(QTableWidget* bgk, const Table& records, const QVector<int>& rows);

// No rows left; the columns and their labels stay.
void clearRecordsView(QTableWidget* bgk);

// The box's text once what was typed is taken in, with "," between the thousands and "."
// before the cents whatever the box's locale writes ("1,234.50").
QString shownAmount(QDoubleSpinBox* box);

}  // namespace kiv
