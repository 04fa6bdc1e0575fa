/*
 * Checks the in-memory text table: joining, removing duplicates, finding and removing rows,
 * sorting and width checks. Most cases start from the same four rows, in which rows 0 and 2 are
 * equal and three rows share "x" in column b.
 */
#include "tables/table.h"

#include <gtest/gtest.h>

using kiv::Table;

static Table abc()
{
    return Table::fromRows({"a", "b"}, {{"1", "x"}, {"2", "y"}, {"1", "x"}, {"3", "x"}});
}

TEST(Table, ConcatMatchesColumnsByNameAndFillsMissing)
{
    const Table left = Table::fromRows({"a", "b"}, {{"1", "x"}});
    const Table right = Table::fromRows({"c", "a"}, {{"k", "2"}});
    // The left column order leads and new columns follow, so the right row {"k", "2"} lands as a =
    // "2", b = "", c = "k".
    const Table t = Table::concat(left, right);
    EXPECT_EQ(t.columnNames(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(t.row(0), (QStringList{"1", "x", ""}));
    EXPECT_EQ(t.row(1), (QStringList{"2", "", "k"}));
}

TEST(Table, DropDuplicatesKeepsFirstOrLastInPlace)
{
    const Table first = abc().dropDuplicates(Table::Keep::First);
    EXPECT_EQ(first.rowCount(), 3);
    EXPECT_EQ(first.row(2), (QStringList{"3", "x"}));
    // Only column b is compared: "x" stands in rows 0, 2 and 3, so row 3 is kept, after row 1 with
    // its "y".
    const Table byKeyLast = abc().dropDuplicates(Table::Keep::Last, "b");
    ASSERT_EQ(byKeyLast.rowCount(), 2);
    EXPECT_EQ(byKeyLast.row(0), (QStringList{"2", "y"}));
    EXPECT_EQ(byKeyLast.row(1), (QStringList{"3", "x"}));

    // Cells that hold a unit separator: rows whose joined texts agree are still different rows.
    const QString us(QChar(0x1F));
    // Joined with the separator, both rows would read p, q, r, so comparison has to go cell by
    // cell.
    const Table odd = Table::fromRows({"a", "b"}, {{"p" + us + "q", "r"}, {"p", "q" + us + "r"}});
    EXPECT_EQ(odd.dropDuplicates(Table::Keep::First).rowCount(), 2);
}

TEST(Table, RemoveRowsKeepsOrderAndFindRowSkipsTaken)
{
    Table t = abc();
    EXPECT_EQ(t.findRow({"1", "x"}), 0);
    EXPECT_EQ(t.findRow({"1", "x"}, {0}), 2);
    EXPECT_EQ(t.findRow({"1", "x"}, {0, 2}), -1);
    // Neither the order nor the repeated index matters: rows 0 and 2 go, each once.
    t.removeRows({2, 0, 2});
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.row(0), (QStringList{"2", "y"}));
}

TEST(Table, StableSortKeepsEqualKeysInOrder)
{
    Table t = abc();
    // The comparator gets row indexes and reads t during the sort, so rows may move only after the
    // order is settled. Keys x, y, x, x give the row order 0, 2, 3, 1.
    t.stableSort([&](int x, int y) { return t.cell(x, 1) < t.cell(y, 1); });
    EXPECT_EQ(t.column(0), (QVector<QString>{"1", "1", "3", "2"}));
}

TEST(Table, RowWidthIsChecked)
{
    Table t({"a", "b"});
    EXPECT_THROW(t.appendRow({"1"}), kiv::TableError);
    EXPECT_THROW(t.cell(0, QStringLiteral("zz")), kiv::TableError);
}
