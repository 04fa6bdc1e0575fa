// Templates from a workbook: the column check, the row checks in sheet order, the merge.
#include "platform/xlsx.h"
#include "reference/import_messages.h"
#include "reference/template_import.h"
#include "tables/kiv_w.h"
#include "test_paths.h"

#include <gtest/gtest.h>

using kiv::Table;

namespace {

// Walks TEMPLATE_FIELDS, so the row lines up with a header made of the same list whatever its
// order. With a count of 1, two boxes must be filled, 分 for the digit and 角 for the sign; the
// other columns may stay blank in a valid row.
QStringList validTemplate(const QString& name)
{
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        if (f == "票据名称") row << name;
        else if (f == "金额栏数") row << "1";
        else if (f == "整体边距") row << "0,0";
        else if (f == "分" || f == "角") row << "5,5";
        else row << "";
    }
    return row;
}

}  // namespace

TEST(TemplateImport, RowsOfAnOpenpyxlWorkbookAreCheckedInSheetOrder)
{
    const kiv::TemplateSheetCheck check = kiv::checkTemplateSheet(
        kiv::readXlsxFirstSheet(kivtest::testFixture("reference/templates_checks.xlsx")));
    EXPECT_TRUE(check.missingColumns.isEmpty());
    // A repeat is reported at the later of its two rows, so the message for rows 2 and 5 falls
    // between those for rows 4 and 6. Row 2 has a fault of its own and still counts as the first
    // bearer of 乙.
    EXPECT_EQ(check.errorMessages,
              (QStringList{"第2行“乙”：“整体边距” 为空值 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。",
                           "第4行：票据名称不能为空。", "第2行和第5行“乙”重复。", "第6行：票据名称不能为空。",
                           "第2行和第7行“乙”重复。"}));
    // Every bearer of a repeated name is left out; a name of spaces is a name.
    EXPECT_EQ(check.accepted.columnNames(), kiv::TEMPLATE_FIELDS);
    EXPECT_EQ(check.accepted.column("票据名称"), (QVector<QString>{"甲", "丙", "  "}));
    EXPECT_EQ(check.accepted.cell(0, "金额栏数"), "2");
    // A coordinate text full of commas must come through the workbook as one text in one cell.
    EXPECT_EQ(check.accepted.cell(1, "用途"), "100,300,20");
}

