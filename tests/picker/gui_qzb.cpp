// The picker dialog on its real widgets, with scripted answers to its boxes.
#include "picker/qzb.h"
#include "picker_fixtures.h"
#include "platform/image_io.h"
#include "platform/printing_qt.h"
#include "qt_print.h"
#include "openpyxl_python.h"
#include "scripted_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using kivtest::ShownBox;

namespace {

// The import takes the bill's name from the scan's file name, so this one string serves as the
// file name, as the expected img_name and as the 票据名称 key of the stored row.
const QString kBill = QStringLiteral("转账支票");

// Members are built in this order and destroyed in reverse, so the dialog lives entirely inside
// the work folder and the scripted answers. The tests also reach images/, the template table and
// the workbook by relative paths, so a Qzb built before the work folder would break that.
class Picker : public ::testing::Test {
protected:
    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    Qzb qzb;

    // Field names are UTF-8 literals that must match the dialog's own field names exactly; text()
    // dereferences the result without a check.
    QLineEdit* edit(const char* field) { return qzb.input(QString::fromUtf8(field)); }
    QString text(const char* field) { return edit(field)->text(); }

    // Imports a blank 300-dpi scan named <bill>.bmp.
    void importScan(const QString& bill = kBill)
    {
        // 3 x 2 inches at 300 dpi is 900 x 600 pixels, which the import scales to 300 x 200 at 100
        // dpi. Points clicked in the tests must lie inside those 300 x 200 image pixels.
        const QString path = work.file(bill + QStringLiteral(".bmp"));
        kivtest::writeFile(path, kivtest::bmpScan(3, 2, 300, 300));
        qzb.process_image(path);
        // A fatal assertion in a helper leaves only the helper: the test is marked as failed but
        // goes on after the importScan() call.
        ASSERT_EQ(qzb.img_name, bill);
    }

