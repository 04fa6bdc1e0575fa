/*
 * Checks how a query over the stored records is built and answered. The amount boxes become a
 * range, stored amount texts become numbers, and findRecords returns the indexes of rows that fit
 * the dates, the amount range and the text patterns together. The amount checks run twice, once as
 * they are and once under a locale with a decimal comma. The remaining tests cover patterns that
 * are invalid or too costly, which must end in an Error instead of an incomplete answer.
 */
#include "records/record_query.h"
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "tables/table.h"

#include "decimal_comma.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

// Holds the cells that the queries here look at. The pointers are read while recordsOf runs, so
// they may refer to temporaries of the same call.
struct Row {
    const char* name;
    const char* date;
    const char* amount;
    const char* payer;
    const char* remark;
};

Table recordsOf(std::initializer_list<Row> rows)
{
    Table t(RECORD_FIELDS);
    for (const Row& r : rows)
        t.appendRow({QString::fromUtf8(r.name), "出票", QString::fromUtf8(r.date), QString::fromUtf8(r.amount),
                     QString::fromUtf8(r.payer), "收款", "货款", QString::fromUtf8(r.remark)});
    return t;
}

// Starts from date bounds wide enough for the records used here and leaves the other conditions at
// their defaults, so a test sets just the one it is about.
RecordQuery everything()
{
    RecordQuery q;
    q.dateMin = "1900-01-01";
    q.dateMax = "9999-12-31";
    return q;
}

}  // namespace

TEST(QueryAmountRange, FollowsTheBoxesAndWhetherTheOtherEndIsShown)
{
    // With the second box hidden its value is ignored: 100.5 and 999 mean exactly 100.5. With it
    // shown the two ends may come in either order, so 300 and 100 give 100 to 300. When the boxes
    // that count are zero, the upper end is open.
    struct Case {
        double je, je1;
        bool shown;
        double min, max;
    };
    const Case cases[] = {
        {0, 0, false, 0, kOpenAmountEnd},      {100.5, 999, false, 100.5, 100.5},
        {0, 500, false, 0, kOpenAmountEnd},    {500, 0, true, 0, 500},
        {0, 500, true, 0, 500},                {0, 0, true, 0, kOpenAmountEnd},
        {300, 100, true, 100, 300},            {100, 100, true, 100, 100},
    };
    for (const Case& c : cases) {
        const AmountRange r = queryAmountRange(c.je, c.je1, c.shown);
        EXPECT_EQ(r.min, c.min) << c.je << " " << c.je1 << " " << c.shown;
        EXPECT_EQ(r.max, c.max) << c.je << " " << c.je1 << " " << c.shown;
    }
}

namespace {

void expectStoredAmountsReadAndNothingElse()
{
    // 0.001e312 is 1e309, above the largest double, and becomes infinity. 1000e-330 is 1e-327,
    // below the smallest one, and becomes 0, while 1e-310 can still be held. Such texts are
    // numbers, unlike those that give nullopt.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1,234.50", 1234.5}, {"100.00", 100.0}, {" 7 ", 7.0},    {"-3", -3.0}, {"1e3", 1000.0},
        {".5", 0.5},          {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"¥5", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt},
        {"9,999,999,999,999.99", 9999999999999.99}, {"0.1", 0.1}, {"1e-2", 0.01}, {"+2.5E+1", 25.0},
        // Past a double's range as strtod reads them.
        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"0.001e312", HUGE_VAL}, {"1e-400", 0.0}, {"1000e-330", 0.0},
        {"1e-310", 1e-310},
    };
    // Compares optionals, so a text that is no number cannot pass for 0, and the doubles must be
    // equal to the last bit.
    for (const auto& [text, number] : cases) EXPECT_EQ(recordAmountNumber(QString::fromUtf8(text)), number) << text;
}

