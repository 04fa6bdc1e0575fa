// The print dialog's construction, its stored defaults, the font faces and the preview.
#include "print_dialog/mydy.h"

#include "platform/printing.h"
#include "platform/user_dialogs.h"
#include "print_dialog/print_settings.h"
#include "print_dialog/template_margins.h"
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTransform>
#include <QVector>

#include <algorithm>
#include <exception>
#include <iterator>

using namespace kiv;

namespace {

// The bill's scans in images/, the one stored last first. The name is the bill's as spelt:
// "ABC支票" and "abc支票" are two bills. The picker keeps each scan under the extension it
// came with, in any case ("X.JPG"), and deletes none, so several may be there. Files of one
// modification time (a restored backup keeps times only to the second) keep a fixed order:
// .jpg, .jpeg, .png, .bmp, the lower-case extension before other cases.
QStringList storedScansNewestFirst(const QString& name)
{
    struct Scan {
        QString path;
        QDateTime stored;
        int extension;
        bool lowerCase;
    };
    static const char* const extensions[] = {".jpg", ".jpeg", ".png", ".bmp"};
    QVector<Scan> scans;
    const QDir folder(QStringLiteral("images"));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
        const QString file = entry.fileName();
        if (file.size() <= name.size() || !file.startsWith(name, Qt::CaseSensitive)) continue;
        const QStringRef extension = file.midRef(name.size());
        for (int e = 0; e < int(std::size(extensions)); ++e) {
            const QLatin1String wanted(extensions[e]);
            if (extension.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            scans.push_back({entry.filePath(), entry.lastModified(), e, extension == wanted});
            break;
        }
    }
    std::stable_sort(scans.begin(), scans.end(), [](const Scan& a, const Scan& b) {
        if (a.stored != b.stored) return a.stored > b.stored;
        if (a.extension != b.extension) return a.extension < b.extension;
        return a.lowerCase && !b.lowerCase;
    });
    QStringList out;
    for (const Scan& s : scans) out << s.path;
    return out;
}

}  // namespace

// setupUi must run before szkj, which fills the widgets it creates. The two buttons are connected
// after the try block, so they work even when loading the settings failed halfway.
MyDy::MyDy(QWidget* parent, QWidget* mykiv, PrintData data)
    : QWidget(parent), mykiv_instance(mykiv), raw_data(std::move(data))
{
    max_cols = raw_data.max_cols;
    all_money_units = MONEY_FIELDS;
    msb_je = overflowUnit(max_cols);
    setupUi(this);
    cached_bfb.reset();
    cached_printer_name.reset();
    // The dialog opens whatever the printers and the stored tables are like.
    try {
        szkj();
    } catch (...) {
        showWarning(this, QStringLiteral("警告"),
                    QStringLiteral("打印设置未能全部载入:\n") + describeException(std::current_exception()));
    }
    connect(dy_dy_an, &QPushButton::clicked, this, [this] { on_print_clicked(); });
    connect(dy_xz_an, &QPushButton::clicked, this, [this] { dj_xz_an(); });
}

