#pragma once
// The print dialog: printer, font face and size, orientation and margins, the bill preview
// and the page count; its print button prints one page per selected record.
#include "print_layout/print_data.h"
#include "ui_dy.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class MyDy : public QWidget, public Ui_Dy {
    Q_OBJECT

public:
    // `mykiv_instance` is kept for the main window's sake; the dialog never uses it.
    MyDy(QWidget* parent, QWidget* mykiv_instance, kiv::PrintData raw_data);

    QWidget* mykiv_instance = nullptr;
    kiv::PrintData raw_data;
    int max_cols = 0;
    QStringList all_money_units;
    std::optional<QString> msb_je;
    std::optional<double> cached_bfb;
    std::optional<QString> cached_printer_name;

    void szkj();
    void load_mrsz();
    // Stores printer, face, size and orientation as the defaults when 默认设置 is ticked.
    // Throws kiv::Error when the defaults table cannot be read or written.
    void save_default_settings(const QString& printer_name, const QString& font_ys);
    // Stores the two margin boxes as the bill template's "整体边距" when 保存边距 is ticked, so
    // the next dialog for the bill starts from them. Throws kiv::Error when the template table
    // cannot be read or written or no longer holds the bill; the file then stays as it was.
    void save_template_margins();
    int get_printer_orientation() const;
    // Device pixels per hundredth of an inch of the chosen printer, cached per printer name;
    // 2.0 when the printer cannot be queried.
    double get_printer_scale();
    // The PrintTable of raw_data with the current size, margins and printer scale.
    std::optional<kiv::PrintTable> compute_print_data();
    // Prints the table; what it has to tell it shows in boxes. Reading the settings happens
    // before the job and throws kiv::Error (for instance when no printer is chosen).
    void do_print(const kiv::PrintTable& df_print);
    // The print button's handler. Not a slot: setupUi's connect-by-name would take its
    // name for one and warn that no widget "print" exists.
    void on_print_clicked();

public Q_SLOTS:
    void xz_pt();
    void dj_xz_an();

private:
    QStringList loadFontFaces();
};
