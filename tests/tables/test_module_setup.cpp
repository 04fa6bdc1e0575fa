/*
 * Holds the coordinate spec pattern, the Unicode digit reader, the field name lists, the data
 * folder and the button style to values written out here. The spec cases form one parameterised
 * suite, with the expected verdict beside each text; the other tests stand alone. The folder tests
 * work through the process's current directory, because ensureDataFolder takes no path, so they
 * depend on which directory is current when it runs.
 */
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "param_names.h"
#include "test_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

// The text is UTF-8 and must not be null: PrintTo walks it up to the terminating zero.
struct SpecCase {
    const char* text;
    bool accepted;
};

// The text quoted, its line feeds as \n, so that a blank or a line feed shows.
void PrintTo(const SpecCase& c, std::ostream* os)
{
    *os << '"';
    for (const char* p = c.text; *p; ++p) {
        if (*p == '\n') *os << "\\n";
        else *os << *p;
    }
    *os << (c.accepted ? "\" accepted" : "\" refused");
}

class CoordinatePattern : public ::testing::TestWithParam<SpecCase> {};

TEST_P(CoordinatePattern, AcceptsOnlyWellFormedSpecs)
{
    const SpecCase c = GetParam();
    // Decoding as UTF-8 matters for the full-width and Arabic-Indic cases, whose digits take
    // several bytes each.
    EXPECT_EQ(matchesCoordinateSpec(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

// Together the cases fix the grammar: points joined by single bars, each with two to five
// comma-separated parts. The first two parts must be digits, later ones may be empty, so "5,10,,,"
// passes with five parts and "5,10,20,1,0,0" fails with six.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinatePattern,
    ::testing::Values(SpecCase{"5,10", true}, SpecCase{"5,10,20", true}, SpecCase{"5,10,20,1", true},
                      SpecCase{"5,10,,1", true}, SpecCase{"5,10|50,50,10", true},
                      SpecCase{"5,10,20,1,0", true}, SpecCase{"5,10,,,", true},
                      SpecCase{"５,１０", true},          // full-width digits
                      SpecCase{"٥,١٠", true},             // Arabic-Indic digits
                      SpecCase{"5,10\n", true},           // one trailing line feed
                      SpecCase{"5,10\n\n", false}, SpecCase{"5,10,20,1,0,0", false}, SpecCase{"5", false},
                      SpecCase{"", false}, SpecCase{"5,10|", false}, SpecCase{"5,10||50,50", false},
                      SpecCase{"5, 10", false}, SpecCase{"-5,10", false}, SpecCase{"5.5,10", false},
                      SpecCase{"|5,10", false}, SpecCase{" 5,10", false}),
    [](const ::testing::TestParamInfo<SpecCase>& i) {
        // GoogleTest wants unique names made of letters, digits and underscores, while these texts
        // hold commas, bars and line feeds, hence the index beside the text.
        return kivtest::caseName(i.index, std::string(i.param.accepted ? "accepted " : "refused ") + i.param.text);
    });

TEST(UnicodeDigits, ReadByTheirValue)
{
    qint64 v = 0;
    ASSERT_TRUE(parseUnicodeDigits(QStringLiteral("１２"), &v));
    EXPECT_EQ(v, 12);
    // Scripts may mix within one number: an Arabic-Indic three followed by an ASCII zero gives 3 *
    // 10 + 0 = 30.
    ASSERT_TRUE(parseUnicodeDigits(QStringLiteral("٣0"), &v));
    EXPECT_EQ(v, 30);
    // An empty text is a failure, not zero.
    EXPECT_FALSE(parseUnicodeDigits(QString(), &v));
    EXPECT_FALSE(parseUnicodeDigits(QStringLiteral("1a"), &v));
    EXPECT_FALSE(parseUnicodeDigits(QStringLiteral("-1"), &v));
    // Twenty nines exceed the qint64 maximum of 9223372036854775807, so overflow has to be
    // reported rather than wrapped.
    EXPECT_FALSE(parseUnicodeDigits(QStringLiteral("99999999999999999999"), &v));
}

TEST(FieldLists, HaveTheFileFormNames)
{
    EXPECT_EQ(NON_MONEY_FIELDS.size(), 16);
    // The size is asserted, not just expected, because last() and at(3) below need the elements to
    // exist.
    ASSERT_EQ(MONEY_FIELDS.size(), 20);
    EXPECT_EQ(MONEY_FIELDS.last(), QStringLiteral("十京"));
    EXPECT_EQ(MONEY_FIELDS.at(3), QStringLiteral("拾"));
    // 3 leading names + 16 non-money names + 20 money names = 39.
    ASSERT_EQ(TEMPLATE_FIELDS.size(), 39);
    EXPECT_EQ(TEMPLATE_FIELDS.mid(0, 3),
              (QStringList{QStringLiteral("票据名称"), QStringLiteral("金额栏数"), QStringLiteral("整体边距")}));
}

TEST(FieldLists, AreTheFileFormNamesWhole)
{
    const QStringList nonMoney{"出票单位", "日期", "年", "月", "日", "付款单位", "付款账号", "付款银行",
                               "付款行号", "收款单位", "收款账号", "收款银行", "收款行号", "用途", "备注", "金额"};
    // Order carries meaning: the name at index i stands for 10^i fen, so 元 at index 2 is 100 fen.
    // The last name is written with 十, unlike the other tens, which use 拾.
    const QStringList money{"分", "角", "元", "拾", "佰", "仟", "万", "拾万", "佰万", "仟万",
                            "亿", "拾亿", "佰亿", "仟亿", "兆", "拾兆", "佰兆", "仟兆", "京", "十京"};
    EXPECT_EQ(NON_MONEY_FIELDS, nonMoney);
    EXPECT_EQ(MONEY_FIELDS, money);
    EXPECT_EQ(RECORD_FIELDS, (QStringList{"票据名称", "出票单位", "日期", "金额", "付款单位", "收款单位", "用途", "备注"}));
    EXPECT_EQ(UNIT_FIELDS, (QStringList{"单位名称", "账号", "开户行", "行号"}));
    EXPECT_EQ(TEMPLATE_FIELDS, QStringList({"票据名称", "金额栏数", "整体边距"}) + nonMoney + money);
}

TEST(DataFolder, CreatedWhenAbsentLeftAloneOtherwise)
{
    {
        kivtest::ScopedWorkDir wd;
        ensureDataFolder();
        EXPECT_TRUE(QFileInfo(wd.file("data")).isDir());
    }
    {
        kivtest::ScopedWorkDir wd;
        wd.makeDataFolder();
        QFile keep(wd.file("data/keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("x");
        keep.close();
        ensureDataFolder();
        EXPECT_TRUE(QFile::exists(wd.file("data/keep.txt")));
    }
    {
        // A plain file already holding the name is neither an error nor replaced.
        kivtest::ScopedWorkDir wd;
        QFile plain(wd.file("data"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        EXPECT_NO_THROW(ensureDataFolder());
        EXPECT_TRUE(QFileInfo(wd.file("data")).isFile());
    }
}

TEST(DataFolder, AFolderThatCannotBeMadeFailsWithTheSystemsReason)
{
    QString gone;
    {
        QTemporaryDir dir;
        gone = dir.path();
        QDir::setCurrent(gone);
    }  // the working folder itself is removed: nothing can be created in it
    const QString previous = QDir::tempPath();
    try {
        ensureDataFolder();
        // ADD_FAILURE lets the test go on; FAIL would return here and skip the change of directory
        // at the end.
        ADD_FAILURE() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法创建数据文件夹"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("：")));
    }
    // The current directory no longer exists, so the process moves to the temp folder before other
    // code resolves relative paths.
    QDir::setCurrent(previous);
}

TEST(ButtonStyle, SixRulesEveryPushButtonSelectorLiteral)
{
    const QString s = button_style();
    // Every rule opens one brace and names QPushButton once, so both counts are 6.
    EXPECT_EQ(s.count(QLatin1Char('{')), 6);
    EXPECT_EQ(s.count(QStringLiteral("QPushButton")), 6);
    EXPECT_TRUE(s.contains(QStringLiteral("QPushButton#BF:hover")));
    EXPECT_TRUE(s.contains(QStringLiteral("QPushButton#HF:hover")));
}

TEST(ButtonStyle, IsExactlyTheSixRules)
{
    // Line breaks and spacing carry no meaning; selectors and declarations do, in their order.
    const auto declaration = [](QString d) { return d.trimmed().replace(QRegularExpression(QStringLiteral("\\s*:\\s*")), QStringLiteral(": ")); };
    // A vector of pairs rather than a map, so that the order of the rules is compared too.
    QVector<QPair<QString, QStringList>> rules;
    for (const QString& block : button_style().split(QLatin1Char('}'))) {
        // Splitting at the closing braces leaves a blank piece after the last rule.
        if (block.trimmed().isEmpty()) continue;
        const QStringList parts = block.split(QLatin1Char('{'));
        ASSERT_EQ(parts.size(), 2) << block.toStdString();
        QStringList declarations;
        for (const QString& d : parts[1].split(QLatin1Char(';')))
            if (!d.trimmed().isEmpty()) declarations << declaration(d);
        rules.append({parts[0].trimmed(), declarations});
    }
    QVector<QPair<QString, QStringList>> expected{
        {"QPushButton", {"border: 1px solid #46B2B4", "background-color: transparent", "border-radius: 3px", "padding: 4px"}},
        {"QPushButton:hover", {"color: #0078D7", "border: 1px solid #0078D7", "background-color: #E0F0FF"}},
        {"QMessageBox QPushButton", {"min-width: 56px", "min-height:14px"}},
        {"QInputDialog QPushButton", {"min-width: 56px", "min-height:14px"}},
        {"QPushButton#BF:hover", {"color: #D35E60", "border: 1px solid #C4D5C1", "background-color: #C4D5C1"}},
        {"QPushButton#HF:hover", {"color: #228855", "border: 1px solid #F5E6C8", "background-color: #F5E6C8"}},
    };
    // The expected declarations get the same spacing treatment: "min-height:14px" becomes
    // "min-height: 14px" on both sides.
    for (auto& rule : expected)
        for (QString& d : rule.second) d = declaration(d);
    EXPECT_EQ(rules, expected);
}
