#pragma once
// Looking up stored rows by patterns on named columns, and showing the result in a view.
#include "tables/table.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QTableWidget;

namespace kiv {

// A pattern (Perl-style, searched anywhere in the cell, case-sensitive) on one column;
// an empty pattern sets no condition.
struct ColumnPattern {
    QString column;
    QString pattern;
    QString label;  // names the field when the pattern is not valid
};

// The rows whose cells match every pattern, in stored order. Throws Error naming the field
// whose pattern is invalid or exceeds the engine's match limit on some row, and when a
// column is absent.
Table queryRows(const Table& stored, const QVector<ColumnPattern>& patterns);

// Shows `rows` with these header labels (as far as there are columns): items without
// alignment, read-only, whole rows selected, last column stretched; widths stay.
void showQueryResult(QTableWidget* view, const Table& rows, const QStringList& labels);

// Removes every item, then every row; columns and header labels stay.
void emptyView(QTableWidget* view);

}  // namespace kiv