// The order matters here: both lists are filled before load_mrsz looks up the stored printer and
// font in them, and the orientation buttons are connected after it, so that setting them does not
// redraw the preview.
void MyDy::szkj()
{
    bq0->setStyleSheet(QStringLiteral("color:#0096fa;"));
    dy_dy_an->setStyleSheet(QStringLiteral("color:#339966;font-weight: bold;"));
    dy_kk_img->setStyleSheet(QStringLiteral("border:1px;border-style:solid;border-color:#dddddd;"));
    dy_kk_zy->setToolTip(QStringLiteral("可从office、wps中复制"));

    QStringList printers;
    // Caught here and not left to the constructor, so that a failing printer system costs just the
    // printer list; fonts, defaults and margins are still loaded.
    try {
        printers = PrinterSystem::current().enumPrinters();
    } catch (...) {
        showWarning(this, QStringLiteral("警告"),
                    QStringLiteral("无法获取打印机列表:\n") + describeException(std::current_exception()));
    }
    dy_kk_dyj->addItems(printers);
    dy_kk_zy->addItems(loadFontFaces());

    load_mrsz();

    dy_kk_zbj->setValue(raw_data.zbj);
    dy_kk_sbj->setValue(raw_data.sbj);
    // A PrintData without records keeps the form's "共?页".
    if (raw_data.final_data.columnCount() > 0 || raw_data.final_data.rowCount() > 0) {
        // The page total is the number of records, as each row of final_data counts as one page.
        dy_zys->setText(QStringLiteral("共 ") + QString::number(raw_data.final_data.rowCount()) + QStringLiteral(" 页"));
        dy_zys->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    }

    // toggled fires for the button that goes off as well as for the one that goes on, so a switch
    // between the two can run xz_pt twice; it rebuilds the preview from scratch, which makes the
    // repeat harmless.
    connect(dy_dxk_h, &QRadioButton::toggled, this, [this] { xz_pt(); });
    connect(dy_dxk_z, &QRadioButton::toggled, this, [this] { xz_pt(); });
}

// Returns faces for the list in every case. A missing or empty table is replaced by the built-in
// one on disk, while a table that cannot be read, or that yields no faces, is left alone and the
// built-in faces serve for this session.
QStringList MyDy::loadFontFaces()
{
    const auto writeBuiltIns = [this] {
        try {
            writeTableFile(file_font, builtInFontTable());
        } catch (...) {
            showWarning(this, QStringLiteral("警告"),
                        QStringLiteral("字体样式未能保存:\n") + describeException(std::current_exception()));
        }
        // Reached after a failed write too: the user is warned, and the dialog still has its
        // fonts.
        return BUILTIN_FONT_FACES;
    };
    if (!QFile::exists(file_font)) return writeBuiltIns();
    Table stored;
    try {
        stored = readTableFile(file_font);
    } catch (...) {
        // A damaged file is left for the user to restore, not overwritten.
        showWarning(this, QStringLiteral("警告"),
                    QStringLiteral("字体样式表无法读取，暂用内置字体样式:\n") + describeException(std::current_exception()));
        return BUILTIN_FONT_FACES;
    }
    if (stored.rowCount() == 0 || stored.columnCount() == 0) return writeBuiltIns();
    const QStringList faces = fontFacesOf(stored);
    if (faces.isEmpty()) {
        showWarning(this, QStringLiteral("警告"),
                    QStringLiteral("字体样式表没有“字体样式”列，暂用内置字体样式。"));
        return BUILTIN_FONT_FACES;
    }
    return faces;
}

