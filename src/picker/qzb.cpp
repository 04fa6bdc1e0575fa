/*
 * Runs the dialog in which a user imports a bill picture, assigns clicked points to fields and
 * stores the result as one template. The edits hold the field texts, and on_text_changed mirrors
 * the non-empty ones in zb_data. An import has to come first, because process_image sets img_name
 * and enables the save button. Saving fills in amount boxes, reads the edits back, validates them
 * as a one-row table, merges that row into the template table file and then writes a workbook
 * copy.
 */
#include "picker/qzb.h"

#include "picker/image_import.h"
#include "picker/picker_fields.h"
#include "picker/picker_numbers.h"
#include "picker/picker_validation.h"
#include "picker/template_store.h"
#include "platform/printing_qt.h"
#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kCount = QStringLiteral("金额栏数");

// Leading dots belong to the name, as in ".jpg" or "..scan".
QString withoutLastExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The loop looks for a character other than a dot before the last dot. "scan.v2.jpg" gives
    // "scan.v2", while ".jpg", "..scan" and a name without a dot come back whole.
    for (int i = 0; i < dot; ++i)
        if (name.at(i) != QLatin1Char('.')) return name.left(dot);
    return name;
}

}  // namespace

Qzb::Qzb(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("提取坐标数据"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    resize(int(available.width() * 2.0 / 3.0), int(available.height() * 2.0 / 3.0));
    // Must be filled before init_ui, which builds one label and edit for each entry.
    fields = kiv::pickerFields();
    new_dpi = {100, 100};
    init_ui();
}

void Qzb::init_ui()
{
    // The Windows face the bills are designed around, or the installed face closest to it.
    const QFont chinese_font(kiv::installedFamilyFor(QStringLiteral("Microsoft YaHei")), 9);
    setFont(chinese_font);

    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(5, 5, 5, 5);
    main_layout->setSpacing(5);

    image_label = new ImageLabel;
    image_label->setMinimumHeight(300);
    connect(image_label, &ImageLabel::clicked, this, &Qzb::on_image_clicked);
    main_layout->addWidget(image_label, 2);

    auto* btn_layout = new QHBoxLayout;
    btn_layout->setSpacing(15);
    btn_layout->addSpacing(15);
    const auto button = [&](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setStyleSheet(QStringLiteral("width: 70px;"));
        btn_layout->addWidget(b);
        return b;
    };
    open_btn = button("选择图片");
    save_btn = button("保存坐标");
    clear_btn = button("清除坐标");
    close_btn = button("关闭");
    // Both stay off until process_image has loaded a picture.
    save_btn->setEnabled(false);
    clear_btn->setEnabled(false);
    connect(open_btn, &QPushButton::clicked, this, &Qzb::select_image_file);
    connect(save_btn, &QPushButton::clicked, this, &Qzb::save_coordinates);
    connect(clear_btn, &QPushButton::clicked, this, &Qzb::clear_coordinates);
    // A successful save also ends in accept, so the dialog's result does not tell the two apart;
    // the data_saved signal does.
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    zb_gs = new QLabel(QStringLiteral(
        "坐标格式：5,10或5,10,20或0,10,20,1或5,10,,1或5,10|50,50,10(非负整数,半角逗号,分组符)\n"
        "格式说明：前2位'左,上'边距,第3位(可略)分行字数,第4位(1,可略)数字转大写中文"));
    zb_gs->setStyleSheet(QStringLiteral("color: #746826;"));
    btn_layout->addWidget(zb_gs);
    btn_layout->addStretch();
    main_layout->addLayout(btn_layout, 0);

    auto* scroll_area = new QScrollArea;
    scroll_area->setWidgetResizable(true);
    scroll_area->setMaximumHeight(450);
    scroll_area->setStyleSheet(QStringLiteral("QScrollArea { border: none; }"));
    auto* form_widget = new QWidget;
    auto* form_layout = new QGridLayout(form_widget);
    form_layout->setSpacing(6);
    form_layout->setContentsMargins(8, 8, 8, 8);
    const int cols_per_row = 4;
    int row = 0, col = 0;
    for (const QString& field : fields) {
        auto* label = new QLabel(field);
        label->setStyleSheet(QStringLiteral("font-weight: bold; width: 50px;"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit;
        edit->setFixedHeight(28);
        edit->setPlaceholderText(field == kCount ? QStringLiteral("票据金额分拆栏数(亿为11)")
                                                 : QStringLiteral("点击图片获取坐标(支持多组)"));
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit { background-color: #ffffff; padding: 3px; border: 1px solid #ccc; border-radius: 3px; }"
            "QLineEdit:focus { border: 1px solid #4CAF50; }"));
        // Connected before any text is set, so texts set by code reach zb_data in the same way as
        // typed ones.
        connect(edit, &QLineEdit::textChanged, this, &Qzb::on_text_changed);
        input_widgets.append({field, edit});
        // Each field takes two grid columns, label then edit: the sixth field lands in row 1,
        // columns 2 and 3.
        form_layout->addWidget(label, row, 2 * col, Qt::AlignRight);
        form_layout->addWidget(edit, row, 2 * col + 1);
        if (++col == cols_per_row) {
            ++row;
            col = 0;
        }
    }
    // Invisible fillers keep the last row's columns as wide as the full rows'.
    if (col > 0) {
        // With 37 fields, nine rows are full and the tenth holds one, so fillers are made for c =
        // 1 to 3.
        for (int c = col; c < cols_per_row; ++c) {
            auto* label = new QLabel;
            auto* edit = new QLineEdit;
            label->setVisible(false);
            edit->setVisible(false);
            QSizePolicy keep = edit->sizePolicy();
            // A hidden widget normally gives up its place in the layout; this makes it keep the
            // space.
            keep.setRetainSizeWhenHidden(true);
            edit->setSizePolicy(keep);
            QSizePolicy keepLabel = label->sizePolicy();
            keepLabel.setRetainSizeWhenHidden(true);
            label->setSizePolicy(keepLabel);
            form_layout->addWidget(label, row, 2 * c);
            form_layout->addWidget(edit, row, 2 * c + 1);
        }
    }
    // Odd columns hold the edits and share the spare width; the label columns get no stretch.
    for (int c = 0; c < 2 * cols_per_row; ++c) form_layout->setColumnStretch(c, c % 2);
    // An empty row below the fields takes the spare height, so the rows stay together at the top.
    form_layout->setRowStretch(row + 1, 1);
    scroll_area->setWidget(form_widget);
    main_layout->addWidget(scroll_area, 1);

    status_bar = new QStatusBar;
    status_bar->showMessage(QStringLiteral("就绪"));
    main_layout->addWidget(status_bar, 0);

    // Under the application's style sheet, widgets with a sheet of their own do not take
    // the dialog's font from their parent; give it to every widget without one.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->font().resolve() == 0) w->setFont(chinese_font);
}

// Null for a name that has no edit, which callers have to check.
QLineEdit* Qzb::input(const QString& field) const
{
    for (const auto& entry : input_widgets)
        if (entry.first == field) return entry.second;
    return nullptr;
}

void Qzb::on_text_changed(const QString& text)
{
    QObject* from = sender();
    // There is no sender when the slot is called directly instead of through a signal.
    if (!from) return;
    for (const auto& entry : input_widgets) {
        if (entry.second != from) continue;
        if (text.isEmpty())
            zb_data.remove(entry.first);
        else
            zb_data[entry.first] = text;
        return;
    }
}

void Qzb::on_image_clicked(int x, int y)
{
    kiv::guarded(this, [&] {
        // By place, not by name: an earlier pick of the same point has the same name.
        const int mark = image_label->coords.size();
        // The marker goes in before the question is asked, so the user can see the point while
        // choosing its field.
        image_label->add_coord(QStringLiteral("temp_%1_%2").arg(x).arg(y), x, y);
        // Lets the new marker be painted before the field dialog takes over.
        QApplication::processEvents();
        // mid(1) leaves out the first field, the digit count, which is a number and not a place.
        const auto field = kiv::UserDialogs::current().getItem(
            this, QStringLiteral("选择字段"),
            QStringLiteral("点击坐标: (%1, %2)\n请选择对应的字段:").arg(x).arg(y), fields.mid(1), 0);
        QLineEdit* edit = field && !field->isEmpty() ? input(*field) : nullptr;
        if (!edit) {
            // A point no field holds must not look picked.
            image_label->remove_coord(mark);
            return;
        }
        const QString group = QStringLiteral("%1,%2").arg(x).arg(y);
        const QString old = edit->text();
        // Further picks for a field are appended as groups: "120,340" followed by a pick at (50,
        // 60) becomes "120,340|50,60".
        edit->setText(old.isEmpty() ? group : old + QLatin1Char('|') + group);
        status_bar->showMessage(QStringLiteral("已为【%1】添加坐标 (%2,%3)").arg(*field).arg(x).arg(y), 3000);
    });
}

void Qzb::select_image_file()
{
    kiv::guarded(this, [&] {
        const QString path = kiv::UserDialogs::current().getOpenFileName(
            this, QStringLiteral("选择图片"), QString(), QStringLiteral("Image files (*.jpg *.jpeg *.png *.bmp)"));
        if (!path.isEmpty()) process_image(path);
    });
}

// The form is reset only after the copy has been stored and displayed. A failure before that
// leaves the texts, the markers and img_name of the previous bill as they were.
void Qzb::process_image(const QString& file_path)
{
    try {
        if (!QDir().mkpath(QStringLiteral("images"))) throw kiv::Error(QStringLiteral("无法创建文件夹“images”"));
        const QString output_path = QDir(QStringLiteral("images")).filePath(QFileInfo(file_path).fileName());
        tz_img_dpi_size(file_path, output_path);
        // Shows the stored copy and not the source, so that clicks are counted in pixels of the
        // 100 DPI image.
        load_and_display_image(output_path);
        // This name identifies the template: storeTemplate looks for an existing row by it.
        img_name = withoutLastExtension(QFileInfo(output_path).fileName());
        save_btn->setEnabled(true);
        clear_btn->setEnabled(true);
        for (const auto& entry : input_widgets) {
            if (entry.first == kCount)
                entry.second->setText(QStringLiteral("11"));
            else
                entry.second->clear();
        }
        // A map with just the count is what save_coordinates treats as nothing picked.
        zb_data = {{kCount, QStringLiteral("11")}};
        // The old markers refer to places on the previous bill.
        image_label->clear_coords();
        status_bar->showMessage(QStringLiteral("已加载图片: ") + img_name, 3000);
    } catch (...) {
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("处理图片失败: ") + kiv::describeException(std::current_exception()));
    }
}

void Qzb::tz_img_dpi_size(const QString& file_path, const QString& output_path)
{
    try {
        kiv::writeImageAt100Dpi(file_path, output_path);
    } catch (...) {
        // Each level puts its own step before the cause, so the user reads the failed import, then
        // the failed resizing, then the reason.
        throw kiv::Error(QStringLiteral("调整图片DPI和大小失败: ") + kiv::describeException(std::current_exception()));
    }
}

void Qzb::load_and_display_image(const QString& file_path)
{
    try {
        const QPixmap pixmap = QPixmap::fromImage(kiv::loadDisplayImage(file_path));
        // Qt answers an image too large for memory with a null one, which would show nothing.
        if (pixmap.isNull()) throw kiv::Error(QStringLiteral("无法加载图片"));
        // Reached only with a usable pixmap, so a failed load leaves the previous image on screen.
        image_label->setPixmap(pixmap);
    } catch (...) {
        throw kiv::Error(QStringLiteral("加载图片失败: ") + kiv::describeException(std::current_exception()));
    }
}

// Empties the picks but keeps the image and img_name, so picking can start again without an
// import.
void Qzb::clear_coordinates()
{
    for (const auto& entry : input_widgets) {
        if (entry.first == kCount) {
            // A count already entered survives clearing, unlike an import, which sets it back to
            // 11.
            if (entry.second->text().isEmpty()) entry.second->setText(QStringLiteral("11"));
        } else {
            entry.second->clear();
        }
    }
    image_label->clear_coords();
    status_bar->showMessage(QStringLiteral("已清除所有坐标点"), 2000);
    kiv::showInformation(this, QStringLiteral("提示"), QStringLiteral("已清除所有坐标点"));
}

QStringList Qzb::validate_dataframe(const kiv::Table& df) const
{
    return kiv::validate_dataframe(df, fields);
}

QVector<kiv::PickRecord> Qzb::interpolate_coords_for_group(const QVector<kiv::PickRecord>& group_coords,
                                                           qint64 total_count)
{
    return kiv::interpolate_coords_for_group(group_coords, total_count);
}

void Qzb::save_coordinates()
{
    // An emptied count is not caught here when no other field has text either; validation then
    // reports it as missing.
    if ((zb_data.size() == 1 && zb_data.contains(kCount)) || img_name.isEmpty()) {
        kiv::showWarning(this, QStringLiteral("警告"), QStringLiteral("无数据可保存!"));
        return;
    }
    try {
        storeTemplate();
    } catch (...) {
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("坐标数据保存时出错: ") + kiv::describeException(std::current_exception()));
    }
}

