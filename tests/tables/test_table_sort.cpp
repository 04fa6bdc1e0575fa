/*
 * Checks the table sort at three levels: the number read from a cell's text, the row order worked
 * out from plain lists of texts, and the reordering of a live QTableWidget. The widget tests hand
 * xsk_sort a counter that they own; starting from 0, the first call sorts ascending and each
 * further call turns the direction round. Most of them give every record a label in column 1 and
 * find it again by that label after the sort, since row numbers no longer identify it. What must
 * travel with a record is its cells, selection, current cell, row height and the starting point of
 * a later Shift+click.
 */
#include "tables/table_sort.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "qt_print.h"
#include <memory>

using kiv::numericSortKey;
using kiv::sortedRowOrder;

namespace {

// The texts of one column, ordered.
QStringList orderedColumn(const QStringList& texts, bool ascending, bool numeric = false)
{
    // Each text becomes a row of one cell, so column 0 is both the only column and the sort
    // column.
    QVector<QStringList> rows;
    for (const QString& t : texts) rows << QStringList{t};
    // The second argument lists the columns compared by value. With an empty list the column is
    // compared as text.
    const QVector<int> order = sortedRowOrder(rows, numeric ? QVector<int>{0} : QVector<int>{}, 0, ascending);
    QStringList out;
    // The order holds source row numbers: order[k] is the row that goes to place k. Sorting 上海, 北京
    // ascending gives 1, 0.
    for (int i : order) out << texts.at(i);
    return out;
}

// The caller owns the table and the table owns its items. Each row must have at least the given
// number of texts, because they are read by index without a check.
std::unique_ptr<QTableWidget> tableOf(const QVector<QStringList>& rows, int columns)
{
    auto t = std::make_unique<QTableWidget>(rows.size(), columns);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) t->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    return t;
}

QStringList columnTexts(const QTableWidget& t, int c)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) out << (t.item(r, c) ? t.item(r, c)->text() : QStringLiteral("<none>"));
    return out;
}

}  // namespace