    QStringList shownTitles() const
    {
        QStringList out;
        for (const ShownBox& b : dialogs.shown) out << b.title;
        return out;
    }
};

TEST_F(Picker, StartsWithoutImageOrTexts)
{
    EXPECT_EQ(qzb.windowTitle(), "提取坐标数据");
    EXPECT_EQ(qzb.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(qzb.windowFlags() & Qt::WindowMinMaxButtonsHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Two thirds of the free screen area, with the fraction dropped on each axis: 1024 x 768 gives
    // 682 x 512.
    EXPECT_EQ(qzb.size(), QSize(int(screen.width() * 2.0 / 3), int(screen.height() * 2.0 / 3)));
    EXPECT_TRUE(qzb.zb_data.isEmpty());
    // 37 is the column count 金额栏数 plus the 36 point fields that a click on the image can be
    // assigned to.
    EXPECT_EQ(qzb.input_widgets.size(), 37);
    for (const auto& entry : qzb.input_widgets) EXPECT_TRUE(entry.second->text().isEmpty());
    EXPECT_EQ(edit("金额栏数")->placeholderText(), "票据金额分拆栏数(亿为11)");
    EXPECT_EQ(edit("日期")->placeholderText(), "点击图片获取坐标(支持多组)");
    EXPECT_FALSE(qzb.save_btn->isEnabled());
    EXPECT_FALSE(qzb.clear_btn->isEnabled());
    EXPECT_EQ(qzb.status_bar->currentMessage(), "就绪");
    EXPECT_TRUE(qzb.img_name.isEmpty());
    EXPECT_EQ(qzb.new_dpi, qMakePair(100, 100));
    // The bills' Windows face stands for an installed CJK face, as on paper.
    EXPECT_EQ(qzb.font().pointSize(), 9);
    EXPECT_EQ(qzb.font().family(), kiv::installedFamilyFor("Microsoft YaHei"));
    // The substitute must be a family that really exists here, since Qt accepts a font with an
    // unknown family name and replaces it silently when drawing.
    EXPECT_TRUE(QFontDatabase().families().contains(qzb.font().family(), Qt::CaseInsensitive));
    EXPECT_EQ(edit("日期")->font().family(), qzb.font().family());
}

TEST_F(Picker, FieldsFillAGridOfFourPerRow)
{
    // The grid has no member to reach it by, so it is found through the parent of one of its
    // edits.
    auto* grid = qobject_cast<QGridLayout*>(edit("十京")->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    // Returns the column as x and the row as y. Each field takes two columns, label then edit, so
    // field i (from 0) has its edit at row i / 4, column 2 * (i % 4) + 1. For 十京, i is 36: row 9,
    // column 1.
    const auto cellOf = [&](const char* field) {
        int row, col, rs, cs;
        grid->getItemPosition(grid->indexOf(edit(field)), &row, &col, &rs, &cs);
        return QPoint(col, row);
    };
    EXPECT_EQ(cellOf("金额栏数"), QPoint(1, 0));
    EXPECT_EQ(cellOf("年"), QPoint(7, 0));
    EXPECT_EQ(cellOf("金额"), QPoint(1, 4));
    EXPECT_EQ(cellOf("京"), QPoint(7, 8));
    EXPECT_EQ(cellOf("十京"), QPoint(1, 9));
    auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(9, 0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "十京");
    // Fillers hold the rest of the last row.
    for (int col = 2; col < 8; ++col) EXPECT_NE(grid->itemAtPosition(9, col), nullptr) << col;
    // Row 10 lies below the last used row and takes all spare height, which keeps the fields
    // packed at the top. Across, the edits take the spare width and the labels none.
    EXPECT_EQ(grid->rowStretch(10), 1);
    EXPECT_EQ(grid->columnStretch(0), 0);
    EXPECT_EQ(grid->columnStretch(7), 1);
}

TEST_F(Picker, EditsMirrorIntoTheFieldTexts)
{
    // Keys arrive one at a time, so the mirror passes through "5" and "5," before it holds the
    // full text.
    QTest::keyClicks(edit("日期"), "5,10");
    EXPECT_EQ(qzb.zb_data.value("日期"), "5,10");
    edit("日期")->clear();
    // An emptied field loses its key instead of keeping an empty value, so zb_data.isEmpty() means
    // that no field has text. Spaces are not trimmed and do keep a key.
    EXPECT_FALSE(qzb.zb_data.contains("日期"));
    QTest::keyClicks(edit("备注"), "  ");
    EXPECT_EQ(qzb.zb_data.value("备注"), "  ");
    qzb.on_text_changed(QStringLiteral("direct"));  // no sender: nothing
    // The one entry left is 备注; the direct call added nothing because the slot learns which field
    // changed from its sender.
    EXPECT_EQ(qzb.zb_data.size(), 1);
}

TEST_F(Picker, ClearingEmptiesThePointsButKeepsACountShown)
{
    importScan();
    edit("金额栏数")->setText("8");
    edit("日期")->setText("1,2");
    qzb.image_label->add_coord("temp_1_2", 1, 2);
    qzb.clear_coordinates();
    EXPECT_EQ(text("金额栏数"), "8");
    // The count stays in the mirror as well as on screen; the two must agree after clearing.
    EXPECT_EQ(qzb.zb_data, (QHash<QString, QString>{{"金额栏数", "8"}}));
    EXPECT_TRUE(text("日期").isEmpty());
    EXPECT_TRUE(qzb.image_label->coords.isEmpty());
    EXPECT_FALSE(qzb.image_label->original_pixmap.isNull());
    EXPECT_EQ(qzb.img_name, kBill);
    EXPECT_TRUE(qzb.save_btn->isEnabled());
    EXPECT_EQ(qzb.status_bar->currentMessage(), "已清除所有坐标点");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "提示");
    EXPECT_EQ(dialogs.last().text, "已清除所有坐标点");

    // With no count to keep, clearing puts in the default of 11 columns, and the mirror follows.
    edit("金额栏数")->clear();
    qzb.clear_coordinates();
    EXPECT_EQ(text("金额栏数"), "11");
    EXPECT_EQ(qzb.zb_data, (QHash<QString, QString>{{"金额栏数", "11"}}));
    EXPECT_EQ(dialogs.shown.size(), 2) << "the box shows also with nothing to clear";
}

TEST_F(Picker, ImportStoresTheScanAt100DpiAndStartsTheBillAfresh)
{
    // A marker and texts from before the import, all of which the new bill must drop. Even the
    // count of 6 goes back to 11, unlike in clear_coordinates(), which keeps a count that is
    // shown.
    qzb.image_label->add_coord("temp_1_2", 1, 2);
    edit("日期")->setText("1,2");
    edit("金额栏数")->setText("6");
    // A 300 x 200 dpi scan, 2 x 1 inches, under a name with an earlier dot.
    const QString path = work.file("扫描.转账支票.bmp");
    // The file holds 600 x 200 pixels. At 100 dpi the width becomes 600 * 100 / 300 = 200 and the
    // height 200 * 100 / 200 = 100. Using the horizontal DPI for both axes would give a height of
    // about 67.
    kivtest::writeFile(path, kivtest::bmpScan(2, 1, 300, 200));
    dialogs.fileAnswers << path;
    qzb.select_image_file();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].caption, "选择图片");
    EXPECT_EQ(dialogs.shown[0].filter, "Image files (*.jpg *.jpeg *.png *.bmp)");

    // Only the last suffix is cut off; cutting at the first dot would leave 扫描 and merge different
    // bills under one name.
    EXPECT_EQ(qzb.img_name, "扫描.转账支票");
    const QByteArray stored = kivtest::fileBytes("images/扫描.转账支票.bmp");
    const auto dpi = kiv::readImageDpi(stored);
    ASSERT_TRUE(dpi);
    EXPECT_EQ(dpi->x, 100);
    EXPECT_EQ(dpi->y, 100);
    const cv::Mat pixels = kiv::decodeImage(stored);
    EXPECT_EQ(QSize(pixels.cols, pixels.rows), QSize(200, 100)) << "each axis by its own DPI";
    EXPECT_EQ(qzb.image_label->original_pixmap.size(), QSize(200, 100));
    EXPECT_TRUE(qzb.image_label->coords.isEmpty());
    EXPECT_EQ(text("金额栏数"), "11");
    EXPECT_TRUE(text("日期").isEmpty());
    EXPECT_EQ(qzb.zb_data, (QHash<QString, QString>{{"金额栏数", "11"}}));
    EXPECT_TRUE(qzb.save_btn->isEnabled());
    EXPECT_TRUE(qzb.clear_btn->isEnabled());
    EXPECT_EQ(qzb.status_bar->currentMessage(), "已加载图片: 扫描.转账支票");

    // Cancelling the file dialog changes nothing.
    qzb.select_image_file();
    // The single scripted file answer is used up, so this second dialog counts as cancelled. Two
    // boxes in all means that the file dialog opened again and no error box followed.
    EXPECT_EQ(qzb.img_name, "扫描.转账支票");
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST_F(Picker, AFailedImportNamesItsCauseAndKeepsTheBill)
{
    importScan();
    edit("日期")->setText("1,2");
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* message;
    };
    // Each file fails at a different step: decoding, reading the DPI, and scaling. In the last
    // one, 0.005 inch is half a pixel at 100 dpi, so no whole pixel is left on either side.
    const Case cases[] = {
        {"坏.jpg", "no image", "处理图片失败: 调整图片DPI和大小失败: 无法识别的图片文件："},
        {"零.bmp", kivtest::withBmpDpi(kivtest::bmpScan(1, 1, 100, 100), 0, 100),
         "处理图片失败: 调整图片DPI和大小失败: 图片的DPI无效"},
        {"小.bmp", kivtest::bmpScan(0.005, 0.005, 300, 300), "处理图片失败: 调整图片DPI和大小失败: 图片缩放后的尺寸无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.shown.clear();
        kivtest::writeFile(work.file(QString::fromUtf8(c.file)), c.bytes);
        qzb.process_image(work.file(QString::fromUtf8(c.file)));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().title, "错误");
        EXPECT_EQ(dialogs.last().icon, kiv::UserDialogs::Icon::Critical);
        // Only the start is compared, because the first message goes on after its colon with text
        // that the case does not fix.
        EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.message))) << dialogs.last().text.toStdString();
        EXPECT_EQ(qzb.img_name, kBill);
        EXPECT_EQ(text("日期"), "1,2");
    }
    // Hidden files are listed too, so a leftover temporary file would show up as well as a wrongly
    // stored image.
    EXPECT_EQ(QDir("images").entryList(QDir::Files | QDir::Hidden), QStringList{kBill + ".bmp"});
}

