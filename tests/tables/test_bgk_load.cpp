/*
 * Loads small files through BgkLoad into a bare QTableWidget and checks texts, order, headers,
 * alignment and messages. Each load() call makes a new BgkLoad over the same view, so whatever one
 * load leaves for the next is held in the view itself. That is why several tests load twice: the
 * second load must neither show remains of the first nor lose the settings that are meant to stay.
 * The kind, "t1" to "t4", selects the date filter, the alignment and where the headers come from.
 */
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/bgk_load.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QColor>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "qt_print.h"

using kiv::BgkLoad;
using kiv::Table;

namespace {

class TableLoad : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    // The two dates are the bounds for kind "t1"; the other kinds are loaded without them.
    void load(const QString& path, const QStringList& labels, const QString& kind,
              std::optional<QString> d1 = std::nullopt, std::optional<QString> d2 = std::nullopt)
    {
        BgkLoad(path, &view, labels, kind, d1, d2).bgk_load();
    }

    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < view.rowCount(); ++r) out << (view.item(r, c) ? view.item(r, c)->text() : "<none>");
        return out;
    }

    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < view.columnCount(); ++c)
            out << (view.horizontalHeaderItem(c) ? view.horizontalHeaderItem(c)->text() : "<none>");
        return out;
    }

    // Name and date go to columns 0 and 2. The amount is the same in each row, since these tests
    // tell rows apart by name.
    static Table records(const QVector<QStringList>& nameAndDate)
    {
        Table t(kiv::RECORD_FIELDS);
        for (const QStringList& nd : nameAndDate)
            t.appendRow({nd[0], "出票", nd[1], "1,000.00", "付", "收", "用", "备"});
        return t;
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    QTableWidget view;
};

const QStringList kUnits = {"单位名称", "账号", "开户行", "行号"};

}  // namespace

TEST_F(TableLoad, ShowsExactTextsInFileOrderAndMakesTheViewReadOnly)
{
    // The blanks around 乙 must survive, so the loader may not trim texts.
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kUnits, {{" 乙 ", "2", "", "4"}, {"甲", "1", "c", "d"}}));
    load(kiv::file_skdw, kUnits, "t2");
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(headers(), kUnits);
    EXPECT_EQ(column(0), (QStringList{" 乙 ", "甲"}));
    EXPECT_EQ(column(2), (QStringList{"", "c"}));
    // Zero means that no alignment was set on the item.
    EXPECT_EQ(view.item(0, 0)->textAlignment(), 0);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(view.horizontalHeader()->stretchLastSection());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A later load that finds no file keeps the view's settings.
    QFile::remove(kiv::file_skdw);
    load(kiv::file_skdw, kUnits, "t2");
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(TableLoad, MissingFileClearsRowsBeforeItsMessage)
{
    load(kiv::file_cpdw, {"单位名称"}, "t3");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据文件！"});
    EXPECT_EQ(dialogs.last().title, "提示");
    EXPECT_EQ(view.rowCount(), 0);
    // A view that never had a successful load gets no columns, although a label was passed.
    EXPECT_EQ(view.columnCount(), 0);

    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kUnits, {{"甲", "1", "2", "3"}}));
    load(kiv::file_skdw, kUnits, "t2");
    QFile::remove(kiv::file_skdw);
    // Starts at -1, a value rowCount() cannot give, so the check for 0 also proves that the box
    // was shown.
    int rowsWhileShown = -1;
    dialogs.onShow = [&](const kivtest::ShownBox&) { rowsWhileShown = view.rowCount(); };
    // Rows are cleared before the message, but columns and headers stay as they were. The new
    // labels x to w must not appear, because there is no file for them to apply to.
    load(kiv::file_skdw, {"x", "y", "z", "w"}, "t2");
    EXPECT_EQ(rowsWhileShown, 0);
    EXPECT_EQ(view.columnCount(), 4);
    EXPECT_EQ(headers(), kUnits);  // the labels of the earlier load stay
}

// The order is the reverse of the missing file's: here the earlier rows are still visible while
// the message is open, and they are cleared afterwards.
TEST_F(TableLoad, EmptyResultIsShownOverTheEarlierRows)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kUnits, {{"甲", "1", "2", "3"}, {"乙", "", "", ""}}));
    load(kiv::file_skdw, kUnits, "t2");
    kiv::writeTableFile(kiv::file_skdw, Table(kUnits));
    QStringList whileShown;
    dialogs.onShow = [&](const kivtest::ShownBox&) { whileShown = column(0); };
    load(kiv::file_skdw, kUnits, "t2");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据！"});
    EXPECT_EQ(whileShown, (QStringList{"甲", "乙"}));
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(headers(), kUnits);
}

