#pragma once
// Storing a picked template: the saved row, its merge into the template table and the
// name of the workbook copy.
#include "tables/table.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace kiv {

// One row in the template table's 39 columns: the bill name, the trimmed texts of the
// fields (empty for a field without a text) and the margin "0,0".
Table savedTemplateRow(const QString& billName, const QHash<QString, QString>& fieldTexts);

// Position of the first stored template of that exact bill name, -1 when none. Throws
// TableError when the table has no "票据名称" column.
int findTemplateRow(const Table& stored, const QString& billName);

// The stored table with row `r` taking every value of `savedRow` column by column (a
// column the table lacks is added); other rows, row order and column order unchanged.
Table replaceTemplateRow(Table stored, int r, const Table& savedRow);

// The stored rows, then the saved row, columns matched by name in the stored order.
Table appendTemplateRow(const Table& stored, const Table& savedRow);

// "坐标数据_" + seconds + ".xlsx": the local date and time counted as if it were UTC.
QString sideWorkbookName(const QDateTime& now);

}  // namespace kiv
