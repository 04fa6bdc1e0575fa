/*
 * Adds units to a table file and replaces stored ones, treating two units as equal only when all
 * their fields match exactly. Columns are located by name, so their order in the file does not
 * matter and further columns are left alone. Both ways of writing rewrite the whole file from a
 * table read beforehand.
 */
#include "reference/unit_edit.h"

#include "tables/error.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QFileInfo>

namespace kiv {

namespace {

// Positions of the four unit columns in `t`, by name.
QVector<int> unitColumnsOf(const Table& t, const QString& path)
{
    QVector<int> columns;
    for (const QString& f : UNIT_FIELDS) {
        const int c = t.columnIndex(f);
        if (c < 0) throw TableError(QStringLiteral("数据文件“%1”缺少列“%2”").arg(path, f));
        columns << c;
    }
    return columns;
}

bool rowIs(const Table& t, const QVector<int>& columns, int r, const QStringList& unit)
{
    // A list of another length equals no row; the check also keeps unit.at(k) within range.
    if (unit.size() != columns.size()) return false;
    for (int k = 0; k < columns.size(); ++k)
        if (t.cell(r, columns.at(k)) != unit.at(k)) return false;
    return true;
}

}  // namespace

QStringList enteredUnit(const QStringList& fields)
{
    QStringList unit;
    // The loop variable is a copy, since remove() changes the string in place: "A B " becomes
    // "AB".
    for (QString f : fields) unit << f.remove(QLatin1Char(' '));
    return unit;
}

UnitSave saveUnit(const QString& path, const QStringList& unit)
{
    if (!QFileInfo::exists(path)) {
        writeTableFile(path, Table::fromRows(UNIT_FIELDS, {unit}));
        return UnitSave::Saved;
    }
    const Table stored = readTableFile(path);
    const QVector<int> columns = unitColumnsOf(stored, path);
    for (int r = 0; r < stored.rowCount(); ++r)
        if (rowIs(stored, columns, r, unit)) return UnitSave::Duplicate;
    writeTableFile(path, Table::concat(stored, Table::fromRows(UNIT_FIELDS, {unit})));
    return UnitSave::Saved;
}

// Members are initialised in declaration order, and unitColumns_ needs table_ already read; keep
// that order in the class.
UnitChange::UnitChange(const QString& path, const QStringList& oldUnit)
    : path_(path), table_(readTableFile(path)), unitColumns_(unitColumnsOf(table_, path))
{
    for (int r = 0; r < table_.rowCount(); ++r)
        if (rowIs(table_, unitColumns_, r, oldUnit)) matches_ << r;
}

bool UnitChange::isStored(const QStringList& unit) const
{
    for (int r = 0; r < table_.rowCount(); ++r)
        if (rowIs(table_, unitColumns_, r, unit)) return true;
    return false;
}

// Does not look for an equal unit itself; isStored() answers that beforehand. Fields missing from
// newUnit are stored as empty texts.
void UnitChange::apply(const QStringList& newUnit)
{
    Table changed = table_;
    for (int r : matches_)
        for (int k = 0; k < unitColumns_.size(); ++k) changed.setCell(r, unitColumns_.at(k), newUnit.value(k));
    writeTableFile(path_, changed);
    table_ = changed;
}

}  // namespace kiv
