// The template rules: the first broken rule is the verdict, in the user's words.
#include "reference/template_validation.h"
#include "tables/kiv_w.h"
#include "tables/table.h"

#include <gtest/gtest.h>

using kiv::TemplateRow;
using kiv::validateTemplateRow;

namespace {

// Count 3: boxes 分, 角, 元 and 拾 (the sign) are required.
TemplateRow validRow()
{
    // Each test starts from this row and changes one or a few columns, so a verdict can be traced
    // to that change. The optional columns such as 用途 and 日期 are left out, and so is 佰, the next
    // box above 拾. The unchanged row therefore also shows that missing optional columns pass.
    return {{"票据名称", "进账单"}, {"金额栏数", "3"},   {"整体边距", "0,0"}, {"分", "500,100"},
            {"角", "480,100"},      {"元", "460,100"}, {"拾", "440,100"}};
}

// One row to validate, given as its differences from validRow().
struct Case {
    const char* what;
    // An empty text and nullptr are different inputs: "" keeps the column with nothing in it,
    // while nullptr takes the column out of the row.
    std::vector<std::pair<const char*, const char*>> set;  // column -> text; nullptr removes
    const char* message;                                     // nullptr: the row passes
};

}  // namespace

// Each case must give exactly one message even when several columns are broken. "margin before
// field" breaks the margin and 出票单位 together and expects the margin's message, and "optional in
// list order" sets 金额 first but expects 出票单位 to be named. The order of the checks is therefore
// part of what is tested.
TEST(TemplateRules, FirstBrokenRuleIsTheVerdict)
{
    // The opening shared by the messages of row index 0 with its name intact. The table leaves it
    // out, and the loop puts it back before comparing.
    const QString head = "第1行“进账单”：";
    // A count n requires n + 1 boxes, counted upwards from 分. "007" reads as 7 and needs eight,
    // and since validRow() fills only four, the fifth, 佰, is the first one missing. With count 3
    // the same 佰 may hold junk, because only four boxes are looked at.
    const Case cases[] = {
        {"valid", {}, nullptr},
        {"empty name", {{"票据名称", ""}}, "第1行：票据名称不能为空。"},
        {"name of spaces is a name", {{"票据名称", "  "}}, nullptr},
        {"count 0", {{"金额栏数", "0"}}, "“金额栏数” 0 必须为正整数。"},
        {"count with a space", {{"金额栏数", " 3"}}, "“金额栏数”  3 必须为正整数。"},
        {"count 3.0", {{"金额栏数", "3.0"}}, "“金额栏数” 3.0 必须为正整数。"},
        {"count +3", {{"金额栏数", "+3"}}, "“金额栏数” +3 必须为正整数。"},
        {"count empty", {{"金额栏数", ""}}, "“金额栏数”  必须为正整数。"},
        {"count 000", {{"金额栏数", "000"}}, "“金额栏数” 000 必须为正整数。"},
        {"count 007 is 7: 佰 required", {{"金额栏数", "007"}}, "“佰” 为空值，不能为空。"},
        {"full-width count 3", {{"金额栏数", "３"}}, nullptr},
        {"margin 120,35", {{"整体边距", "120,35"}}, nullptr},
        {"margin empty", {{"整体边距", ""}}, "“整体边距” 为空值 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin with a space", {{"整体边距", "10, 5"}}, "“整体边距” 10, 5 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin negative", {{"整体边距", "-5,0"}}, "“整体边距” -5,0 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin alone", {{"整体边距", "5"}}, "“整体边距” 5 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin of three", {{"整体边距", "1,2,3"}}, "“整体边距” 1,2,3 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin with a final line feed", {{"整体边距", "1,2\n"}}, nullptr},
        {"margin with two line feeds", {{"整体边距", "1,2\n\n"}}, "“整体边距” 1,2\n\n 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"margin before field", {{"整体边距", ""}, {"出票单位", "x"}}, "“整体边距” 为空值 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。"},
        {"optional of spaces", {{"用途", "   "}}, nullptr},
        {"optional groups", {{"出票单位", "5,10,,1"}, {"备注", "5,10|50,50,10"}, {"日期", "5,10,20,1,9"}}, nullptr},
        {"optional leading space", {{"日期", " 5,10"}}, "“日期”  5,10 错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。"},
        {"optional full-width comma", {{"年", "5，10"}}, "“年” 5，10 错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。"},
        {"optional in list order", {{"金额", "x"}, {"出票单位", "y"}}, "“出票单位” y 错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。"},
        {"box of spaces", {{"角", "  "}}, "“角” 为空值，不能为空。"},
        {"box missing", {{"分", nullptr}}, "“分” 为空值，不能为空。"},
        {"box trailing space", {{"元", "5,10 "}}, "“元” 5,10  格式错误，只能包含 0-9,| 符号。"},
        {"final line feeds", {{"日期", "5,10,20\n"}, {"元", "5,10|6,6\n"}}, nullptr},
        {"line feed not at the end", {{"元", "5,10\n|6,6"}}, "“元” 5,10\n|6,6 格式错误，只能包含 0-9,| 符号。"},
        {"line feed alone", {{"元", "\n"}}, "“元” 为空值，不能为空。"},
        {"the sign's box is required", {{"拾", nullptr}}, "“拾” 为空值，不能为空。"},
        {"box above the sign not looked at", {{"佰", "junk"}}, nullptr},
        {"full-width digits in a box", {{"拾", "４４０,１００"}}, nullptr},
        {"optional column missing", {{"用途", nullptr}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that a change from one case can't reach the next.
        TemplateRow row = validRow();
        for (const auto& [column, text] : c.set) {
            if (text) row.insert(QString::fromUtf8(column), QString::fromUtf8(text));
            else row.remove(QString::fromUtf8(column));
        }
        const kiv::RowVerdict v = validateTemplateRow(row, 0);
        // A passing row must also leave the message empty, so that ok and message can't contradict
        // each other.
        if (!c.message) {
            EXPECT_TRUE(v.ok) << v.message.toStdString();
            EXPECT_TRUE(v.message.isEmpty());
            continue;
        }
        EXPECT_FALSE(v.ok);
        const QString expected = QString::fromUtf8(c.message);
        // The empty-name message is the one here that brings its own "第1行", since there is no name
        // to quote in the usual opening. The other messages start with a quotation mark and get
        // head in front.
        EXPECT_EQ(v.message, expected.startsWith("第") ? expected : head + expected);
    }
}

// Pins both sides of the limit: 19 needs 20 boxes and passes, 20 would need 21 and is refused with
// a message of its own.
TEST(TemplateRules, CountsUpTo19UseTheBoxesThereAreAndLargerOnesAreRefused)
{
    TemplateRow row = validRow();
    // With a well-formed text in every money field, a refusal below can only come from the count
    // or from the one box a step changes.
    for (const QString& f : kiv::MONEY_FIELDS) row.insert(f, "1,1");
    for (const char* count : {"19", "019"}) {
        SCOPED_TRACE(count);
        row.insert("金额栏数", count);
        EXPECT_TRUE(validateTemplateRow(row, 0).ok);
        // A copy loses the top box, because row must keep it for the next count and for the steps
        // after the loop.
        TemplateRow without = row;
        without.remove("十京");
        EXPECT_EQ(validateTemplateRow(without, 0).message, "第1行“进账单”：“十京” 为空值，不能为空。");
    }
    // Printing fills count + 1 boxes: past 19 there is no box left for the sign.
    for (const char* count : {"20", "020", "２０", "25", "99999999999999999999999999"}) {
        // The last count is too large for a 64-bit integer and must still be refused as over 19,
        // not as malformed or as some wrapped value. The message quotes the text as it was given,
        // so "020" and the full-width "２０" come back unchanged.
        SCOPED_TRACE(count);
        row.insert("金额栏数", QString::fromUtf8(count));
        EXPECT_EQ(validateTemplateRow(row, 0).message,
                  QString("第1行“进账单”：“金额栏数” %1 超过19，金额单位不足。").arg(QString::fromUtf8(count)));
    }
    row.insert("金额栏数", "18");  // the top box is the sign's box of 19 digits only
    // Text that is no coordinate would fail in any box that is checked. Count 18 uses 19 boxes, so
    // 十京, the twentieth, is passed over.
    row.insert("十京", "x");
    EXPECT_TRUE(validateTemplateRow(row, 0).ok);
}

// The row argument is an index from 0 and the message counts from 1, so 41 is reported as row 42.
// The name is quoted when there is one and left out when it is empty.
TEST(TemplateRules, MessagesNameTheRowAfterItsIndex)
{
    TemplateRow row = validRow();
    row.insert("票据名称", "");
    EXPECT_EQ(validateTemplateRow(row, 41).message, "第42行：票据名称不能为空。");
    row.insert("票据名称", "支票");
    row.insert("金额栏数", "x");
    EXPECT_EQ(validateTemplateRow(row, 6).message, "第7行“支票”：“金额栏数” x 必须为正整数。");
}

TEST(TemplateRules, RowOfATableIsReadByColumnName)
{
    // The picker writes the margin before the count; the order must not matter.
    const kiv::Table t = kiv::Table::fromRows({"整体边距", "金额栏数", "票据名称", "分", "角", "其他"},
                                              {{"0,0", "1", "甲", "1,1", "2,2", "?"}});
    // Count 1 requires only 分 and 角, so the table needs no 元 column. The extra column 其他 with its
    // "?" must not disturb the verdict.
    EXPECT_TRUE(validateTemplateRow(kiv::templateRowOf(t, 0), 0).ok);
}

// Runs two implementations of each rule side by side. The loop proves only that they agree, not
// which answer is right, so the checks after it pin some answers outright.
TEST(TemplateRules, PatternChecksAgreeWithTheSharedPatternsOnWholeTexts)
{
    // The list leans on the places where two readings of a pattern could part: empty groups, a
    // missing side of "|", full-width digits and commas, and line feeds at or before the end. The
    // digits of "𝟓,𝟏" lie outside the basic plane, so each takes two UTF-16 units in a QString.
    const char* texts[] = {"5,10", "5,10,20", "5,10,20,1", "5,10,,1", "5,10,20,1,9", "5,10,20,1,9,8", "5,10,",
                           "5,10,,,", "5,10|50,50,10", "5,10|", "|5,10", "5", "5,", ",5", "", "5,,1", " 5,10",
                           "5,10 ", "5，10", "-5,10", "5.0,10", "５,１０", "5,10||1,1", "0,0", "1,2,3", "𝟓,𝟏",
                           "5,10\n", "0,0\n", "5,10,\n", "5,10\n\n", "\n", "5,10\r\n", "5,10\n|1,1"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        // Each text goes through both pairs, whichever rule it was written for. "1,2,3", for
        // instance, has one group too many for a margin.
        EXPECT_EQ(kiv::isCoordinateSpecText(text), kiv::matchesCoordinateSpec(text));
        EXPECT_EQ(kiv::isMarginText(text), kiv::matchesMargin(text));
    }
    // "$" lets one final line feed through, and only one.
    EXPECT_TRUE(kiv::isCoordinateSpecText("5,10\n"));
    EXPECT_TRUE(kiv::isMarginText("0,0\n"));
    EXPECT_FALSE(kiv::isCoordinateSpecText("5,10\n\n"));
}
