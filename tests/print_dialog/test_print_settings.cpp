/*
 * Checks the functions that turn printer resolution, font size and stored tables into print
 * settings, without opening a printer. A dpi gives a scale with one decimal, and a font size times
 * such a scale gives the pixel height. Defaults and font faces live in Tables: reading falls back
 * to the built-ins or an empty list when the table does not fit, and storing returns the changed
 * table.
 */
#include "print_dialog/print_settings.h"
#include "platform/printing.h"
#include "tables/error.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(PrinterScale, TenthNearestTheExactDoubleTiesToEven)
{
    struct Case {
        int dpi;
        double scale;
    };
    // 125 and 175 are exact ties; 135, 145, 165 and 385 are not, and go where the double lies.
    const Case cases[] = {{72, 0.7},   {96, 1.0},   {120, 1.2},  {125, 1.2},  {135, 1.4},  {144, 1.4},
                          {145, 1.4},  {150, 1.5},  {165, 1.6},  {175, 1.8},  {180, 1.8},  {200, 2.0},
                          {203, 2.0},  {240, 2.4},  {254, 2.5},  {300, 3.0},  {360, 3.6},  {385, 3.9},
                          {406, 4.1},  {600, 6.0},  {720, 7.2},  {1200, 12.0}, {0, 0.0},   {5, 0.1},
                          {15, 0.1},   {25, 0.2}};
    // Rounding dpi / 100 to a tenth is not the same as rounding dpi / 10: 385 gives 3.85, whose
    // double lies just above the tie and becomes 3.9, while 38.5 is an exact tie and would go to
    // 38, that is 3.8.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(scaleFromDpi(c.dpi), c.scale) << c.dpi << " dpi";
}

TEST(FontHeight, RoundsHalfToEven)
{
    struct Case {
        int size;
        double scale;
        int height;
    };
    const Case cases[] = {{16, 6.0, 96}, {15, 1.5, 22}, {13, 1.5, 20}, {0, 6.0, 0},
                          {16, 1.2, 19}, {99, 12.0, 1188}, {11, 2.5, 28}, {9, 2.5, 22}};
    // 15 x 1.5 = 22.5 goes down to 22 and 13 x 1.5 = 19.5 goes up to 20; rounding halves away from
    // zero would make the first 23.
    for (const Case& c : cases)
        EXPECT_EQ(fontHeightPixels(c.size, c.scale), c.height) << c.size << " x " << c.scale;
}

TEST(Orientation, ZongIsLandscapeEverythingElsePortrait)
{
    EXPECT_EQ(orientationFor(true), DMORIENT_LANDSCAPE);
    EXPECT_EQ(orientationFor(false), DMORIENT_PORTRAIT);
}

TEST(OverflowUnit, OnlyForOneToNineteenDigitBoxes)
{
    // The number is an index into the digit boxes, which count 分 as 0, 角 as 1 and 元 as 2, so 6
    // lands on 万. Index 0 gives no unit.
    EXPECT_EQ(overflowUnit(11), QStringLiteral("拾亿"));
    EXPECT_EQ(overflowUnit(19), QStringLiteral("十京"));
    EXPECT_EQ(overflowUnit(6), QStringLiteral("万"));
    EXPECT_EQ(overflowUnit(1), QStringLiteral("角"));
    for (int n : {0, 20, 21, -1}) EXPECT_FALSE(overflowUnit(n).has_value()) << n;
}

TEST(BillName, OnlyPlainFileNamesNameAnImage)
{
    // Dots matter only when they make up the whole name, so a..b and .hidden pass. A slash of
    // either kind refuses the name wherever it stands.
    for (const char* ok : {"转账支票", "a..b", "进账单 2", ".hidden"})
        EXPECT_TRUE(isPlainBillName(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "..", ".", "../secret", "a/b", "a\\b", "..\\x", "/etc/passwd"})
        EXPECT_FALSE(isPlainBillName(QString::fromUtf8(bad))) << bad;
}

class StoredDefaults : public ::testing::Test {
protected:
    const PrintSettings builtIn = builtInPrintSettings(QStringLiteral("默认打印机"));
    static Table stored(const QStringList& columns, const QVector<QStringList>& rows)
    {
        return Table::fromRows(columns, rows);
    }
};

TEST_F(StoredDefaults, BuiltInsAreTheDefaultPrinterSongti16Hengxiang)
{
    EXPECT_EQ(builtIn, (PrintSettings{QStringLiteral("默认打印机"), QStringLiteral("宋体"), 16, QStringLiteral("横向")}));
}

TEST_F(StoredDefaults, FirstRowIsReadByPositionNotByName)
{
    // The column names match nothing; the order printer, face, size, orientation decides, and the
    // second row is ignored.
    const Table t = stored({"a", "b", "c", "d"}, {{"P1", "黑体", "20", "纵向"}, {"P2", "楷体", "30", "横向"}});
    EXPECT_EQ(printSettingsFromTable(t, builtIn),
              (PrintSettings{QStringLiteral("P1"), QStringLiteral("黑体"), 20, QStringLiteral("纵向")}));
}

