/*
 * Runs computePrintTable on small PrintData values built in memory and compares the resulting
 * cells as text. A printed cell reads "x,y,text", so one string comparison covers both position
 * and wording. makeData and unscaled supply the input, cells reads one column back, and the
 * WrapLayout fixture combines the first two for fields whose text may continue in a second column
 * named with "_L2". Expected positions are literal numbers, so a change in scaling, shifting or
 * rounding shows up as a changed string.
 */
#include "print_layout/print_data.h"
#include "print_layout/print_request.h"
#include "tables/error.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

using Zb = QVector<QPair<QString, QString>>;

// A pair in zb joins a field name to its position group, whose comma-separated parts are x, y, the
// line length for wrapping and the conversion flag. A field without a pair gets no printed column.
// maxCols and money matter to the digit-box tests; the others leave the defaults.
PrintData makeData(const QStringList& fields, const QVector<QStringList>& rows, const Zb& zb, int maxCols = 6,
                   const QVector<QStringList>& money = {})
{
    PrintData d;
    d.final_data = Table::fromRows(fields, rows);
    d.final_zb = zb;
    d.max_cols = maxCols;
    d.money_data_list = money;
    return d;
}

// Positions in hundredths of an inch come out unchanged.
LayoutSettings unscaled(int fontSize = 16)
{
    LayoutSettings s;
    s.fontSize = fontSize;
    s.zbj = 0;
    s.sbj = 0;
    s.scale = 1.0;
    return s;
}

// A missing column gives a one-element placeholder list, so the comparison fails with the column's
// name in its message instead of reaching column(-1).
QStringList cells(const PrintTable& t, const QString& column)
{
    const int c = t.columnIndex(column);
    if (c < 0) return {QStringLiteral("<no column %1>").arg(column)};
    return QStringList(t.column(c).toList());
}

}  // namespace

TEST(PrintTableLayout, PlacesTextsAtTruncatedDevicePositions)
{
    struct Case {
        const char* group;
        int zbj, sbj;
        double scale;
        const char* cell;
    };
    // The offsets are added before scaling: (300 + 100) * 2.0 = 800 and (150 + 50) * 2.0 = 400. In
    // the fourth case y is (1 - 4) * 2.5 = -7.5, which tells truncation (-7) apart from rounding
    // down (-8). Spaces around the numbers do not matter. When x is no number, y stays unscaled
    // too.
    const Case cases[] = {
        {"300,150", 100, 50, 2.0, "800,400,T"},
        {"300,150", 0, 0, 6.0, "1800,900,T"},
        {"3,0", 0, 0, 2.5, "7,0,T"},             // 7.5 truncated
        {"1,1", 0, -4, 2.5, "2,-7,T"},           // -7.5 truncated toward zero, not down
        {" 300 , 150 ", 100, 50, 2.0, "800,400,T"},
        {"300,150,,,9", 100, 50, 2.0, "800,400,T"},  // a fifth part is not read
        {"300,150\n", 100, 50, 2.0, "800,400,T"},     // a template cell may end in one line feed
        {"abc,150", 100, 50, 2.0, "abc,150,T"},      // an anchor that is no number stays as it is
    };
    for (const Case& c : cases) {
        LayoutSettings s;
        s.zbj = c.zbj;
        s.sbj = c.sbj;
        s.scale = c.scale;
        const PrintData d = makeData({QStringLiteral("用途")}, {{QStringLiteral("T")}},
                                     {{QStringLiteral("用途"), QString::fromUtf8(c.group)}});
        EXPECT_EQ(cells(computePrintTable(d, s), QStringLiteral("用途")), QStringList{QString::fromUtf8(c.cell)})
            << c.group;
    }
}