TEST_F(Picker, AClickOnTheImageAsksForItsFieldAndAppendsThePoint)
{
    importScan();
    qzb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&qzb));
    ImageLabel* view = qzb.image_label;
    // Rounding up makes the way back exact: dividing by the scale and dropping the fraction
    // returns x, provided the scale is at least 1. At scale 1.7, y = 45 lies at 76.5; pixel 77
    // maps back to 45.29, thus 45, while pixel 76 would map to 44.7, thus 44.
    const auto pointOf = [&](int x, int y) {
        return QPoint(view->offset.x() + int(std::ceil(x * view->scale_factor)),
                      view->offset.y() + int(std::ceil(y * view->scale_factor)));
    };
    // The scripted box is answered inside the click, so when mouseClick() returns, the last
    // recorded box is the question this click raised.
    const auto clickAt = [&](int x, int y) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, pointOf(x, y));
        const ShownBox& b = dialogs.last();
        EXPECT_EQ(b.kind, "item");
        return b.text;
    };
    // One answer for each of the next three clicks, in order; the empty one cancels.
    dialogs.itemAnswers << "出票单位" << "出票单位" << "";
    const QString asked = clickAt(120, 45);
    const ShownBox question = dialogs.last();
    EXPECT_EQ(question.title, "选择字段");
    EXPECT_EQ(asked, "点击坐标: (120, 45)\n请选择对应的字段:");
    ASSERT_EQ(question.items.size(), 36);
    EXPECT_EQ(question.items.first(), "出票单位");
    EXPECT_EQ(question.items.last(), "十京");
    EXPECT_FALSE(question.items.contains("金额栏数"));
    EXPECT_EQ(question.current, 0);
    EXPECT_EQ(qzb.status_bar->currentMessage(), "已为【出票单位】添加坐标 (120,45)");

    clickAt(250, 45);
    // A further point for the same field is appended behind a "|" and never replaces the first;
    // the mirror gets the same text.
    EXPECT_EQ(text("出票单位"), "120,45|250,45");
    EXPECT_EQ(qzb.zb_data.value("出票单位"), "120,45|250,45");

    clickAt(10, 10);  // cancelled
    EXPECT_EQ(text("出票单位"), "120,45|250,45");
    // Three clicks but two markers: the cancelled one was taken back.
    ASSERT_EQ(view->coords.size(), 2);
    EXPECT_EQ(view->coords[0].name, "temp_120_45");

    // A text of spaces counts as a text.
    edit("备注")->setText(" ");
    dialogs.itemAnswers << "备注";
    clickAt(5, 6);
    EXPECT_EQ(text("备注"), " |5,6");
}

