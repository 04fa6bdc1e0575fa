// The remembered-lists page: the query on the chosen list, the cell click and the delete.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using kiv::Table;

namespace {

// Each test starts with three lists on disk, the window built over them and the lists page open.
// No payer list is written, and the query test relies on that gap for its missing-file message.
// Tests pick a list in t3_kk_lb, type in t3_kk, press a button, then compare the table, the boxes
// shown and, for a delete, the file.
class ListsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        work.makeDataFolder();
        kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"中国甲"}, {"乙中国"}, {"甲(乙)"}}));
        kiv::writeTableFile(kiv::file_font, Table::fromRows({"字体样式"}, {{"宋体"}, {"楷体"}, {"Arial"}}));
        kiv::writeTableFile(kiv::file_skdw, Table::fromRows(kiv::UNIT_FIELDS, {{"收甲", "1", "", ""}, {"收乙", "2", "", ""}}));
        w = std::make_unique<MyKiv>();
        w->t0_an_rysj->click();
        // Last step of the setup, so that a box shown while the window starts is not taken for a
        // test's own.
        dialogs.shown.clear();
    }

    static QStringList column(const QTableWidget* t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : "<none>");
        return out;
    }

    // Members are destroyed in reverse order: the window goes first, while the scripted dialogs
    // and the work folder still exist.
    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;
};

}  // namespace

TEST_F(ListsPage, QuerySearchesTheChosenListsFirstColumn)
{
    struct Case {
        const char* list;
        QString pattern;
        QStringList found;  // empty: nothing found
        QStringList labels;
    };
    // A pattern may match anywhere in the value and case counts: 体 finds 宋体 and 楷体, but arial does
    // not find Arial. 甲(乙) looks for 甲乙, which the stored name with its parentheses does not
    // contain.
    const Case cases[] = {
        {"出票单位", "", {"中国甲", "乙中国", "甲(乙)"}, {"单位名称"}},
        {"出票单位", "^中国", {"中国甲"}, {"单位名称"}},
        {"出票单位", ".", {"中国甲", "乙中国", "甲(乙)"}, {"单位名称"}},
        {"出票单位", "甲(乙)", {}, {"单位名称"}},  // a group: the name does not find itself
        {"字体样式", "体", {"宋体", "楷体"}, {"字体样式"}},
        {"字体样式", "arial", {}, {"字体样式"}},
        {"收款单位", "乙", {"收乙"}, {"单位名称", "账号", "开户行", "行号"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.pattern.toStdString());
        dialogs.shown.clear();
        w->t3_kk_lb->setCurrentText(QString::fromUtf8(c.list));
        w->t3_kk->setText(c.pattern);
        w->t3_an_cx->click();
        if (c.found.isEmpty()) {
            ASSERT_FALSE(dialogs.shown.isEmpty());
            EXPECT_EQ(dialogs.last().title, "查询结果");
            EXPECT_EQ(dialogs.last().text, "无查询数据！");
            EXPECT_EQ(w->t3_bgk->rowCount(), 0);
        } else {
            EXPECT_EQ(column(w->t3_bgk, 0), c.found);
        }
        // Checked for empty results too, as the headers must follow the chosen list even without
        // rows. A wrong count has to stop here, because the loop below dereferences the header
        // items.
        ASSERT_EQ(w->t3_bgk->columnCount(), c.labels.size());
        for (int i = 0; i < c.labels.size(); ++i) EXPECT_EQ(w->t3_bgk->horizontalHeaderItem(i)->text(), c.labels[i]);
    }

    w->t3_kk_lb->setCurrentText("付款单位");  // no payer file
    dialogs.shown.clear();
    w->t3_an_cx->click();
    EXPECT_EQ(dialogs.last().title, "重要提示");
    EXPECT_EQ(dialogs.last().text, "无数据文件！");

    w->t3_kk_lb->setCurrentText("出票单位");
    w->t3_kk->setText("[");
    dialogs.shown.clear();
    w->t3_an_cx->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.last().text.contains("正则表达式")) << dialogs.last().text.toStdString();
    // The last query that found something left 收乙 alone in the table, so these three rows come
    // from choosing the list; the refused pattern must not clear them.
    EXPECT_EQ(column(w->t3_bgk, 0), (QStringList{"中国甲", "乙中国", "甲(乙)"})) << "the table as it was";
}

TEST_F(ListsPage, QueryThePatternEngineGivesUpOnSaysSoAndKeepsTheTable)
{
    // The row of x has no y, so the nested repeats try an exploding number of splits before
    // failing. The alternative z would match both rows, so answering "nothing found" here would be
    // wrong.
    kiv::writeTableFile(kiv::file_cpdw, Table::fromRows({"单位名称"}, {{"xxxxxxxxxxxxxxxxxxxxxxxz"}, {"z"}}));
    w->t0_an_rysj->click();
    ASSERT_EQ(w->t3_kk_lb->currentText(), "出票单位");
    dialogs.shown.clear();
    w->t3_kk->setText("(x+x+)+y|z");
    w->t3_an_cx->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"“单位名称”的查询内容“(x+x+)+y|z”过于复杂，无法完成匹配，请简化后重新查询。"});
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(column(w->t3_bgk, 0), (QStringList{"xxxxxxxxxxxxxxxxxxxxxxxz", "z"}));
}

TEST_F(ListsPage, ClickCopiesTheFirstValueAndDeleteEmptiesTheField)
{
    w->t3_kk_lb->setCurrentText("收款单位");
    // The click is on column 3, yet the field must receive the first column of row 1.
    Q_EMIT w->t3_bgk->cellClicked(1, 3);
    EXPECT_EQ(w->t3_kk->text(), "收乙");

    // From a query's result: the first equal stored row goes.
    w->t3_an_cx->click();
    // The result's row 0 is row 1 of the file. A delete that used the view's row number on the
    // file would remove 收甲 instead.
    ASSERT_EQ(column(w->t3_bgk, 0), QStringList{"收乙"});
    w->t3_bgk->selectRow(0);
    // Queued before the click, because the question is answered while the click is still being
    // handled.
    dialogs.yesNoAnswers << true;
    dialogs.shown.clear();
    w->t3_an_sc->click();
    EXPECT_EQ(dialogs.last().text, "数据已成功删除！");
    EXPECT_TRUE(w->t3_kk->text().isEmpty());
    EXPECT_EQ(kiv::readTableFile(kiv::file_skdw).column(0), QVector<QString>{"收甲"});

    // Without a selection nothing is deleted, but the field must be emptied all the same.
    w->t3_kk->setText("x");
    w->t3_bgk->clearSelection();
    w->t3_an_sc->click();
    EXPECT_EQ(dialogs.last().text, "未选择要删除的数据！");
    EXPECT_TRUE(w->t3_kk->text().isEmpty());
}
