/*
 * Checks the functions that turn figures into Chinese capitals (amounts, plain numbers, dates and
 * the overflow of digit boxes) and the one that finds where a line is cut. Most tests walk a table
 * of inputs and exact expected texts, decoded from UTF-8 before the call. Bad input ends in one of
 * two ways, and the tests keep them apart: some functions return a message in place of the result,
 * others throw Error. A caller of z_je or z_date therefore has to expect a message where it would
 * print the wording.
 */
#include "print_layout/uc.h"
#include "tables/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::uc;

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

// z_je hands these texts back as its result, so they are compared in full, punctuation included.
const char* const FORMAT_MESSAGE = "金额格式不正确，只能包含数字、逗号和小数点！";
const char* const NEGATIVE_MESSAGE = "金额必须为非负数！";

}  // namespace

TEST(AmountInWords, WritesTheBankWordingOrAMessage)
{
    // 整 closes an amount that has no 分. 零 also stands between 元 and the decimals when the last
    // integer digit is 0: 1,680.32 gives 元零叁角贰分, while 12.3 gives 元叁角整. Decimals past the second
    // are cut, not rounded (1.999 ends in 玖角玖分), and a second point is skipped, so 1.2.3 reads as
    // 1.23. The minus sign is looked at before the format, which is why "-abc" gets the message
    // for negative amounts.
    const TextCase cases[] = {
        {"0", "零元整"},
        {"0.00", "零元整"},
        {"000.0", "零元整"},
        {"0.05", "伍分"},
        {"0.5", "伍角整"},
        {"0.01", "壹分"},
        {"0.10", "壹角整"},
        {"0.11", "壹角壹分"},
        {"1", "壹元整"},
        {"10", "壹拾元整"},
        {"12.3", "壹拾贰元叁角整"},
        {"1.05", "壹元零伍分"},
        {"10.05", "壹拾元零伍分"},
        {"100.50", "壹佰元零伍角整"},
        {"325.04", "叁佰贰拾伍元零肆分"},
        {"1,005.20", "壹仟零伍元贰角整"},
        {"1,010", "壹仟零壹拾元整"},
        {"1,409.50", "壹仟肆佰零玖元伍角整"},
        {"1,680.32", "壹仟陆佰捌拾元零叁角贰分"},
        {"10,105", "壹万零壹佰零伍元整"},
        {"16,409.02", "壹万陆仟肆佰零玖元零贰分"},
        {"10,100.30", "壹万零壹佰元零叁角整"},
        {"20,000.00", "贰万元整"},
        {"100,000", "壹拾万元整"},
        {"107,000.53", "壹拾万柒仟元零伍角叁分"},
        {"1,000,000.09", "壹佰万元零玖分"},
        {"10,000,001", "壹仟万零壹元整"},
        {"99,999,999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"100,010,000", "壹亿零壹万元整"},
        {"100,000,001", "壹亿零壹元整"},
        {"100,000,000.10", "壹亿元零壹角整"},
        {"1,000,000,000,001", "壹兆零壹元整"},
        {"1,000,100,010,001", "壹兆零壹亿零壹万零壹元整"},
        {"2,000,000,000,000,000", "贰仟兆元整"},
        {"10,000,000,000,000,000.00", "壹京元整"},
        {"100,000,000,000,000,000,000", "壹垓元整"},
        {"123,456,789,012,345,678,901,234",
         "壹仟贰佰叁拾肆垓伍仟陆佰柒拾捌京玖仟零壹拾贰兆叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元整"},
        {"0000000000000000000000000001", "壹元整"},  // leading zeros do not count towards 24 digits
        {"1.999", "壹元玖角玖分"},
        {"1.2.3", "壹元贰角叁分"},
        {"1,2,3", "壹佰贰拾叁元整"},
        {"007.5", "柒元伍角整"},
        {".", "零元整"},
        {",", "零元整"},
        {",,,", "零元整"},
        {"-5", NEGATIVE_MESSAGE},
        {"-abc", NEGATIVE_MESSAGE},
        {"", FORMAT_MESSAGE},
        {"¥100", FORMAT_MESSAGE},
        {" 12", FORMAT_MESSAGE},
        {"1-2", FORMAT_MESSAGE},
        {"+5", FORMAT_MESSAGE},
        {"１２", FORMAT_MESSAGE},  // full-width digits
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(z_je(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(AmountInWords, MoreThan24IntegerDigitsFail)
{
    // The integer part has 25 digits once the commas are gone. Unlike malformed input, this throws
    // and returns no message.
    EXPECT_THROW(z_je(QStringLiteral("1,234,567,890,123,456,789,012,345")), Error);
    EXPECT_THROW(z_je(QStringLiteral("1000000000000000000000000.00")), Error);
}

TEST(FiguresInCapitals, WritesPlaceValues)
{
    // Unlike an amount, a number equal to zero gives an empty text, and leading zeros shrink to a
    // single 零 instead of vanishing: "007" becomes 零柒. Any "¥" is skipped wherever it stands.
    // Sixteen digits, up to the thousands of 兆, are the most that can be written.
    const TextCase cases[] = {
        {"", ""},
        {"0", ""},
        {"000", ""},
        {"¥", ""},
        {"5", "伍"},
        {"1", "壹"},
        {"10", "壹拾"},
        {"12", "壹拾贰"},
        {"105", "壹佰零伍"},
        {"1005", "壹仟零伍"},
        {"1050", "壹仟零伍拾"},
        {"1234", "壹仟贰佰叁拾肆"},
        {"¥1234", "壹仟贰佰叁拾肆"},
        {"12¥34", "壹仟贰佰叁拾肆"},
        {"10000", "壹万"},
        {"100000", "壹拾万"},
        {"105000", "壹拾万零伍仟"},
        {"100500", "壹拾万零伍佰"},
        {"1000005", "壹佰万零伍"},
        {"20000000", "贰仟万"},
        {"300040000", "叁亿零肆万"},
        {"200000003", "贰亿零叁"},
        {"12000000000", "壹佰贰拾亿"},
        {"1200000000000", "壹兆贰仟亿"},
        {"9999999999999999", "玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
        {"0105", "零壹佰零伍"},
        {"007", "零柒"},
        {"0000000000000000005", "零伍"},  // zeros beyond place 15 are harmless
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(z_cn(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(FiguresInCapitals, FailsOnNonDigitsAndBeyond16Places)
{
    // z_cn itself refuses separators. The print table may pass "1,2.3" because they are taken out
    // before the conversion.
    for (const char* bad : {"10000000000000000", "100000000000000000", "1,000", "1.5", "12a", "１"})
        EXPECT_THROW(z_cn(QString::fromUtf8(bad)), Error) << bad;
}

TEST(DateInCapitals, WritesYearsMonthsAndDays)
{
    // Leading zeros are dropped first, so "5" and "05" agree. Values from 1 to 9, and 10, 20 and
    // 30, then get a 零 in front, while 11 or 21 do not. Four-digit years are written digit by
    // digit without place names.
    const TextCase cases[] = {
        {"2024", "贰零贰肆"}, {"2020", "贰零贰零"}, {"2000", "贰零零零"}, {"02024", "贰零贰肆"},
        {"5", "零伍"},       {"05", "零伍"},       {"1", "零壹"},       {"9", "零玖"},
        {"10", "零壹拾"},     {"0010", "零壹拾"},   {"11", "壹拾壹"},     {"12", "壹拾贰"},
        {"19", "壹拾玖"},     {"20", "零贰拾"},     {"21", "贰拾壹"},     {"30", "零叁拾"},
        {"31", "叁拾壹"},     {"100", "壹"},        {"125", "壹贰伍"},    {"0824", "捌贰肆"},
        {"", "无效日期"},     {"abc", "无效日期"},  {"2024-05", "无效日期"}, {"０５", "无效日期"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(z_date(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(DateInCapitals, ZerosOnlyFail)
{
    // These pass the digit check that turns "" or "abc" into 无效日期, but nothing is left to write
    // once the zeros are dropped.
    EXPECT_THROW(z_date(QStringLiteral("0")), Error);
    EXPECT_THROW(z_date(QStringLiteral("00")), Error);
}

TEST(OverflowInCapitals, ScalesTheLeadingDigitsByTheBoxCount)
{
    struct Case {
        const char* cell;
        int maxCols;
        const char* expected;
    };
    // The digits after "¥" are multiplied by 10^(maxCols - 2), since two of the boxes hold 角 and
    // 分. So "¥12" with 6 boxes is 12 * 10^4, written 壹拾贰万, and "¥12345" with 8 is 12345 * 10^6,
    // written 壹佰贰拾叁亿肆仟伍佰万.
    const Case cases[] = {
        {"¥", 6, ""},
        {"¥", 1, ""},  // nothing overflowed, whatever the box count
        {"¥12", 2, "壹拾贰"},
        {"¥12", 3, "壹佰贰拾"},
        {"¥12", 6, "壹拾贰万"},
        {"¥105", 6, "壹佰零伍万"},
        {"¥1", 7, "壹拾万"},
        {"¥12345", 8, "壹佰贰拾叁亿肆仟伍佰万"},
        {"¥1234", 10, "壹仟贰佰叁拾肆亿"},
        {"¥12", 11, "壹佰贰拾亿"},
        {"¥5", 17, "伍仟兆"},
        {"¥0", 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(z_money_overflow(QString::fromUtf8(c.cell), c.maxCols), QString::fromUtf8(c.expected))
            << c.cell << " " << c.maxCols;
}

TEST(OverflowInCapitals, Fails)
{
    // 1 * 10^16 has 17 digits, one more than z_cn writes; "¥5" with 17 boxes still fits.
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥1"), 18), Error);   // beyond 16 places
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥1"), 1000000000), Error);
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥5"), 1), Error);    // below 2 boxes
    // The box count is checked even for a zero overflow. Only a bare "¥" gets by with fewer than
    // two boxes.
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥0"), 0), Error);
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥1a"), 6), Error);   // rest not a whole number
    EXPECT_THROW(z_money_overflow(QStringLiteral("¥-1"), 6), Error);
}

TEST(LineCut, CountsCharactersThatFitByDisplayWidth)
{
    struct Case {
        const char* text;
        int zfMax;
        int expected;
    };
    // zfMax counts wide characters, so the limit is 2 * zfMax narrow columns. For "a中文" and 2 the
    // widths add up to 1 + 2 = 3, and 文 would make 5, over the limit of 4, so two characters fit.
    // The result counts characters, not UTF-16 units. The literals are split before "a" and "ab"
    // because a hex escape would otherwise swallow those letters as further digits.
    const Case cases[] = {
        {"", 3, 0},
        {"", 0, 0},
        {"", -1, 0},
        {"abcd", 2, 4},
        {"abcde", 2, 4},
        {"a中文", 2, 2},
        {"中文", 2, 2},
        {"中文字", 2, 2},
        {"中a文", 2, 2},
        {"ab中", 1, 2},
        {"ＡＢ", 1, 1},  // full-width letters are wide
        {"①②", 1, 2},    // ambiguous width counts as narrow
        {"收款单位名称很长", 3, 3},
        {"abc", 0, 0},
        {"abc", -2, 0},
        {"中", 1, 1},
        {"\xF0\xA0\x80\x80" "a", 1, 1},   // U+20000 is one wide character, not two units
        {"\xF0\xA0\x80\x80" "ab", 2, 3},
        {"\xF0\x9F\x98\x80" "\xF0\x9F\x98\x80", 1, 1},  // an emoji is wide
    };
    for (const Case& c : cases)
        EXPECT_EQ(zfc_fd(QString::fromUtf8(c.text), c.zfMax), c.expected) << c.text << " " << c.zfMax;
}
