/*
 * Drives the main window's print action through its real widgets, with message boxes scripted and
 * a recording printer in place. The tests fill the window's table, select rows and call dj_t1_dy,
 * which checks the selection, reads the template file and then either shows a box or opens a MyDy
 * dialog held in dy_window. The dialog deletes itself on close through a posted event, so that
 * event has to be delivered before the pointers are looked at.
 */
#include "main_window/mykiv.h"
#include "print_dialog/mydy.h"
#include "scripted_dialogs.h"
#include "test_paths.h"
#include "../print_dialog/recording_printer.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using kiv::RECORD_FIELDS;

QStringList record(const QString& bill, const QString& amount)
{
    // The cells follow the order of RECORD_FIELDS, because show places them by index. The payer
    // cell holds four parts split by "|".
    return {bill, QStringLiteral("出票甲"), QStringLiteral("2024-05-06"), amount,
            QStringLiteral("付款乙|6222|工行|1021"), QStringLiteral("收款丙"), QStringLiteral("货款"), QString()};
}

void writeTemplate(const QString& bill)
{
    kiv::Table t(kiv::TEMPLATE_FIELDS);
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        if (f == QStringLiteral("票据名称")) row << bill;
        else if (f == QStringLiteral("金额栏数")) row << QStringLiteral("6");
        else if (f == QStringLiteral("整体边距")) row << QStringLiteral("10,20");
        else if (f == QStringLiteral("出票单位")) row << QStringLiteral("100,50");
        else if (f == QStringLiteral("金额")) row << QStringLiteral("300,150");
        else row << QString();
    }
    t.appendRow(row);
    kiv::writeTableFile(kiv::file_zfzb, t);
}

class PrintRequest : public ::testing::Test {
protected:
    kivtest::ScopedWorkDir wd;
    kivtest::ScriptedDialogs dialogs;
    kivtest::RecordingPrinter printer;
    // Declared last and so destroyed first, while the scripted dialogs and the printer still
    // exist.
    std::unique_ptr<MyKiv> w;

    void SetUp() override
    {
        wd.makeDataFolder();
        w = std::make_unique<MyKiv>();
    }

    void show(const QVector<QStringList>& rows)
    {
        QTableWidget* t = w->t1_bgk;
        t->setColumnCount(RECORD_FIELDS.size());
        t->setHorizontalHeaderLabels(RECORD_FIELDS);
        t->setRowCount(rows.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) t->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
    }

    void select(std::initializer_list<int> rows)
    {
        // Select adds to what is selected already, so rows build up over calls, and Rows widens
        // each index to its whole row.
        for (int r : rows)
            w->t1_bgk->selectionModel()->select(w->t1_bgk->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(PrintRequest, RefusalsShowTheirBoxAndOpenNoDialog)
{
    // No template file has been written at this point, so both boxes show that the selection is
    // checked before the template is read.
    show({record(QStringLiteral("进账单"), QStringLiteral("5.00")),
          record(QStringLiteral("转账支票"), QStringLiteral("6.00"))});

    w->dj_t1_dy();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("未选择打印数据！"));

    select({0, 1});
    w->dj_t1_dy();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("选择了2种打印票据，\n每次打印只能选一种票据。"));
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Information);
    EXPECT_TRUE(w->dy_window.isNull());
}

TEST_F(PrintRequest, MissingTemplateFileOrRowIsAFailureBox)
{
    show({record(QStringLiteral("进账单"), QStringLiteral("5.00"))});
    select({0});
    w->dj_t1_dy();
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("获取数据失败:\n无坐标数据文件，请先设置字符坐标信息！"));

    // The file now exists but has a row for another bill only. The selection made above still
    // holds for the second call.
    writeTemplate(QStringLiteral("转账支票"));
    w->dj_t1_dy();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("获取数据失败:\n“进账单”无坐标数据，请先设置！"));
    EXPECT_TRUE(w->dy_window.isNull());
}

TEST_F(PrintRequest, DamagedTemplateFileIsAFailureBoxNotACrash)
{
    show({record(QStringLiteral("进账单"), QStringLiteral("5.00"))});
    select({0});
    QFile f(kiv::file_zfzb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with the magic bytes of an Arrow file and goes on with plain text, so a check of the
    // first bytes alone would accept it.
    f.write("ARROW1 not really");
    f.close();
    w->dj_t1_dy();
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("获取数据失败:\n")));
}

