#include "tables/bgk_load.h"

#include "platform/user_dialogs.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QSignalBlocker>

namespace kiv {

BgkLoad::BgkLoad(const QString& pathfile_, QTableWidget* bgk_i_, const QStringList& str_bt_, const QString& t_i_,
                 std::optional<QString> date1_, std::optional<QString> date2_)
    : pathfile(pathfile_), bgk_i(bgk_i_), str_bt(str_bt_), t_i(t_i_), date1(std::move(date1_)),
      date2(std::move(date2_))
{
}

Table BgkLoad::viewRows(const Table& stored) const
{
    if (t_i != QLatin1String("t1")) return stored;
    if (!date1 || !date2) throw TableError(QStringLiteral("读取开票数据时缺少日期范围"));
    const QVector<QString>& dates = stored.column(QStringLiteral("日期"));  // throws when absent
    const QString& low = *date1;
    const QString& high = *date2;
    return stored.filtered([&](int r) { return low <= dates.at(r) && dates.at(r) <= high; }).reversed();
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
    Table rows;
    try {
        rows = viewRows(readTableFile(pathfile));
    } catch (...) {
        clearRows();  // never leave the rows of the file shown before
        throw;
    }
    if (rows.rowCount() == 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("无数据！"));
        clearRows();
        return;
    }

    const int rowCount = rows.rowCount();
    const int columnCount = rows.columnCount();
    bgk_i->setRowCount(rowCount);
    bgk_i->setColumnCount(columnCount);
    const bool records = t_i == QLatin1String("t1");
    const bool templates = t_i == QLatin1String("t4");
    bgk_i->setHorizontalHeaderLabels(templates ? rows.columnNames() : str_bt);

    // Items get text and alignment before they enter the view, and the model stays quiet while
    // they do: at 100,000 rows a change signal per item costs as much as the items themselves.
    // The view hears of them once.
    QVector<int> alignments(columnCount, 0);
    for (int j = 0; j < columnCount; ++j) {
        if (records && j == 2) alignments[j] = Qt::AlignCenter;
        if (records && j == 3) alignments[j] = Qt::AlignRight | Qt::AlignVCenter;
        if (templates) alignments[j] = j == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    }
    {
        QAbstractItemModel* model = bgk_i->model();
        const QSignalBlocker quiet(model);
        for (int i = 0; i < rowCount; ++i) {
            for (int j = 0; j < columnCount; ++j) {
                auto* item = new QTableWidgetItem(rows.cell(i, j));
                if (alignments[j]) item->setTextAlignment(alignments[j]);
                bgk_i->setItem(i, j, item);
            }
        }
    }
    Q_EMIT bgk_i->model()->dataChanged(bgk_i->model()->index(0, 0), bgk_i->model()->index(rowCount - 1, columnCount - 1));

    bgk_i->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bgk_i->setSelectionBehavior(QAbstractItemView::SelectRows);
    bgk_i->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace kiv
