// Build-time tool: the tutorial's pictures as screenshots of the program's own pages, taken
// offscreen from the real window in a scratch working folder with two sample templates.
//   tutorial_shots <resource folder>   (reads <folder>/ico, writes <folder>/manual_img)
// Every picture carries the text key "Kivaro" naming what it shows.
#include "main_window/mykiv.h"
#include "picker/qzb.h"
#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {

// Shared by the main window, the picker and the sheet picture, so that the tutorial's pictures are
// laid out at the same size.
const QSize kWindow(1000, 620);

// Boxes are answered without showing them; the last message is kept for its picture.
class QuietDialogs : public kiv::UserDialogs {
public:
    // The two answers have to be set before the click that opens the file dialog. The last title
    // and text are valid until the next message overwrites them.
    QString saveAnswer, openAnswer, lastTitle, lastText;
    void message(QWidget*, Icon, const QString& title, const QString& text) override
    {
        lastTitle = title;
        lastText = text;
    }
    // The picker's "update the stored template?" is answered yes.
    bool askYesNo(QWidget*, Icon, const QString&, const QString&, bool) override { return true; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAnswer; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return openAnswer; }
    // A queue: each getItem call takes one answer from the front, and an empty queue gives no
    // answer.
    QStringList itemAnswers;
    std::optional<QString> getItem(QWidget*, const QString&, const QString&, const QStringList&, int) override
    {
        if (itemAnswers.isEmpty()) return std::nullopt;
        return itemAnswers.takeFirst();
    }
};

// A scanned bank deposit slip as the picker gets it: 8.5 x 4 inches at 100 DPI, red rules on
// white, the amount's digit boxes from 亿 down to 分.
QImage scannedBill()
{
    QImage image(850, 400, QImage::Format_RGB32);
    image.fill(QColor("#FFFDF8"));
    // 3937 dots per metre times 0.0254 is about 100 dots per inch, which makes 850 x 400 pixels
    // 8.5 x 4 inches.
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink("#C0392B");
    p.setPen(QPen(ink, 2));
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPixelSize(26);
    p.setFont(font);
    p.drawText(QRect(0, 12, 850, 40), Qt::AlignCenter, QStringLiteral("中国工商银行  进账单（回单）"));
    font.setPixelSize(15);
    p.setFont(font);
    const char* dateParts[] = {"年", "月", "日"};
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(620 + 70 * i, 50, 30, 22), Qt::AlignCenter, QString::fromUtf8(dateParts[i]));
    const QRect frame(30, 80, 790, 290);
    p.drawRect(frame);
    p.setPen(QPen(ink, 1));
    p.drawLine(425, 80, 425, 185);
    // The rules run from the frame's left edge at 30 to its right edge at 30 + 790 = 820.
    for (int y : {115, 150, 185, 255, 290}) p.drawLine(30, y, 820, y);
    const char* left[] = {"付 全称", "款 账号", "人 开户银行"};
    const char* right[] = {"收 全称", "款 账号", "人 开户银行"};
    // Rows start at 80, 115 and 150, in step with the rules above. Text begins 8 pixels right of
    // the frame (30) or of the middle divider (425).
    for (int i = 0; i < 3; ++i) {
        p.drawText(QRect(38, 80 + 35 * i, 100, 35), Qt::AlignVCenter, QString::fromUtf8(left[i]));
        p.drawText(QRect(433, 80 + 35 * i, 100, 35), Qt::AlignVCenter, QString::fromUtf8(right[i]));
    }
    p.drawText(QRect(38, 185, 110, 70), Qt::AlignVCenter, QStringLiteral("人民币(大写)"));
    const char* boxes[] = {"亿", "千", "百", "十", "万", "千", "百", "十", "元", "角", "分"};
    for (int i = 0; i < 11; ++i) {
        // Eleven boxes of 30 pixels run from 490 to 820 and so end on the frame's right edge. The
        // clicks in main rely on this spacing.
        const QRect box(490 + 30 * i, 185, 30, 70);
        p.drawRect(box);
        p.drawText(QRect(box.left(), 185, 30, 24), Qt::AlignCenter, QString::fromUtf8(boxes[i]));
    }
    p.drawText(QRect(38, 255, 100, 35), Qt::AlignVCenter, QStringLiteral("用途"));
    p.drawText(QRect(38, 290, 100, 35), Qt::AlignVCenter, QStringLiteral("备注"));
    p.drawText(QRect(620, 300, 200, 60), Qt::AlignCenter, QStringLiteral("收款人开户银行签章"));
    return image;
}

