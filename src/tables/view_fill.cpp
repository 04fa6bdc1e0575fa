#include "tables/view_fill.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableWidget>

#include <vector>

namespace kiv {

// The items are overwritten in place, so the view must forget what the user chose among
// the old rows, as removing the rows would make it: the selection and the current cell go
// (with the signals that say so), and so does the anchor that a Shift+click extends from.
// Only setCurrentIndex resets that anchor, and only in a mode that does not extend a range
// (a held Shift would), hence NoSelection meanwhile; reset then drops the mark that
// setCurrentIndex leaves, so that focus still brings the first cell as in a fresh view.
void forgetViewChoice(QTableWidget* bgk)
{
    bgk->selectionModel()->clear();
    const QAbstractItemView::SelectionMode mode = bgk->selectionMode();
    bgk->setSelectionMode(QAbstractItemView::NoSelection);
    bgk->setCurrentIndex(QModelIndex());
    bgk->setSelectionMode(mode);
    bgk->reset();
}

void fillViewRows(QTableWidget* bgk, const QVector<const QVector<QString>*>& columns, const QVector<int>& rows,
                  const QVector<int>& alignments)
{
    const int rowCount = rows.size();
    const int columnCount = columns.size();
    const int oldRows = bgk->rowCount();  // only cells of the old size can have items
    const int oldColumns = bgk->columnCount();
    forgetViewChoice(bgk);
    bgk->setRowCount(rowCount);
    bgk->setColumnCount(columnCount);
    // A height the user dragged belonged to an old row; new rows start at the default, as
    // they would in an emptied view. Only a dragged header is walked.
    QHeaderView* heights = bgk->verticalHeader();
    const int normal = heights->defaultSectionSize();
    if (heights->length() != (heights->count() - heights->hiddenSectionCount()) * normal)
        for (int i = 0; i < heights->count(); ++i)
            if (!heights->isSectionHidden(i) && heights->sectionSize(i) != normal) heights->resizeSection(i, normal);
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