void expectStoredOrderWithinTheDateAndAmountRanges()
{
    // Both end dates of the query below belong to the range, so rows 0 and 3 stay, while rows 1
    // and 5 lie one day outside it.
    const Table t = recordsOf({{"进账单", "2024-01-01", "10.00", "甲", ""},
                               {"进账单", "2023-12-31", "10.00", "甲", ""},
                               {"进账单", "2024-03-01", "2,000,000,000,000,000.00", "甲", ""},  // above the open end
                               {"进账单", "2024-06-30", "500.00", "甲", ""},
                               {"进账单", "2024-02-01", "", "甲", ""},  // no number: never found
                               {"进账单", "2024-07-01", "10.00", "甲", ""},
                               {"进账单", "2024-02-02", "100.50", "甲", ""}});
    RecordQuery q;
    q.dateMin = "2024-01-01";
    q.dateMax = "2024-06-30";
    EXPECT_EQ(findRecords(t, q), (QVector<int>{0, 3, 6}));
    q.amount = {100.5, 100.5};
    EXPECT_EQ(findRecords(t, q), (QVector<int>{6}));
    // The large amount was left out above just because of the open end; a range that names it
    // finds row 2.
    q.amount = {2e15, 2e15};
    EXPECT_EQ(findRecords(t, q), (QVector<int>{2}));
}

// Stored texts are read alike whatever the C library's locale says.
using UnderADecimalComma = kivtest::DecimalCommaLocale;

}  // namespace

TEST(QueryAmountNumber, ReadsStoredAmountsAndNothingElse) { expectStoredAmountsReadAndNothingElse(); }

TEST(RecordQuery, KeepsStoredOrderWithinTheDateAndAmountRanges) { expectStoredOrderWithinTheDateAndAmountRanges(); }

// With a decimal comma in force, strtod would stop at the point and read 100.50 as 100.
TEST_F(UnderADecimalComma, StoredAmountsReadTheSame) { expectStoredAmountsReadAndNothingElse(); }

// If the amount were misread under this locale, the search for exactly 100.5 would miss row 6.
TEST_F(UnderADecimalComma, TheQueryFindsTheSameRecords) { expectStoredOrderWithinTheDateAndAmountRanges(); }

TEST(RecordQuery, TextsArePerlStylePatternsSearchedAnywhereWithCase)
{
    // The first payer is a stored list entry with its parts joined by bars. Rows 2 and 3 differ in
    // the parentheses, which tells a grouped pattern from a literal one.
    const Table t = recordsOf({{"进账单", "2024-01-01", "1.00", "甲公司|6222|工商银行|102", "Abc"},
                               {"转账支票", "2024-01-01", "1.00", "乙公司", "abc"},
                               {"现金支票", "2024-01-01", "1.00", "丙(北京)公司", "x.y"},
                               {"进账单", "2024-01-01", "1.00", "丙北京公司", "xzy"}});
    struct Case {
        const char* payer;
        const char* remark;
        QVector<int> found;
    };
    const Case cases[] = {
        {"", "", {0, 1, 2, 3}},
        {"公司", "", {0, 1, 2, 3}},
        {"^甲", "", {0}},
        {"", "abc", {1}},              // case counts
        {"", "x.y", {2, 3}},           // a dot is any character
        {"", "x\\.y", {2}},
        {"乙公司|9999|农业银行", "", {1}},  // a list entry matches any of its parts
        {"甲||", "", {0, 1, 2, 3}},     // an empty alternative matches everything
        {"丙(北京)公司", "", {3}},       // parentheses group; they match no parenthesis
        {"\\p{Han}{3}公司", "", {3}},
        {"^\\w+$", "", {1, 3}},  // Han characters are word characters
    };
    for (const Case& c : cases) {
        RecordQuery q = everything();
        q.fkdw = QString::fromUtf8(c.payer);
        q.bz = QString::fromUtf8(c.remark);
        EXPECT_EQ(findRecords(t, q), c.found) << c.payer << " / " << c.remark;
    }
    // Conditions on two fields must hold together: 支票 fits rows 1 and 2, ^a fits row 1 alone,
    // since row 0 begins with a capital.
    RecordQuery both = everything();
    both.pjmc = "支票";
    both.bz = "^a";
    EXPECT_EQ(findRecords(t, both), (QVector<int>{1}));
}