// Builds one row with a cell for each template field, in which fields not named stay empty. The
// names in `fields` must exist in TEMPLATE_FIELDS, since their index is used unchecked. The money
// cells are written last and would replace an entry given for the same field.
QStringList templateRow(const QString& name, int count, const QString& margin,
                        const QList<QPair<QString, QString>>& fields)
{
    QStringList row;
    for (int c = 0; c < kiv::TEMPLATE_FIELDS.size(); ++c) row << QString();
    row[0] = name;
    row[1] = QString::number(count);
    row[2] = margin;
    for (const auto& kv : fields) row[kiv::TEMPLATE_FIELDS.indexOf(kv.first)] = kv.second;
    // Fills count + 1 cells, one more than the column count, as the tutorial asks for overflowing
    // amounts. With count 10 the left edges go from 700 down to 300 in steps of 40. MONEY_FIELDS
    // must have at least count + 1 entries.
    for (int i = 0; i <= count; ++i)
        row[kiv::TEMPLATE_FIELDS.indexOf(kiv::MONEY_FIELDS.at(i))] = QStringLiteral("%1,150").arg(700 - 40 * i);
    return row;
}

// The order of the two templates matters: main edits 转账支票 as table row 1 and changes 工行进账单 as the
// first data row of the exported workbook.
void writeSampleTemplates()
{
    kiv::writeTableFile(
        kiv::file_zfzb,
        kiv::Table::fromRows(
            kiv::TEMPLATE_FIELDS,
            {templateRow(QStringLiteral("工行进账单"), 10, QStringLiteral("10,20"),
                         {{"出票单位", "100,50"}, {"日期", "120,80,,1"}, {"付款单位", "100,110,12"},
                          {"付款账号", "100,135"}, {"付款银行", "100,160"}, {"收款单位", "450,110,12"},
                          {"收款账号", "450,135"}, {"收款银行", "450,160"}, {"用途", "100,300"},
                          {"备注", "100,330|450,330"}, {"金额", "150,190,,1"}}),
             templateRow(QStringLiteral("转账支票"), 8, QStringLiteral("5,8"),
                         {{"出票单位", "60,30"}, {"年", "500,60,,1"}, {"月", "580,60,,1"}, {"日", "640,60,,1"},
                          {"收款单位", "60,170,16"}, {"用途", "60,260"}, {"金额", "60,320,,1"}})}));
}

