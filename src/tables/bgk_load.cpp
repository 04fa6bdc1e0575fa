/*
 * Fills a table widget from a table file that is read afresh on every load. The mode string
 * decides which rows appear and in what order, how columns are aligned and where the header labels
 * come from. Rows are chosen as a list of positions in the file, so the stored table is neither
 * filtered nor reordered itself. A missing file, a failed read or an empty selection leaves the
 * widget without rows.
 */
#include "tables/bgk_load.h"

#include "platform/user_dialogs.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/view_fill.h"

#include <QFileInfo>
#include <QHeaderView>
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
    // Bounds are inclusive and compared as text, so they must share the stored format: "2024-9-1"
    // would sort after "2024-10-01". Walking backwards puts the last stored row first.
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

    const int columnCount = stored.columnCount();
    const bool records = t_i == QLatin1String("t1");
    const bool templates = t_i == QLatin1String("t4");
    // These point into `stored`, which must stay alive and unchanged until fillViewRows returns.
    QVector<const QVector<QString>*> columns;
    QVector<int> alignments;
    for (int j = 0; j < columnCount; ++j) {
        columns << &stored.column(j);
        int alignment = 0;
        if (records && j == 2) alignment = Qt::AlignCenter;
        if (records && j == 3) alignment = Qt::AlignRight | Qt::AlignVCenter;
        // Replaces whatever was picked above: the first column goes left, the others are centred.
        if (templates) alignment = j == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
        alignments << alignment;
    }
    fillViewRows(bgk_i, columns, shown, alignments);
    // Qt ignores labels beyond the widget's column count, so the columns must exist by now.
    bgk_i->setHorizontalHeaderLabels(templates ? stored.columnNames() : str_bt);

    bgk_i->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bgk_i->setSelectionBehavior(QAbstractItemView::SelectRows);
    bgk_i->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace kiv