// Red pixels the view shows in the box of the marker of image point (x, y): its dot and
// its text.
int redInMarkerBox(ImageLabel& view, int x, int y)
{
    // Grabbing paints the widget, so this counts what the user would see and not what the coords
    // list claims. View coordinates are used directly as image pixels, which holds at a device
    // pixel ratio of 1.
    const QImage shown = view.grab().toImage();
    const QPoint at = view.offset + QPoint(int(x * view.scale_factor), int(y * view.scale_factor));
    int red = 0;
    for (int px = at.x(); px < at.x() + 60; ++px)
        for (int py = at.y(); py < at.y() + 18; ++py) {
            const QColor c = shown.pixelColor(px, py);
            // White also has a red value of 255, so it is the green limit that tells a marker from
            // paper. A half-blended edge pixel such as (255, 128, 128) still counts.
            red += c.red() > 200 && c.green() < 150;
        }
    return red;
}

TEST_F(Picker, AClickKeepsItsMarkOnlyWhenItsFieldIsChosen)
{
    importScan();
    qzb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&qzb));
    ImageLabel* view = qzb.image_label;
    struct Case {
        const char* what;
        QPoint at;
        const char* answer;  // "" cancels
        QVector<QPoint> marks;
    };
    // The cases run in order on one dialog and build on each other: marks lists everything
    // confirmed so far. The third case puts a second marker with the same name and place on a
    // confirmed one, so cancelling must remove just the new marker and not every match.
    const Case cases[] = {
        {"confirmed", {120, 45}, "出票单位", {{120, 45}}},
        {"cancelled", {250, 45}, "", {{120, 45}}},
        {"cancelled on a confirmed point", {120, 45}, "", {{120, 45}}},
        {"confirmed where one was cancelled", {250, 45}, "备注", {{120, 45}, {250, 45}}},
        {"cancelled after two", {30, 150}, "", {{120, 45}, {250, 45}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int redWhileAsked = 0;
        // Runs while the question is open, the only moment at which a marker that is later
        // cancelled can be seen. It is set again on each pass because it captures that pass's
        // local variables.
        dialogs.onShow = [&](const ShownBox&) { redWhileAsked = redInMarkerBox(*view, c.at.x(), c.at.y()); };
        dialogs.itemAnswers << QString::fromUtf8(c.answer);
        const int asked = dialogs.shown.size();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          view->offset + QPoint(int(std::ceil(c.at.x() * view->scale_factor)),
                                                int(std::ceil(c.at.y() * view->scale_factor))));
        ASSERT_EQ(dialogs.shown.size(), asked + 1);
        EXPECT_GT(redWhileAsked, 10) << "the point is marked while its field is asked";

        // Compared as ordered lists, so a duplicate left at a confirmed point fails here even
        // though the pixels look the same.
        QStringList held, wanted;
        for (const ImageLabel::Marker& m : view->coords) held << QStringLiteral("%1,%2").arg(m.x).arg(m.y);
        for (const QPoint p : c.marks) wanted << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        EXPECT_EQ(held, wanted);
        // The third point is never confirmed and must stay blank throughout. At scale 1 the boxes
        // examined span x from 120 to 179, 250 to 309 and 30 to 89, so no marker is counted for
        // another point.
        for (const QPoint p : {QPoint(120, 45), QPoint(250, 45), QPoint(30, 150)}) {
            SCOPED_TRACE(p.x());
            if (c.marks.contains(p)) EXPECT_GT(redInMarkerBox(*view, p.x(), p.y()), 10);
            else EXPECT_EQ(redInMarkerBox(*view, p.x(), p.y()), 0);
        }
    }
    EXPECT_EQ(text("出票单位"), "120,45");
    EXPECT_EQ(text("备注"), "250,45");
}