TEST(PrintTableLayout, PrintsOnlyFieldsWithAPositionAndKeepsTextsWithCommas)
{
    // Four fields, two of which must vanish: 出票单位 has no group at all, and the group of 日期 holds
    // no comma and so gives no x and y. The null text of 用途 still prints as a position with
    // nothing after it.
    const PrintData d = makeData({QStringLiteral("出票单位"), QStringLiteral("用途"), QStringLiteral("备注"),
                                  QStringLiteral("日期")},
                                 {{QStringLiteral("甲"), QString(), QStringLiteral("a,b"), QStringLiteral("2024-05-06")}},
                                 {{QStringLiteral("用途"), QStringLiteral("10,20")},
                                  {QStringLiteral("备注"), QStringLiteral("30,40")},
                                  {QStringLiteral("日期"), QStringLiteral("50")}});
    const PrintTable t = computePrintTable(d, unscaled());
    EXPECT_EQ(t.columnNames(), (QStringList{QStringLiteral("用途"), QStringLiteral("备注")}));
    EXPECT_EQ(cells(t, QStringLiteral("用途")), QStringList{QStringLiteral("10,20,")});
    // Only the first two commas of a cell separate its parts. Whoever splits a cell has to stop
    // there, or "a,b" would lose its second half.
    EXPECT_EQ(cells(t, QStringLiteral("备注")), QStringList{QStringLiteral("30,40,a,b")});
}

TEST(PrintTableLayout, EmptyInputsGiveEmptyTables)
{
    // A default PrintData has neither fields nor positions, so not even a column comes out.
    EXPECT_EQ(computePrintTable(PrintData(), unscaled()).columnCount(), 0);

    // Columns follow from fields and positions, not from the records: without a row the 用途 column
    // is still there.
    const PrintData noRows = makeData({QStringLiteral("用途")}, {}, {{QStringLiteral("用途"), QStringLiteral("1,2")}});
    const PrintTable t = computePrintTable(noRows, unscaled());
    EXPECT_EQ(t.columnCount(), 1);
    EXPECT_EQ(t.rowCount(), 0);

    // The reverse case: there is a record, but "12" has no comma, so the field is dropped without
    // an error.
    const PrintData noCommas =
        makeData({QStringLiteral("用途")}, {{QStringLiteral("x")}}, {{QStringLiteral("用途"), QStringLiteral("12")}});
    EXPECT_EQ(computePrintTable(noCommas, unscaled()).columnCount(), 0);
}

TEST(PrintTableLayout, MalformedNumbersFail)
{
    // An x that is no number passes through, as the placement test shows, but once x is a number a
    // bad y ends in Error.
    const PrintData badY =
        makeData({QStringLiteral("用途")}, {{QStringLiteral("x")}}, {{QStringLiteral("用途"), QStringLiteral("300,abc")}});
    EXPECT_THROW(computePrintTable(badY, unscaled()), Error);

    // 用途 is a wrap field, so its third part is read as a line length, and "x" cannot be one.
    const PrintData badLineLength = makeData({QStringLiteral("用途")}, {{QStringLiteral("x")}},
                                             {{QStringLiteral("用途"), QStringLiteral("300,100,x")}});
    EXPECT_THROW(computePrintTable(badLineLength, unscaled()), Error);

    // Only wrap fields read the line length.
    const PrintData notAWrapField = makeData({QStringLiteral("出票单位")}, {{QStringLiteral("x")}},
                                             {{QStringLiteral("出票单位"), QStringLiteral("300,100,x")}});
    EXPECT_EQ(cells(computePrintTable(notAWrapField, unscaled()), QStringLiteral("出票单位")),
              QStringList{QStringLiteral("300,100,x")});
}

class WrapLayout : public ::testing::Test {
protected:
    // Lays out a single field with one record per text, so the row order of the result is the
    // order of texts. The group goes in unparsed, which lets a case leave parts out or end in a
    // line feed.
    PrintTable layout(const QString& field, const QString& group, const QStringList& texts, int fontSize = 16)
    {
        QVector<QStringList> rows;
        for (const QString& t : texts) rows.push_back({t});
        return computePrintTable(makeData({field}, rows, {{field, group}}), unscaled(fontSize));
    }
};

