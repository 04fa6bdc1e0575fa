/*
 * Checks buildPrintData, which joins the selected records with the template of their bill, and the
 * helpers around it. The first template row with the bill's name supplies the margins, the number
 * of digit boxes and the positions of the fields to print; positioned fields become columns of
 * final_data and entries of final_zb, with one table row per record. Amounts are also spread over
 * digit boxes, as process_money_row does, and kept in money_data_list. Templates and records that
 * cannot be used end in an Error.
 */
#include "print_layout/print_data.h"
#include "print_layout/print_request.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

// A template table with all 39 columns and one row per map; unnamed fields stay empty.
Table templatesOf(const QVector<QMap<QString, QString>>& rows)
{
    Table t(TEMPLATE_FIELDS);
    for (const auto& values : rows) {
        QStringList cells;
        for (const QString& f : TEMPLATE_FIELDS) cells << values.value(f);
        t.appendRow(cells);
    }
    return t;
}

QMap<QString, QString> basicTemplate(const QString& name)
{
    // The three fields set here are what a template needs at least: an empty margin or box count
    // is refused. With no position set it yields no output columns.
    return {{QStringLiteral("票据名称"), name},
            {QStringLiteral("金额栏数"), QStringLiteral("6")},
            {QStringLiteral("整体边距"), QStringLiteral("10,20")}};
}

QStringList record(const QString& bill, const QString& date, const QString& amount, const QString& payer,
                   const QString& payee, const QString& remark = QString())
{
    return {bill, QStringLiteral("出票甲"), date, amount, payer, payee, QStringLiteral("货款"), remark};
}

QStringList column(const PrintData& d, const QString& name)
{
    const int c = d.final_data.columnIndex(name);
    if (c < 0) return {QStringLiteral("<no column %1>").arg(name)};
    return QStringList(d.final_data.column(c).toList());
}

