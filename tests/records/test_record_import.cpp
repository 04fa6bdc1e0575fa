/*
 * Checks how rows of a records workbook become stored records. A cell is cleaned to its stored
 * text or refused with a reason, the sheet is tested for size and header, the rows are split into
 * accepted records and messages, and the accepted ones are merged with the stored table. The tests
 * follow that order and feed hand-made sheets, so no workbook is opened here. The helpers build a
 * sheet with its header in front and compare a cleaned cell with its expected text or reason.
 */
#include "records/record_import.h"
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "tables/table.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// A case sets either text or reason and leaves the other null. Because a reason is compared by its
// beginning, it may stop early where the rest of the message depends on the input.
struct CleanCase {
    const char* input;
    const char* text;    // expected cleaned text, or nullptr
    const char* reason;  // expected reason (prefix up to "(" for parse errors), or nullptr
};

// Takes the cleaner as a function pointer so that dates and amounts share one check. A refused
// input must also leave the text empty, or a caller that overlooks the reason could store a
// half-cleaned value.
void expectCleaned(Cleaned (*clean)(const QString&), const CleanCase& c)
{
    const Cleaned got = clean(QString::fromUtf8(c.input));
    if (c.text) {
        EXPECT_EQ(got.text, QString::fromUtf8(c.text)) << c.input << " reason: " << got.reason.toStdString();
        EXPECT_TRUE(got.ok()) << c.input;
    } else {
        EXPECT_TRUE(got.text.isEmpty()) << c.input;
        EXPECT_TRUE(got.reason.startsWith(QString::fromUtf8(c.reason)))
            << c.input << " gave " << got.reason.toStdString();
    }
}

// Builds a row of eight cells in the order of RECORD_FIELDS. Units and purpose are fixed fillers,
// so rows differ just in name, date, amount and remark. It serves for raw input and for the
// expected cleaned record alike.
QStringList record(const char* name, const char* date, const char* amount, const char* remark = "")
{
    return {QString::fromUtf8(name), "出票", QString::fromUtf8(date), QString::fromUtf8(amount), "付", "收", "用",
            QString::fromUtf8(remark)};
}

// Puts the header in front as row 0, so the first row passed in is the one that messages call 第1行.
QVector<QStringList> sheetOf(const QVector<QStringList>& rows)
{
    QVector<QStringList> sheet{RECORD_FIELDS};
    sheet << rows;
    return sheet;
}

// The bill names that count as having coordinates. A row with another name is refused before its
// date is judged.
const QSet<QString> kNames{"进账单", "转账支票"};

}  // namespace