TEST_F(Picker, NothingToSaveWithoutAPointOrABillName)
{
    // A point without a bill name is refused first. The import then empties 日期 and sets the count
    // to 11, so the second save has a name but no point.
    edit("日期")->setText("1,2");
    qzb.save_coordinates();  // no image yet
    importScan();
    qzb.save_coordinates();  // the count alone
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"无数据可保存!", "无数据可保存!"}));
    EXPECT_EQ(dialogs.last().title, "警告");
    EXPECT_FALSE(QFile::exists(kiv::file_zfzb));
}

// The template table file, or an empty table.
kiv::Table stored()
{
    return QFile::exists(kiv::file_zfzb) ? kiv::readTableFile(kiv::file_zfzb) : kiv::Table();
}

TEST_F(Picker, SavingANewBillFillsTheBoxesStoresTheRowAndAWorkbook)
{
    importScan();
    // 仟 lies five boxes left of 分, so the step is (1500 - 1400) / 5 = 20: 角 gets 1480, 元 1460. A
    // count of 11 covers 12 boxes, since 分 comes on top; the last, 拾亿, is at 1500 - 11 * 20 =
    // 1280. Two were given, hence 10 computed, and 佰亿 stays empty.
    edit("出票单位")->setText("120,45");
    edit("分")->setText("1500,300");
    edit("仟")->setText(" 1400,300 ");
    QSignalSpy saved(&qzb, &Qzb::data_saved);
    QString statusAtInfo;
    int savedAtInfo = -1;
    // Captures the state at the moment the closing box opens. By then the boxes are filled, the
    // row is stored and data_saved has been emitted; the success status replaces the computed
    // count only after the box is closed.
    dialogs.onShow = [&](const ShownBox&) {
        statusAtInfo = qzb.status_bar->currentMessage();
        savedAtInfo = saved.size();
    };
    const QDateTime before = QDateTime::currentDateTime();
    qzb.save_coordinates();
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.last().text.toStdString();
    EXPECT_EQ(savedAtInfo, 1) << "the page reloads before the closing box";
    EXPECT_EQ(statusAtInfo, "已自动计算 10 个坐标");
    EXPECT_EQ(qzb.status_bar->currentMessage(), "数据保存成功");
    EXPECT_EQ(qzb.result(), QDialog::Accepted);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(text("角"), "1480,300");
    EXPECT_EQ(text("拾亿"), "1280,300");
    EXPECT_EQ(qzb.zb_data.value("拾亿"), "1280,300");
    EXPECT_TRUE(text("佰亿").isEmpty());

    const kiv::Table t = stored();
    EXPECT_EQ(t.columnNames(), kiv::TEMPLATE_FIELDS);
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.cell(0, "票据名称"), kBill);
    EXPECT_EQ(t.cell(0, "金额栏数"), "11");
    EXPECT_EQ(t.cell(0, "整体边距"), "0,0");
    EXPECT_EQ(t.cell(0, "出票单位"), "120,45");
    // The blanks typed around the point are gone in the stored row.
    EXPECT_EQ(t.cell(0, "仟"), "1400,300");
    EXPECT_EQ(t.cell(0, "元"), "1460,300");

    // One of the seconds of the save names the workbook.
    QString workbook;
    for (QDateTime s = before.addSecs(-1); s <= after.addSecs(1); s = s.addSecs(1)) {
        // The number is the local wall clock read as if it were UTC: epoch seconds plus the zone's
        // offset, so 28800 more at UTC+8.
        const QString name = QStringLiteral("坐标数据_%1.xlsx").arg(s.toSecsSinceEpoch() + s.offsetFromUtc());
        if (QFile::exists(name)) workbook = name;
    }
    ASSERT_FALSE(workbook.isEmpty());
    EXPECT_EQ(dialogs.last().title, "提示");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("坐标数据另存至\n\"%1\"以便修改再导入。").arg(QFileInfo(workbook).absoluteFilePath()));

    const QString python = kivtest::pythonWithOpenpyxl();
    // Placed after every check that needs no Python, so those still run where openpyxl is missing;
    // only the look inside the workbook is skipped.
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    QProcess py;
    py.start(python, {"-c",
                         "import sys, json, openpyxl\n"
                         "wb = openpyxl.load_workbook(sys.argv[1])\n"
                         "ws = wb.worksheets[0]\n"
                         "sys.stdout.buffer.write(json.dumps([wb.sheetnames, [list(r) for r in ws.iter_rows(values_only=True)]],"
                         " ensure_ascii=False).encode())",
                         workbook});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QString json = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    QStringList row2;
    // Empty cells come back from openpyxl as None, thus null in JSON. The other values are
    // expected in quotes because the workbook holds them as text, the count included.
    for (int c = 0; c < t.columnCount(); ++c) row2 << (t.cell(0, c).isEmpty() ? "null" : "\"" + t.cell(0, c) + "\"");
    QStringList header;
    for (const QString& h : kiv::TEMPLATE_FIELDS) header << "\"" + h + "\"";
    // The ", " separators match the default of json.dumps, so both sides can be compared as plain
    // strings.
    const QString expected = QStringLiteral("[[\"Sheet1\"], [[%1], [%2]]]").arg(header.join(", "), row2.join(", "));
    EXPECT_EQ(json, expected);
}

