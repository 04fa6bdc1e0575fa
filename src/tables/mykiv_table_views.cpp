// The table views of the pages: loads, lists, header-click sorts, deletion and export.
// Every slot here catches what its core throws and shows it, so that no exception leaves a slot.
#include "main_window/mykiv.h"

#include "platform/user_dialogs.h"
#include "tables/bgk_load.h"
#include "tables/kiv_w.h"
#include "tables/name_lists.h"
#include "tables/row_delete.h"
#include "tables/table_export.h"
#include "tables/table_sort.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// What the lists page needs to show one remembered list: its file, the column labels and one pixel
// width for each of the three columns that t3_bgk_load sets.
struct ListChoice {
    QString file;
    QStringList labels;
    int widths[3];
};

// The remembered list that the selector of the lists page names.
ListChoice rememberedList(const QString& text)
{
    // The three unit lists are matched by their exact text. Whatever else the selector holds, an
    // empty text included, falls through to the font list at the end.
    if (text == QStringLiteral("收款单位")) return {kiv::file_skdw, kiv::UNIT_FIELDS, {200, 160, 250}};
    if (text == QStringLiteral("付款单位")) return {kiv::file_fkdw, kiv::UNIT_FIELDS, {200, 160, 250}};
    if (text == QStringLiteral("出票单位")) return {kiv::file_cpdw, {QStringLiteral("单位名称")}, {200, 0, 0}};
    // 备注 gets width 0, so the column takes no room on screen.
    return {kiv::file_font, {QStringLiteral("字体样式"), QStringLiteral("备注")}, {200, 0, 0}};
}

void setWidths(QTableWidget* table, std::initializer_list<std::pair<int, int>> widths)
{
    for (const auto& [column, width] : widths) table->setColumnWidth(column, width);
}

}  // namespace

void MyKiv::t1_bgk_load()
{
    // In the form yyyy-MM-dd the order of the texts is the order of the dates. qMin and qMax below
    // can therefore put a reversed range right: 2024-05-10 to 2024-03-01 is loaded as 2024-03-01
    // to 2024-05-10.
    const QString a = t1_kk_rq->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString b = t1_kk_rq1->date().toString(QStringLiteral("yyyy-MM-dd"));
    kiv::guarded(this, [&] {
        kiv::BgkLoad(kiv::file_data, t1_bgk, kiv::RECORD_FIELDS, QStringLiteral("t1"), qMin(a, b), qMax(a, b))
            .bgk_load();
    });
    // Stands outside the guarded call, so the widths are set after a failed load as well.
    setWidths(t1_bgk, {{0, 100}, {1, 100}, {2, 90}, {3, 110}, {4, 250}, {5, 250}, {6, 200}});
}

void MyKiv::t2_bgk_load()
{
    const QString file = t2_dx_1->isChecked() ? kiv::file_skdw : kiv::file_fkdw;
    kiv::guarded(this, [&] { kiv::BgkLoad(file, t2_bgk, kiv::UNIT_FIELDS, QStringLiteral("t2")).bgk_load(); });
    setWidths(t2_bgk, {{0, 200}, {1, 160}, {2, 250}});
}

void MyKiv::t3_bgk_load()
{
    // The selector is read once, so that file, labels and widths belong to the same choice.
    const ListChoice list = rememberedList(t3_kk_lb->currentText());
    kiv::guarded(this, [&] { kiv::BgkLoad(list.file, t3_bgk, list.labels, QStringLiteral("t3")).bgk_load(); });
    for (int c = 0; c < 3; ++c) t3_bgk->setColumnWidth(c, list.widths[c]);
}

void MyKiv::t4_bgk_load()
{
    kiv::guarded(this, [&] { kiv::BgkLoad(kiv::file_zfzb, t4_bgk, kiv::TEMPLATE_FIELDS, QStringLiteral("t4")).bgk_load(); });
    t4_bgk->setColumnWidth(0, 120);
    for (int c = 1; c <= 34; ++c) t4_bgk->setColumnWidth(c, 70);
}

void MyKiv::t1_zhk_load()
{
    // Stops at the first list that fails; the later boxes keep their items.
    kiv::guarded(this, [&] {
        // Emptied before the names are read: a read that throws leaves no outdated names to pick
        // from.
        t1_kk_pjmc->clear();
        t1_kk_pjmc->addItems(kiv::rend_pj_name(this));
        kiv::zhk_load(t1_kk_cpdw, {QStringLiteral("单位名称")}, kiv::file_cpdw);
        kiv::zhk_load(t1_kk_skdw, kiv::UNIT_FIELDS, kiv::file_skdw);
        kiv::zhk_load(t1_kk_fkdw, kiv::UNIT_FIELDS, kiv::file_fkdw);
    });
}

void MyKiv::t3_zhk_bh()
{
    // qOverload picks the int form of the signal, which Qt 5 also has with a QString. Each call
    // adds another connection, so a second call would load the table twice per change.
    connect(t3_kk_lb, qOverload<int>(&QComboBox::currentIndexChanged), this, &MyKiv::t3_bgk_load);
}

void MyKiv::xsk_sort(QTableWidget* i_xsk, const QVector<int>& int_col, int col_index)
{
    // dj_col is the one member handed over for every sorted view. The last argument is true just
    // for the records table.
    kiv::guarded(this, [&] { kiv::xsk_sort(i_xsk, int_col, col_index, dj_col, i_xsk == t1_bgk); });
}

void MyKiv::t1_bgk_sort(int col_index)
{
    // Only the records table names a column in int_col, the fourth one; the unit and list views
    // pass an empty set.
    xsk_sort(t1_bgk, {3}, col_index);
}

void MyKiv::t2_bgk_sort(int col_index)
{
    xsk_sort(t2_bgk, {}, col_index);
}

void MyKiv::t3_bgk_sort(int col_index)
{
    xsk_sort(t3_bgk, {}, col_index);
}

void MyKiv::drop_selected_row(QTableWidget* bgk, const QString& file, const std::function<void()>& reload)
{
    kiv::guarded(this, [&] { kiv::drop_selected_row(this, bgk, file, reload); });
}

void MyKiv::bgk_to_excel(QTableWidget* bgk, const QString& filename)
{
    kiv::guarded(this, [&] { kiv::bgk_to_excel(this, bgk, filename); });
}

void MyKiv::dj_t1_sc()
{
    drop_selected_row(t1_bgk, kiv::file_data, [this] { t1_bgk_load(); });
}

void MyKiv::dj_t3_sc()
{
    // Uses the same mapping as t3_bgk_load, so the rows are looked up in the file that the
    // selector names.
    drop_selected_row(t3_bgk, rememberedList(t3_kk_lb->currentText()).file, [this] { t3_bgk_load(); });
    t3_kk->setText(QString());
}

void MyKiv::dj_t4_sc()
{
    drop_selected_row(t4_bgk, kiv::file_zfzb, [this] { t4_bgk_load(); });
    // Deleting a template can remove a bill name, so the name box of the records form is filled
    // again. The separate guard lets this run even when the deletion failed.
    kiv::guarded(this, [&] {
        t1_kk_pjmc->clear();
        t1_kk_pjmc->addItems(kiv::rend_pj_name(this));
    });
}

void MyKiv::dj_t1_dc()
{
    bgk_to_excel(t1_bgk, QStringLiteral("开票数据"));
}

void MyKiv::dj_t2_dc()
{
    bgk_to_excel(t2_bgk, QStringLiteral("银行资料数据"));
}

void MyKiv::dj_t4_dc()
{
    bgk_to_excel(t4_bgk, QStringLiteral("坐标数据"));
}
