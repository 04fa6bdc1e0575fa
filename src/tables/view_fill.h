#pragma once
// Filling a table view with stored rows fast enough for 100,000 records.
#include <QString>
#include <QVector>

class QTableWidget;

namespace kiv {

// Shows `rows` (positions in the columns, in the order shown) of `columns` in `bgk`, one
// item per cell with its column's alignment (0 for none). The view gets exactly that many
// rows and columns; headers are the caller's.
void fillViewRows(QTableWidget* bgk, const QVector<const QVector<QString>*>& columns, const QVector<int>& rows,
                  const QVector<int>& alignments);

}  // namespace kiv
