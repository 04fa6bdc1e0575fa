/*
 * Checks a sheet of units and merges the kept rows into the stored ones. A header that differs in
 * any title or in order ends the check with headerOk false; otherwise rows with blank names go
 * first, then repeats among the rest.
 */
#include "reference/unit_import.h"

#include "tables/kiv_w.h"

#include <QSet>

namespace kiv {

UnitSheetCheck checkUnitSheet(const QVector<QStringList>& sheet)
{
    UnitSheetCheck result;
    if (sheet.isEmpty() || sheet.first() != UNIT_FIELDS) return result;
    result.headerOk = true;

    QVector<QStringList> named;
    QVector<int> rowNumbers;
    for (int i = 1; i < sheet.size(); ++i) {
        const QStringList& row = sheet.at(i);
        if (row.value(0).trimmed().isEmpty()) {
            result.errorMessages << QStringLiteral("第%1行\"单位名称\"为空。").arg(i);
            continue;
        }
        named << row.mid(0, UNIT_FIELDS.size());
        // Skipped rows shift the positions in `named`: if row 2 is blank and row 3 repeats row 1,
        // the message must say 3, not 2.
        rowNumbers << i;
    }

    QVector<QStringList> kept;
    QSet<QStringList> seen;
    for (int k = 0; k < named.size(); ++k) {
        const QStringList& row = named.at(k);
        if (seen.contains(row)) {
            result.errorMessages << QStringLiteral("第%1行数据完全重复：%2。").arg(rowNumbers.at(k)).arg(row.join(QLatin1Char('|')));
            continue;
        }
        seen.insert(row);
        kept << row;
    }
    result.valid = Table::fromRows(UNIT_FIELDS, kept);
    return result;
}

QString unitHeaderText()
{
    return QStringLiteral("      导入模板错误！表头及顺序如下：\n") + UNIT_FIELDS.join(QLatin1Char('|'));
}

Table mergeUnits(const Table& stored, const Table& valid)
{
    // No key column is given, so units sharing a name but differing elsewhere both stay.
    return Table::concat(stored, valid).dropDuplicates(Table::Keep::Last);
}

}  // namespace kiv
