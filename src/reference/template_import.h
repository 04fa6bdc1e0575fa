#pragma once
// Coordinate templates from a workbook's first sheet: the column check, the row checks and
// the merge into the stored templates.
#include "tables/table.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kiv {

struct TemplateSheetCheck {
    // Template columns the header lacks, in template column order; when any is missing the
    // sheet is refused and nothing below is filled.
    QStringList missingColumns;
    // One text per rejection, in the order found.
    QStringList errorMessages;
    // The accepted rows in sheet order, with the template columns in their own order.
    Table accepted;
};

// `sheet`: the header row, then the data rows (as the xlsx reader gives them). A row is
// refused for an empty bill name, for a bill name another row also bears (every bearer),
// and for a broken template rule.
TemplateSheetCheck checkTemplateSheet(const QVector<QStringList>& sheet);

// The refusal text for missing columns.
QString missingColumnsText(const QStringList& missing);

// The stored templates with `accepted` merged in: the stored columns first, missing template
// columns appended empty; of rows with equal bill names only the last stays, so an imported
// template replaces the stored one and stands after the stored rows that were kept.
Table mergeTemplates(const Table& stored, const Table& accepted);

}  // namespace kiv