void MyDy::load_mrsz()
{
    QString systemDefault;
    try {
        systemDefault = PrinterSystem::current().defaultPrinter();
    } catch (...) {
        // No default printer: the first listed one stays selected.
    }
    const PrintSettings builtIn = builtInPrintSettings(systemDefault);
    // Starting from the built-in values means that a read that throws leaves s complete, since the
    // assignment below then does not take place.
    PrintSettings s = builtIn;
    if (QFile::exists(file_mrsz)) {
        try {
            s = printSettingsFromTable(readTableFile(file_mrsz), builtIn);
        } catch (...) {
            showWarning(this, QStringLiteral("警告"),
                        QStringLiteral("打印默认设置无法读取，暂用内置设置:\n") + describeException(std::current_exception()));
        }
    }

    // findText gives -1 for a printer that is no longer installed; the current selection then
    // stays, where an index of -1 would clear it. The font below is treated the same way.
    const int printer = dy_kk_dyj->findText(s.printer, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (printer >= 0) dy_kk_dyj->setCurrentIndex(printer);
    const int face = dy_kk_zy->findText(s.font, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (face >= 0) dy_kk_zy->setCurrentIndex(face);
    dy_kk_zh->setValue(s.font_size);
    dy_dxk_h->setChecked(s.orientation == QStringLiteral("横向"));
    dy_dxk_z->setChecked(s.orientation == QStringLiteral("纵向"));
    // Called directly because szkj has not connected the orientation buttons yet; without it the
    // dialog would open with no preview.
    xz_pt();
}

void MyDy::xz_pt()
{
    const QString name = raw_data.pj_name;
    if (name.isEmpty()) return;
    try {
        dy_kk_img->setAlignment(Qt::AlignCenter);
        QImage image;
        // Only a plain name may become a path: "images/../x" must not be read.
        if (isPlainBillName(name)) {
            // A scan that does not decode gives way to the one stored before it.
            for (const QString& path : storedScansNewestFirst(name)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) image = QImage::fromData(file.readAll());
                if (!image.isNull()) break;
            }
        }
        if (!dy_dxk_h->isChecked()) image = image.transformed(QTransform().rotate(-90), Qt::SmoothTransformation);
        if (image.isNull()) {
            dy_kk_img->clear();
            return;
        }
        dy_kk_img->setPixmap(QPixmap::fromImage(
            image.scaled(dy_kk_img->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } catch (...) {
        showWarning(this, QStringLiteral("错误"),
                    describeException(std::current_exception()) + QStringLiteral(":无“") + name + QStringLiteral("”图片！"));
    }
}

// One button serves two steps, and its caption is the state: the first click opens the font list
// for typing and changes the caption to "保存", the second stores the entry and changes it back.
void MyDy::dj_xz_an()
{
    dy_kk_zy->setPlaceholderText(QStringLiteral("可从office中复制"));
    if (dy_xz_an->text() == QStringLiteral("新增")) {
        dy_xz_an->setText(QStringLiteral("保存"));
        dy_kk_zy->setEditable(true);
        // Enter in the field must not add an entry that was never stored.
        dy_kk_zy->setInsertPolicy(QComboBox::NoInsert);
        dy_kk_zy->clearEditText();
        dy_kk_zy->setFocus();
        return;
    }
    dy_xz_an->setText(QStringLiteral("新增"));
    // Read while the list is still editable; after setEditable(false) currentText would give the
    // selected item and not what was typed.
    const QString face = dy_kk_zy->currentText();
    guarded(this, [&] {
        Table stored = QFile::exists(file_font) ? readTableFile(file_font) : Table(QStringList{QStringLiteral("字体样式")});
        const int c = stored.columnIndex(QStringLiteral("字体样式"));
        const bool known = c >= 0 && stored.column(c).contains(face);
        if (face.isEmpty() || known) return;
        // Written before it is added to the list, so a failed write leaves no entry there that the
        // file lacks.
        writeTableFile(file_font, fontTableWith(stored, face));
        dy_kk_zy->addItem(face);
    });
    dy_kk_zy->setEditable(false);
}

// Printer and font come from the caller, size and orientation from the widgets. Nothing is caught
// here, so the caller has to handle a failed read or write.
void MyDy::save_default_settings(const QString& printer_name, const QString& font_ys)
{
    if (!dy_fxk_mrsz->isChecked()) return;
    const PrintSettings s{printer_name, font_ys, dy_kk_zh->value(),
                          dy_dxk_h->isChecked() ? QStringLiteral("横向") : QStringLiteral("纵向")};
    std::optional<Table> stored;
    // The existing table is read first and passed on to defaultsTableWith. If reading throws, the
    // write below is not reached and the file stays as it was.
    if (QFile::exists(file_mrsz)) stored = readTableFile(file_mrsz);
    writeTableFile(file_mrsz, defaultsTableWith(stored, s));
}

void MyDy::save_template_margins()
{
    if (!dy_fxk_bcbj->isChecked()) return;
    const Table stored = readTableFile(file_zfzb);
    writeTableFile(file_zfzb, templatesWithMargin(stored, raw_data.pj_name, dy_kk_zbj->value(), dy_kk_sbj->value()));
}