TEST(DateCleaning, GivesTheStoredFormOrTheReason)
{
    // A short date followed directly by a time is the hard part. In 2023-05-108:30 the digits
    // could mean day 1 at 08:30 or day 10 at 8:30, so it is refused. 2023-05-0108:30 starts with a
    // date of full length, ten characters, and can be split right after 01.
    const CleanCase cases[] = {
        {"2023-05-01", "2023-05-01", nullptr},
        {"2023-05-01 00:00:00", "2023-05-01", nullptr},  // a date cell as the reader gives it
        {"2023-05-01 13:45:09", "2023-05-01", nullptr},
        {"2023-05-01T08:30", "2023-05-01", nullptr},
        // The date ends where its time begins in the text as written.
        {"2023-05-1 10:30", "2023-05-01", nullptr},
        {"2023-5-01 10:30", "2023-05-01", nullptr},
        {"2023-05-1 00:00:00", "2023-05-01", nullptr},
        {"2023/05/3 14:00:00", "2023-05-03", nullptr},
        {"2023/5/1 8:30", "2023-05-01", nullptr},
        {"2023-5-1 8:30", "2023-05-01", nullptr},
        {"2023-5-1T8:30", "2023-05-01", nullptr},
        {"2023 - 5 - 1 0:30", "2023-05-01", nullptr},
        {"2023年5月1日 10:30", "2023-05-01", nullptr},
        {"2023-05-01 10 : 30 ", "2023-05-01", nullptr},
        {"2023-05-01     08:30:00", "2023-05-01", nullptr},
        {"2023-05-01 08:30:00.250", "2023-05-01", nullptr},
        // After a short date too; from ".250" on, the time is too long to be found by its
        // length alone.
        {"2023/5/1 8:30:00.5", "2023-05-01", nullptr},
        {"2023-5-1 08:30:00.250", "2023-05-01", nullptr},
        {"2023/5/1 8:30:00.250", "2023-05-01", nullptr},
        {"2023-5-1T08:30:00.250", "2023-05-01", nullptr},
        {"2023年5月1日 08:30:00.123456", "2023-05-01", nullptr},
        {"2023-05-01 08:30:00.", nullptr, "日期格式不正确"},
        {"2023-05-01 08:30:00.1.2", nullptr, "日期格式不正确"},
        {"2023-05-01TT08:30", nullptr, "日期格式不正确"},
        {"2023-05-01\t08:30", nullptr, "日期格式不正确"},  // only a blank or "T" starts the time
        // A time right after a full date is no doubt; after a shorter one it could be the day.
        {"2023-05-0108:30", "2023-05-01", nullptr},
        {"2023年05月01日08:30", "2023-05-01", nullptr},
        {"2023-05-108:30", nullptr, "日期格式不正确"},
        {"2023-5-0112:30", nullptr, "日期格式不正确"},
        {"2023-05-011 10:30", nullptr, "日期格式不正确"},
        {"2023-05-01 25:00", nullptr, "日期格式不正确"},
        {"2023年5月1日", "2023-05-01", nullptr},
        {"2023/5/1", "2023-05-01", nullptr},
        {"2023\\5\\1", "2023-05-01", nullptr},
        {"2023 - 5 - 1", "2023-05-01", nullptr},
        {"２０２３-０５-０１", "2023-05-01", nullptr},
        {"+2023-+5-1", "2023-05-01", nullptr},
        {"2024-02-29", "2024-02-29", nullptr},
        {"1900-01-01", "1900-01-01", nullptr},
        {"9999-12-31", "9999-12-31", nullptr},
        {"", nullptr, "日期为空"},
        {"   ", nullptr, "日期格式不正确"},  // empty only before the blanks go
        {"2023.05.01", nullptr, "日期格式不正确"},
        {"2023-05", nullptr, "日期格式不正确"},
        // What the cut drops must be a time of day.
        {"2023-05-011", nullptr, "日期格式不正确"},
        {"2023-05-01(星期一)", nullptr, "日期格式不正确"},
        {"2023-05-0199:99", nullptr, "日期格式不正确"},
        {"2023-02-29", nullptr, "日期解析错误("},
        {"2023-13-01", nullptr, "日期解析错误("},
        {"2023-04-31", nullptr, "日期解析错误("},
        {"2023-00-10", nullptr, "日期解析错误("},
        {"1899-xx-01", nullptr, "日期解析错误("},  // every part is read before the year is tested
        {"1899-12-31", nullptr, "年份“1899”超出范围(1900-9999)"},
        {"0999-01-01", nullptr, "年份“999”超出范围(1900-9999)"},
    };
    for (const CleanCase& c : cases) expectCleaned(clean_date, c);
    // The empty literal in the table becomes an empty but non-null QString, so a null one is tried
    // separately; both must give the same reason.
    EXPECT_EQ(clean_date(QString()).reason, "日期为空");
}