TEST_F(Picker, SavingAStoredBillAsksBeforeReplacingItsRow)
{
    QStringList other, old;
    for (const QString& c : kiv::TEMPLATE_FIELDS) {
        other << (c == "票据名称" ? QStringLiteral("电汇") : c == "金额栏数" ? QStringLiteral("6") : QStringLiteral("1,1"));
        old << (c == "票据名称" ? kBill : c == "金额栏数" ? QStringLiteral("6") : QStringLiteral("2,2"));
    }
    kiv::ensureDataFolder();
    // The bill's old row stands first, so replacing it in place can be told from removing it and
    // appending a new one.
    kiv::writeTableFile(kiv::file_zfzb, kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {old, other}));
    const QByteArray before = kivtest::fileBytes(kiv::file_zfzb);
    importScan();
    edit("日期")->setText("7,8");
    // A count of 1 needs only 分 and 角, and both are given, so nothing is computed and 元 stays
    // empty.
    edit("金额栏数")->setText("1");
    edit("分")->setText("100,50");
    edit("角")->setText("80,50");
    QSignalSpy saved(&qzb, &Qzb::data_saved);

    dialogs.yesNoAnswers << false;
    qzb.save_coordinates();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "确认更新");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("票据名称 \"%1\" 已存在，是否更新？").arg(kBill));
    EXPECT_TRUE(dialogs.last().defaultIsYes);
    // Comparing bytes shows that a refusal leaves the file untouched, not merely equal in content.
    // No workbook, signal or accepted result may follow either.
    EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), before);
    EXPECT_EQ(saved.size(), 0);
    EXPECT_NE(qzb.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir().entryList({"坐标数据_*.xlsx"}).isEmpty());

    dialogs.yesNoAnswers << true;
    qzb.save_coordinates();
    EXPECT_EQ(saved.size(), 1);
    const kiv::Table t = stored();
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.row(1), other);
    EXPECT_EQ(t.cell(0, "票据名称"), kBill);
    // The old 2,2 is not carried over: a replaced row starts again with the margin 0,0.
    EXPECT_EQ(t.cell(0, "整体边距"), "0,0");
    EXPECT_EQ(t.cell(0, "日期"), "7,8");
    EXPECT_EQ(t.cell(0, "金额栏数"), "1");
    EXPECT_EQ(t.cell(0, "元"), "") << "every column takes the dialog's text";
    EXPECT_EQ(qzb.result(), QDialog::Accepted);
}

