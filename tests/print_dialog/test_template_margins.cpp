/*
 * Applies templatesWithMargin to a small table of stored templates and compares the whole returned
 * table with an expected one, so a change to another row or column shows as well. The table is
 * built in two column orders, which requires the columns to be found by name. A second group of
 * cases expects an Error with an exact message.
 */
#include "print_dialog/template_margins.h"
#include "tables/error.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// Four stored templates: two bills that differ only in letter case, and a hand-made file's
// second 进账单, which no print request ever reaches.
const QStringList kNames = {QStringLiteral("进账单"), QStringLiteral("ABC支票"), QStringLiteral("abc支票"),
                            QStringLiteral("进账单")};
const QStringList kCounts = {QStringLiteral("6"), QStringLiteral("11"), QStringLiteral("8"), QStringLiteral("7")};
const QStringList kPayers = {QStringLiteral("100,50"), QString(), QStringLiteral("120,60"), QStringLiteral("1,1")};
// Rows of different names hold different margins, and the two 进账单 rows differ as well, so changing
// the wrong row is visible.
const QStringList kStoredMargins = {QStringLiteral("0,0"), QStringLiteral("5,5"), QStringLiteral("7,7"),
                                    QStringLiteral("1,1")};

// The templates in the given column order, with these margins.
Table templates(const QStringList& order, const QStringList& margins)
{
    // The lists are parallel: index r picks one template from each, so margins needs an entry for
    // each name. A column name not tested for below receives the payer position.
    Table t(order);
    for (int r = 0; r < kNames.size(); ++r) {
        QStringList row;
        for (const QString& c : order) {
            if (c == QStringLiteral("票据名称")) row << kNames[r];
            else if (c == QStringLiteral("金额栏数")) row << kCounts[r];
            else if (c == QStringLiteral("整体边距")) row << margins[r];
            else row << kPayers[r];
        }
        t.appendRow(row);
    }
    return t;
}

const QStringList kOrders[] = {
    {QStringLiteral("票据名称"), QStringLiteral("金额栏数"), QStringLiteral("整体边距"), QStringLiteral("出票单位")},
    {QStringLiteral("出票单位"), QStringLiteral("整体边距"), QStringLiteral("票据名称"), QStringLiteral("金额栏数")},
};

}  // namespace

TEST(TemplateMargin, OnlyTheFirstTemplateOfTheExactNameChangesInEitherColumnOrder)
{
    struct Case {
        const char* bill;
        int zbj, sbj;
        QStringList margins;  // expected, row by row
    };
    // Rows 0 and 3 are both 进账单, and only row 0 becomes "30,20". The abc支票 case changes row 2,
    // leaves ABC支票 in row 1 alone, and shows that zero margins are accepted.
    const Case cases[] = {
        {"进账单", 30, 20, {"30,20", "5,5", "7,7", "1,1"}},
        {"abc支票", 0, 0, {"0,0", "5,5", "0,0", "1,1"}},
        {"ABC支票", 9999, 1, {"0,0", "9999,1", "7,7", "1,1"}},
    };
    for (const QStringList& order : kOrders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(order.join(",").toStdString() + " / " + c.bill);
            const Table changed =
                templatesWithMargin(templates(order, kStoredMargins), QString::fromUtf8(c.bill), c.zbj, c.sbj);
            EXPECT_TRUE(changed == templates(order, c.margins))
                << changed.columnNames().join(",").toStdString() << " / "
                << QStringList(changed.column("整体边距").toList()).join(" ").toStdString();
        }
    }
}

TEST(TemplateMargin, RefusesWhatCannotBeStored)
{
    struct Case {
        const char* what;
        Table stored;
        const char* bill;
        int zbj, sbj;
        const char* message;
    };
    const Table stored = templates(kOrders[0], kStoredMargins);
    // The name must match to the character: a trailing space already makes it unknown. One
    // negative value is enough to refuse the pair, and the message quotes both numbers.
    const Case cases[] = {
        {"bill gone", stored, "转账支票", 30, 20, "坐标数据中已没有“转账支票”"},
        {"name only alike", stored, "进账单 ", 30, 20, "坐标数据中已没有“进账单 ”"},
        {"no margin column", stored.selectColumns({"票据名称", "金额栏数"}), "进账单", 30, 20,
         "坐标数据文件没有“整体边距”列"},
        {"no name column", stored.selectColumns({"整体边距"}), "进账单", 30, 20, "坐标数据文件没有“票据名称”列"},
        {"negative left", stored, "进账单", -1, 20, "边距“-1,20”不是两个非负整数"},
        {"negative top", stored, "进账单", 30, -20, "边距“30,-20”不是两个非负整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            templatesWithMargin(c.stored, QString::fromUtf8(c.bill), c.zbj, c.sbj);
            // Reached only when no Error was thrown; unlike FAIL it does not return, so the
            // remaining cases still run.
            ADD_FAILURE() << "stored";
        } catch (const Error& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}
