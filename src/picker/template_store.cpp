/*
 * Turns picked field texts into a one-row table and merges it into a stored one, all in memory.
 * The bill name decides the route: findTemplateRow gives the index that replaceTemplateRow needs,
 * or -1, in which case appendTemplateRow applies.
 */
#include "picker/template_store.h"

#include "tables/kiv_w.h"

namespace kiv {

Table savedTemplateRow(const QString& billName, const QHash<QString, QString>& fieldTexts)
{
    QStringList row;
    for (const QString& column : TEMPLATE_FIELDS) {
        if (column == QStringLiteral("票据名称"))
            row << billName;
        else if (column == QStringLiteral("整体边距"))
            row << QStringLiteral("0,0");
        else
            row << fieldTexts.value(column).trimmed();
    }
    return Table::fromRows(TEMPLATE_FIELDS, {row});
}

int findTemplateRow(const Table& stored, const QString& billName)
{
    const int c = stored.columnIndex(QStringLiteral("票据名称"));
    if (c < 0) throw TableError(QStringLiteral("坐标数据文件没有“票据名称”列"));
    for (int r = 0; r < stored.rowCount(); ++r)
        if (stored.cell(r, c) == billName) return r;
    return -1;
}

Table replaceTemplateRow(Table stored, int r, const Table& savedRow)
{
    for (int c = 0; c < savedRow.columnCount(); ++c) {
        const QString& name = savedRow.columnName(c);
        if (!stored.hasColumn(name)) stored.addColumn(name);
        stored.setCell(r, stored.columnIndex(name), savedRow.cell(0, c));
    }
    return stored;
}

Table appendTemplateRow(const Table& stored, const Table& savedRow)
{
    return Table::concat(stored, savedRow);
}

QString sideWorkbookName(const QDateTime& now)
{
    // The epoch count is UTC, so the zone offset is added to follow the wall clock: 08:00 on 1
    // January 1970 at UTC+8 is 0 + 28800, giving 坐标数据_28800.xlsx.
    const qint64 seconds = now.toSecsSinceEpoch() + now.offsetFromUtc();
    return QStringLiteral("坐标数据_%1.xlsx").arg(seconds);
}

}  // namespace kiv
