#pragma once
// Reading what a table view shows: the handlers find stored rows by the texts of view rows.
#include <QStringList>
#include <QVector>

class QTableWidget;

namespace kiv {

// The texts of one view row, left to right; a cell without an item is the empty text.
QStringList viewRowText(const QTableWidget* bgk, int row);
// Every row of the view, top down.
QVector<QStringList> viewRowTexts(const QTableWidget* bgk);
// The distinct rows that hold a selected cell, in ascending order.
QVector<int> selectedViewRows(const QTableWidget* bgk);

// The refusals of an edit whose form a click filled from another row, or cell, than the
// current one (the arrow keys move it without filling the form).
QString formFromOtherRowText();
QString formFromOtherCellText();

}  // namespace kiv
