// Units from a workbook: the exact header, blank names and repeats, the merge.
#include "platform/xlsx.h"
#include "reference/unit_import.h"
#include "tables/kiv_w.h"
#include "test_paths.h"

#include <gtest/gtest.h>

using kiv::Table;

// The header row is compared as a whole: spelling, order and number of titles must all agree, or
// the sheet is refused.
TEST(UnitImport, OnlyTheFourTitlesInOrderAreAccepted)
{
    const QStringList unit = kiv::UNIT_FIELDS;
    const QStringList row{"甲", "1", "", ""};
    struct Case {
        const char* what;
        QVector<QStringList> sheet;
        bool ok;
    };
    // Where there is a data row it is as wide as its header, so the header alone decides the
    // result.
    const Case cases[] = {
        {"exact", {unit, row}, true},
        {"another order", {{"账号", "单位名称", "开户行", "行号"}, row}, false},
        {"a fifth title", {unit + QStringList{"备注"}, row + QStringList{"x"}}, false},
        {"three titles", {unit.mid(0, 3), row.mid(0, 3)}, false},
        {"title with a space", {{"单位名称 ", "账号", "开户行", "行号"}, row}, false},
        {"empty workbook", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kiv::checkUnitSheet(c.sheet).headerOk, c.ok);
    }
    EXPECT_FALSE(kiv::checkUnitSheet(kiv::readXlsxFirstSheet(kivtest::testFixture("reference/units_fifth_column.xlsx")))
                     .headerOk);
    EXPECT_EQ(kiv::unitHeaderText(), "      导入模板错误！表头及顺序如下：\n单位名称|账号|开户行|行号");
}

TEST(UnitImport, BlankNamesThenRepeatsAreListedAndLeftOut)
{
    const kiv::UnitSheetCheck check =
        kiv::checkUnitSheet(kiv::readXlsxFirstSheet(kivtest::testFixture("reference/units_checks.xlsx")));
    ASSERT_TRUE(check.headerOk);
    // Blank names come first and repeats after them, which is why row 3 follows row 4; the
    // template check keeps sheet order instead. A repeat means equality in all four fields, and
    // one copy stays valid.
    EXPECT_EQ(check.errorMessages,
              (QStringList{"第2行\"单位名称\"为空。", "第4行\"单位名称\"为空。",
                           "第3行数据完全重复：工行甲|6222 0001|工商银行|102。",
                           "第6行数据完全重复：工行甲|6222 0001|工商银行|102。"}));
    // Texts stay as read: spaces around a name make another unit; NA is a text.
    EXPECT_EQ(check.valid, Table::fromRows(kiv::UNIT_FIELDS, {{"工行甲", "6222 0001", "工商银行", "102"},
                                                             {" 工行甲 ", "6222 0001", "工商银行", "102"},
                                                             {"建行乙", "6217000012345678", "", "NA"}}));
}

TEST(UnitImport, OnlyBlankNamesLeaveNothing)
{
    // A single space counts as a blank name here, whereas a template may be named with spaces.
    const kiv::UnitSheetCheck check = kiv::checkUnitSheet({kiv::UNIT_FIELDS, {" ", "1", "", ""}, {"", "", "", ""}});
    EXPECT_TRUE(check.valid.isEmpty());
    EXPECT_TRUE(kiv::checkUnitSheet({kiv::UNIT_FIELDS}).valid.isEmpty());
}

TEST(UnitImport, MergeKeepsTheLastOfEqualRowsWhereItStands)
{
    const Table stored = Table::fromRows(kiv::UNIT_FIELDS, {{"甲", "", "", ""}, {"乙", "", "", ""}, {"甲", "", "", ""},
                                                           {"丙", "", "", ""}});
    const Table valid = Table::fromRows(kiv::UNIT_FIELDS, {{"乙", "", "", ""}, {"丁", "", "", ""}});
    const Table once = kiv::mergeUnits(stored, valid);
    // Stored and new rows in sequence are 甲 乙 甲 丙 乙 丁. Keeping the last of equal rows drops the
    // first 甲 and the stored 乙, so 乙 moves behind 丙.
    EXPECT_EQ(once.column(0), (QVector<QString>{"甲", "丙", "乙", "丁"}));
    // Appending 乙 and 丁 once more drops their earlier copies and ends in the same order, so
    // repeating an import is harmless.
    EXPECT_EQ(kiv::mergeUnits(once, valid), once) << "the same import twice gives the same rows";
}
