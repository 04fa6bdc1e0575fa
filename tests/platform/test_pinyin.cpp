#include "platform/pinyin.h"

#include <gtest/gtest.h>

using kiv::tonedPinyin;
using kiv::tonedPinyinElements;
using kiv::tonelessPinyin;

static char32_t first(const QString& s)
{
    return s.toUcs4().at(0);
}

TEST(Pinyin, OneCharacterWithToneDigitOrItself)
{
    struct Case {
        const char* character;
        const char* expected;
    };
    const Case cases[] = {
        {"中", "zhong1"}, {"进", "jin4"}, {"安", "an1"}, {"是", "shi4"}, {"事", "shi4"},
        {"绿", "lv4"},  // ü written v
        {"女", "nv3"},
        {"a", "a"}, {"Z", "Z"}, {"7", "7"}, {" ", " "},
        {"，", "，"},  // full-width punctuation has no reading
        {"é", "é"},    // Latin letters are never read as pinyin
        {"𠀀", "he1"},  // outside the BMP
    };
    for (const Case& c : cases)
        EXPECT_EQ(tonedPinyin(first(QString::fromUtf8(c.character))), QString::fromUtf8(c.expected)) << c.character;
}

TEST(Pinyin, ElementsOnePerCharacter)
{
    EXPECT_EQ(tonedPinyinElements(QStringLiteral("进账单")), (QStringList{"jin4", "zhang4", "dan1"}));
    EXPECT_EQ(tonedPinyinElements(QStringLiteral("a𠀀，")), (QStringList{"a", "he1", "，"}));
    EXPECT_TRUE(tonedPinyinElements(QString()).isEmpty());
}

TEST(Pinyin, TonelessWholeTextKeepsOtherRuns)
{
    EXPECT_EQ(tonelessPinyin(QStringLiteral("绿色")), QStringLiteral("lvse"));
    EXPECT_EQ(tonelessPinyin(QStringLiteral("中国 人民")), QStringLiteral("zhongguo renmin"));
    // Digits and full-width punctuation outside Han runs are kept as written.
    EXPECT_EQ(tonelessPinyin(QStringLiteral("A12北京，x")), QStringLiteral("A12beijing，x"));
    EXPECT_EQ(tonelessPinyin(QString()), QString());
}
