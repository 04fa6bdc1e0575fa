#pragma once
// The program's one window: the generated form `Ui_Kiv` with its run-time set-up, the
// wiring of every widget signal, page navigation, the Enter-key focus move and the Help
// toggle. Page handlers are defined in the folder of their page (records/, reference/ ...).
#include "print_layout/print_data.h"
#include "ui_kiv.h"

#include <QHash>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>
#include <QWidget>

class QEvent;
class QTableWidget;

class MyKiv : public QWidget, public Ui_Kiv {
    Q_OBJECT

public:
    MyKiv();
    ~MyKiv() override;

    // The open print dialog, or null; the print command sets it and the dialog's
    // destruction clears it.
    QPointer<QWidget> dy_window;
    // The open coordinate picker, or null.
    QPointer<QWidget> qzb_window;
    // Header clicks so far, shared by every table view; odd or even gives the direction.
    int dj_col = 0;

    void init_ui();
    // The PrintData of the selected records, or no value after a message box.
    std::optional<kiv::PrintData> get_selected_data();
    void sz_kj();
    void djan();

public Q_SLOTS:
    // Home page: open a page as the last tab and make it current.
    void dj_t0_sjlr();
    void dj_t0_yhxx();
    void dj_t0_rysj();
    void dj_t0_zfzb();
    void dj_t0_czjc();
    void out_tab(int index);
    void tab_clocks(int index);
    void dj_help();

    // Records page (records/mykiv_records_page.cpp).
    void dj_t1_xz();
    void dj_t1_bc();
    void dj_t1_bgk(int row);
    void dj_t1_xg();
    void dj_t1_cx();
    void dj_t1_yckj();
    void dj_t1_dr();

    // Print request (print_layout/mykiv_print_request.cpp).
    void dj_t1_dy();

    // Table views (tables/mykiv_table_views.cpp).
    void t1_bgk_load();
    void t2_bgk_load();
    void t3_bgk_load();
    void t4_bgk_load();
    void t1_zhk_load();
    void t1_bgk_sort(int col_index);
    void t2_bgk_sort(int col_index);
    void t3_bgk_sort(int col_index);
    void dj_t1_sc();
    void dj_t3_sc();
    void dj_t4_sc();
    void dj_t1_dc();
    void dj_t2_dc();
    void dj_t4_dc();

    // Bank-information, lists and template pages (reference/mykiv_bank_page.cpp,
    // mykiv_lists_page.cpp, mykiv_template_page.cpp).
    void dj_t2_xz();
    void dj_t2_bc();
    void dj_t2_bgk(int row);
    void dj_t2_xg();
    void dj_t2_cx();
    void dj_t2_dr();
    void dj_t3_cx();
    void dj_t3_bgk(int row);
    void dj_t4_dr();
    void dj_t4_xg();
    void dj_t4_bgk(int row, int col);
    void dj_t4_bc();

    // Home page's data maintenance (backup/mykiv_backup.cpp).
    void dj_t0_wf();
    void dj_t0_bf();
    void dj_t0_hf();

    // Template page: the coordinate picker (reference/mykiv_template_picker.cpp).
    void dj_t4_qzb();

public:
    // (ok, message of the first broken template rule); see reference/template_validation.h.
    static std::pair<bool, QString> validate_row_data(const QHash<QString, QString>& row, int row_index);

public:
    void t3_zhk_bh();
    void xsk_sort(QTableWidget* i_xsk, const QVector<int>& int_col, int col_index);
    // Deletes the selected rows of `bgk` and their stored rows; `reload` refills the view
    // when some selected rows had no stored match.
    void drop_selected_row(QTableWidget* bgk, const QString& file, const std::function<void()>& reload);
    void bgk_to_excel(QTableWidget* bgk, const QString& filename);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Whether the version label shows the contact text; only dj_help changes it.
    bool contactShown = false;
    // What a click last copied into a form: the row's texts on the records (t1) and bank (t2)
    // pages, and on the template page the cell the edit row's label names (bill name, column
    // heading). An arrow key moves the current row or cell without filling the form, so 修改
    // and 保存 write only over what the form was filled from; no value once the form holds none.
    std::optional<QStringList> t1_form_row;
    std::optional<QStringList> t2_form_row;
    std::optional<std::pair<QString, QString>> t4_form_cell;
    void restoreFocusChain();
    void restoreInheritedFonts();
    void openPage(QWidget* page, const QString& title);
};
