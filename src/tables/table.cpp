/*
 * Holds a table by columns and offers edits in place as well as derived tables. The row count is
 * kept apart from the columns, so each change of rows must leave all columns equally long and the
 * count in step. Edits of whole rows therefore check the width before they touch a cell.
 * Filtering, reversing, sorting and dropping duplicates each work out a list of row positions and
 * let rowsAt build the result from it. Lookup by name takes the first column of that name.
 */
#include "tables/table.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace kiv {

Table::Table(const QStringList& columnNames)
{
    for (const QString& n : columnNames) columns_.push_back({n, ColumnType::Text, {}});
}

Table Table::fromRows(const QStringList& columnNames, const QVector<QStringList>& rows)
{
    Table t(columnNames);
    t.reserveRows(rows.size());
    for (const QStringList& r : rows) t.appendRow(r);
    return t;
}

QStringList Table::columnNames() const
{
    QStringList names;
    names.reserve(columns_.size());
    for (const Column& c : columns_) names << c.name;
    return names;
}

int Table::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name) return i;
    return -1;
}

const QString& Table::cell(int row, const QString& columnName) const
{
    // An absent column throws, but the row is not checked here: the caller must pass one from 0 to
    // rowCount() - 1.
    return column(columnName).at(row);
}

const QVector<QString>& Table::column(const QString& name) const
{
    const int c = columnIndex(name);
    if (c < 0) throw TableError(QStringLiteral("缺少列“%1”").arg(name));
    return columns_[c].cells;
}

void Table::setCell(int row, int col, const QString& text)
{
    // Checked before the write, so a bad position throws and the table stays as it was.
    if (row < 0 || row >= rows_ || col < 0 || col >= columns_.size())
        throw TableError(QStringLiteral("单元格位置超出表格范围"));
    columns_[col].cells[row] = text;
}

QStringList Table::row(int r) const
{
    QStringList out;
    out.reserve(columns_.size());
    for (const Column& c : columns_) out << c.cells.at(r);
    return out;
}

void Table::addColumn(const QString& name, ColumnType type, const QString& fill)
{
    columns_.push_back({name, type, QVector<QString>(rows_, fill)});
}

void Table::addColumn(const QString& name, ColumnType type, QVector<QString> cells)
{
    // The first column sets the row count; each later one must match it, or the columns would
    // differ in length.
    if (columns_.isEmpty()) {
        rows_ = cells.size();
    } else if (cells.size() != rows_) {
        throw TableError(QStringLiteral("列“%1”的行数与表格不符").arg(name));
    }
    columns_.push_back({name, type, std::move(cells)});
}

void Table::reserveRows(int n)
{
    for (Column& c : columns_) c.cells.reserve(n);
}

void Table::checkWidth(const QStringList& cells) const
{
    if (cells.size() != columns_.size())
        throw TableError(QStringLiteral("数据列数(%1)与表格列数(%2)不符").arg(cells.size()).arg(columns_.size()));
}

void Table::appendRow(const QStringList& cells)
{
    // Must come before the loop: a throw halfway through would leave some columns one cell longer
    // than others.
    checkWidth(cells);
    for (int i = 0; i < columns_.size(); ++i) columns_[i].cells.push_back(cells[i]);
    ++rows_;
}

void Table::replaceRow(int r, const QStringList& cells)
{
    checkWidth(cells);
    if (r < 0 || r >= rows_) throw TableError(QStringLiteral("行位置超出表格范围"));
    for (int i = 0; i < columns_.size(); ++i) columns_[i].cells[r] = cells[i];
}

void Table::removeRows(const QVector<int>& positions)
{
    if (positions.isEmpty()) return;
    // One mark per row makes order and repeats irrelevant, and positions outside the table are
    // skipped. For five rows and positions 3, 1, 1 the marks fall on 1 and 3, so rows 0, 2 and 4
    // stay and the count becomes 3.
    QVector<bool> drop(rows_, false);
    for (int p : positions)
        if (p >= 0 && p < rows_) drop[p] = true;
    for (Column& c : columns_) {
        QVector<QString> kept;
        kept.reserve(rows_);
        // The cells can be moved because the old vector is replaced right after. Writing access
        // detaches a shared QVector first, so a copy of this table keeps its texts.
        for (int r = 0; r < rows_; ++r)
            if (!drop[r]) kept.push_back(std::move(c.cells[r]));
        c.cells = std::move(kept);
    }
    rows_ = int(std::count(drop.begin(), drop.end(), false));
}

bool Table::rowEquals(int r, const QStringList& cells) const
{
    // Another width means not equal rather than an error, so findRow answers -1 for a row that
    // could not be stored here.
    if (cells.size() != columns_.size()) return false;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].cells.at(r) != cells[i]) return false;
    return true;
}

int Table::findRow(const QStringList& cells, const QSet<int>& taken) const
{
    // Compares row by row from the top, so the cost grows with the table; `taken` lets a caller
    // pair equal rows one to one.
    for (int r = 0; r < rows_; ++r)
        if (!taken.contains(r) && rowEquals(r, cells)) return r;
    return -1;
}