// D lies one day after the first range and E one day before it (2024 has a 29 February), so both
// bounds are tested from outside. A, B and C remain in file order and are shown reversed as C, B,
// A; sorted by date from the latest, they would be C, A, B.
TEST_F(TableLoad, RecordsKeepTheDateRangeStoredLastFirst)
{
    kiv::writeTableFile(kiv::file_data, records({{"A", "2024-03-05"}, {"B", "2024-03-01"}, {"C", "2024-03-10"},
                                                 {"D", "2024-03-11"}, {"E", "2024-02-29"}}));
    struct Case {
        const char* low;
        const char* high;
        QStringList names;
    };
    const Case cases[] = {
        {"2024-03-01", "2024-03-10", {"C", "B", "A"}},  // reverse file order, not by date; bounds included
        {"2024-03-05", "2024-03-05", {"A"}},
        {"2024-01-01", "2024-12-31", {"E", "D", "C", "B", "A"}},
    };
    for (const Case& c : cases) {
        load(kiv::file_data, kiv::RECORD_FIELDS, "t1", QString(c.low), QString(c.high));
        EXPECT_EQ(column(0), c.names) << c.low << " " << c.high;
    }
    EXPECT_EQ(view.item(0, 2)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(view.item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(view.item(0, 1)->textAlignment(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Records exist but none falls in the range, which is reported like an empty file and removes
    // the five rows shown before.
    load(kiv::file_data, kiv::RECORD_FIELDS, "t1", QString("2025-01-01"), QString("2025-12-31"));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无数据！"});
    EXPECT_EQ(view.rowCount(), 0);
}

TEST_F(TableLoad, LabelsApplyByPositionAndTemplatesUseTheFileNames)
{
    kiv::writeTableFile(kiv::file_font, Table::fromRows({"字体样式"}, {{"宋体"}}));
    // Two labels for a file with one column: the second is dropped and adds no column.
    load(kiv::file_font, {"字体样式", "备注"}, "t3");
    EXPECT_EQ(view.columnCount(), 1);
    EXPECT_EQ(headers(), QStringList{"字体样式"});

    // The coordinate picker writes "整体边距" before "金额栏数".
    QStringList pickerOrder = kiv::TEMPLATE_FIELDS;
    // The file now has columns 1 and 2 the other way round from the labels passed to the load. For
    // "t4" the headers must follow the file, or these two would stand over each other's values.
    pickerOrder.swapItemsAt(1, 2);
    QStringList row;
    for (int c = 0; c < pickerOrder.size(); ++c) row << QString::number(c);
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(pickerOrder, {row}));
    load(kiv::file_zfzb, kiv::TEMPLATE_FIELDS, "t4");
    EXPECT_EQ(headers(), pickerOrder);
    // Templates align the name to the left and centre the other columns.
    EXPECT_EQ(view.item(0, 0)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    for (int c = 1; c < view.columnCount(); ++c) EXPECT_EQ(view.item(0, c)->textAlignment(), int(Qt::AlignCenter));
}

// Goes from two rows of four columns to a single cell, so rows and columns both have to shrink.
TEST_F(TableLoad, SmallerFileLeavesNoEarlierItem)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kUnits, {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}}));
    load(kiv::file_skdw, kUnits, "t2");
    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"甲"}}));
    load(kiv::file_cpdw, {"单位名称"}, "t3");
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.columnCount(), 1);
    EXPECT_EQ(column(0), QStringList{"甲"});
}

TEST_F(TableLoad, EveryCellEndsAsAFreshItemOverWhatWasThere)
{
    // A templates load, then one of records over it: cells that had items keep none of their data.
    QStringList templateRow{"甲"};
    while (templateRow.size() < kiv::TEMPLATE_FIELDS.size()) templateRow << "1,1";
    kiv::writeTableFile(kiv::file_zfzb, Table::fromRows(kiv::TEMPLATE_FIELDS, {templateRow}));
    load(kiv::file_zfzb, kiv::TEMPLATE_FIELDS, "t4");
    // Columns 4 and 5 are still within the eight of the records view. If the loader reused an item
    // and changed only its text, this background and the flags below would show through.
    view.item(0, 4)->setData(Qt::BackgroundRole, QColor(Qt::red));
    view.item(0, 5)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    kiv::writeTableFile(kiv::file_data, records({{"A", "2024-03-05"}, {"B", "2024-03-06"}}));
    load(kiv::file_data, kiv::RECORD_FIELDS, "t1", QString("2024-01-01"), QString("2024-12-31"));
    // Supplies the default flags to compare with, so no flag values are spelled out here.
    const QTableWidgetItem fresh;
    for (int r = 0; r < view.rowCount(); ++r) {
        for (int c = 0; c < view.columnCount(); ++c) {
            const QTableWidgetItem* item = view.item(r, c);
            ASSERT_NE(item, nullptr);
            // For records, column 2 is centred, column 3 is right-aligned and the rest have no
            // alignment set. Row 0 replaces old items, row 1 is new, and both must look the same.
            const int aligned = c == 2 ? int(Qt::AlignCenter) : c == 3 ? int(Qt::AlignRight | Qt::AlignVCenter) : 0;
            EXPECT_EQ(item->textAlignment(), aligned) << r << "," << c;
            EXPECT_FALSE(item->data(Qt::BackgroundRole).isValid()) << r << "," << c;
            EXPECT_EQ(item->flags(), fresh.flags()) << r << "," << c;
        }
    }
    EXPECT_EQ(column(0), (QStringList{"B", "A"}));
}

// Such errors leave as kiv::Error without a box of their own, so the caller has to catch and show
// them. Having no file or no rows is different: the loader reports those itself.
TEST_F(TableLoad, UnreadableInputThrowsToTheCaller)
{
    QFile damaged(kiv::file_skdw);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a table");
    // Without closing, the bytes might still sit in the buffer when the load reads the file.
    damaged.close();
    EXPECT_THROW(load(kiv::file_skdw, kUnits, "t2"), kiv::Error);

    kiv::writeTableFile(kiv::file_data, records({{"A", "2024-03-05"}}));
    // The file is sound, but "t1" without its two dates is refused.
    EXPECT_THROW(load(kiv::file_data, kiv::RECORD_FIELDS, "t1"), kiv::Error);
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kUnits, {{"a", "b", "c", "d"}}));
    // Here both dates are given, but the file has the unit columns instead of those of a record.
    EXPECT_THROW(load(kiv::file_skdw, kUnits, "t1", QString("2024"), QString("2025")), kiv::Error);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