void settle()
{
    // Handling one event can post others, such as a repaint after a layout change, so a single
    // pass may leave the widget half updated.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Takes the image by value, so the text key is set on a copy and the caller's image keeps its own.
// The path's suffix picks the format: "0.1.jpg" is written as jpg, a name without .jpg as png.
bool save(QImage image, const QString& path, const QString& shows)
{
    image.setText(QStringLiteral("Kivaro"), shows);
    const QByteArray format = path.endsWith(QLatin1String(".jpg")) ? "jpg" : "png";
    QImageWriter writer(path, format);
    if (format == "jpg") writer.setQuality(92);
    writer.setText(QStringLiteral("Kivaro"), shows);
    if (!writer.write(image)) {
        std::fprintf(stderr, "tutorial_shots: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage grabbed(QWidget* w)
{
    settle();
    // RGB32 has no alpha channel, so the stored pictures are opaque.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The window with a message box as the user sees it, in the middle on top.
QImage withBox(QWidget* window, const QString& title, const QString& text)
{
    // The window is grabbed first and the box is painted onto that copy, so the two never have to
    // overlap on a screen. The box is shown with show(), not exec(), which would wait for someone
    // to press OK.
    QImage shot = grabbed(window);
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.setWindowFlags(Qt::Widget);
    box.setStyleSheet(QStringLiteral("QMessageBox { background: white; border: 1px solid #46B2B4; }"));
    box.adjustSize();
    box.show();
    const QImage boxShot = grabbed(&box);
    QPainter p(&shot);
    // Centred: a box 300 wide on a shot 1000 wide starts at (1000 - 300) / 2 = 350.
    p.drawImage((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
    return shot;
}

// A workbook's first sheet as a spreadsheet shows it, one cell marked as just changed.
QImage sheetPicture(const QString& xlsx, int changedRow, const QString& changedColumn, const QString& newText)
{
    const QVector<QStringList> rows = kiv::readXlsxFirstSheet(xlsx);
    QTableWidget sheet;
    sheet.resize(kWindow);
    // A workbook without rows gives a picture of an empty table; the code below needs a first row
    // to take its columns from.
    if (rows.isEmpty()) return grabbed(&sheet);
    sheet.setColumnCount(rows.first().size());
    sheet.setRowCount(rows.size());
    QStringList letters;
    // Spreadsheet letters from a zero-based column: 0 is A, 25 is Z, 26 is AA (26 / 26 - 1 = 0, 26
    // % 26 = 0) and 27 is AB. This holds up to 701, which is ZZ.
    for (int c = 0; c < rows.first().size(); ++c)
        letters << (c < 26 ? QString(QChar('A' + c)) : QString(QChar('A' + c / 26 - 1)) + QChar('A' + c % 26));
    sheet.setHorizontalHeaderLabels(letters);
    // The first row is the header. If it lacks the column this is -1, no cell is marked and the
    // scroll is left out.
    const int changed = rows.first().indexOf(changedColumn);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // The new text goes into the picture only; the workbook is not touched here.
            // writeChanged makes the changed file.
            auto* item = new QTableWidgetItem(r == changedRow && c == changed ? newText : rows.at(r).at(c));
            if (r == 0) item->setBackground(QColor("#E8F4EF"));
            if (r == changedRow && c == changed) item->setBackground(QColor("#FFF2A8"));
            sheet.setItem(r, c, item);
        }
    sheet.resizeColumnsToContents();
    sheet.show();
    if (changed >= 0) sheet.scrollToItem(sheet.item(changedRow, changed), QAbstractItemView::PositionAtCenter);
    sheet.setCurrentCell(changedRow, changed);
    return grabbed(&sheet);
}

// The stored workbook with one cell changed, as the user saves it before the import.
void writeChanged(const QString& from, const QString& to, int row, const QString& column, const QString& text)
{
    // `row` counts the header as row 0, as in sheetPicture. Once takeFirst has removed the header,
    // row 1 is rows[0]. The sheet must have a header, that row and that column, as nothing here
    // checks for them.
    QVector<QStringList> rows = kiv::readXlsxFirstSheet(from);
    const QStringList header = rows.takeFirst();
    rows[row - 1][header.indexOf(column)] = text;
    kiv::writeXlsx(to, header, rows);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin on construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tutorial_shots <resource folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    const QDir out(resources.filePath(QStringLiteral("manual_img")));
    QTemporaryDir work;
    // mkpath(".") creates manual_img itself, with missing parents.
    if (!work.isValid() || !out.mkpath(QStringLiteral(".")) || !QDir(work.path()).mkpath(QStringLiteral("ico"))) {
        std::fprintf(stderr, "tutorial_shots: cannot prepare the folders\n");
        return 1;
    }
    for (const char* icon : {"ico.ico", "png.png", "export.png"})
        QFile::copy(resources.filePath(QStringLiteral("ico/") + QString::fromLatin1(icon)),
                    QDir(work.path()).filePath(QStringLiteral("ico/") + QString::fromLatin1(icon)));
    // Changed before the data folder and the window are made, so that relative paths they use land
    // in the scratch folder.
    QDir::setCurrent(work.path());
    QuietDialogs dialogs;
    kiv::UserDialogs::install(&dialogs);
    bool ok = true;
    // The window and the picker live inside this block, so they are destroyed while the quiet
    // dialogs are still installed. An exception ends the remaining pictures, whereas a failed save
    // only clears ok.
    try {
        kiv::ensureDataFolder();
        app.setStyleSheet(kiv::button_style());
        // Written before the window is built, so the samples are there whenever it reads its
        // templates.
        writeSampleTemplates();

        MyKiv w;
        w.resize(kWindow);
        w.show();
        w.t0_an_zfzb->click();
        settle();
        QTableWidget* t = w.t4_bgk;
        t->setCurrentCell(0, 0);
        ok = save(grabbed(&w), out.filePath(QStringLiteral("0.1.jpg")), QStringLiteral("字符坐标：坐标数据")) && ok;
        const int fen = kiv::TEMPLATE_FIELDS.indexOf(QStringLiteral("分"));
        t->setCurrentCell(0, fen + 10);
        // Scrolls sideways until the column ten places after 分 is visible, which brings the amount
        // columns into the picture.
        t->scrollToItem(t->item(0, fen + 10));
        ok = save(grabbed(&w), out.filePath(QStringLiteral("0.2.jpg")), QStringLiteral("字符坐标：金额栏")) && ok;

        // Undoes the sideways scroll of the picture before, so this one starts at the first column
        // again.
        t->horizontalScrollBar()->setValue(0);
        t->setCurrentCell(0, 0);
        // Focus makes the button this picture is about stand out.
        w.t4_an_qzb->setFocus();
        ok = save(grabbed(&w), out.filePath(QStringLiteral("2.1.png")), QStringLiteral("字符坐标：图上取坐标按钮")) && ok;

        // The single-cell edit: the row shown, a cell clicked, its new text typed in.
        w.t4_an_xg->click();
        const int purpose = kiv::TEMPLATE_FIELDS.indexOf(QStringLiteral("用途"));
        t->setCurrentCell(1, purpose);
        // setCurrentCell does not emit cellClicked, which comes from the mouse, so it is emitted
        // by hand for the slots that react to a real click.
        Q_EMIT t->cellClicked(1, purpose);
        // The stored value of this cell is "60,260"; the added 20 is the third value, the number
        // of characters per line.
        w.t4_kk_cs->setText(QStringLiteral("60,260,20"));
        w.t4_kk_cs->setFocus();
        ok = save(grabbed(&w), out.filePath(QStringLiteral("4.png")), QStringLiteral("字符坐标：修改单元格")) && ok;
        // Pressed again only after the picture, which therefore shows the new text while it is
        // still in the edit field.
        w.t4_an_xg->click();

        // Many changes at once: export, change in the workbook, import.
        const QString exported = QDir(work.path()).filePath(QStringLiteral("坐标数据.xlsx"));
        const QString changed = QDir(work.path()).filePath(QStringLiteral("坐标数据_改.xlsx"));
        t->selectAll();
        w.t4_an_dc->setFocus();
        ok = save(grabbed(&w), out.filePath(QStringLiteral("5.1.png")), QStringLiteral("字符坐标：导出")) && ok;
        // Set before the click: click() runs the connected slots before it returns, and a save
        // dialog opened there gets this answer.
        dialogs.saveAnswer = exported;
        w.t4_an_dc->click();
        // Cleared only after the export click, so the selection is still in force while that click
        // is handled.
        t->clearSelection();
        const QString remark = QStringLiteral("备注");
        ok = save(sheetPicture(exported, 1, remark, QStringLiteral("100,330,20|450,330")),
                  out.filePath(QStringLiteral("5.2.png")), QStringLiteral("导出的坐标数据表格")) &&
             ok;
        // The same row, column and text as in picture 5.2, so the picture and the imported
        // workbook agree.
        writeChanged(exported, changed, 1, remark, QStringLiteral("100,330,20|450,330"));
        dialogs.openAnswer = changed;
        w.t4_an_dr->click();
        // The title and text come from the last message the program sent, so no other message may
        // come between the import click and this line.
        ok = save(withBox(&w, dialogs.lastTitle, dialogs.lastText), out.filePath(QStringLiteral("5.3.png")),
                  QStringLiteral("字符坐标：导入结果")) &&
             ok;
        const int remarkColumn = kiv::TEMPLATE_FIELDS.indexOf(remark);
        // The row is found by its name, not by a fixed number, so the picture does not depend on
        // the row order after the import. Rows without an item in the first column are passed
        // over.
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text() == QStringLiteral("工行进账单")) {
                t->setCurrentCell(r, remarkColumn);
                t->scrollToItem(t->item(r, remarkColumn), QAbstractItemView::PositionAtCenter);
            }
        ok = save(grabbed(&w), out.filePath(QStringLiteral("5.4.png")), QStringLiteral("字符坐标：导入后的坐标数据")) && ok;

        // The picker: opened, a scan imported, fields picked on it, the template stored.
        w.t0_an_zfzb->click();
        // Declared after its parent, so it is destroyed first and detaches itself. In the reverse
        // order the parent would delete an object on the stack.
        Qzb picker(&w);
        picker.resize(kWindow);
        picker.show();
        ok = save(grabbed(&picker), out.filePath(QStringLiteral("2.2.png")), QStringLiteral("提取坐标数据")) && ok;
        // Named after the first sample template, since the tutorial treats the picture's name as
        // the bill's name.
        const QString scan = QDir(work.path()).filePath(QStringLiteral("工行进账单.jpg"));
        // Throws instead of clearing ok, because the picker pictures that follow need the scan.
        if (!scannedBill().save(scan, "jpg", 92)) throw kiv::Error(QStringLiteral("cannot write the scan"));
        picker.process_image(scan);
        ok = save(grabbed(&picker), out.filePath(QStringLiteral("3.1.png")), QStringLiteral("提取坐标数据：选择图片")) && ok;
        struct Pick {
            const char* field;
            int x, y;
        };
        // Positions in pixels of scannedBill. 分 at x 795 lies in the box from 790 to 820, and 亿 at
        // 495 in the one from 490 to 520. The 300 pixels between them are ten steps of 30, one box
        // each, so the other amount positions can be derived from these two.
        const Pick picks[] = {{"年", 570, 52},        {"月", 650, 52},        {"日", 722, 52},
                              {"付款单位", 150, 88},  {"付款账号", 150, 123}, {"付款银行", 150, 158},
                              {"收款单位", 545, 88},  {"收款账号", 545, 123}, {"收款银行", 545, 158},
                              {"金额", 150, 215},     {"用途", 150, 263},     {"备注", 150, 298},
                              {"分", 795, 225},       {"亿", 495, 225}};
        for (const Pick& pick : picks) {
            // Queued before the click, so that the field name is ready when the picker asks for
            // it. Each click must use up its answer, or the next click would get the wrong field.
            dialogs.itemAnswers << QString::fromUtf8(pick.field);
            picker.on_image_clicked(pick.x, pick.y);
        }
        ok = save(grabbed(&picker), out.filePath(QStringLiteral("3.2.png")), QStringLiteral("提取坐标数据：图上取坐标")) && ok;
        // Saved: the boxes between the two amount picks filled in. The box that follows names
        // the workbook's path and time, so the picture is taken without it.
        picker.save_coordinates();
        ok = save(grabbed(&picker), out.filePath(QStringLiteral("3.3.png")), QStringLiteral("提取坐标数据：保存")) && ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tutorial_shots: %s\n", e.what());
        ok = false;
    }
    // `dialogs` is a local of main, so the pointer must not stay installed after it is gone.
    kiv::UserDialogs::install(nullptr);
    // Leaves the scratch folder before QTemporaryDir deletes it on return; some systems refuse to
    // remove a process's current folder.
    QDir::setCurrent(QDir::rootPath());
    return ok ? 0 : 1;
}
