#include "tables/view_fill.h"

#include <QSignalBlocker>
#include <QTableWidget>

#include <vector>

namespace kiv {

void fillViewRows(QTableWidget* bgk, const QVector<const QVector<QString>*>& columns, const QVector<int>& rows,
                  const QVector<int>& alignments)
{
    const int rowCount = rows.size();
    const int columnCount = columns.size();
    const int oldRows = bgk->rowCount();  // only cells of the old size can have items
    const int oldColumns = bgk->columnCount();
    bgk->setRowCount(rowCount);
    bgk->setColumnCount(columnCount);
    if (rowCount == 0 || columnCount == 0) return;

    // One prototype item per column carries the alignment; each cell's item is a copy of it
    // with the cell's text, which shares its data. A cell that already has an item takes the
    // prototype's whole contents, so it ends as a new item would, without a new allocation.
    // The model stays quiet meanwhile: at 100,000 rows a change signal per item costs as much
    // as the items themselves. The view hears of them once.
    std::vector<QTableWidgetItem> prototypes(static_cast<size_t>(columnCount));
    for (int j = 0; j < columnCount; ++j)
        if (const int a = alignments.value(j)) prototypes[size_t(j)].setTextAlignment(a);
    {
        const QSignalBlocker quiet(bgk->model());
        for (int i = 0; i < rowCount; ++i) {
            for (int j = 0; j < columnCount; ++j) {
                QTableWidgetItem& prototype = prototypes[size_t(j)];
                prototype.setText(columns.at(j)->at(rows.at(i)));
                if (QTableWidgetItem* item = i < oldRows && j < oldColumns ? bgk->item(i, j) : nullptr)
                    *item = prototype;
                else
                    bgk->setItem(i, j, new QTableWidgetItem(prototype));
            }
        }
    }
    Q_EMIT bgk->model()->dataChanged(bgk->model()->index(0, 0), bgk->model()->index(rowCount - 1, columnCount - 1));
}

}  // namespace kiv
