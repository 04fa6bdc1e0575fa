/*
 * Checks the stored name lists behind the pickers: bill names read from the template file, unit
 * rows joined into combo box items, and newly typed entries remembered in a file. Each test first
 * writes small tables into its own work folder, calls the function, then looks at the returned
 * list, the box or the file read back. Scripted dialogs stand in for real message boxes, so a test
 * can also prove that nothing was shown.
 */
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/name_lists.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QComboBox>
#include <QFile>
#include <gtest/gtest.h>

#include "qt_print.h"
#include <sys/stat.h>

using kiv::Table;

namespace {

class NameLists : public ::testing::Test {
protected:
    void SetUp() override { work.makeDataFolder(); }

    static QStringList items(const QComboBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
        return out;
    }

    // Identifies the file on disk: a rewrite that puts a new file in place of the old one changes
    // the inode even when the bytes are equal. A failed stat leaves 0, so two missing files would
    // compare equal.
    static ino_t inode(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(NameLists, BillNamesInPerCharacterPinyinOrder)
{
    // The second 进账单 stands for a name stored twice; "az" begins like 安 (an1).
    const QVector<QStringList> names = {{"转账支票"}, {"进账单"}, {"现金支票"}, {"安"}, {"az"},
                                        {"Zeta"},     {""},       {"进账单"},  {"麻"}, {"马"}};
    Table t = Table::fromRows({"票据名称"}, names);
    t.addColumn("金额栏数", kiv::ColumnType::Text, QVector<QString>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    kiv::writeTableFile(kiv::file_zfzb, t);
    // Keys are compared character by character, not as one joined string: "az" precedes 安 because
    // "a" is a prefix of "an1", though "az" as a whole would sort after it. Upper case comes
    // before lower case, and tones decide between 麻 (ma2) and 马 (ma3). Both 进账单 entries stay.
    EXPECT_EQ(kiv::rend_pj_name(nullptr),
              (QStringList{"", "Zeta", "az", "安", "进账单", "进账单", "麻", "马", "现金支票", "转账支票"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(NameLists, BillNamesWithoutTemplates)
{
    EXPECT_TRUE(kiv::rend_pj_name(nullptr).isEmpty());
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"无基础数据，请先设置字符坐标信息！"});
    EXPECT_EQ(dialogs.last().title, "提示");

    // A template file without rows also gives an empty list, but no message: the count of shown
    // boxes stays at the one from the absent file.
    kiv::writeTableFile(kiv::file_zfzb, Table(kiv::TEMPLATE_FIELDS));
    EXPECT_TRUE(kiv::rend_pj_name(nullptr).isEmpty());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// Trailing empty fields are cut, inner ones keep their separator so that positions survive: 甲, "",
// 银行, "" becomes 甲||银行. Four empty fields give an empty item.
TEST_F(NameLists, UnitItemsJoinFieldsUpToTheLastFilledOne)
{
    struct Case {
        QStringList cells;
        const char* item;
    };
    const Case cases[] = {
        {{"甲", "1", "银行", "9"}, "甲|1|银行|9"},
        {{"甲", "", "", ""}, "甲"},
        {{"甲", "", "银行", ""}, "甲||银行"},
        {{"", "", "", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(kiv::unitItemText(c.cells), QString::fromUtf8(c.item));
}

TEST_F(NameLists, ComboBoxFilledInTonelessPinyinOrder)
{
    kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"上海公司", "1", "", ""},
                                                                            {"北京公司", "", "建行", ""},
                                                                            {"", "", "", ""},
                                                                            {"绿地", "2", "", "3"}}));
    QComboBox box;
    box.setEditable(true);
    box.addItems({"old"});
    // Loading replaces the earlier "old" item and selects the first entry. The row of four empty
    // cells is kept as an empty item, which sorts first.
    kiv::zhk_load(&box, kiv::UNIT_FIELDS, kiv::file_skdw);
    EXPECT_EQ(items(box), (QStringList{"", "北京公司||建行", "绿地|2||3", "上海公司|1"}));
    EXPECT_EQ(box.currentIndex(), 0);

    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"乙"}, {"甲"}}));
    kiv::zhk_load(&box, {"单位名称"}, kiv::file_cpdw);
    EXPECT_EQ(items(box), (QStringList{"甲", "乙"}));
    EXPECT_EQ(box.currentText(), "甲");

    // An absent file empties the box without an error or a message.
    kiv::zhk_load(&box, {"单位名称"}, "data/none.feather");
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(NameLists, RememberCreatesAppendsAndNeverDuplicates)
{
    kiv::add_new_zf(kiv::UNIT_FIELDS, {"甲", "1", "", ""}, kiv::file_fkdw);
    Table stored = kiv::readTableFile(kiv::file_fkdw);
    EXPECT_EQ(stored.columnNames(), kiv::UNIT_FIELDS);
    EXPECT_EQ(stored.rowCount(), 1);

    const ino_t before = inode(kiv::file_fkdw);
    kiv::add_new_zf(kiv::UNIT_FIELDS, {"甲", "1", "", ""}, kiv::file_fkdw);
    EXPECT_EQ(inode(kiv::file_fkdw), before);  // not rewritten

    // The trailing space makes this a different entry, as texts are compared exactly. Adding it
    // twice stores it once, hence 2 rows and not 3.
    kiv::add_new_zf(kiv::UNIT_FIELDS, {"甲 ", "1", "", ""}, kiv::file_fkdw);
    kiv::add_new_zf(kiv::UNIT_FIELDS, {"甲 ", "1", "", ""}, kiv::file_fkdw);
    EXPECT_EQ(kiv::readTableFile(kiv::file_fkdw).rowCount(), 2);

    kiv::add_new_zf("单位名称", "出票甲", kiv::file_cpdw);
    // An empty name is remembered like any other text.
    kiv::add_new_zf("单位名称", "", kiv::file_cpdw);
    stored = kiv::readTableFile(kiv::file_cpdw);
    EXPECT_EQ(stored.columnNames(), QStringList{"单位名称"});
    EXPECT_EQ(stored.column(0), (QVector<QString>{"出票甲", ""}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(NameLists, FailuresLeaveTheFileAsItWas)
{
    kiv::add_new_zf(kiv::UNIT_FIELDS, {"甲", "1", "", ""}, kiv::file_skdw);
    // One cell for four columns: the width error must come before anything is written, so the
    // stored row survives.
    EXPECT_THROW(kiv::add_new_zf(kiv::UNIT_FIELDS, {"乙"}, kiv::file_skdw), kiv::Error);
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw).rowCount(), 1);

    QComboBox box;
    EXPECT_THROW(kiv::zhk_load(&box, {"无此列"}, kiv::file_skdw), kiv::Error);
}