// Throws on failure and leaves the reporting to save_coordinates. Until validation has passed only
// the edits, zb_data and the status line change, so a refused template leaves the files untouched.
void Qzb::storeTemplate()
{
    QLineEdit* countEdit = input(kCount);
    const QString countText = countEdit ? countEdit->text().trimmed() : QStringLiteral("11");
    // The fallback of 11 serves the filling-in only. The row is built from the text as entered, so
    // validation still rejects a count such as "abc".
    const qint64 n = kiv::isAllDigitCharacters(countText) ? kiv::digitCountValue(countText) : 11;

    QStringList moneyTexts;
    for (const QString& field : kiv::MONEY_FIELDS) {
        QLineEdit* edit = input(field);
        moneyTexts << (edit ? edit->text().trimmed() : QString());
    }
    // Has to run before the texts are collected below, so that the calculated boxes are validated
    // and saved with the picked ones.
    const auto changes = kiv::fillMoneyColumns(moneyTexts, n);
    for (const auto& change : changes) {
        if (QLineEdit* edit = input(change.first)) edit->setText(change.second);
        zb_data[change.first] = change.second;
    }
    if (!changes.isEmpty())
        status_bar->showMessage(QStringLiteral("已自动计算 %1 个坐标").arg(changes.size()), 3000);

    QHash<QString, QString> texts;
    // Taken from the edits, so every field gets an entry, including the empty ones that zb_data
    // leaves out.
    for (const auto& entry : input_widgets) texts[entry.first] = entry.second->text();
    const kiv::Table row = kiv::savedTemplateRow(img_name, texts);

    const QStringList errors = validate_dataframe(row);
    // The calculated boxes stay in the edits, where the user can correct them and save again.
    if (!errors.isEmpty()) {
        kiv::showCritical(this, QStringLiteral("数据验证失败"),
                          errors.join(QLatin1Char('\n')) + QStringLiteral("\n🔺数据未保存！"));
        return;
    }

    kiv::ensureDataFolder();
    kiv::Table result;
    if (!QFileInfo::exists(kiv::file_zfzb)) {
        // Without a table file, the new row becomes the whole table.
        result = row;
    } else {
        // Read again at each save, so the row is merged into what the file holds now.
        const kiv::Table stored = kiv::readTableFile(kiv::file_zfzb);
        const int r = kiv::findTemplateRow(stored, img_name);
        if (r >= 0) {
            const bool yes = kiv::UserDialogs::current().askYesNo(
                this, kiv::UserDialogs::Icon::Question, QStringLiteral("确认更新"),
                QStringLiteral("票据名称 \"%1\" 已存在，是否更新？").arg(img_name), true);
            // Declining writes nothing and keeps the dialog open with its texts.
            if (!yes) return;
            result = kiv::replaceTemplateRow(stored, r, row);
        } else {
            result = kiv::appendTemplateRow(stored, row);
        }
    }
    // If this throws, the workbook, the signal and accept are all skipped, and the dialog stays
    // open.
    kiv::writeTableFile(kiv::file_zfzb, result);

    const QString workbook = kiv::sideWorkbookName(QDateTime::currentDateTime());
    // The workbook holds just this template, under the same column names as the row.
    kiv::writeXlsx(workbook, row.columnNames(), {row.row(0)});
    // Sent after both files are written, so a receiver that reloads the table finds the new row,
    // and before the message box, so it need not wait for the user.
    Q_EMIT data_saved();
    kiv::showInformation(this, QStringLiteral("提示"),
                         QStringLiteral("坐标数据另存至\n\"%1\"以便修改再导入。")
                             .arg(QDir::toNativeSeparators(QFileInfo(workbook).absoluteFilePath())));
    status_bar->showMessage(QStringLiteral("数据保存成功"), 3000);
    accept();
}
