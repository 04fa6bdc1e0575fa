#pragma once
// The coordinate picker: import a scanned bill at 100 DPI, click each field's place,
// let the amount boxes be filled in from two picks, validate and store the template.
#include "picker/image_label.h"
#include "picker/money_fill.h"
#include "tables/table.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

class Qzb : public QDialog {
    Q_OBJECT

public:
    explicit Qzb(QWidget* parent = nullptr);

    QStringList fields;
    QPair<int, int> new_dpi{100, 100};
    QHash<QString, QString> zb_data;
    QString img_name;
    // In the order of `fields`.
    QList<QPair<QString, QLineEdit*>> input_widgets;
    ImageLabel* image_label = nullptr;
    QPushButton* open_btn = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QPushButton* close_btn = nullptr;
    QLabel* zb_gs = nullptr;
    QStatusBar* status_bar = nullptr;

    void init_ui();
    QLineEdit* input(const QString& field) const;

    void process_image(const QString& file_path);
    // Throw kiv::Error with the messages the import shows.
    void tz_img_dpi_size(const QString& file_path, const QString& output_path);
    void load_and_display_image(const QString& file_path);

    QStringList validate_dataframe(const kiv::Table& df) const;
    static QVector<kiv::PickRecord> interpolate_coords_for_group(const QVector<kiv::PickRecord>& group_coords,
                                                                 qint64 total_count);

public Q_SLOTS:
    void on_text_changed(const QString& text);
    void on_image_clicked(int x, int y);
    void select_image_file();
    void clear_coordinates();
    void save_coordinates();

Q_SIGNALS:
    void data_saved();

private:
    void storeTemplate();
};
