#pragma once
// The records view as the page's handlers change it: rows in place, query results.
#include <QStringList>
#include <QVector>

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

}  // namespace kiv
