#include "records/record_form.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(RecordForm, StoresNamesWithoutBlanksAndTheAmountGrouped)
{
    RecordForm f;
    f.pjmc = " 进 账单 ";
    f.cpdw = "出票\t单位";  // only ASCII blanks go
    f.rq = QDate(2024, 2, 9);
    f.je = "1,234,567.50";
    f.fkdw = "付款 单位|6222 01|银行";
    f.skdw = "收款　单位";  // the full-width blank stays
    f.yt = " 货 款 ";
    f.bz = "";
    EXPECT_EQ(storedRecord(f), (QStringList{"进账单", "出票\t单位", "2024-02-09", "1,234,567.50", "付款单位|622201|银行",
                                            "收款　单位", " 货 款 ", ""}));

    // The box's own digits, whichever separators its locale shows.
    const std::pair<const char*, const char*> amounts[] = {
        {"0.01", "0.01"},
        {"100.00", "100.00"},
        {"1234567.50", "1,234,567.50"},
        {"40,870,068,886,228.20", "40,870,068,886,228.20"},  // no double rounds it to .21
    };
    for (const auto& [shown, text] : amounts) {
        f.je = shown;
        EXPECT_EQ(storedRecord(f)[3], text) << shown;
    }
}

TEST(RecordForm, RequiresABillNameAndAnAmountOfAtLeastOneCent)
{
    RecordForm f;
    f.pjmc = "进账单";
    f.je = "0.01";
    EXPECT_EQ(requiredFieldsRefusal(f), "");
    f.je = "0.00";
    EXPECT_EQ(requiredFieldsRefusal(f), "『票据名称』『金额』必填！");
    f.je = "5.00";
    f.pjmc = "   ";
    EXPECT_EQ(requiredFieldsRefusal(f), "『票据名称』『金额』必填！");
    EXPECT_EQ(noTemplateRefusal("无模板"), "      票据名称“无模板”不存在，\n请先设置其字符坐标信息!");

    // What the import would refuse is not saved either.
    f.je = "9,999,999,999,999.99";
    EXPECT_EQ(amountRangeRefusal(f), "");
    f.je = "10,000,000,000,000.00";
    EXPECT_EQ(amountRangeRefusal(f), "金额超出范围(整数部分最多13位)");
}

TEST(RecordForm, UnitPartsArePaddedAndCutToFour)
{
    // Four entries come back whatever the input, so a fifth part is dropped and missing ones
    // become empty.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {"", "", "", ""}},
        {"甲公司", {"甲公司", "", "", ""}},
        {"甲|1|银行", {"甲", "1", "银行", ""}},
        {"甲|1|银行|2|多余", {"甲", "1", "银行", "2"}},
        {"||", {"", "", "", ""}},
    };
    for (const auto& [text, parts] : cases) EXPECT_EQ(unitParts(QString::fromUtf8(text)), parts) << text;
}

TEST(RecordForm, StoredAmountsReadBackAsNumbers)
{
    double v = 0;
    EXPECT_TRUE(amountFromStored("1,234,567.50", &v));
    EXPECT_DOUBLE_EQ(v, 1234567.5);
    EXPECT_FALSE(amountFromStored("", &v));
    EXPECT_FALSE(amountFromStored("一百", &v));
    // Read as numbers by the parser, yet no amount: they would fill the box with its maximum.
    for (const char* text : {"nan", "inf", "-inf", "1e400"}) EXPECT_FALSE(amountFromStored(text, &v)) << text;
}
