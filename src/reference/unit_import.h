#pragma once
// Payee or payer units from a workbook's first sheet: the header check, the row checks and
// the merge into the stored units.
#include "tables/table.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kiv {

struct UnitSheetCheck {
    bool headerOk = false;     // the titles are exactly the four unit columns, in order
    QStringList errorMessages; // blank names first, then repeats, each in row order
    Table valid;               // the rows kept, in sheet order
};

// `sheet`: the header row, then the data rows (as the xlsx reader gives them).
UnitSheetCheck checkUnitSheet(const QVector<QStringList>& sheet);

// The refusal text for a wrong header.
QString unitHeaderText();

// Stored units then `valid`; of equal rows only the last stays, where it stood.
Table mergeUnits(const Table& stored, const Table& valid);

}  // namespace kiv
