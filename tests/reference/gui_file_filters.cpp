// Every file dialog of the program lists the files it asks for: each handler's filter, as it
// reaches the dialog, read the way Qt's own file dialog reads it.
#include "main_window/mykiv.h"
#include "picker/qzb.h"

#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The name patterns that a widget-based QFileDialog applies for `filter` (its first entry
// is the one selected).
QStringList dialogPatterns(const QString& filter)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    const QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
    return model ? model->nameFilters() : QStringList{};
}

}  // namespace

TEST(FileFilters, EveryDialogListsTheFilesItAsksFor)
{
    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) row << (f == "票据名称" ? "甲" : f == "金额栏数" ? "1" : "0,0");
    kiv::writeTableFile(kiv::file_zfzb, kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {row}));
    kivtest::ScriptedDialogs dialogs;
    MyKiv w;
    w.t0_an_zfzb->click();  // the template view, for its export
    Qzb picker;

    struct Case {
        const char* what;
        std::function<void()> open;
        QStringList listed;
        QStringList hidden;
    };
    const Case cases[] = {
        {"records import", [&] { w.t1_an_dr->click(); }, {"开票.xlsx"}, {"开票.txt"}},
        {"template import", [&] { w.t4_an_dr->click(); }, {"坐标.xlsx", "坐标.xls"}, {"坐标.txt", "坐标.xlsx.bak"}},
        {"unit import", [&] { w.t2_an_dr->click(); }, {"单位.xlsx"}, {"单位.txt"}},
        {"view export", [&] { w.t4_an_dc->click(); }, {"坐标数据.xlsx"}, {"坐标数据.txt"}},
        {"restore", [&] { w.dj_t0_hf(); }, {"备份.zip", "备份数据20240102030405"}, {}},
        {"picker image", [&] { picker.select_image_file(); },
         {"票.jpg", "票.jpeg", "票.png", "票.bmp"}, {"票.gif", "票.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        c.open();  // cancelled
        const kivtest::ShownBox* fileDialog = nullptr;
        for (const kivtest::ShownBox& b : dialogs.shown)
            if (b.kind == "open" || b.kind == "save") fileDialog = &b;
        ASSERT_NE(fileDialog, nullptr);
        const QStringList patterns = dialogPatterns(fileDialog->filter);
        for (const QString& name : c.listed)
            EXPECT_TRUE(QDir::match(patterns, name)) << name.toStdString() << " with " << patterns.join("|").toStdString();
        for (const QString& name : c.hidden)
            EXPECT_FALSE(QDir::match(patterns, name)) << name.toStdString() << " with " << patterns.join("|").toStdString();
    }
}