// Turns the outcome into text, so one comparison covers both a wrong message and an Error that was
// not thrown. Other exceptions pass through.
QString describe(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

// Box 0 takes the last digit, and n gives boxes 0 to n, so n + 1 in all. The sign goes into the
// box after the amount's leading digit, and boxes beyond it stay empty. When the digits reach box
// n, it takes everything that is left, sign included.
TEST(DigitBoxes, SpreadTheAmountUnderTheCurrencySign)
{
    struct Case {
        const char* amount;
        int n;
        QStringList boxes;
    };
    // 1,005.20 has the digits 100520, laid out from the right as 0, 2, 5, 0, 0, 1. With n = 5 the
    // boxes 0 to 4 hold five of them and box 5 gets ¥1; with n = 6 the 1 has its own box and the
    // sign stands alone in box 6. Leading zeros are dropped, so 0.01 gives 1 and the sign, but a
    // zero or empty amount keeps one 0.
    const Case cases[] = {
        {"1,005.20", 5, {"0", "2", "5", "0", "0", "¥1"}},
        {"1,005.20", 6, {"0", "2", "5", "0", "0", "1", "¥"}},
        {"1,005.20", 8, {"0", "2", "5", "0", "0", "1", "¥", "", ""}},
        {"0.01", 6, {"1", "¥", "", "", "", "", ""}},
        {"0.00", 6, {"0", "¥", "", "", "", "", ""}},
        {"", 3, {"0", "¥", "", ""}},
        {"123,456.78", 6, {"8", "7", "6", "5", "4", "3", "¥12"}},
        {"5.20", 0, {"¥520"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_money_row(QString::fromUtf8(c.amount), c.n), c.boxes) << c.amount << " N=" << c.n;
}

TEST(PrintRequest, DerivesTheOutputFieldsOfEveryRecord)
{
    // Commas and "|" in the bill name must not leak into the fields.
    const QString bill = QStringLiteral("转账,支票|A");
    auto tpl = basicTemplate(bill);
    tpl[QStringLiteral("出票单位")] = QStringLiteral("1,1");
    // Whatever follows x and y in a position is kept as it is, and coordinateOf returns the whole
    // text.
    tpl[QStringLiteral("年")] = QStringLiteral("2,2,,1");
    tpl[QStringLiteral("日")] = QStringLiteral("3,3");
    tpl[QStringLiteral("付款单位")] = QStringLiteral("4,4,10");
    tpl[QStringLiteral("付款行号")] = QStringLiteral("5,5");
    // Two positions split by "|" make two columns, _1 and _2, with the same value in each.
    tpl[QStringLiteral("收款单位")] = QStringLiteral("100,50|300,50");
    tpl[QStringLiteral("金额")] = QStringLiteral("6,6");
    tpl[QStringLiteral("分")] = QStringLiteral("7,7");
    tpl[QStringLiteral("元")] = QStringLiteral("8,8");  // 角 has no position
    tpl[QStringLiteral("万")] = QStringLiteral("9,9|19,9");
    tpl[QStringLiteral("拾万")] = QStringLiteral("10,10");  // above box N: no field

    const QVector<QStringList> records = {
        record(bill, QStringLiteral("2024-05-06"), QStringLiteral("1,005.20"), QStringLiteral("付甲|111|付行|001"),
               QStringLiteral("收甲|222")),
        record(bill, QStringLiteral("2024-05"), QStringLiteral("0.01"), QStringLiteral("付乙"), QStringLiteral("收乙")),
    };
    const PrintData d = buildPrintData(RECORD_FIELDS, records, templatesOf({tpl}));

    EXPECT_EQ(d.pj_name, bill);
    EXPECT_EQ(d.max_cols, 6);
    EXPECT_EQ(d.zbj, 10);
    EXPECT_EQ(d.sbj, 20);
    const QStringList order = {QStringLiteral("出票单位"),  QStringLiteral("年"),        QStringLiteral("日"),
                               QStringLiteral("付款单位"),  QStringLiteral("付款行号"),  QStringLiteral("收款单位_1"),
                               QStringLiteral("收款单位_2"), QStringLiteral("金额"),      QStringLiteral("分"),
                               QStringLiteral("元"),        QStringLiteral("万_1"),      QStringLiteral("万_2")};
    EXPECT_EQ(d.final_data.columnNames(), order);
    QStringList zbKeys;
    // final_zb must list the same names in the same order as the table's columns.
    for (const auto& kv : d.final_zb) zbKeys << kv.first;
    EXPECT_EQ(zbKeys, order);
    EXPECT_EQ(d.coordinateOf(QStringLiteral("年")), QStringLiteral("2,2,,1"));
    EXPECT_EQ(d.coordinateOf(QStringLiteral("收款单位_1")), QStringLiteral("100,50"));
    EXPECT_EQ(d.coordinateOf(QStringLiteral("收款单位_2")), QStringLiteral("300,50"));

    EXPECT_EQ(column(d, QStringLiteral("年")), (QStringList{"2024", "2024"}));
    // A day given in the date keeps its leading zero, and a date without a day reads 1.
    EXPECT_EQ(column(d, QStringLiteral("日")), (QStringList{"06", "1"}));
    EXPECT_EQ(column(d, QStringLiteral("付款单位")), (QStringList{"付甲", "付乙"}));
    EXPECT_EQ(column(d, QStringLiteral("付款行号")), (QStringList{"001", ""}));
    EXPECT_EQ(column(d, QStringLiteral("收款单位_1")), (QStringList{"收甲", "收乙"}));
    EXPECT_EQ(column(d, QStringLiteral("收款单位_2")), (QStringList{"收甲", "收乙"}));
    EXPECT_EQ(column(d, QStringLiteral("金额")), (QStringList{"1,005.20", "0.01"}));
    // 元 is box 2. 1,005.20 has a 5 there; 0.01 ends with the sign in box 1, so box 2 is empty.
    EXPECT_EQ(column(d, QStringLiteral("元")), (QStringList{"5", ""}));
    EXPECT_EQ(column(d, QStringLiteral("万_2")), (QStringList{"¥", ""}));
    // Every box is kept for the layout, placed or not.
    EXPECT_EQ(d.money_data_list,
              (QVector<QStringList>{{"0", "2", "5", "0", "0", "1", "¥"}, {"1", "¥", "", "", "", "", ""}}));
}

TEST(PrintRequest, DistributesRemarkPartsOverItsPositions)
{
    struct Case {
        int positions;
        QStringList remarks;
        QVector<QStringList> expected;  // per record, per position
    };
    // With as many parts as positions each gets its own, empty ones included. With more parts the
    // last position takes the rest, still joined by "|", as in a|b|c over two; with fewer, the
    // last part repeats, as in a|b over three. The first record sets the number of parts: c after
    // a|b leaves position 2 empty, and d after a|b|c leaves positions 2 to 4 empty. If the first
    // has no "|", each position gets the whole remark.
    const Case cases[] = {
        {2, {"a|b|c"}, {{"a", "b|c"}}},
        {2, {"a||c"}, {{"a", "c"}}},
        {2, {"a|||"}, {{"a", ""}}},
        {3, {"a|b"}, {{"a", "b", "b"}}},
        {3, {"a||c"}, {{"a", "", "c"}}},
        {2, {"a|b", "c"}, {{"a", "b"}, {"c", ""}}},
        {4, {"a|b|c", "d"}, {{"a", "b", "c", "c"}, {"d", "", "", ""}}},
        // decided on the first record alone
        {2, {"x", "x|y"}, {{"x", "x"}, {"x|y", "x|y"}}},
    };
    for (const Case& c : cases) {
        QStringList groups;
        for (int i = 0; i < c.positions; ++i) groups << QStringLiteral("%1,1").arg(i);
        auto tpl = basicTemplate(QStringLiteral("票"));
        tpl[QStringLiteral("备注")] = groups.join(QLatin1Char('|'));
        QVector<QStringList> records;
        for (const QString& r : c.remarks)
            records.push_back(record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QStringLiteral("1.00"),
                                     QStringLiteral("付"), QStringLiteral("收"), r));
        const PrintData d = buildPrintData(RECORD_FIELDS, records, templatesOf({tpl}));
        for (int i = 0; i < c.positions; ++i) {
            QStringList expected;
            for (const QStringList& perRecord : c.expected) expected << perRecord.at(i);
            EXPECT_EQ(column(d, QStringLiteral("备注_%1").arg(i + 1)), expected)
                << c.remarks.join(QLatin1Char(' ')).toStdString() << " position " << i + 1;
        }
    }
}

TEST(PrintRequest, ReadsTemplateNumbersAsWholeNumbers)
{
    struct Case {
        const char* margin;
        const char* count;
        int zbj, sbj, n;
    };
    const Case cases[] = {
        {" 10 , 20 ", " 6 ", 10, 20, 6},
        {"１０,２０", "６", 10, 20, 6},  // digits of any script count by value
        {"0,0", "19", 0, 0, 19},
    };
    // Blanks round the margins and the count are ignored, unlike in the position of a cell, where
    // parseDevicePosition refuses them.
    for (const Case& c : cases) {
        auto tpl = basicTemplate(QStringLiteral("票"));
        tpl[QStringLiteral("整体边距")] = QString::fromUtf8(c.margin);
        tpl[QStringLiteral("金额栏数")] = QString::fromUtf8(c.count);
        const PrintData d = buildPrintData(
            RECORD_FIELDS,
            {record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QStringLiteral("1.00"), QString(), QString())},
            templatesOf({tpl}));
        EXPECT_EQ(d.zbj, c.zbj) << c.margin;
        EXPECT_EQ(d.sbj, c.sbj) << c.margin;
        EXPECT_EQ(d.max_cols, c.n) << c.count;
        EXPECT_EQ(d.money_data_list.first().size(), c.n + 1);
    }
}

TEST(PrintRequest, NineteenBoxesReachTheLastUnitName)
{
    auto tpl = basicTemplate(QStringLiteral("票"));
    // 19 is the highest count accepted and gives boxes 0 to 19, the last of them named 十京. It
    // alone has a position, so it is the only column.
    tpl[QStringLiteral("金额栏数")] = QStringLiteral("19");
    tpl[QStringLiteral("十京")] = QStringLiteral("1,1");
    const PrintData d = buildPrintData(
        RECORD_FIELDS, {record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QStringLiteral("1.00"), {}, {})},
        templatesOf({tpl}));
    EXPECT_EQ(d.final_data.columnNames(), QStringList{QStringLiteral("十京")});
}