TEST(NumericSortKey, KeepsAsciiDigitsAndFirstPoint)
{
    struct Case {
        const char* text;
        double key;
    };
    // The digits and the first point are kept and everything else is dropped, signs and later
    // points included: "1.2.3" is read as 1.23 and "-5" as 5. Full-width digits do not count as
    // digits.
    const Case cases[] = {
        {"1,234.56", 1234.56}, {"987.00", 987}, {"-5", 5}, {"+4", 4}, {"¥1,000.00", 1000},
        {"1.2.3", 1.23}, {"..5", 0.5}, {".5", 0.5}, {"5.", 5},
        // Nothing to read ranks as 0 and never fails.
        {"", 0}, {"abc", 0}, {".", 0}, {"...", 0}, {"１２", 0}, {"元.角", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(numericSortKey(QString::fromUtf8(c.text)), c.key) << c.text;
    // 400 nines are beyond the range of a double, which ends near 1.8e308. Such a text must still
    // rank as very large and not fall back to 0 like one that can't be read.
    EXPECT_GT(numericSortKey(QString(400, QLatin1Char('9'))), 1e300);
    // Too small for a double is next to nothing, not the largest value.
    EXPECT_EQ(numericSortKey("0." + QString(400, QLatin1Char('0')) + "1"), 0.0);
    // The value is 1e-401, below the smallest double. The 400 zeros before the point make the text
    // long but not large, so its length must not be taken for an overflow.
    EXPECT_EQ(numericSortKey(QString(400, QLatin1Char('0')) + "." + QString(400, QLatin1Char('0')) + "1"), 0.0);
}

TEST(SortOrder, TextColumnsByPerCharacterPinyin)
{
    struct Case {
        const char* what;
        QStringList input;
        QStringList ascending;
    };
    // A Chinese character compares by its pinyin with the tone digit, so ma1 to ma4 give 妈, 麻, 马,
    // 骂. In "az" the first element is a, a prefix of an1, and so it precedes 安. The last pair but
    // one needs whole code points: as UTF-16 units the emoji starts with 0xD83D and would wrongly
    // come before U+FF0C.
    const Case cases[] = {
        {"bill names", {"转账支票", "现金支票", "进账单"}, {"进账单", "现金支票", "转账支票"}},
        {"tones", {"骂", "麻", "妈", "马"}, {"妈", "麻", "马", "骂"}},
        {"city names", {"上海", "北京"}, {"北京", "上海"}},
        {"element a begins an1", {"安", "az"}, {"az", "安"}},
        {"upper-case Latin before Chinese", {"北京", "Zeta", "安"}, {"Zeta", "安", "北京"}},
        {"digits before letters", {"a", "1"}, {"1", "a"}},
        {"full-width punctuation after pinyin", {"，甲", "zz", "中"}, {"zz", "中", "，甲"}},
        {"figures character by character", {"9", "10"}, {"10", "9"}},
        {"prefix first", {"北京市", "北京", "北"}, {"北", "北京", "北京市"}},
        {"code-point order beyond the BMP", {"😀", "，"}, {"，", "😀"}},
        {"empty first", {"中", "", "a"}, {"", "a", "中"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderedColumn(c.input, true), c.ascending) << c.what;
        // No two texts within a case have equal keys, so descending is the exact reverse. With
        // ties it would not be, as the next test shows.
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(orderedColumn(c.input, false), descending) << c.what;
    }
}

TEST(SortOrder, EqualKeysKeepTheirOrderInBothDirections)
{
    // 是 and 事 are both shi4.
    EXPECT_EQ(orderedColumn({"是", "上", "事"}, true), (QStringList{"上", "是", "事"}));
    // Reversing the ascending result would give 事, 是, 上. Equal keys must keep their input order,
    // so descending has to be a stable sort of its own.
    EXPECT_EQ(orderedColumn({"是", "上", "事"}, false), (QStringList{"是", "事", "上"}));
    EXPECT_EQ(orderedColumn({"事", "是"}, true), (QStringList{"事", "是"}));
    EXPECT_EQ(orderedColumn({"事", "是"}, false), (QStringList{"事", "是"}));
}

TEST(SortOrder, NumericColumnsByValue)
{
    // Compared as text, "1,234.56" would come first, because its comma sorts before the 2 of
    // "12.50". By value it is the largest.
    EXPECT_EQ(orderedColumn({"987.00", "1,234.56", "12.50"}, true, true),
              (QStringList{"12.50", "987.00", "1,234.56"}));
    // No digits is level with 0.00 and keeps its place among equals.
    EXPECT_EQ(orderedColumn({"1.00", "", "0.00", "abc", "."}, true, true),
              (QStringList{"", "0.00", "abc", ".", "1.00"}));
    // The keys are 5, 4 and 1.23, so the negative amount ends up last: its sign is not part of the
    // key.
    EXPECT_EQ(orderedColumn({"-5", "4", "1.2.3"}, true, true), (QStringList{"1.2.3", "4", "-5"}));
}

TEST(XskSort, SharedCounterAlternatesDirection)
{
    auto a = tableOf({{"上海"}, {"北京"}}, 1);
    auto b = tableOf({{"b"}, {"a"}}, 1);
    // One counter serves both tables. It is 0, 1 and 2 at the three calls, which makes them
    // ascending, descending and ascending whichever table is passed.
    int counter = 0;
    kiv::xsk_sort(a.get(), {}, 0, counter, false);
    EXPECT_EQ(columnTexts(*a, 0), (QStringList{"北京", "上海"}));
    kiv::xsk_sort(b.get(), {}, 0, counter, false);  // another table: descending
    EXPECT_EQ(columnTexts(*b, 0), (QStringList{"b", "a"}));
    kiv::xsk_sort(a.get(), {}, 0, counter, false);
    EXPECT_EQ(columnTexts(*a, 0), (QStringList{"北京", "上海"}));
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(a->horizontalHeader()->isSortIndicatorShown());
}

TEST(XskSort, RowsMoveWholeAndRecordsKeepTheirAlignment)
{
    auto t = tableOf({{"乙", "b", "2024-01-02", "1,234.56"}, {"甲", "a", "2024-01-01", "12.50"}}, 4);
    // An alignment set beforehand in a column that should have none, to show that the sort resets
    // it and doesn't merely carry it along.
    t->item(0, 0)->setTextAlignment(Qt::AlignRight);
    int counter = 0;
    // Column 3 is sorted by value, which puts 12.50 and its record 甲 first; as text 乙 would stay
    // on top. The last argument asks for the alignments of a record table, checked below.
    kiv::xsk_sort(t.get(), {3}, 3, counter, true);
    EXPECT_EQ(columnTexts(*t, 0), (QStringList{"甲", "乙"}));
    EXPECT_EQ(columnTexts(*t, 2), (QStringList{"2024-01-01", "2024-01-02"}));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(t->item(r, 0)->textAlignment(), 0);
        EXPECT_EQ(t->item(r, 2)->textAlignment(), int(Qt::AlignCenter));
        EXPECT_EQ(t->item(r, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    // With the last argument false the columns get no alignment, although this table also has four
    // of them.
    auto plain = tableOf({{"b", "x", "y", "z"}, {"a", "x", "y", "z"}}, 4);
    kiv::xsk_sort(plain.get(), {}, 0, counter, false);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(plain->item(0, c)->textAlignment(), 0);
}

TEST(XskSort, RowsStayWholeThroughEveryShapeOfReordering)
{
    // Keys 37·r mod 101 put rows on long cycles; 0 and the ties of "same" stay or swap.
    QVector<QStringList> rows;
    // 37 and 101 have no common factor, so the 101 keys are the numbers 0 to 100, each once. Row 3
    // gets 111 mod 101 = 10.
    for (int r = 0; r < 101; ++r) rows << QStringList{QString::number(r * 37 % 101), QStringLiteral("row %1").arg(r)};
    // These rows are numbers 101 to 103. Ascending, both ties move up one place and "last" goes to
    // the end.
    rows << QStringList{"200", "last"} << QStringList{"150", "tie a"} << QStringList{"150", "tie b"};
    auto t = tableOf(rows, 2);
    t->setCurrentCell(5, 1);
    t->selectRow(7);  // row 7 current and chosen
    int counter = 0;
    for (bool ascending : {true, false}) {
        // The second pass starts from the result of the first, so it reorders an already sorted
        // table and not the original one.
        kiv::xsk_sort(t.get(), {0}, 0, counter, false);
        const QStringList keys = columnTexts(*t, 0);
        const QStringList labels = columnTexts(*t, 1);
        for (int r = 0; r < t->rowCount(); ++r) {
            const int key = keys[r].toInt();
            if (labels[r].startsWith("row ")) {
                // The key is worked out again from the label: "row 12" must stand beside 444 mod
                // 101 = 40. A row whose cells were split up fails here.
                EXPECT_EQ(key, labels[r].mid(4).toInt() * 37 % 101) << r;
            }
            if (r > 0) {
                EXPECT_TRUE(ascending ? keys[r - 1].toInt() <= key : keys[r - 1].toInt() >= key) << r;
            }
        }
        // The ties stay next to each other with a before b in both directions.
        EXPECT_EQ(labels.indexOf("tie a") + 1, labels.indexOf("tie b"));
        // The selection and the current cell go with their row.
        EXPECT_EQ(t->currentRow(), labels.indexOf("row 7"));
        // Stops the test when the count is wrong, because first() on the next line needs a
        // non-empty list.
        ASSERT_EQ(t->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(t->selectionModel()->selectedRows().first().row(), labels.indexOf("row 7"));
    }
}

namespace {

// The labels (column 1) of the selected cells' rows, in label order; every selected row
// must be selected whole.
QStringList chosenLabels(const QTableWidget& t)
{
    QMap<int, int> cellsOfRow;
    // selectedIndexes has one entry for each selected cell, so the count for a row equals the
    // column count exactly when the whole row is selected.
    for (const QModelIndex& i : t.selectionModel()->selectedIndexes()) ++cellsOfRow[i.row()];
    QStringList labels;
    for (auto it = cellsOfRow.cbegin(); it != cellsOfRow.cend(); ++it) {
        EXPECT_EQ(it.value(), t.columnCount()) << "row " << it.key() << " chosen in part";
        labels << t.item(it.key(), 1)->text();
    }
    // Sorted by label, the result does not depend on where the rows stand, and one expected list
    // serves for every direction.
    labels.sort();
    return labels;
}

void chooseRows(QTableWidget& t, const QVector<int>& rows)
{
    // Works on the selection model and not through the view, so each row is added to the selection
    // and the current cell stays where it is. The Rows flag widens the one index to the whole row.
    for (int r : rows)
        t.selectionModel()->select(t.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

TEST(XskSort, TheChosenRowsAndTheCurrentCellFollowTheirRecords)
{
    // Each row's label names its key; a stable sort by key puts the labels in order.
    const QVector<QStringList> rows{{"5", "e5"}, {"2", "b2"}, {"7", "g7"}, {"0", "a0"},
                                    {"6", "f6"}, {"1", "a1"}, {"4", "d4"}, {"3", "c3"}};
    struct Case {
        const char* what;
        QVector<int> chosen;
        int current;  // row; -1: none
    };
    const Case cases[] = {
        {"one row", {2}, 2},
        {"a block and one apart", {1, 2, 3, 6}, 3},
        {"rows apart, the current one not chosen", {0, 7}, 4},
        {"chosen without a current cell", {5, 6}, -1},
        {"every row", {0, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = tableOf(rows, 2);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        // NoUpdate moves the current cell without selecting it, which the case with an unchosen
        // current row needs.
        if (c.current >= 0) t->selectionModel()->setCurrentIndex(t->model()->index(c.current, 1), QItemSelectionModel::NoUpdate);
        chooseRows(*t, c.chosen);
        QStringList chosen;
        // The expected labels are taken from the original rows before any sort. Rows 1, 2, 3 and 6
        // give a0, b2, d4 and g7.
        for (int r : c.chosen) chosen << rows[r][1];
        chosen.sort();
        const QString current = c.current >= 0 ? rows[c.current][1] : QString();

        int counter = 0;
        // Three sorts in a row, each from the previous result, so a selection that slips by one
        // step would show by the end. A current cell on a0 goes to row 0, then 7, then 0 again.
        for (bool ascending : {true, false, true}) {
            kiv::xsk_sort(t.get(), {0}, 0, counter, false);
            const QStringList labels = columnTexts(*t, 1);
            // Confirms the direction first; the checks below mean little if the rows did not move
            // as expected.
            ASSERT_EQ(labels.first(), ascending ? "a0" : "g7");
            EXPECT_EQ(chosenLabels(*t), chosen);
            // When there was no current cell, the sort must not create one.
            EXPECT_EQ(t->currentRow(), c.current >= 0 ? labels.indexOf(current) : -1);
            EXPECT_EQ(t->currentColumn(), c.current >= 0 ? 1 : -1);
        }
    }
}

TEST(XskSort, RowsChosenTogetherAfterTheSortAreOneRange)
{
    // Every second row, which the sort brings together: a large choice stays a few ranges.
    QVector<QStringList> rows;
    // The key is 0 for even rows and 1 for odd ones. A stable ascending sort therefore brings the
    // 500 even rows to places 0 to 499.
    for (int r = 0; r < 1000; ++r) rows << QStringList{QString::number(r % 2), QString::number(r)};
    auto t = tableOf(rows, 2);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < 1000; r += 2)
        t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // No two chosen rows touch, so the selection starts as 500 separate ranges. This makes the
    // limit after the sort meaningful.
    ASSERT_EQ(t->selectionModel()->selection().size(), 500);
    int counter = 0;
    kiv::xsk_sort(t.get(), {0}, 0, counter, false);
    // The rows chosen before the last click are one range, the last click's row one more.
    const QItemSelection after = t->selectionModel()->selection();
    EXPECT_LE(after.size(), 2);
    QItemSelection whole;
    // The block expected to be chosen: 500 rows by 2 columns, 1000 cells. An equal number of
    // cells, each of them found selected, means that nothing else is chosen.
    whole.select(t->model()->index(0, 0), t->model()->index(499, 1));
    EXPECT_EQ(after.indexes().size(), whole.indexes().size());
    for (const QModelIndex& i : whole.indexes()) EXPECT_TRUE(t->selectionModel()->isSelected(i)) << i.row();
    EXPECT_EQ(columnTexts(*t, 0).mid(0, 500).count("0"), 500) << "the chosen records";
}

TEST(XskSort, AShiftClickAfterASortExtendsFromTheChosenRecord)
{
    QVector<QStringList> rows{{"3", "c"}, {"1", "a"}, {"4", "d"}, {"2", "b"}, {"5", "e"}};
    auto t = tableOf(rows, 2);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Mouse clicks are aimed by visualRect, so the table needs a size and a layout that bring its
    // rows into view.
    t->resize(400, 400);
    t->show();
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, t->visualRect(t->model()->index(row, 1)).center());
    };
    click(0, Qt::NoModifier);  // c
    int counter = 0;
    kiv::xsk_sort(t.get(), {0}, 0, counter, false);  // a b c d e: c in row 2
    ASSERT_EQ(columnTexts(*t, 1), (QStringList{"a", "b", "c", "d", "e"}));
    // The range must start at c, now in row 2. Had the anchor stayed in row 0, where the click was
    // made, a and b would be chosen as well.
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(chosenLabels(*t), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(t->currentRow(), 4);
}

TEST(XskSort, CtrlAndShiftClicksChooseAfterASortAsWithoutIt)
{
    // The keys run against the labels, so every sort turns the order round: the rows between
    // two records are the same records in either order, and a Shift+click must take them.
    const QVector<QStringList> rows{{"6", "a"}, {"5", "b"}, {"4", "c"}, {"3", "d"}, {"2", "e"}, {"1", "f"}};
    struct Click {
        QString label;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case {
        const char* what;
        QVector<Click> clicks;
        QStringList chosen;
    };
    // In the first case the Shift range runs from the last Ctrl+click, c to e, and a stays chosen
    // from before. With Ctrl and Shift together the range is added to what is already chosen.
    const Case cases[] = {
        {"click, Ctrl+click, Shift+click", {{"a", none}, {"c", ctrl}, {"e", shift}}, {"a", "c", "d", "e"}},
        {"Ctrl+clicks, then Shift+click", {{"b", none}, {"d", ctrl}, {"f", ctrl}, {"e", shift}}, {"b", "d", "e", "f"}},
        {"a Shift+click replaces the last Shift range", {{"a", none}, {"e", shift}, {"c", shift}}, {"a", "b", "c"}},
        {"a last part that adds nothing shown",
         {{"a", none}, {"c", ctrl}, {"a", ctrl}, {"a", shift}, {"b", shift}},
         {"a", "b", "c"}},
        {"Ctrl+click takes a row out, Shift+click goes on from it",
         {{"a", none}, {"d", shift}, {"b", ctrl}, {"c", shift}},
         {"a", "b", "c", "d"}},
        {"the only chosen row Ctrl+clicked away", {{"c", none}, {"c", ctrl}, {"e", shift}}, {"c", "d", "e"}},
        {"Ctrl+Shift+click adds a range", {{"a", none}, {"c", ctrl}, {"e", ctrl | shift}}, {"a", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        // -1: no sort; otherwise a sort just before that click.
        for (int sortBefore = -1; sortBefore < c.clicks.size(); ++sortBefore) {
            // A sort before the first click would have no selection to carry over. Three clicks
            // thus give three runs: unsorted, and sorted before the second or the third click.
            if (sortBefore == 0) continue;
            SCOPED_TRACE(std::string(c.what) + ", sort before click " + std::to_string(sortBefore));
            // A new table and counter for each run, so its one sort is ascending and turns the
            // rows from a to f into f to a.
            auto t = tableOf(rows, 2);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            t->resize(400, 400);
            t->show();
            // The clicks depend on a window that is really on screen, so a table that never
            // appears ends the test here.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
            int counter = 0;
            for (int i = 0; i < c.clicks.size(); ++i) {
                if (i == sortBefore) kiv::xsk_sort(t.get(), {0}, 0, counter, false);
                // The row is looked up again for every click, because the sort may have moved the
                // record since the last one.
                const int row = int(columnTexts(*t, 1).indexOf(c.clicks[i].label));
                QTest::mouseClick(t->viewport(), Qt::LeftButton, c.clicks[i].modifiers,
                                  t->visualRect(t->model()->index(row, 1)).center());
            }
            EXPECT_EQ(chosenLabels(*t), c.chosen);
            // The current cell must be on the record clicked last, whether or not that click left
            // it chosen.
            EXPECT_EQ(t->item(t->currentRow(), 1)->text(), c.clicks.last().label);
        }
    }
}

TEST(XskSort, ARowHeightTheUserDraggedGoesWithItsRecord)
{
    auto t = tableOf({{"3", "c"}, {"1", "a"}, {"2", "b"}}, 2);
    QHeaderView* heights = t->verticalHeader();
    // The normal height is read from the header, so the test does not depend on the style or font
    // in use.
    const int normal = heights->defaultSectionSize();
    heights->resizeSection(0, normal + 25);  // c
    int counter = 0;
    kiv::xsk_sort(t.get(), {0}, 0, counter, false);
    ASSERT_EQ(columnTexts(*t, 1), (QStringList{"a", "b", "c"}));
    // The height follows c from row 0 to row 2, and row 0, now holding a, goes back to the
    // default.
    EXPECT_EQ(heights->sectionSize(2), normal + 25);
    EXPECT_EQ(heights->sectionSize(0), normal);
}

TEST(XskSort, EmptyTableOnlyCountsAndMissingItemsReadAsEmpty)
{
    QTableWidget empty(0, 3);
    empty.setHorizontalHeaderLabels({"a", "b", "c"});
    int counter = 0;
    // With no rows there is nothing to move, but the counter still advances, so the next sort
    // would be descending. The column headers must survive.
    kiv::xsk_sort(&empty, {}, 1, counter, false);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.horizontalHeaderItem(1)->text(), QStringLiteral("b"));

    // Row 1 has no item in column 0. It counts as empty text and therefore sorts before "b".
    QTableWidget holes(2, 2);
    holes.setItem(0, 0, new QTableWidgetItem("b"));
    holes.setItem(0, 1, new QTableWidgetItem("x"));
    holes.setItem(1, 1, new QTableWidgetItem("y"));
    counter = 0;
    kiv::xsk_sort(&holes, {}, 0, counter, false);
    EXPECT_EQ(columnTexts(holes, 0), (QStringList{"", "b"}));
    EXPECT_EQ(columnTexts(holes, 1), (QStringList{"y", "x"}));
}
