// Looking rows up by patterns: searched anywhere, case-sensitive, every condition at once.
#include "reference/unit_query.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include <gtest/gtest.h>

using kiv::Table;

// Each case gives all four patterns, and an empty one sets no condition. The result must keep the
// table's row order and its columns, also when no row is left.
TEST(RowQuery, PatternsAreSearchedAnywhereAndMustAllMatch)
{
    // The rows are chosen so that patterns tell them apart: one account holds a space, one 行号 is
    // filled, and "abc(x)" and "ABC" differ in case.
    const Table units = Table::fromRows(kiv::UNIT_FIELDS, {{"中国工行", "6222 01", "工商银行", ""},
                                                          {"建行中国", "6217", "建设银行", "105"},
                                                          {"abc(x)", "", "", ""},
                                                          {"ABC", "1", "", ""}});
    struct Case {
        const char* what;
        QString name, account, bank, number;
        QVector<QString> names;
    };
    // As a pattern "abc(x)" means the text "abcx", which no row holds, so even the row with that
    // very name isn't found. In "all at once" 中国 and ^62 each fit the first two rows, and 建设
    // leaves just the second.
    const Case cases[] = {
        {"no condition", "", "", "", "", {"中国工行", "建行中国", "abc(x)", "ABC"}},
        {"anywhere", "中国", "", "", "", {"中国工行", "建行中国"}},
        {"own anchor", "^中国", "", "", "", {"中国工行"}},
        {"alternation", "工行|建行", "", "", "", {"中国工行", "建行中国"}},
        {"case-sensitive", "abc", "", "", "", {"abc(x)"}},
        {"parentheses are a group", "abc(x)", "", "", "", {}},
        {"any character means not empty", "", ".", "", "", {"中国工行", "建行中国", "ABC"}},
        {"a space is a pattern", "", " ", "", "", {"中国工行"}},
        {"all at once", "中国", "^62", "建设", "", {"建行中国"}},
        {"digits", "", "", "", "\\d+", {"建行中国"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Table found = kiv::queryRows(units, {{"单位名称", c.name, "单位名称"}, {"账号", c.account, "账号"},
                                                   {"开户行", c.bank, "开户行"}, {"行号", c.number, "行号"}});
        EXPECT_EQ(found.column(0), c.names);
        EXPECT_EQ(found.columnNames(), kiv::UNIT_FIELDS);
    }
}

TEST(RowQuery, InvalidPatternNamesItsField)
{
    const Table units = Table::fromRows(kiv::UNIT_FIELDS, {{"甲", "", "", ""}});
    for (const char* bad : {"(", "[a", "*"}) {
        SCOPED_TRACE(bad);
        try {
            kiv::queryRows(units, {{"账号", QString::fromUtf8(bad), "账号"}});
            // Reached only when no error was thrown; without it a silently accepted pattern would
            // pass the test.
            ADD_FAILURE() << "no error";
        } catch (const kiv::Error& e) {
            // Only the opening is compared; whatever follows the colon is left open.
            EXPECT_TRUE(e.message().startsWith("“账号”的查询内容不是有效的正则表达式：")) << e.message().toStdString();
        }
    }
}

TEST(RowQuery, APatternTheEngineGivesUpOnIsAnErrorNotAMissingRow)
{
    // Nested repeats backtrack past the engine's match limit on the long name.
    const Table units = Table::fromRows(kiv::UNIT_FIELDS, {{"xxxxxxxxxxxxxxxxxxxxxxxz", "", "", ""}, {"z", "", "", ""}});
    try {
        // Both rows contain a "z" and so fit the second alternative, but on the long name the
        // engine gives up in the first alternative before it gets there. Taking that for "no
        // match" would return one row and look like a proper answer.
        const Table found = kiv::queryRows(units, {{"单位名称", "(x+x+)+y|z", "单位名称"}});
        ADD_FAILURE() << "no error; found " << found.rowCount() << " rows";
    } catch (const kiv::Error& e) {
        EXPECT_EQ(e.message(), "“单位名称”的查询内容“(x+x+)+y|z”过于复杂，无法完成匹配，请简化后重新查询。");
    }
    // Nested repeats alone are no reason to refuse: here the match succeeds at once on both rows,
    // with zero repeats on the short one.
    EXPECT_EQ(kiv::queryRows(units, {{"单位名称", "(x+)*z", "单位名称"}}).rowCount(), 2) << "what it can answer, it does";
}