TEST(RecordQuery, AnInvalidOrRunawayPatternIsAnErrorNotAnAnswer)
{
    const Table t = recordsOf({{"进账单", "2024-01-01", "1.00", "甲", QString(30, 'a').append('!').toUtf8().constData()}});
    // The message names the pattern as typed, "%" and all.
    for (const char* pattern : {"(收款", "(%1", "[%2-%1"}) {
        RecordQuery bad = everything();
        bad.skdw = QString::fromUtf8(pattern);
        try {
            findRecords(t, bad);
            // Does not leave the test, so the remaining patterns are still tried.
            ADD_FAILURE() << "no error for " << pattern;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(pattern))) << e.message().toStdString();
            // If the message were filled by chained arg calls, a %1 inside the typed pattern would
            // be taken for a place marker and a later marker could be left unfilled.
            EXPECT_FALSE(e.message().contains("%3")) << e.message().toStdString();
        }
    }

    RecordQuery runaway = everything();
    // Thirty letters can be split into groups in 2 to the power 29 ways, over 500 million, before
    // the final exclamation mark rules out a match.
    runaway.bz = "^(a+)+$";
    QElapsedTimer clock;
    clock.start();
    try {
        findRecords(t, runaway);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("过于复杂")) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(RecordQuery, ASearchThatRunsPastItsTimeIsStopped)
{
    Table t(RECORD_FIELDS);
    for (int i = 0; i < 5000; ++i) t.appendRow({"进账单", "出票", "2024-01-01", "1.00", "甲", "乙", "", QString(18, 'a')});
    RecordQuery slow = everything();
    slow.bz = "^(a|aa)+$";  // backtracks on every record, yet within the match limit
    EXPECT_EQ(findRecords(t, slow).size(), 5000);
    // A limit of 0 is used up at the first check, which makes the stop independent of the
    // machine's speed.
    EXPECT_THROW(findRecords(t, slow, 0), Error);
    RecordQuery plain = everything();
    EXPECT_EQ(findRecords(t, plain, 0).size(), 5000);  // no pattern, nothing to run away
}

TEST(RecordQuery, ASlowPatternIsStoppedSoonAfterItsTimeOnAFewRecords)
{
    // Each record takes tens of milliseconds, just under the match limit: a few dozen of them
    // must not run on long past the time allowed.
    Table t(RECORD_FIELDS);
    for (int i = 0; i < 100; ++i) t.appendRow({"进账单", "出票", "2024-01-01", "1.00", "甲", "乙", "", QString(31, 'a') + "!"});
    RecordQuery slow = everything();
    slow.bz = "^(a|aa)+$";
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(findRecords(t, slow, 100), Error);
    // One hundred such records would take seconds, so the clock has to be looked at every few
    // records. A check made once per hundred would come too late.
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(RecordQuery, ASearchIsGivenTenSeconds)
{
    const Table t = recordsOf({{"进账单", "2024-01-01", "1.00", "甲", "a"}, {"进账单", "2024-01-01", "1.00", "甲", "a"}});
    RecordQuery q = everything();
    q.bz = "a";
    qint64 now = 9999;
    // Captures now by reference, so setting the variable moves the clock without waiting. Reaching
    // the limit already counts as too long: 9999 passes and 10000 stops.
    const ElapsedMs clock = [&] { return now; };
    EXPECT_EQ(findRecords(t, q, kQueryTimeLimitMs, clock).size(), 2);
    now = 10000;
    try {
        findRecords(t, q, kQueryTimeLimitMs, clock);
        FAIL() << "no error at ten seconds";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "查询条件过于复杂，10秒内未能完成查询，请简化后重新查询。");
    }
}