TEST_F(WrapLayout, SplitsEveryRecordWhenOneIsTooLong)
{
    const QString shortText = QStringLiteral("中文");
    const QString longText = QStringLiteral("一二三四五六七八九十甲乙丙丁戊");
    // Font size 16 moves the two lines half a size away from the template position: 400 - 8 = 392
    // and 400 + 8 = 408. The 15-character text is what triggers this, yet the two-character one
    // moves along with it, since the choice is made for the whole column.
    const PrintTable t = layout(QStringLiteral("用途"), QStringLiteral("500,400,5"), {shortText, longText});
    EXPECT_EQ(t.columnNames(), (QStringList{QStringLiteral("用途"), QStringLiteral("用途_L2")}));
    EXPECT_EQ(cells(t, QStringLiteral("用途")),
              (QStringList{QStringLiteral("500,392,中文"), QStringLiteral("500,392,一二三四五")}));
    // A text that fits gets an empty second line, which keeps both columns equally long. The
    // second line takes the whole rest, ten characters here, and is not cut at five again.
    EXPECT_EQ(cells(t, QStringLiteral("用途_L2")),
              (QStringList{QStringLiteral("500,408,"), QStringLiteral("500,408,六七八九十甲乙丙丁戊")}));
}

TEST_F(WrapLayout, DecidesOncePerField)
{
    struct Case {
        const char* field;
        const char* group;
        int fontSize;
        QStringList texts;
        QStringList first;
        QStringList second;  // empty: no "_L2" column
    };
    // Two measures are at work. The field splits when some text has more characters than the line
    // length, but the cut itself goes by display width. "abcdefgh" has 8 characters, more than 5,
    // and is 8 narrow columns wide, less than 10, so it moves up without being cut. For font size
    // 15 the half size is 7, hence 393 and 407; near the top edge 3 - 8 = -5 is kept as a negative
    // position.
    const Case cases[] = {
        // nothing longer than five characters: one line at the template position
        {"用途", "500,400,5", 16, {QStringLiteral("一二三四五")}, {QStringLiteral("500,400,一二三四五")}, {}},
        // longer by count but within the width: whole on the first line, still moved up
        {"用途", "500,400,5", 16, {QStringLiteral("abcdefgh")}, {QStringLiteral("500,392,abcdefgh")},
         {QStringLiteral("500,408,")}},
        // line length 0: every non-empty text stays whole and the field moves
        {"收款单位", "500,400,0", 16, {QStringLiteral("甲"), QString()},
         {QStringLiteral("500,392,甲"), QStringLiteral("500,392,")},
         {QStringLiteral("500,408,"), QStringLiteral("500,408,")}},
        {"收款单位", "500,400,0", 16, {QString()}, {QStringLiteral("500,400,")}, {}},
        // a line feed after the last comma is no line length
        {"用途", "500,400,\n", 16, {QStringLiteral("一二三四五六")}, {QStringLiteral("500,400,一二三四五六")}, {}},
        {"用途", "500,400,5\n", 16, {QStringLiteral("一二三四五六")}, {QStringLiteral("500,392,一二三四五")},
         {QStringLiteral("500,408,六")}},
        // odd font size, and a field near the top edge
        {"备注", "500,400,1", 15, {QStringLiteral("甲乙")}, {QStringLiteral("500,393,甲")},
         {QStringLiteral("500,407,乙")}},
        {"付款银行", "10,3,1", 16, {QStringLiteral("甲乙")}, {QStringLiteral("10,-5,甲")}, {QStringLiteral("10,11,乙")}},
        // numbered copies wrap like their field; other fields ignore a line length
        {"备注_2", "500,400,1", 16, {QStringLiteral("甲乙")}, {QStringLiteral("500,392,甲")},
         {QStringLiteral("500,408,乙")}},
        {"出票单位", "500,400,1", 16, {QStringLiteral("甲乙丙")}, {QStringLiteral("500,400,甲乙丙")}, {}},
        {"收款账号", "500,400,1", 16, {QStringLiteral("甲乙丙")}, {QStringLiteral("500,400,甲乙丙")}, {}},
        {"用途x", "500,400,1", 16, {QStringLiteral("甲乙丙")}, {QStringLiteral("500,400,甲乙丙")}, {}},
        // a character outside the BMP is one character
        {"用途", "500,400,1", 16, {QString::fromUtf8("\xF0\xA0\x80\x80")}, {QString::fromUtf8("500,400,\xF0\xA0\x80\x80")},
         {}},
        {"用途", "500,400,1", 16, {QString::fromUtf8("\xF0\xA0\x80\x80\xF0\xA0\x80\x81")},
         {QString::fromUtf8("500,392,\xF0\xA0\x80\x80")}, {QString::fromUtf8("500,408,\xF0\xA0\x80\x81")}},
    };
    for (const Case& c : cases) {
        const QString field = QString::fromUtf8(c.field);
        const PrintTable t = layout(field, QString::fromUtf8(c.group), c.texts, c.fontSize);
        const QString l2 = field + QStringLiteral("_L2");
        EXPECT_EQ(cells(t, field), c.first) << c.field << " " << c.group;
        // An empty second list demands that the column is absent. A column of empty lines is a
        // different result and is written out as "500,408," in the cases above.
        if (c.second.isEmpty()) EXPECT_FALSE(t.hasColumn(l2)) << c.field << " " << c.group;
        else EXPECT_EQ(cells(t, l2), c.second) << c.field << " " << c.group;
    }
}

