/*
 * Checks how a bill's picked texts become a one-row table and how that row is merged into a stored
 * table, either over an existing row or at the end. The merge goes by column name, so the stored
 * order survives and columns known to one side alone are kept. The time-based workbook name is
 * checked separately.
 */
#include "picker/template_store.h"
#include "tables/kiv_w.h"

#include <QTimeZone>
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

Table savedRow(const char* name, const char* date)
{
    // The blanks around 11 are there to be trimmed; fields not passed here come out empty, apart
    // from the margin.
    return savedTemplateRow(QString::fromUtf8(name), {{QStringLiteral("金额栏数"), QStringLiteral(" 11 ")},
                                                      {QStringLiteral("日期"), QString::fromUtf8(date)}});
}

}  // namespace

TEST(TemplateStore, TheSavedRowHasTheTableColumnsTrimmedTextsAndNoMargin)
{
    const Table row = savedRow("转账支票", " 5,10 ");
    EXPECT_EQ(row.columnNames(), TEMPLATE_FIELDS);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.cell(0, "票据名称"), "转账支票");
    EXPECT_EQ(row.cell(0, "金额栏数"), "11");
    EXPECT_EQ(row.cell(0, "整体边距"), "0,0");
    EXPECT_EQ(row.cell(0, "日期"), "5,10");
    EXPECT_EQ(row.cell(0, "十京"), "");
}

TEST(TemplateStore, ReplacesTheBillsRowColumnByColumn)
{
    // A stored table in its own column order, with a column the saved row lacks and
    // without one the saved row has.
    const Table stored = Table::fromRows({"整体边距", "票据名称", "日期", "旧列"},
                                         {{"3,3", "电汇", "1,1", "a"}, {"5,5", "转账支票", "2,2", "b"},
                                          {"6,6", "转账支票", "7,7", "c"}});
    // Rows 1 and 2 both carry the name; the first match wins and row 2 must stay untouched.
    const int r = findTemplateRow(stored, QStringLiteral("转账支票"));
    ASSERT_EQ(r, 1);
    const Table out = replaceTemplateRow(stored, r, savedRow("转账支票", "9,9"));
    EXPECT_EQ(out.rowCount(), 3);
    EXPECT_EQ(out.columnNames().mid(0, 4), (QStringList{"整体边距", "票据名称", "日期", "旧列"}));
    // The stored table shares three columns with the saved row; the other 36 are added behind its
    // four, which makes 40.
    EXPECT_EQ(out.columnCount(), 40);
    EXPECT_EQ(out.row(0).mid(0, 4), (QStringList{"3,3", "电汇", "1,1", "a"}));
    EXPECT_EQ(out.cell(1, "整体边距"), "0,0");
    EXPECT_EQ(out.cell(1, "日期"), "9,9");
    // The saved row has no such column, so the old text stays.
    EXPECT_EQ(out.cell(1, "旧列"), "b");
    EXPECT_EQ(out.cell(1, "金额栏数"), "11");
    EXPECT_EQ(out.cell(0, "金额栏数"), "");
    EXPECT_EQ(out.row(2).mid(0, 4), (QStringList{"6,6", "转账支票", "7,7", "c"}));
}

TEST(TemplateStore, FindsOnlyTheExactBillName)
{
    // The stored name is compared untrimmed, so row 0 with its trailing blank is no match.
    const Table stored = Table::fromRows({"票据名称"}, {{"转账支票 "}, {"转账支票"}});
    EXPECT_EQ(findTemplateRow(stored, QStringLiteral("转账支票")), 1);
    EXPECT_EQ(findTemplateRow(stored, QStringLiteral("电汇")), -1);
    // A table without the name column is an error, not a "not found" of -1.
    EXPECT_THROW(findTemplateRow(Table::fromRows({"名称"}, {{"x"}}), QStringLiteral("x")), TableError);
}

TEST(TemplateStore, AppendsANewBillAtTheEnd)
{
    const Table stored = Table::fromRows({"票据名称", "日期"}, {{"电汇", "1,1"}});
    const Table out = appendTemplateRow(stored, savedRow("转账支票", "2,2"));
    ASSERT_EQ(out.rowCount(), 2);
    EXPECT_EQ(out.columnNames().mid(0, 2), (QStringList{"票据名称", "日期"}));
    EXPECT_EQ(out.cell(1, "票据名称"), "转账支票");
    EXPECT_EQ(out.cell(1, "日期"), "2,2");
    EXPECT_EQ(out.cell(0, "金额栏数"), "");
}

TEST(TemplateStore, WorkbookNameCountsLocalTimeAsIfItWereUtc)
{
    // The clock reading is 1704135845 s since the epoch; adding the 28800 s offset gives
    // 1704164645, which is 03:04:05 read as UTC. The 999 ms are dropped.
    const QDateTime beijing(QDate(2024, 1, 2), QTime(3, 4, 5, 999), QTimeZone(8 * 3600));
    EXPECT_EQ(sideWorkbookName(beijing), QStringLiteral("坐标数据_%1.xlsx").arg(beijing.toSecsSinceEpoch() + 8 * 3600));
    EXPECT_EQ(sideWorkbookName(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC)), "坐标数据_1.xlsx");
}