TEST_F(StoredDefaults, MalformedTablesFallBackToBuiltIns)
{
    // No rows, or too few columns: nothing stored can be trusted.
    EXPECT_EQ(printSettingsFromTable(stored(PRINT_DEFAULTS_FIELDS, {}), builtIn), builtIn);
    EXPECT_EQ(printSettingsFromTable(stored({"打印机", "字样", "字号"}, {{"P1", "黑体", "20"}}), builtIn), builtIn);
    EXPECT_EQ(printSettingsFromTable(Table(), builtIn), builtIn);
    // A size that is not a whole number keeps the built-in size, the rest is used.
    const PrintSettings s =
        printSettingsFromTable(stored(PRINT_DEFAULTS_FIELDS, {{"P1", "黑体", "大", "奇怪"}}), builtIn);
    // Only the size is checked. An orientation that is neither 横向 nor 纵向 is handed on as stored,
    // so users of the settings can meet such a text.
    EXPECT_EQ(s, (PrintSettings{QStringLiteral("P1"), QStringLiteral("黑体"), 16, QStringLiteral("奇怪")}));
}

TEST_F(StoredDefaults, StoringCreatesReplacesOrAddsTheFirstRow)
{
    const PrintSettings s{QStringLiteral("P9"), QStringLiteral("仿宋"), 12, QStringLiteral("纵向")};
    const QStringList row{"P9", "仿宋", "12", "纵向"};

    const Table created = defaultsTableWith(std::nullopt, s);
    EXPECT_EQ(created.columnNames(), PRINT_DEFAULTS_FIELDS);
    EXPECT_EQ(created.columnType(2), ColumnType::Int64);
    ASSERT_EQ(created.rowCount(), 1);
    EXPECT_EQ(created.row(0), row);

    const Table empty = stored(PRINT_DEFAULTS_FIELDS, {});
    EXPECT_EQ(defaultsTableWith(empty, s).row(0), row);

    // Other rows stay as they are; the column names of the stored table are kept.
    const Table two = stored({"w", "x", "y", "z"}, {{"P1", "黑体", "20", "横向"}, {"P2", "楷体", "30", "横向"}});
    const Table replaced = defaultsTableWith(two, s);
    EXPECT_EQ(replaced.columnNames(), (QStringList{"w", "x", "y", "z"}));
    ASSERT_EQ(replaced.rowCount(), 2);
    EXPECT_EQ(replaced.row(0), row);
    EXPECT_EQ(replaced.row(1), two.row(1));
}

TEST_F(StoredDefaults, StoringIntoATableOfAnotherWidthFails)
{
    const PrintSettings s = builtIn;
    // Reading a table of three columns falls back quietly, but storing four values into it throws.
    // The width counts even when the table has no rows.
    EXPECT_THROW(defaultsTableWith(stored({"a", "b", "c"}, {{"1", "2", "3"}}), s), Error);
    EXPECT_THROW(defaultsTableWith(stored({"a", "b", "c", "d", "e"}, {}), s), Error);
}

TEST(FontFaces, StoredFacesInRowOrderOrNoneToRewrite)
{
    const Table t = Table::fromRows({"x", "字体样式"}, {{"1", "隶书"}, {"2", "宋体"}});
    // The column is found by its name here, unlike those of the print defaults. No rows, no such
    // column and no columns at all give the same empty list, so the caller cannot tell them apart.
    EXPECT_EQ(fontFacesOf(t), (QStringList{"隶书", "宋体"}));
    EXPECT_TRUE(fontFacesOf(Table::fromRows({"字体样式"}, {})).isEmpty());
    EXPECT_TRUE(fontFacesOf(Table::fromRows({"别的"}, {{"宋体"}})).isEmpty());
    EXPECT_TRUE(fontFacesOf(Table()).isEmpty());

    const Table builtIn = builtInFontTable();
    EXPECT_EQ(builtIn.columnNames(), QStringList{"字体样式"});
    EXPECT_EQ(fontFacesOf(builtIn), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
}

TEST(FontFaces, AddingAppendsOneRowLeavingOtherColumnsEmpty)
{
    const Table t = Table::fromRows({"x", "字体样式"}, {{"1", "隶书"}});
    const Table added = fontTableWith(t, QStringLiteral(" 宋体"));
    ASSERT_EQ(added.rowCount(), 2);
    // The face is stored with its leading space: nothing trims it.
    EXPECT_EQ(added.row(1), (QStringList{"", " 宋体"}));
    EXPECT_EQ(fontTableWith(Table(), QStringLiteral("宋体")).columnNames(), QStringList{"字体样式"});
}