TEST_F(WrapLayout, AppliesToTheConvertedText)
{
    // Line length 3 and flag 1 together. The figures become 壹仟零伍元贰角整 first, and those eight
    // characters are cut after the third. Cutting "1,005.20" by width instead would have allowed
    // six characters on the first line.
    const PrintTable t = layout(QStringLiteral("金额"), QStringLiteral("100,100,3,1"), {QStringLiteral("1,005.20")});
    EXPECT_EQ(cells(t, QStringLiteral("金额")), QStringList{QStringLiteral("100,92,壹仟零")});
    EXPECT_EQ(cells(t, QStringLiteral("金额_L2")), QStringList{QStringLiteral("100,108,伍元贰角整")});
}

TEST(PrintTableConversion, ConvertsByFieldKindWhenTheFlagIsOne)
{
    struct Case {
        const char* field;
        const char* flag;
        const char* text;
        const char* printed;
    };
    // The wording depends on the field name: 年, 月 and 日 are written as date parts, 金额 and its
    // numbered copy as an amount, other fields as a plain number if only digits remain. A text
    // that does not qualify is printed unchanged. The flag counts as set when it is "1" after
    // trimming, so "01" and "2" leave the figures alone.
    const Case cases[] = {
        {"日期", "1", "2024-05-06", "2024-05-06"},  // holds "-": never converts
        {"年", "1", "2024", "贰零贰肆"},
        {"月", "1", "05", "零伍"},
        {"日", "1", "10", "零壹拾"},
        {"金额", "1", "1,005.20", "壹仟零伍元贰角整"},
        {"金额_2", "1", "1,005.20", "壹仟零伍元贰角整"},
        {"金额", "1", "", ""},
        {"用途", "1", "105", "壹佰零伍"},
        {"用途", "1", "1,2.3", "壹佰贰拾叁"},  // separators dropped before the digit test
        {"用途", "1", "12a", "12a"},
        {"用途", "1", "¥", "¥"},
        {"收款账号", "1", "6222 0000", "6222 0000"},
        {"用途", " 1 ", "105", "壹佰零伍"},
        {"用途", "2", "105", "105"},
        {"用途", "01", "105", "105"},
        {"用途", "0", "105", "105"},
        {"用途", "", "105", "105"},
    };
    for (const Case& c : cases) {
        const QString field = QString::fromUtf8(c.field);
        // The empty third part means no line length, so wrap fields such as 用途 stay on one line
        // and the test sees nothing but the conversion.
        const PrintData d = makeData({field}, {{QString::fromUtf8(c.text)}},
                                     {{field, QStringLiteral("1,2,,") + QString::fromUtf8(c.flag)}});
        EXPECT_EQ(cells(computePrintTable(d, unscaled()), field),
                  QStringList{QStringLiteral("1,2,") + QString::fromUtf8(c.printed)})
            << c.field << " " << c.flag << " " << c.text;
    }
}

