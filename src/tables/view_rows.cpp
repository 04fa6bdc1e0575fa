/*
 * Copies a table widget's cell texts and selected row numbers into plain lists, which stay as they
 * were when the view is later sorted or refilled.
 */
#include "tables/view_rows.h"

#include <QItemSelectionModel>
#include <QTableWidget>
#include <algorithm>

namespace kiv {

QStringList viewRowText(const QTableWidget* bgk, int row)
{
    QStringList texts;
    texts.reserve(bgk->columnCount());
    for (int c = 0; c < bgk->columnCount(); ++c) {
        const QTableWidgetItem* item = bgk->item(row, c);
        // A missing item still adds an entry, so texts[c] belongs to column c.
        texts << (item ? item->text() : QString());
    }
    return texts;
}

QVector<QStringList> viewRowTexts(const QTableWidget* bgk)
{
    QVector<QStringList> rows;
    rows.reserve(bgk->rowCount());
    for (int r = 0; r < bgk->rowCount(); ++r) rows << viewRowText(bgk, r);
    return rows;
}

QVector<int> selectedViewRows(const QTableWidget* bgk)
{
    QVector<int> rows;
    for (const QModelIndex& index : bgk->selectionModel()->selectedIndexes()) rows << index.row();
    // A row comes once per selected cell, and unique drops only neighbouring repeats, so sorting
    // goes first: 4, 1, 4 becomes 1, 4, 4, then 1, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString formFromOtherRowText()
{
    return QStringLiteral("所选的行不是输入框中的数据，请单击要修改的数据！");
}

QString formFromOtherCellText()
{
    return QStringLiteral("所选的单元格不是输入框中的数据，请单击要修改的单元格！");
}

}  // namespace kiv
