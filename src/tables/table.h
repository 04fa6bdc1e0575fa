#pragma once
// In-memory table: named columns, every cell a text. A column may be marked Int64
// ("字号" of the print defaults): its cells hold decimal texts and the file codec stores
// them as 64-bit integers.
#include "tables/error.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kiv {

enum class ColumnType { Text, Int64 };

class Table {
public:
    Table() = default;
    explicit Table(const QStringList& columnNames);  // text columns, no rows
    static Table fromRows(const QStringList& columnNames, const QVector<QStringList>& rows);

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_.size(); }
    bool isEmpty() const { return rows_ == 0; }

    QStringList columnNames() const;
    const QString& columnName(int c) const { return columns_.at(c).name; }
    int columnIndex(const QString& name) const;  // -1 when absent
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    ColumnType columnType(int c) const { return columns_.at(c).type; }
    void setColumnType(int c, ColumnType type) { columns_[c].type = type; }

    const QString& cell(int row, int col) const { return columns_.at(col).cells.at(row); }
    // Throws TableError when the column is absent.
    const QString& cell(int row, const QString& columnName) const;
    void setCell(int row, int col, const QString& text);
    QStringList row(int r) const;
    const QVector<QString>& column(int c) const { return columns_.at(c).cells; }
    const QVector<QString>& column(const QString& name) const;  // throws when absent

    // New column at the end, every existing row filled with `fill`.
    void addColumn(const QString& name, ColumnType type = ColumnType::Text, const QString& fill = QString());
    // Column-wise construction for the codec: the column must have rowCount() cells,
    // or be the first column of an empty-schema table.
    void addColumn(const QString& name, ColumnType type, QVector<QString> cells);
    void reserveRows(int n);

    // A row must have exactly columnCount() cells (TableError otherwise).
    void appendRow(const QStringList& cells);
    void replaceRow(int r, const QStringList& cells);
    // Removes the rows at these positions (any order, duplicates ignored); the rest keep their order.
    void removeRows(const QVector<int>& positions);

    bool rowEquals(int r, const QStringList& cells) const;
    // First row in file order equal to `cells` whose position is not in `taken`; -1 when none.
    int findRow(const QStringList& cells, const QSet<int>& taken = {}) const;

    Table filtered(const std::function<bool(int row)>& keep) const;
    Table selectColumns(const QStringList& names) const;  // throws when a name is absent
    Table rowsAt(const QVector<int>& positions) const;
    Table reversed() const;
    // Stable sort by a strict weak order on row positions.
    void stableSort(const std::function<bool(int a, int b)>& less);

    // Rows of `a` then rows of `b`, matched by column name; the columns of `a` first, then
    // the columns only `b` has; a missing column is filled with "".
    static Table concat(const Table& a, const Table& b);

    enum class Keep { First, Last };
    // One row per group of equal rows (whole row when keyColumn is empty, else by that column);
    // the kept row stays where it stood among the kept rows.
    Table dropDuplicates(Keep keep, const QString& keyColumn = QString()) const;

    bool operator==(const Table& other) const;
    bool operator!=(const Table& other) const { return !(*this == other); }

private:
    struct Column {
        QString name;
        ColumnType type = ColumnType::Text;
        QVector<QString> cells;
    };
    void checkWidth(const QStringList& cells) const;
    QVector<Column> columns_;
    int rows_ = 0;
};

}  // namespace kiv
