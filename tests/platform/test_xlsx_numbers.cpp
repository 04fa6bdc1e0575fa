/*
 * Pins down how numbers, dates and format codes of a workbook turn into text. Numbers are written
 * as the shortest fixed decimal, dates arrive either as day serials or as ISO text and must agree,
 * and whole numbers have a path that avoids floating point. The tables hold one input and its
 * expected text per entry; where the function can refuse, an empty text stands for that.
 */
#include "platform/xlsx_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(XlsxNumbers, ShortestFixedDecimalWithoutExponent)
{
    // The text has the fewest digits that read back as the same double: 0.1 stays short, while 0.1
    // + 0.2 needs seventeen. 9007199254740993 is not representable and is already ...992 before
    // the call.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {-3, "-3"},
        {100, "100"},
        {0.1, "0.1"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"},
        {-2.5e-3, "-0.0025"},
        {123456789012345.0, "123456789012345"},
        {9007199254740993.0, "9007199254740992"},
        {1.25e16, "12500000000000000"},
        {1e21, "1000000000000000000000"},
        {123.456e-10, "0.0000000123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::formatXlsxNumber(c.value), QString::fromLatin1(c.text)) << c.text;
    // A one followed by 300 zeros, without an exponent.
    EXPECT_EQ(kiv::formatXlsxNumber(1e300).size(), 301);
    EXPECT_EQ(kiv::formatXlsxNumber(1e300).count(QLatin1Char('0')), 300);
}

TEST(XlsxNumbers, SerialsBecomeDateTimesInBothSystems)
{
    // The 1900 system has a 29 February 1900 that never existed, at serial 60, so both sides of it
    // are tested. The 1904 system runs 1462 days behind: 45365 and 43903 are the same day.
    // 2958465.9999 lies 8.64 s before midnight and rounds to 23:59:51; one day past the end of
    // year 9999 gives no text.
    const struct {
        double serial;
        bool date1904;
        const char* text;  // empty: not a date that can be shown
    } cases[] = {
        {1, false, "1900-01-01 00:00:00"},
        {59, false, "1900-02-28 00:00:00"},
        {60, false, "1900-02-29 00:00:00"},
        {61, false, "1900-03-01 00:00:00"},
        {0, false, "1899-12-31 00:00:00"},
        {45365.5, false, "2024-03-14 12:00:00"},
        {45365.999999, false, "2024-03-15 00:00:00"},  // rounded to the second across midnight
        {59.9999999, false, "1900-02-29 00:00:00"},
        {2958465.9999, false, "9999-12-31 23:59:51"},
        {2958466, false, ""},
        {-1, false, ""},
        {NAN, false, ""},
        {0, true, "1904-01-01 00:00:00"},
        {1, true, "1904-01-02 00:00:00"},
        {43903.39366898148, true, "2024-03-14 09:26:53"},
        {2957004, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::xlsxSerialToDateTime(c.serial, c.date1904), QString::fromLatin1(c.text))
            << c.serial << (c.date1904 ? " (1904)" : "");
}

TEST(XlsxNumbers, AnInstantReadsTheSameStoredAsIsoTextOrAsSerial)
{
    // The ISO text and the serial of an entry are two spellings of one instant. A time alone falls
    // on day 0 of its date system: 0.4375 × 24 h is 10:30 on 1899-12-31 or on 1904-01-01.
    const struct {
        const char* iso;
        double serial;
        bool date1904;
        const char* text;
    } cases[] = {
        {"2024-03-14T09:26:53", 45365.39366898148, false, "2024-03-14 09:26:53"},
        {"2024-03-14T09:26:53.6", 45365.393675925925, false, "2024-03-14 09:26:54"},  // fractions round
        {"2024-03-14T09:26:53.4", 45365.39367361111, false, "2024-03-14 09:26:53"},
        {"2024-03-14T23:59:59.7", 45365.99999652778, false, "2024-03-15 00:00:00"},
        {"2024-03-14", 45365, false, "2024-03-14 00:00:00"},
        {"10:30:00", 0.4375, false, "1899-12-31 10:30:00"},  // a time alone
        {"10:30:00", 0.4375, true, "1904-01-01 10:30:00"},
        {"1900-02-29T12:00:00", 60.5, false, "1900-02-29 12:00:00"},
        {"1900-03-01", 61, false, "1900-03-01 00:00:00"},
        {"2024-03-14T09:26:53", 43903.39366898148, true, "2024-03-14 09:26:53"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv::xlsxIsoToDateTime(QString::fromLatin1(c.iso), c.date1904), QString::fromLatin1(c.text)) << c.iso;
        EXPECT_EQ(kiv::xlsxSerialToDateTime(c.serial, c.date1904), QString::fromLatin1(c.text)) << c.serial;
    }
    // Offsets are left as written; what is no ISO date-time gives nothing.
    EXPECT_EQ(kiv::xlsxIsoToDateTime("2024-03-14T09:26:53+08:00", false), "2024-03-14 09:26:53");
    // Blanks around the text are tolerated, and Z shifts the time no more than an offset does.
    EXPECT_EQ(kiv::xlsxIsoToDateTime(" 2024-03-14T09:26:53Z ", false), "2024-03-14 09:26:53");
    // Rejected are impossible fields, a missing T and a day before serial 0. Of the dates that
    // never existed, 1900-02-29 passes above but 2024-02-30 does not.
    for (const char* bad : {"", "abc", "2024-13-01", "2024-02-30", "25:00:00", "2024-03-1409:26", "1899-12-30", "24:00:01"})
        EXPECT_EQ(kiv::xlsxIsoToDateTime(QString::fromLatin1(bad), false), QString()) << bad;
}

TEST(XlsxNumbers, PlainWholeNumbersKeepEveryDigit)
{
    // Nineteen digits exceed what a double holds exactly, so the text itself is tidied: a plus
    // sign and leading zeros go, and -0 becomes 0. A blank is refused, so callers must trim first.
    const struct {
        const char* raw;
        const char* text;  // empty: not a plain whole number
    } cases[] = {
        {"6222021234567890123", "6222021234567890123"},
        {"-0012", "-12"},
        {"+7", "7"},
        {"-0", "0"},
        {"000", "0"},
        {"1.0", ""},
        {"1E3", ""},
        {"-", ""},
        {"", ""},
        {"12 ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kiv::plainIntegerText(c.raw), QString::fromLatin1(c.text)) << c.raw;
}

TEST(XlsxNumbers, DateFormatsAreRecognised)
{
    // A date letter counts only outside quotes, backslash escapes and brackets such as [Red] or a
    // locale tag; [h] is the bracket that does count.
    const struct {
        const char* code;
        bool isDate;
    } cases[] = {
        {"yyyy-mm-dd", true},
        {"yyyy\"年\"m\"月\"d\"日\"", true},
        {"yyyy\\年m\\月d\\日", true},
        {"[$-804]yyyy", true},
        {"h:mm AM/PM", true},
        {"[h]:mm:ss", true},
        {"mm:ss.0", true},
        {"General", false},
        {"0.00", false},
        {"#,##0_);[Red](#,##0)", false},
        {"0\" d\"", false},
        {"[Red]0.00", false},
        {"\\d0", false},
        {"0.00E+00", false},
        {"@", false},
        {"[unclosed d", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::isDateFormatCode(QString::fromUtf8(c.code)), c.isDate) << c.code;

    // These ids and the refused ones below meet at the range edges: 13 and 14, 22 and 23, 26 and
    // 27, 36 and 37, 44 and 45, 47 and 48, 49 and 50, 58 and 59.
    for (int id : {14, 18, 22, 27, 31, 36, 45, 47, 50, 57, 58})
        EXPECT_TRUE(kiv::isBuiltinDateFormat(id)) << id;
    for (int id : {0, 1, 2, 13, 23, 26, 37, 44, 48, 49, 59, 164})
        EXPECT_FALSE(kiv::isBuiltinDateFormat(id)) << id;
}

}  // namespace