TEST(PrintRequest, UsesTheFirstTemplateOfTheBillName)
{
    auto first = basicTemplate(QStringLiteral("票"));
    first[QStringLiteral("用途")] = QStringLiteral("1,1");
    auto second = basicTemplate(QStringLiteral("票"));
    second[QStringLiteral("用途")] = QStringLiteral("2,2");
    // A template of another bill comes first and is passed over; of the two that match, the later
    // one is ignored.
    const PrintData d = buildPrintData(
        RECORD_FIELDS, {record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QStringLiteral("1.00"), {}, {})},
        templatesOf({basicTemplate(QStringLiteral("别的")), first, second}));
    EXPECT_EQ(d.coordinateOf(QStringLiteral("用途")), QStringLiteral("1,1"));
}

TEST(PrintRequest, FailsOnMissingOrMalformedData)
{
    const QStringList good = record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QStringLiteral("1.00"),
                                    QStringLiteral("付"), QStringLiteral("收"));
    EXPECT_EQ(describe([&] { buildPrintData(RECORD_FIELDS, {good}, templatesOf({basicTemplate("别的")})); }),
              QStringLiteral("“票”无坐标数据，请先设置！"));

    struct Case {
        const char* what;
        const char* field;
        const char* value;
    };
    const Case templateCases[] = {
        {"margin with one part", "整体边距", "10"},
        {"margin with three parts", "整体边距", "10,20,30"},
        {"margin not numbers", "整体边距", "a,b"},
        {"margin empty", "整体边距", ""},
        {"count empty", "金额栏数", ""},
        {"count not a number", "金额栏数", "六"},
        {"count negative", "金额栏数", "-1"},
        {"count above 19", "金额栏数", "20"},
    };
    // Each case spoils one field of a template that is otherwise accepted, so the failure can only
    // come from that field.
    for (const Case& c : templateCases) {
        auto tpl = basicTemplate(QStringLiteral("票"));
        tpl[QString::fromUtf8(c.field)] = QString::fromUtf8(c.value);
        EXPECT_THROW(buildPrintData(RECORD_FIELDS, {good}, templatesOf({tpl})), Error) << c.what;
    }

    const QVector<QStringList> recordCases = {
        record(QStringLiteral("票"), QStringLiteral("2024-1-2"), {}, QStringLiteral("a|b|c|d|e"), {}),
        record(QStringLiteral("票"), QStringLiteral("2024-1-2"), {}, {}, QStringLiteral("a|b|c|d|e")),
        record(QStringLiteral("票"), QStringLiteral("2024-1-2-3"), {}, {}, {}),
    };
    for (const QStringList& bad : recordCases)
        EXPECT_THROW(buildPrintData(RECORD_FIELDS, {good, bad}, templatesOf({basicTemplate("票")})), Error)
            << bad.join(QLatin1Char(' ')).toStdString();

    // The digit boxes read the stored form's digits: any other amount would fill them with
    // a value the words do not say.
    const char* const badAmounts[] = {"5", "5.2", "5.200", "1005.20", "1,00.00", "1,005.2", "-5.00", "¥5.00", "", " 5.00"};
    for (const char* amount : badAmounts) {
        // The bad record comes second, so the check has to go beyond the first one, and the
        // message counts from 1.
        const QStringList bad = record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QString::fromUtf8(amount),
                                       QStringLiteral("付"), QStringLiteral("收"));
        EXPECT_EQ(describe([&] { buildPrintData(RECORD_FIELDS, {good, bad}, templatesOf({basicTemplate("票")})); }),
                  QStringLiteral("所选第2条记录的金额“%1”不是带两位小数和千位分隔符的金额（如 1,234.50），请先改正")
                      .arg(QString::fromUtf8(amount)));
    }
    // The accepted form has one to three digits, then comma groups of three, and exactly two
    // decimals.
    for (const char* amount : {"0.01", "999.99", "1,005.20", "123,456,789.00"}) {
        const QStringList fine = record(QStringLiteral("票"), QStringLiteral("2024-1-2"), QString::fromUtf8(amount),
                                        QStringLiteral("付"), QStringLiteral("收"));
        EXPECT_NO_THROW(buildPrintData(RECORD_FIELDS, {fine}, templatesOf({basicTemplate("票")}))) << amount;
    }

    // No records means no bill name to look up, and a template table without the 票据名称 column
    // cannot be searched; both are refused.
    EXPECT_THROW(buildPrintData(RECORD_FIELDS, {}, templatesOf({basicTemplate("票")})), Error);
    EXPECT_THROW(buildPrintData(RECORD_FIELDS, {good}, Table(QStringList{QStringLiteral("金额栏数")})), Error);
}

TEST(PrintRequest, HandlerTexts)
{
    // 甲 occurs twice and counts once, so three rows give 2.
    EXPECT_EQ(distinctBillNameCount({{"甲", "x"}, {"乙", "x"}, {"甲", "y"}}), 2);
    EXPECT_EQ(billNameCountMessage(2), QStringLiteral("选择了2种打印票据，\n每次打印只能选一种票据。"));
    EXPECT_EQ(printDataFailureMessage(NO_TEMPLATE_FILE_TEXT),
              QStringLiteral("获取数据失败:\n无坐标数据文件，请先设置字符坐标信息！"));
}