TEST_F(Picker, AppendsANewBillBehindTheStoredOnes)
{
    QStringList other;
    for (const QString& c : kiv::TEMPLATE_FIELDS) other << (c == "票据名称" ? QStringLiteral("电汇") : QString());
    kiv::ensureDataFolder();
    kiv::writeTableFile(kiv::file_zfzb, kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {other}));
    importScan();
    edit("金额栏数")->setText("0");
    edit("金额栏数")->setText("1");
    edit("分")->setText("10,10");
    edit("角")->setText("5,10");
    qzb.save_coordinates();
    const kiv::Table t = stored();
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.row(0), other);
    EXPECT_EQ(t.cell(1, "票据名称"), kBill);
    // The name is not in the table yet, so there is no question, just the closing box.
    EXPECT_TRUE(dialogs.shown.size() == 1 && !dialogs.shown[0].question);
}

TEST_F(Picker, AnInvalidRowIsRefusedWithEveryMessageButKeepsTheFilledTexts)
{
    importScan();
    struct Case {
        const char* count;
        QVector<std::pair<const char*, const char*>> texts;
        const char* message;
    };
    // In the last case a count of 2 requires 分, 角 and 元. One point alone gives no line to compute
    // from, so both missing boxes are reported, along with 备注 for the blank before its comma. The
    // messages form one box, one per line.
    const Case cases[] = {
        {"", {{"日期", "1,2"}}, "【金额栏数】不能为空\n🔺数据未保存！"},
        {"abc", {{"分", "1500,300"}, {"仟", "1400,300"}}, "【金额栏数】必须为正整数，当前值:abc\n🔺数据未保存！"},
        {"2", {{"分", "5,5"}, {"备注", "1 ,2"}}, "【角】不能为空\n【元】不能为空\n【备注】坐标格式错误，当前值:1 ,2\n🔺数据未保存！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        dialogs.shown.clear();
        // Refused texts stay in the dialog, so each case must empty the fields that the previous
        // one left.
        for (const auto& entry : qzb.input_widgets) entry.second->clear();
        edit("金额栏数")->setText(QString::fromUtf8(c.count));
        for (const auto& [field, t] : c.texts) edit(field)->setText(QString::fromUtf8(t));
        qzb.save_coordinates();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().title, "数据验证失败");
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
        EXPECT_FALSE(QFile::exists(kiv::file_zfzb));
    }
    // "abc" filled 12 boxes with N = 11 before validation refused the count.
    dialogs.shown.clear();
    edit("金额栏数")->setText("abc");
    edit("分")->setText("1500,300");
    edit("仟")->setText("1400,300");
    qzb.save_coordinates();
    EXPECT_EQ(text("拾亿"), "1280,300");
    EXPECT_TRUE(text("佰亿").isEmpty());
}

