#pragma once
// Header-click sorting of a table view: the keys, the order of a row snapshot, and the
// widget sort that reads the cells, orders them and writes them back.
#include <QString>
#include <QStringList>
#include <QVector>
#include <string>

class QTableWidget;

namespace kiv {

// Value of a numeric cell: only ASCII digits and points count, a second point and those
// after it are dropped ("1,234.56" -> 1234.56, "-5" -> 5, "1.2.3" -> 1.23). A text that
// leaves no digit ("", "abc", ".", "..") ranks as 0.
double numericSortKey(const QString& text);

// Per-character pinyin key flattened so that plain comparison of two keys is the
// element-by-element comparison in code-point order, a key that begins the other first.
using TextSortKey = std::u32string;
TextSortKey textSortKey(const QString& text);

// Code-point order of two texts (QString compares UTF-16 units).
bool codePointLess(const QString& a, const QString& b);

// Stable order of `rows` (positions into it) by column `sortColumn`: by number when that
// column is in `numericColumns`, else by text key. Equal keys keep their order in both directions.
QVector<int> sortedRowOrder(const QVector<QStringList>& rows, const QVector<int>& numericColumns,
                            int sortColumn, bool ascending);

// The header-click sort of a table widget. Advances `clickCounter` (odd: ascending, even:
// descending), switches the sort indicator on and sets it to this column and direction, and puts the rows in their new order with
// the loader's alignment: `recordsAlignment` gives column 2 centred and column 3
// right-aligned as the records view has them, every other cell none. A cell without an
// item reads as, and becomes, an empty text. The selected rows and the current cell go with
// their rows to the new places, and a Shift+click extends from the current cell.
void xsk_sort(QTableWidget* table, const QVector<int>& int_col, int col_index, int& clickCounter,
              bool recordsAlignment);

}  // namespace kiv