TEST_F(PrintRequest, OpensAModalDialogWithTheRecordsInTableOrder)
{
    writeTemplate(QStringLiteral("进账单"));
    show({record(QStringLiteral("进账单"), QStringLiteral("1.00")), record(QStringLiteral("进账单"), QStringLiteral("2.00")),
          record(QStringLiteral("进账单"), QStringLiteral("3.00"))});
    // Selected in reverse, yet the records must come back as 1.00 then 3.00, in table order.
    select({2, 0});

    const std::optional<kiv::PrintData> data = w->get_selected_data();
    ASSERT_TRUE(data.has_value()) << dialogs.shown.size() << " " << (dialogs.shown.isEmpty() ? QString() : dialogs.last().text).toStdString();
    EXPECT_EQ(data->pj_name, QStringLiteral("进账单"));
    EXPECT_EQ(data->final_data.column(QStringLiteral("金额")), (QVector<QString>{"1.00", "3.00"}));
    EXPECT_EQ(data->zbj, 10);
    EXPECT_EQ(data->sbj, 20);

    w->dj_t1_dy();
    ASSERT_FALSE(w->dy_window.isNull());
    auto* dy = qobject_cast<MyDy*>(w->dy_window.data());
    ASSERT_NE(dy, nullptr);
    EXPECT_TRUE(dy->isVisible());
    EXPECT_TRUE(dy->isWindow()) << "a window of its own, not a child drawn inside the main window";
    EXPECT_EQ(dy->parentWidget(), w.get());
    EXPECT_EQ(dy->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dy->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dy->dy_zys->text(), QStringLiteral("共 2 页"));

    dy->close();
    // WA_DeleteOnClose goes through deleteLater, and no event loop runs here, so the deferred
    // delete has to be delivered by hand before the widget is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->dy_window.isNull());
}

TEST_F(PrintRequest, ClosingTheDialogClearsDyWindowThroughItsDestroyedSignal)
{
    writeTemplate(QStringLiteral("进账单"));
    show({record(QStringLiteral("进账单"), QStringLiteral("1.00"))});
    select({0});
    w->dj_t1_dy();
    QPointer<MyDy> dy = qobject_cast<MyDy*>(w->dy_window.data());
    ASSERT_FALSE(dy.isNull());

    // A pointer that only guards itself would keep this widget; the signal clears it.
    QWidget other;
    w->dy_window = &other;
    dy->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dy.isNull());
    // The other widget is still alive, so the null can only come from the handler, which clears
    // dy_window without checking which widget it points to.
    EXPECT_TRUE(w->dy_window.isNull());
}

TEST_F(PrintRequest, AmountNotInTheStoredFormIsRefusedBeforeTheDialog)
{
    writeTemplate(QStringLiteral("进账单"));
    // One amount without decimals refuses the whole request, including the record before it that
    // is in order. The box counts records from 1, hence 第2条.
    show({record(QStringLiteral("进账单"), QStringLiteral("1.00")), record(QStringLiteral("进账单"), QStringLiteral("5"))});
    select({0, 1});
    w->dj_t1_dy();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("获取数据失败:\n所选第2条记录的金额“5”")))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(w->dy_window.isNull());
}

}  // namespace

namespace {

// The window going away while its print dialog is open (the program quitting) must take the
// dialog down while the window's own members are still alive.
TEST_F(PrintRequest, ClosingTheWindowWithTheDialogOpenEndsTheDialogFirst)
{
    writeTemplate(QStringLiteral("进账单"));
    show({record(QStringLiteral("进账单"), QStringLiteral("1.00"))});
    select({0});
    w->dj_t1_dy();
    QPointer<QWidget> dy = w->dy_window;
    ASSERT_FALSE(dy.isNull());
    bool windowAliveWhenDialogDied = false;
    // The cast tells how far the window's destruction has got. In ~MyKiv the object still
    // identifies as MyKiv and the cast succeeds; once the base destructors delete the remaining
    // children, its own members are gone and the cast gives null. The flag therefore becomes true
    // only if the dialog goes before the base destructors start.
    QObject::connect(dy.data(), &QObject::destroyed, [&, window = w.get()] {
        windowAliveWhenDialogDied = qobject_cast<MyKiv*>(static_cast<QObject*>(window)) != nullptr;
    });
    w.reset();
    EXPECT_TRUE(dy.isNull());
    EXPECT_TRUE(windowAliveWhenDialogDied);
}

}  // namespace
