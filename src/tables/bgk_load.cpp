#include "tables/bgk_load.h"

#include "platform/user_dialogs.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include <numeric>

namespace kiv {

BgkLoad::BgkLoad(const QString& pathfile_, QTableWidget* bgk_i_, const QStringList& str_bt_, const QString& t_i_,
                 std::optional<QString> date1_, std::optional<QString> date2_)
    : pathfile(pathfile_), bgk_i(bgk_i_), str_bt(str_bt_), t_i(t_i_), date1(std::move(date1_)),
      date2(std::move(date2_))
{
}

QVector<int> BgkLoad::viewRows(const Table& stored) const
{
    QVector<int> shown;
    if (t_i != QLatin1String("t1")) {
        shown.resize(stored.rowCount());
        std::iota(shown.begin(), shown.end(), 0);
        return shown;
    }
    if (!date1 || !date2) throw TableError(QStringLiteral("读取开票数据时缺少日期范围"));
    const QVector<QString>& dates = stored.column(QStringLiteral("日期"));  // throws when absent
    const QString& low = *date1;
    const QString& high = *date2;
    for (int r = stored.rowCount() - 1; r >= 0; --r)
        if (low <= dates.at(r) && dates.at(r) <= high) shown.push_back(r);
    return shown;
}

void BgkLoad::clearRows()
{
    bgk_i->clearContents();
    // Rows go from the end; setRowCount does exactly that without one header update per row.
    bgk_i->setRowCount(0);
}

void BgkLoad::bgk_load()
{
    if (!QFileInfo(pathfile).isFile()) {
        clearRows();
        showInformation(this, QStringLiteral("提示"), QStringLiteral("无数据文件！"));
        return;
    }
    Table stored;
    QVector<int> shown;  // positions in the file, in the order shown
    try {
        stored = readTableFile(pathfile);
        shown = viewRows(stored);
    } catch (...) {
        clearRows();  // never leave the rows of the file shown before
        throw;
    }
    if (shown.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("无数据！"));
        clearRows();
        return;
    }

    const int rowCount = shown.size();
    const int columnCount = stored.columnCount();
    const int oldRows = bgk_i->rowCount();  // only cells of the old size can have items
    const int oldColumns = bgk_i->columnCount();
    bgk_i->setRowCount(rowCount);
    bgk_i->setColumnCount(columnCount);
    const bool records = t_i == QLatin1String("t1");
    const bool templates = t_i == QLatin1String("t4");
    bgk_i->setHorizontalHeaderLabels(templates ? stored.columnNames() : str_bt);

    // One prototype item per column carries the alignment; each cell's item is a copy of it
    // with the cell's text, which shares its data. A cell that already has an item takes the
    // prototype's whole contents, so it ends as a new item would, without a new allocation.
    // The model stays quiet meanwhile: at 100,000 rows a change signal per item costs as much
    // as the items themselves. The view hears of them once.
    std::vector<QTableWidgetItem> prototypes(static_cast<size_t>(columnCount));
    for (int j = 0; j < columnCount; ++j) {
        int alignment = 0;
        if (records && j == 2) alignment = Qt::AlignCenter;
        if (records && j == 3) alignment = Qt::AlignRight | Qt::AlignVCenter;
        if (templates) alignment = j == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
        if (alignment) prototypes[size_t(j)].setTextAlignment(alignment);
    }
    {
        const QSignalBlocker quiet(bgk_i->model());
        for (int i = 0; i < rowCount; ++i) {
            for (int j = 0; j < columnCount; ++j) {
                QTableWidgetItem& prototype = prototypes[size_t(j)];
                prototype.setText(stored.cell(shown.at(i), j));
                if (QTableWidgetItem* item = i < oldRows && j < oldColumns ? bgk_i->item(i, j) : nullptr)
                    *item = prototype;
                else
                    bgk_i->setItem(i, j, new QTableWidgetItem(prototype));
            }
        }
    }
    Q_EMIT bgk_i->model()->dataChanged(bgk_i->model()->index(0, 0), bgk_i->model()->index(rowCount - 1, columnCount - 1));

    bgk_i->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bgk_i->setSelectionBehavior(QAbstractItemView::SelectRows);
    bgk_i->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace kiv
