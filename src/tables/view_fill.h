#pragma once
// Filling a table view with stored rows fast enough for 100,000 records.
#include <QString>
#include <QVector>

class QTableWidget;

namespace kiv {

// Shows `rows` (positions in the columns, in the order shown) of `columns` in `bgk`, one
// item per cell with its column's alignment (0 for none). The view gets exactly that many
// rows and columns; headers are the caller's. Nothing stays selected or current, as after
// clearing the view and filling it from scratch.
void fillViewRows(QTableWidget* bgk, const QVector<const QVector<QString>*>& columns, const QVector<int>& rows,
                  const QVector<int>& alignments);

// What the user chose in `bgk` (selection, current cell, the anchor of a Shift+click) is
// forgotten, with the view's signals, as if its rows had been removed. For any filler that
// puts other rows where the chosen ones stood.
void forgetViewChoice(QTableWidget* bgk);

}  // namespace kiv