TEST(PrintTableConversion, DigitBoxesConvertOnlyWhenTheAmountFillsThemAll)
{
    // With n = 6 process_money_row gives seven entries, lowest place first: six digit boxes and a
    // last one for the sign and whatever did not fit. The three amounts cover a part-filled row,
    // an exactly filled one and an overflowing one.
    const int n = 6;
    const QStringList amounts = {QStringLiteral("5.20"), QStringLiteral("1,005.20"), QStringLiteral("123,456.78")};
    QStringList fields = {QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("拾"),
                          QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("万_2")};
    QVector<QStringList> money, rows;
    for (const QString& a : amounts) {
        // For "123,456.78" the boxes are 8, 7, 6, 5, 4, 3 and "¥12". Repeating the last one for
        // 万_2 checks that a numbered copy converts like its field.
        QStringList boxes = process_money_row(a, n);
        money.push_back(boxes);
        boxes << boxes.last();  // 万_2
        rows.push_back(boxes);
    }
    // A fourth page with no money row of its own prints its figures.
    rows.push_back({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                    QStringLiteral("6"), QStringLiteral("¥7"), QStringLiteral("¥7")});
    Zb zb;
    // x is the field's index, so a text that lands in the wrong column also shows a wrong
    // position.
    for (int i = 0; i < fields.size(); ++i) zb.push_back({fields[i], QStringLiteral("%1,10,,1").arg(i)});
    const PrintTable t = computePrintTable(makeData(fields, rows, zb, n, money), unscaled());

    // Page 0 leaves its last box empty and keeps its figures. Page 1 ends in a bare "¥", which is
    // enough to convert: digits become capitals, zeros become blanks and the sign stays. On page 2
    // "¥12" stands for 12 * 10^4 = 120000, written 壹拾贰万. Page 3 has a "¥7" too, but no entry in
    // the money list, so the cell text alone does not trigger conversion.
    const QVector<QStringList> expected = {
        {"0", "2", "5", "¥", "", "", "", ""},
        {"", "贰", "伍", "", "", "壹", "¥", "¥"},
        {"捌", "柒", "陆", "伍", "肆", "叁", "壹拾贰万", "壹拾贰万"},
        {"1", "2", "3", "4", "5", "6", "¥7", "¥7"},
    };
    for (int r = 0; r < expected.size(); ++r)
        for (int i = 0; i < fields.size(); ++i)
            EXPECT_EQ(t.cell(r, t.columnIndex(fields[i])), QStringLiteral("%1,10,").arg(i) + expected[r][i])
                << "page " << r << " " << fields[i].toStdString();
}

TEST(PrintTableConversion, FailuresEndTheComputation)
{
    // 17 digits are beyond the capitals' places
    const PrintData tooLong = makeData({QStringLiteral("用途")}, {{QStringLiteral("12345678901234567")}},
                                       {{QStringLiteral("用途"), QStringLiteral("1,2,,1")}});
    EXPECT_THROW(computePrintTable(tooLong, unscaled()), Error);

    // A day of zeros has no capitals, and the Error reaches the caller instead of leaving a blank
    // cell in the table.
    const PrintData zeroDay =
        makeData({QStringLiteral("日")}, {{QStringLiteral("00")}}, {{QStringLiteral("日"), QStringLiteral("1,2,,1")}});
    EXPECT_THROW(computePrintTable(zeroDay, unscaled()), Error);

    // 20 boxes leave no unit name for the overflow
    const QStringList boxes = process_money_row(QStringLiteral("123,456,789,012,345,678,901.23"), 20);
    // The 23 digits of the amount leave three over after 20 boxes. Only the 分 box is printed here,
    // so the Error shows that an overflow that cannot be written stops the table even when its own
    // box has no position.
    const PrintData twentyBoxes = makeData({QStringLiteral("分")}, {{boxes.first()}},
                                           {{QStringLiteral("分"), QStringLiteral("1,2,,1")}}, 20, {boxes});
    EXPECT_THROW(computePrintTable(twentyBoxes, unscaled()), Error);
}