Table Table::rowsAt(const QVector<int>& positions) const
{
    // Takes the positions in the order given, and a repeated position gives a repeated row. Names
    // and types of the columns carry over. Each position must be a valid row.
    Table t;
    for (const Column& c : columns_) {
        QVector<QString> cells;
        cells.reserve(positions.size());
        for (int p : positions) cells.push_back(c.cells.at(p));
        t.columns_.push_back({c.name, c.type, std::move(cells)});
    }
    t.rows_ = positions.size();
    return t;
}

Table Table::filtered(const std::function<bool(int)>& keep) const
{
    QVector<int> pos;
    for (int r = 0; r < rows_; ++r)
        if (keep(r)) pos.push_back(r);
    return rowsAt(pos);
}

Table Table::selectColumns(const QStringList& names) const
{
    Table t;
    for (const QString& n : names) {
        const int c = columnIndex(n);
        if (c < 0) throw TableError(QStringLiteral("缺少列“%1”").arg(n));
        // Copies the column with its type, so the result follows the order of `names` and not the
        // order in this table.
        t.columns_.push_back(columns_[c]);
    }
    // Without columns there are no rows either, so the count must not be taken over.
    t.rows_ = t.columns_.isEmpty() ? 0 : rows_;
    return t;
}

Table Table::reversed() const
{
    QVector<int> pos(rows_);
    // Four rows give the positions 3, 2, 1, 0.
    for (int r = 0; r < rows_; ++r) pos[r] = rows_ - 1 - r;
    return rowsAt(pos);
}

void Table::stableSort(const std::function<bool(int, int)>& less)
{
    QVector<int> order(rows_);
    std::iota(order.begin(), order.end(), 0);
    // `less` gets positions in the unsorted table, which stays unchanged until the whole order is
    // known. It may therefore read this table's cells or a vector built alongside them.
    std::stable_sort(order.begin(), order.end(), less);
    *this = rowsAt(order);
}

Table Table::concat(const Table& a, const Table& b)
{
    Table t;
    QStringList names = a.columnNames();
    for (const Column& c : b.columns_)
        if (!names.contains(c.name)) names << c.name;
    // Every name comes from `a` or `b`, so at least one index is valid. With columns A, B and two
    // rows in `a`, and B, C and one row in `b`, the result has A, B, C and three rows: A ends with
    // one empty cell and C starts with two.
    for (const QString& n : names) {
        const int ia = a.columnIndex(n);
        const int ib = b.columnIndex(n);
        Column col;
        col.name = n;
        // Where both tables have the column, the type in `a` wins.
        col.type = ia >= 0 ? a.columns_[ia].type : b.columns_[ib].type;
        col.cells.reserve(a.rows_ + b.rows_);
        if (ia >= 0) col.cells += a.columns_[ia].cells;
        else col.cells += QVector<QString>(a.rows_);
        if (ib >= 0) col.cells += b.columns_[ib].cells;
        else col.cells += QVector<QString>(b.rows_);
        t.columns_.push_back(std::move(col));
    }
    t.rows_ = names.isEmpty() ? 0 : a.rows_ + b.rows_;
    return t;
}

Table Table::dropDuplicates(Keep keep, const QString& keyColumn) const
{
    // -1 stands for the whole row as key; a column that was named but is absent throws instead of
    // falling back to that.
    const int key = keyColumn.isEmpty() ? -1 : columnIndex(keyColumn);
    if (!keyColumn.isEmpty() && key < 0) throw TableError(QStringLiteral("缺少列“%1”").arg(keyColumn));
    // The cells themselves, not a joined text: no separator can make two different rows equal.
    auto rowKey = [&](int r) { return key >= 0 ? QStringList{columns_[key].cells.at(r)} : row(r); };
    QVector<QStringList> keys(rows_);
    QHash<QStringList, int> chosen;  // key -> row kept
    for (int r = 0; r < rows_; ++r) {
        keys[r] = rowKey(r);
        // First inserts a key once, while Last overwrites it with each later row. For x, y, x,
        // First keeps rows 0 and 1 and gives x, y; Last keeps rows 1 and 2 and gives y, x.
        if (keep == Keep::Last || !chosen.contains(keys[r])) chosen.insert(keys[r], r);
    }
    QVector<int> pos;
    // The second pass goes by row position, because a QHash has no dependable order.
    for (int r = 0; r < rows_; ++r)
        if (chosen.value(keys[r]) == r) pos.push_back(r);
    return rowsAt(pos);
}

bool Table::operator==(const Table& other) const
{
    // Columns are compared by position, so the same columns in another order make the tables
    // unequal, as does a different type.
    if (rows_ != other.rows_ || columns_.size() != other.columns_.size()) return false;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column& x = columns_[i];
        const Column& y = other.columns_[i];
        if (x.name != y.name || x.type != y.type || x.cells != y.cells) return false;
    }
    return true;
}

}  // namespace kiv
