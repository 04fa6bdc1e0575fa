/*
 * Runs validate_dataframe over small tables and compares the messages it returns. Most tests start
 * from one valid row and overwrite a few cells, so each message expected can be traced to a
 * changed cell. Whole lists are compared where the texts matter, which fixes the order of the
 * messages and rules out extra ones. Faults in the data come back as messages; the last test shows
 * a count that throws instead.
 */
#include "picker/picker_fields.h"
#include "picker/picker_validation.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// A valid row of an 11-box bill, with the given cells changed.
Table row(std::initializer_list<std::pair<const char*, const char*>> set)
{
    // Cells are built in the order of TEMPLATE_FIELDS because they are matched to the columns by
    // position. A count of 11 needs 12 boxes, hence the first 12 money fields: index 0 gets
    // "1000,50", index 11 gets "780,50".
    QStringList cells;
    for (const QString& c : TEMPLATE_FIELDS) {
        if (c == QStringLiteral("票据名称"))
            cells << QStringLiteral("转账支票");
        else if (c == QStringLiteral("金额栏数"))
            cells << QStringLiteral("11");
        else if (MONEY_FIELDS.mid(0, 12).contains(c))
            cells << QStringLiteral("%1,50").arg(1000 - 20 * MONEY_FIELDS.indexOf(c));
        else
            cells << QString();
    }
    Table t = Table::fromRows(TEMPLATE_FIELDS, {cells});
    // Applied after the defaults, so a case can also blank a cell that is normally filled.
    for (const auto& [column, text] : set) t.setCell(0, t.columnIndex(QString::fromUtf8(column)), QString::fromUtf8(text));
    return t;
}

QStringList messages(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

}  // namespace

TEST(PickerValidation, ReportsEveryFaultOfTheRow)
{
    struct Case {
        const char* what;
        Table row;
        QStringList expected;
    };
    // A count of n requires n + 1 boxes: 2 requires 分, 角 and 元, and 19 requires all 20. A bad
    // count ends the checks of its row, but an empty name is still reported before it. Messages
    // follow the field order, not the order in which a case sets its cells.
    const Case cases[] = {
        {"a complete row", row({}), {}},
        {"count 0 hides everything else", row({{"金额栏数", "0"}, {"分", ""}, {"备注", "x"}}),
         messages({"【金额栏数】必须为正整数，当前值:0"})},
        {"empty name, then a count that is no number",
         row({{"票据名称", ""}, {"金额栏数", "abc"}, {"分", ""}}),
         messages({"【票据名称】不能为空", "【金额栏数】必须为正整数，当前值:abc"})},
        {"empty count", row({{"金额栏数", " "}, {"分", ""}}), messages({"【金额栏数】不能为空"})},
        {"count of 2, all three boxes wrong or empty",
         row({{"金额栏数", "2"}, {"分", ""}, {"角", "12,34|"}, {"元", ""}}),
         messages({"【分】不能为空", "【角】坐标格式错误，当前值:12,34|", "【元】不能为空"})},
        {"a box above the count is optional", row({{"金额栏数", "5"}, {"拾万", "abc"}}),
         messages({"【拾万】坐标格式错误，当前值:abc"})},
        {"an empty optional box passes", row({{"金额栏数", "5"}, {"拾万", ""}}), {}},
        {"011 means eleven", row({{"金额栏数", "011"}, {"佰亿", ""}}), {}},
        {"count 12 in full-width digits requires 佰亿", row({{"金额栏数", "１２"}}),
         messages({"【佰亿】不能为空"})},
        {"count 19 requires every box", row({{"金额栏数", "19"}, {"十京", "1,1"}}),
         messages({"【佰亿】不能为空", "【仟亿】不能为空", "【兆】不能为空", "【拾兆】不能为空", "【佰兆】不能为空",
                   "【仟兆】不能为空", "【京】不能为空"})},
        {"count 19 with every box", row({{"金额栏数", "19"}, {"佰亿", "1,1"}, {"仟亿", "1,1"}, {"兆", "1,1"},
                                         {"拾兆", "1,1"}, {"佰兆", "1,1"}, {"仟兆", "1,1"}, {"京", "1,1"}, {"十京", "1,1"}}),
         {}},
        // Printing fills count + 1 boxes: past 19 it has no box for the sign.
        {"count 20 hides everything else", row({{"金额栏数", "20"}, {"备注", "x"}}),
         messages({"【金额栏数】超过19，金额单位不足，当前值:20"})},
        {"count 25", row({{"金额栏数", "25"}}), messages({"【金额栏数】超过19，金额单位不足，当前值:25"})},
        {"a count past 64 bits", row({{"金额栏数", "99999999999999999999"}}),
         messages({"【金额栏数】超过19，金额单位不足，当前值:99999999999999999999"})},
        {"count 20 in full-width digits", row({{"金额栏数", "２０"}}),
         messages({"【金额栏数】超过19，金额单位不足，当前值:２０"})},
        {"blanks and signs are no coordinate text", row({{"备注", "10 ,20"}, {"用途", "-5,20"}}),
         messages({"【用途】坐标格式错误，当前值:-5,20", "【备注】坐标格式错误，当前值:10 ,20"})},
        {"the count's own text is quoted untrimmed", row({{"金额栏数", " 0 "}}),
         messages({"【金额栏数】必须为正整数，当前值: 0 "})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(validate_dataframe(c.row, pickerFields()), c.expected);
    }
}

TEST(PickerValidation, CoordinateTexts)
{
    // A group holds two to five numbers, the first two required; later places may be empty, as in
    // "5,10,,1". Groups are split by "|".
    for (const char* ok : {"12,34", "12,34,", "5,10,20", "5,10,,1", "1,2,3,4,5", "5,10|50,50,10", "１２,34"}) {
        SCOPED_TRACE(ok);
        EXPECT_TRUE(validate_dataframe(row({{"备注", ok}}), pickerFields()).isEmpty());
    }
    // An empty group fails, even at the end, though a trailing comma passes.
    for (const char* bad : {",12,34", "12", "1,2,3,4,5,6", "5,10|", "5,10||50,50", "12,34|"}) {
        SCOPED_TRACE(bad);
        // A bad cell gives one message, however many groups it has.
        EXPECT_EQ(validate_dataframe(row({{"备注", bad}}), pickerFields()).size(), 1);
    }
}

TEST(PickerValidation, MissingColumnsReadAsEmptyAndEveryRowCounts)
{
    // The first row stops at its count of 0. The second needs 分 and 角 for its count of 1, and only
    // 分 has a column.
    const Table t = Table::fromRows({"金额栏数", "分"}, {{"0", ""}, {"1", "1,1"}});
    EXPECT_EQ(validate_dataframe(t, pickerFields()),
              messages({"【票据名称】不能为空", "【金额栏数】必须为正整数，当前值:0", "【票据名称】不能为空",
                        "【角】不能为空"}));
}

TEST(PickerValidation, DigitsWithoutADecimalValueAreNotACount)
{
    // Unlike "abc", which gives a message, this text throws.
    EXPECT_THROW(validate_dataframe(row({{"金额栏数", "²"}}), pickerFields()), Error);
}