TEST(DateCleaning, ALongCellReadsAsItsShortForm)
{
    // No time is asserted, but at this length a scan that starts again from each blank would take
    // about 32000 times 32000 steps, roughly a billion, so such a change shows up as a test that
    // stalls.
    const QString pad(32000, ' ');
    const QString fraction(32000, '5');
    struct Case {
        const char* what;
        QString input;
        const char* text;  // or nullptr when refused
    };
    // Long inputs with a proper ending are accepted, and similar ones are refused once something
    // that is no time follows. A cleaner that simply cut at the first blank or at a fixed length
    // would fail the second half.
    const Case cases[] = {
        {"blanks after", "2023-05-01" + pad, "2023-05-01"},
        {"blanks then a time", "2023-05-01" + pad + "08:30", "2023-05-01"},
        {"blanks inside", "2023 -" + pad + "5 - 1" + pad + " 0:30" + pad, "2023-05-01"},
        {"a long fraction", "2023-05-01 08:30:00." + fraction, "2023-05-01"},
        {"blanks then no time", "2023-05-01" + pad + "x", nullptr},
        {"many Ts", "2023-05-01" + QString(32000, 'T'), nullptr},
        {"blank-separated words", "2023-05-01" + QString(" a").repeated(16000), nullptr},
        {"a fraction then more", "2023-05-01 08:30:00." + fraction + " x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cleaned got = clean_date(c.input);
        if (c.text) EXPECT_EQ(got.text, c.text) << got.reason.toStdString();
        else EXPECT_EQ(got.reason, "日期格式不正确");
    }
}

TEST(AmountCleaning, StoresOnlyTheAmountWritten)
{
    // The limit counts digits of the value, not characters: 0009999999999999 has thirteen digits
    // after its leading zeros and passes, while 10000000000000 has fourteen and does not. 0.004 is
    // refused as zero because nothing is left of it at two decimals. The last input ends in a
    // character that takes two UTF-16 units in a QString, and the reason must quote it whole.
    const CleanCase cases[] = {
        {"1234.5", "1,234.50", nullptr},
        {"¥1,234.5元", "1,234.50", nullptr},
        {"￥ 1 234.5", "1,234.50", nullptr},
        {"1，234", "1,234.00", nullptr},
        {"100", "100.00", nullptr},
        {".5", "0.50", nullptr},
        {"5.", "5.00", nullptr},
        {"0.01", "0.01", nullptr},
        {"1２3", "123.00", nullptr},
        {"１２．５", "12.50", nullptr},
        {"9999999999999.99", "9,999,999,999,999.99", nullptr},
        {"0009999999999999", "9,999,999,999,999.00", nullptr},
        {"", nullptr, "金额为空"},
        {"   ", nullptr, "金额无数字"},
        {"¥,元", nullptr, "金额无数字"},
        {"0", nullptr, "金额为零"},
        {"00", nullptr, "金额为零"},
        {"0.00", nullptr, "金额为零"},
        {".0", nullptr, "金额为零"},
        {"0.004", nullptr, "金额为零"},
        {".", nullptr, "金额只有小数点"},
        // Dropping these characters would store another amount than the one written.
        {"5万元", nullptr, "金额含有无法识别的字符“万”"},
        {"1e5", nullptr, "金额含有无法识别的字符“e”"},
        {"abc", nullptr, "金额含有无法识别的字符“a”"},
        {"-30", nullptr, "金额不能为负数"},
        {"－30", nullptr, "金额不能为负数"},
        {"1.2.3", nullptr, "金额有多个小数点"},
        {"..", nullptr, "金额有多个小数点"},
        {"10000000000000", nullptr, "金额超出范围(整数部分最多13位)"},
        // A comma only between groups of three whole digits.
        {"1,234,567.50", "1,234,567.50", nullptr},
        {"1，234，567", "1,234,567.00", nullptr},
        {"12,345.", "12,345.00", nullptr},
        {"12,5", nullptr, "金额“12,5”格式不正确"},
        {"1234,56", nullptr, "金额“1234,56”格式不正确"},
        {"1.234,56", nullptr, "金额“1.234,56”格式不正确"},
        {"1,234.5,6", nullptr, "金额“1,234.5,6”格式不正确"},
        {"1,2345", nullptr, "金额“1,2345”格式不正确"},
        {",123", nullptr, "金额“,123”格式不正确"},
        {"123,", nullptr, "金额“123,”格式不正确"},
        {"0,123", nullptr, "金额“0,123”格式不正确"},
        {"¥12,34元", nullptr, "金额“¥12,34元”格式不正确"},
        {"1e400", nullptr, "金额含有无法识别的字符"},
        {"12😀", nullptr, "金额含有无法识别的字符“😀”"},
    };
    for (const CleanCase& c : cases) expectCleaned(clean_amount, c);
}

TEST(ImportHeader, NeedsTheEightTitlesInOrder)
{
    EXPECT_TRUE(hasRecordHeader(sheetOf({})));
    // Further columns to the right do no harm; the first eight titles and their order decide.
    QStringList withNinth = RECORD_FIELDS;
    withNinth << "附加";
    EXPECT_TRUE(hasRecordHeader({withNinth}));
    // Exchanges 日期 and 金额, so the titles are complete but out of order.
    QStringList swapped = RECORD_FIELDS;
    swapped.swapItemsAt(2, 3);
    EXPECT_FALSE(hasRecordHeader({swapped}));
    EXPECT_EQ(headerRefusalText(), "      导入模板错误！表头及顺序如下：\n票据名称|出票单位|日期|金额|付款单位|收款单位|用途|备注");

    // This check is about shape, not titles: an empty sheet or a header of seven cells throws,
    // while the swapped titles pass and are left for hasRecordHeader to refuse.
    EXPECT_THROW(requireImportableSheet({}), Error);
    EXPECT_THROW(requireImportableSheet({RECORD_FIELDS.mid(0, 7)}), Error);
    EXPECT_NO_THROW(requireImportableSheet({swapped}));
}

TEST(ImportHeader, RefusesMoreTextThanTheCapInTheEightColumns)
{
    // The titles, as the refusal text lists them, hold 24 characters, and the data row adds the 5
    // of 12345. A cap of 29 is therefore just met and accepted, and 28 is exceeded by one.
    const int header = RECORD_FIELDS.join("").size();
    QStringList row = RECORD_FIELDS;
    row << QString(1000, 'x');  // a ninth column is never read, so it does not count
    const QVector<QStringList> sheet{row, {"12345", "", "", "", "", "", "", "", QString(1000, 'x')}};
    EXPECT_NO_THROW(requireImportableSheet(sheet, header + 5));
    EXPECT_THROW(requireImportableSheet(sheet, header + 4), Error);
}

TEST(ImportRows, EachRowGivesTheMessageOfItsFirstFailingStage)
{
    // Row 2 is wrong in name, date and amount, and row 3 in date and amount, yet each gives a
    // single message: a row that fails one stage is not judged by the next.
    const ImportCheck check = checkImportRows(
        sheetOf({record("进账单", "2023-05-01 00:00:00", "¥1,000"),  // row 1 accepted
                 record("无模板", "坏日期", "坏金额"),                // name first
                 record("进账单", "坏日期", "坏金额"),                // then date
                 record("转账支票", "2023/5/2", "-1"),                // then amount
                 record("", "", ""),                                  // an empty row is a row
                 record("转账支票", "2023-05-03", "20", "第九列不读")}),
        kNames);
    // Messages are grouped by stage, not by row. The name failures of rows 2 and 5 come first,
    // then the date of row 3, then the amount of row 4, while the numbers still point to the place
    // in the sheet.
    EXPECT_EQ(check.messages, (QStringList{
                                  "第2行“无模板”无坐标信息，请完善后再导入。",
                                  "第5行“”无坐标信息，请完善后再导入。",
                                  "第3行“日期”错误：“坏日期” - 日期格式不正确。",
                                  "第4行“金额”错误：“-1” - 金额不能为负数。",
                              }));
    // Accepted rows keep their sheet order and carry the cleaned date and amount, not the text
    // that was read.
    EXPECT_EQ(check.valid, (QVector<QStringList>{record("进账单", "2023-05-01", "1,000.00"),
                                                 record("转账支票", "2023-05-03", "20.00", "第九列不读")}));
}

TEST(ImportRows, BillNamesMatchExactlyAndOtherTextsStayAsRead)
{
    // The blanks sit in 出票单位, a column that is not cleaned, so this row must be accepted with them
    // intact.
    QStringList spaced = record("进账单", "2023-05-01", "1");
    spaced[1] = " 出 票 ";
    const ImportCheck check =
        checkImportRows(sheetOf({record(" 进账单", "2023-05-01", "1"), spaced, QStringList{"进账单", "x"}}), kNames);
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(check.messages.size(), 2);
    EXPECT_EQ(check.messages[0], "第1行“ 进账单”无坐标信息，请完善后再导入。");
    EXPECT_EQ(check.messages[1], "第3行“日期”错误：“” - 日期为空。");  // a short row is padded with empty texts
    ASSERT_EQ(check.valid.size(), 1);
    EXPECT_EQ(check.valid[0][1], " 出 票 ");
}

TEST(ImportWarning, ListsTwentyAndCountsTheRest)
{
    QStringList messages;
    for (int i = 1; i <= 25; ++i) messages << QString("m%1").arg(i);
    // Exactly twenty messages are listed without a closing line; the twenty-first is the first to
    // be counted instead of shown.
    const QString twenty = QStringLiteral("      不会导入以下错误数据：\n") + messages.mid(0, 20).join('\n');
    EXPECT_EQ(importWarningText(messages.mid(0, 20)), twenty);
    EXPECT_EQ(importWarningText(messages.mid(0, 21)), twenty + "\n...还有1个错误未显示！");
    EXPECT_EQ(importWarningText(messages), twenty + "\n...还有5个错误未显示！");
    EXPECT_EQ(importWarningText({"m1"}), "      不会导入以下错误数据：\nm1");
}

TEST(ImportMerge, KeepsTheLastOfEqualRowsOnlyWhenRecordsAreStored)
{
    const QStringList a = record("进账单", "2023-05-01", "1.00");
    const QStringList b = record("进账单", "2023-05-02", "2.00");
    const QStringList c = record("进账单", "2023-05-03", "3.00");

    // A new file takes the rows as they are, equal ones included.
    const Table created = mergeImported(std::nullopt, {a, a, b});
    EXPECT_EQ(created.columnNames(), RECORD_FIELDS);
    EXPECT_EQ(created.rowCount(), 3);

    // The stored table already holds c twice, so the merge has to thin out old rows too, not just
    // new ones.
    const Table stored = Table::fromRows(RECORD_FIELDS, {a, c, c});
    // Stored and new rows in sequence are a, c, c, b, a, b. Keeping the last of equal rows leaves
    // c, a, b, so a stored row that is imported again moves to the end.
    const Table merged = mergeImported(stored, {b, a, b});
    EXPECT_EQ(merged, Table::fromRows(RECORD_FIELDS, {c, a, b}));

    // The same workbook again changes nothing.
    EXPECT_EQ(mergeImported(merged, {b, a, b}), merged);
}