TEST(TemplateImport, MissingColumnsRefuseTheSheet)
{
    QStringList trailingSpace = kiv::TEMPLATE_FIELDS;
    // Titles are compared as they stand, without trimming, so one space at the end makes the name
    // column count as missing.
    trailingSpace[0] = "票据名称 ";
    QStringList withoutTwo = kiv::TEMPLATE_FIELDS;
    // Taken out in the reverse of the template's order: the expected list 年, 十京 shows that the
    // report follows TEMPLATE_FIELDS.
    withoutTwo.removeAll("十京");
    withoutTwo.removeAll("年");
    struct Case {
        const char* what;
        QVector<QStringList> sheet;
        QStringList missing;
    };
    const Case cases[] = {
        {"name with a trailing space", {trailingSpace, validTemplate("甲")}, {"票据名称"}},
        {"two absent, in template order", {withoutTwo}, {"年", "十京"}},
        {"no rows at all", {}, kiv::TEMPLATE_FIELDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kiv::TemplateSheetCheck check = kiv::checkTemplateSheet(c.sheet);
        EXPECT_EQ(check.missingColumns, c.missing);
        // A missing column stops the check before the rows, so the valid row under the misspelt
        // title gives neither a message nor an accepted template.
        EXPECT_TRUE(check.errorMessages.isEmpty());
        EXPECT_EQ(check.accepted.rowCount(), 0);
    }
    EXPECT_EQ(kiv::missingColumnsText({"年", "十京"}), "导入模板缺少以下字段：\n年, 十京");
}

// Differs from a sheet with no rows at all, where every field is reported missing: here the
// columns are complete and there is simply nothing to import.
TEST(TemplateImport, HeaderAloneGivesNothingAndNoMessage)
{
    const kiv::TemplateSheetCheck check = kiv::checkTemplateSheet({kiv::TEMPLATE_FIELDS});
    EXPECT_TRUE(check.missingColumns.isEmpty());
    EXPECT_TRUE(check.errorMessages.isEmpty());
    EXPECT_TRUE(check.accepted.isEmpty());
}

TEST(TemplateImport, ImportedTemplateReplacesTheStoredOneAndStandsAfterTheKeptOnes)
{
    // A stored file as the picker first writes it: margin before count, some columns absent.
    Table stored = Table::fromRows({"票据名称", "整体边距", "金额栏数", "分"},
                                   {{"甲", "0,0", "1", "1,1"}, {"乙", "0,0", "1", "2,2"}, {"丙", "0,0", "1", "3,3"}});
    // 乙 is both stored and imported. The stored row has 2,2 in 分 and the new one 5,5, which tells
    // below which of them survived.
    QStringList newYi = validTemplate("乙");
    const Table accepted = Table::fromRows(kiv::TEMPLATE_FIELDS, {newYi, validTemplate("丁")});
    const Table merged = kiv::mergeTemplates(stored, accepted);

    QStringList columns{"票据名称", "整体边距", "金额栏数", "分"};
    // The stored columns keep their own order; the fields they lack follow in template order.
    for (const QString& f : kiv::TEMPLATE_FIELDS)
        if (!columns.contains(f)) columns << f;
    EXPECT_EQ(merged.columnNames(), columns);
    // 甲 and 丙 keep their places, while 乙 gives up the middle one and comes back among the imported
    // rows, before 丁 as in the import.
    EXPECT_EQ(merged.column("票据名称"), (QVector<QString>{"甲", "丙", "乙", "丁"}));
    EXPECT_EQ(merged.cell(2, "分"), "5,5");
    EXPECT_EQ(merged.cell(0, "角"), "") << "old rows gain the new columns empty";
}

TEST(ImportWarning, ListsTheFirstMessagesAndCountsTheRest)
{
    struct Case {
        int messages, cap;
        int shown;
        const char* closing;
    };
    // The closing line counts what is left over, 25 - 20 = 5. At exactly the cap, 20 of 20,
    // nothing is left and the line must not appear.
    const Case cases[] = {{20, 20, 20, nullptr}, {25, 20, 20, "\n...还有5个错误未显示！"},
                          {10, 10, 10, nullptr}, {12, 10, 10, "\n...还有2个错误未显示！"}, {1, 10, 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        QStringList messages;
        for (int i = 1; i <= c.messages; ++i) messages << QString("第%1行").arg(i);
        QString expected = "      不会导入以下错误数据：\n" + messages.mid(0, c.shown).join('\n');
        if (c.closing) expected += QString::fromUtf8(c.closing);
        EXPECT_EQ(kiv::cappedWarningText("      不会导入以下错误数据：", messages, c.cap), expected);
    }
}

// Each later bearer is paired with the first one and not with its neighbour: rows 1, 3 and 4 give
// 1 with 3 and 1 with 4, but not 3 with 4. All three are dropped, though each would pass the row
// rules alone.
TEST(TemplateImport, ValidFirstBearerOfARepeatedNameIsLeftOutToo)
{
    const kiv::TemplateSheetCheck check = kiv::checkTemplateSheet(
        {kiv::TEMPLATE_FIELDS, validTemplate("甲"), validTemplate("乙"), validTemplate("甲"), validTemplate("甲")});
    EXPECT_EQ(check.errorMessages, (QStringList{"第1行和第3行“甲”重复。", "第1行和第4行“甲”重复。"}));
    EXPECT_EQ(check.accepted.column("票据名称"), (QVector<QString>{"乙"}));
}