TEST_F(Picker, FailuresWhileStoringAreReportedAndNothingIsClaimed)
{
    importScan();
    edit("分")->setText("10,10");
    edit("角")->setText("5,10");
    QSignalSpy saved(&qzb, &Qzb::data_saved);

    // Unlike "abc", which the validation box refuses, this character ends in the general error
    // box.
    edit("金额栏数")->setText("²");
    qzb.save_coordinates();
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_TRUE(dialogs.last().text.startsWith("坐标数据保存时出错: ")) << dialogs.last().text.toStdString();

    edit("金额栏数")->setText("1");
    kiv::ensureDataFolder();
    kivtest::writeFile(kiv::file_zfzb, "not a table");
    qzb.save_coordinates();
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_TRUE(dialogs.last().text.startsWith("坐标数据保存时出错: ")) << dialogs.last().text.toStdString();
    // A table that cannot be read must not be overwritten with a fresh one.
    EXPECT_EQ(kivtest::fileBytes(kiv::file_zfzb), "not a table");

    // The workbook cannot be written: the template is stored, but no save is claimed.
    QFile::remove(kiv::file_zfzb);
    const QDateTime now = QDateTime::currentDateTime();
    // A folder with the workbook's name keeps the file from being created. The name depends on the
    // second of the save, so the next 30 seconds are all blocked.
    for (int s = 0; s < 30; ++s) {
        const QDateTime t = now.addSecs(s);
        QDir().mkpath(QStringLiteral("坐标数据_%1.xlsx/x").arg(t.toSecsSinceEpoch() + t.offsetFromUtc()));
    }
    qzb.save_coordinates();
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_TRUE(dialogs.last().text.startsWith("坐标数据保存时出错: ")) << dialogs.last().text.toStdString();
    // The row is written before the workbook, so it stays when the workbook fails. The spy has
    // watched all three attempts, and none may have emitted data_saved.
    EXPECT_EQ(stored().rowCount(), 1);
    EXPECT_EQ(saved.size(), 0);
    EXPECT_NE(qzb.result(), QDialog::Accepted);
}

TEST_F(Picker, CloseAcceptsWithoutStoring)
{
    importScan();
    edit("日期")->setText("1,2");
    QSignalSpy saved(&qzb, &Qzb::data_saved);
    qzb.show();
    QTest::mouseClick(qzb.close_btn, Qt::LeftButton);
    // Closing gives the same result as a successful save, so result() alone cannot tell a caller
    // that something was stored; data_saved can.
    EXPECT_EQ(qzb.result(), QDialog::Accepted);
    EXPECT_FALSE(qzb.isVisible());
    EXPECT_EQ(saved.size(), 0);
    EXPECT_FALSE(QFile::exists(kiv::file_zfzb));
}

}  // namespace
