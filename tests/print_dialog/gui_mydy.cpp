/*
 * Drives the print dialog MyDy against a recording printer and scripted message boxes, so that
 * printer calls, box texts and files under data/ can be checked without a real device. A test puts
 * its stored files and printer state in place, opens the dialog, works its widgets or calls
 * do_print, then reads the call log, the boxes and the files back. The order matters, because the
 * dialog reads its defaults, faces and margins while it is constructed. Later sections add scans
 * in images/ for the preview and stored templates for the margins that a finished job may write
 * back.
 */
#include "main_window/mykiv.h"
#include "print_dialog/mydy.h"
#include "print_dialog/print_settings.h"
#include "file_size_limit.h"
#include "recording_printer.h"
#include "scripted_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace kiv;
using kivtest::RecordingPrinter;
using kivtest::ScriptedDialogs;

namespace {

// The two margins differ (20 is added to x, 30 to y), so a test notices when they are swapped.
// With 0 records the table keeps its column and its placement but has no rows, which is a
// different case from an empty PrintData.
PrintData billData(int records = 2, const QString& name = QStringLiteral("进账单"), int maxCols = 6)
{
    PrintData d;
    QVector<QStringList> rows;
    // Rows count from 0, so two records read 收款0 and 收款1 and the page order shows in the printed
    // text.
    for (int i = 0; i < records; ++i) rows << QStringList{QStringLiteral("收款%1").arg(i)};
    d.final_data = Table::fromRows({QStringLiteral("收款单位")}, rows);
    d.final_zb = {{QStringLiteral("收款单位"), QStringLiteral("300,150")}};
    d.pj_name = name;
    d.max_cols = maxCols;
    d.zbj = 20;
    d.sbj = 30;
    return d;
}

// Must run before open(), since the dialog reads this table while it is constructed. A row holds
// printer, face, size and orientation, in that order; another `columns` list writes a table of the
// wrong shape on purpose.
void storeDefaults(const QVector<QStringList>& rows, const QStringList& columns = PRINT_DEFAULTS_FIELDS)
{
    Table t = Table::fromRows(columns, rows);
    writeTableFile(file_mrsz, t);
}

// An empty list still writes the table with its 字体样式 column. That is the emptied table, which the
// dialog refills, and not the table without its column, which it leaves alone.
void storeFaces(const QStringList& faces)
{
    Table t(QStringList{QStringLiteral("字体样式")});
    for (const QString& f : faces) t.appendRow({f});
    writeTableFile(file_font, t);
}

// Reads the faces back from disk and not from the combo box, so a face that is offered but was not
// stored shows up as a difference.
QStringList storedFaces()
{
    return fontFacesOf(readTableFile(file_font));
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Members are destroyed in reverse order and after the locals of the test body, so a dialog held
// in a local unique_ptr is gone before the printer, the scripted boxes and the work folder that it
// uses.
class PrintDialog : public ::testing::Test {
protected:
    // The data folder has to exist before a store helper or the dialog itself writes into it;
    // opening without a font table already writes one.
    void SetUp() override { work.makeDataFolder(); }

    // Whatever the dialog should find stored, and the printers it should list, must be in place
    // before this call. The log also holds the calls made while opening, so tests that compare it
    // clear it afterwards.
    std::unique_ptr<MyDy> open(PrintData data = billData())
    {
        return std::make_unique<MyDy>(nullptr, nullptr, std::move(data));
    }

    kivtest::ScopedWorkDir work;
    ScriptedDialogs dialogs;
    RecordingPrinter printer;
};

// A one-page table of hand-made PrintCells.
PrintTable onePage(const QString& cell = QStringLiteral("10,20,甲"))
{
    // A cell is x, y and text, and do_print hands the coordinates on as they stand: "1,2,y" is
    // drawn at 1 2. Margins and scale are applied earlier, when the print button computes the
    // table.
    return Table::fromRows({QStringLiteral("收款单位")}, {{cell}});
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

TEST_F(PrintDialog, WithoutStoredDefaultsOpensOnSystemDefaultsAndWritesBuiltInFaces)
{
    // 打印机B is not the first printer in the list, so finding it selected shows that the system
    // default was asked for and that the box did not just stay on its first entry.
    printer.defaultName = QStringLiteral("打印机B");
    auto dy = open();
    EXPECT_EQ(items(dy->dy_kk_dyj), printer.printers);
    EXPECT_EQ(dy->dy_kk_dyj->currentText(), "打印机B");
    EXPECT_EQ(items(dy->dy_kk_zy), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
    EXPECT_EQ(dy->dy_kk_zy->currentText(), "宋体");
    EXPECT_EQ(dy->dy_kk_zh->value(), 16);
    EXPECT_TRUE(dy->dy_dxk_h->isChecked());
    EXPECT_FALSE(dy->dy_dxk_z->isChecked());
    EXPECT_EQ(storedFaces(), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
    EXPECT_FALSE(QFile::exists(file_mrsz));  // opening never writes the defaults
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(dy->dy_kk_zy->toolTip(), "可从office、wps中复制");
    EXPECT_EQ(dy->dy_dy_an->styleSheet(), "color:#339966;font-weight: bold;");
    // Opening does not ask the printer for its scale; the first get_printer_scale() call fills
    // both cache fields.
    EXPECT_FALSE(dy->cached_bfb.has_value());
    EXPECT_FALSE(dy->cached_printer_name.has_value());
}

// Each stored value differs from what a dialog without defaults shows (宋体, 16, 横向), and the two
// stored faces replace the built-in four instead of being added to them.
TEST_F(PrintDialog, StoredDefaultsAreSelected)
{
    storeFaces({"隶书", "黑体"});
    storeDefaults({{"打印机B", "黑体", "20", "纵向"}});
    auto dy = open();
    EXPECT_EQ(dy->dy_kk_dyj->currentText(), "打印机B");
    EXPECT_EQ(items(dy->dy_kk_zy), (QStringList{"隶书", "黑体"}));
    EXPECT_EQ(dy->dy_kk_zy->currentText(), "黑体");
    EXPECT_EQ(dy->dy_kk_zh->value(), 20);
    EXPECT_TRUE(dy->dy_dxk_z->isChecked());
    EXPECT_FALSE(dy->dy_dxk_h->isChecked());
}

// A stored name that is not in its box leaves the box on its first entry. For the face that is 楷体,
// not the 宋体 chosen when there are no defaults at all, so the two fallbacks must be kept apart.
TEST_F(PrintDialog, StoredPrinterOrFaceThatIsGoneLeavesTheFirstEntry)
{
    storeDefaults({{"旧打印机", "旧字体", "120", "横向"}});
    auto dy = open();
    EXPECT_EQ(dy->dy_kk_dyj->currentText(), "打印机A");
    EXPECT_EQ(dy->dy_kk_zy->currentText(), "楷体");
    EXPECT_EQ(dy->dy_kk_zh->value(), 99);  // the box bounds the stored size
}

// An orientation that is neither 横向 nor 纵向 is not corrected on opening. With both buttons off,
// get_printer_orientation() falls back to DMORIENT_PORTRAIT and save_default_settings() writes 纵向,
// so the odd word is gone after the next save.
TEST_F(PrintDialog, OddStoredOrientationChecksNeitherAndStoresZongNextTime)
{
    storeDefaults({{"打印机A", "宋体", "16", "斜向"}});
    auto dy = open();
    EXPECT_FALSE(dy->dy_dxk_h->isChecked());
    EXPECT_FALSE(dy->dy_dxk_z->isChecked());
    EXPECT_EQ(dy->get_printer_orientation(), DMORIENT_PORTRAIT);
    dy->dy_fxk_mrsz->setChecked(true);
    dy->save_default_settings(QStringLiteral("打印机A"), QStringLiteral("宋体"));
    EXPECT_EQ(readTableFile(file_mrsz).cell(0, 3), "纵向");
}

// A table that can be read but has the wrong columns or no rows is passed over silently; a file
// that cannot be read gives one box. In all three cases the whole set of built-in values applies,
// and opening leaves the stored bytes as they were.
TEST_F(PrintDialog, MalformedOrUnreadableDefaultsFallBackToBuiltIns)
{
    struct Case {
        const char* what;
        std::function<void()> store;
        bool warns;
    };
    const Case cases[] = {
        {"three columns", [] { storeDefaults({{"打印机B", "黑体", "20"}}, {"打印机", "字样", "字号"}); }, false},
        {"no rows", [] { storeDefaults({}); }, false},
        {"damaged file",
         [] {
             // The file is closed when f goes out of scope at the end of the lambda, so the bytes
             // are on disk before the dialog reads them.
             QFile f(file_mrsz);
             f.open(QIODevice::WriteOnly);
             f.write("not a table");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts without the file of the round before, so its result comes from its own
        // table.
        QFile::remove(file_mrsz);
        c.store();
        // Raw bytes are compared and not tables, since the damaged file could not be read as a
        // table, and rewriting equal content in another form would also count as touching it.
        const QByteArray before = QFile::exists(file_mrsz) ? kivtest::fileBytes(file_mrsz) : QByteArray();
        dialogs.shown.clear();
        auto dy = open();
        EXPECT_EQ(dy->dy_kk_dyj->currentText(), "打印机A");
        EXPECT_EQ(dy->dy_kk_zy->currentText(), "宋体");
        EXPECT_EQ(dy->dy_kk_zh->value(), 16);
        EXPECT_TRUE(dy->dy_dxk_h->isChecked());
        EXPECT_EQ(dialogs.shown.size(), c.warns ? 1 : 0);
        QFile f(file_mrsz);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), before);  // nothing stored is touched
    }
}

// A bad size costs the size alone: 大号 gives the built-in 16 while printer and orientation of the
// same row are still applied. This differs from a malformed table, which is dropped as a whole.
TEST_F(PrintDialog, SizeThatIsNoWholeNumberKeepsTheBuiltInSize)
{
    storeDefaults({{"打印机B", "黑体", "大号", "纵向"}});
    auto dy = open();
    EXPECT_EQ(dy->dy_kk_zh->value(), 16);
    EXPECT_EQ(dy->dy_kk_dyj->currentText(), "打印机B");
    EXPECT_TRUE(dy->dy_dxk_z->isChecked());
}

// The dialog must open even if the printer calls throw, because a constructor that let the error
// out would leave the user with no dialog. `failing` holds the names of the calls that fail.
TEST_F(PrintDialog, NoPrintersAndNoDefaultStillOpen)
{
    struct Case {
        const char* what;
        QStringList printers;
        QSet<QString> failing;
    };
    const Case cases[] = {
        {"no printer at all", {}, {}},
        {"no default printer", {"打印机A"}, {"defaultPrinter"}},
        {"listing fails", {"打印机A"}, {"enumPrinters", "defaultPrinter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printer.printers = c.printers;
        printer.defaultName.clear();
        printer.failing = c.failing;
        // Declared outside the macro so that the dialog made inside ASSERT_NO_THROW can be looked
        // at afterwards.
        std::unique_ptr<MyDy> dy;
        ASSERT_NO_THROW(dy = open());
        // value(0) gives an empty string for an empty list, so the first case needs no branch of
        // its own. When listing fails, the box stays empty although a printer exists.
        EXPECT_EQ(dy->dy_kk_dyj->currentText(), c.failing.contains("enumPrinters") ? "" : c.printers.value(0));
        EXPECT_EQ(dy->dy_kk_zy->currentText(), "宋体");
    }
}

// The column is there but holds no face, so the built-in faces are both offered and written back.
// Without this the user would be left with an empty font box.
TEST_F(PrintDialog, EmptiedFontTableGetsTheBuiltInFacesBack)
{
    storeFaces({});
    auto dy = open();
    EXPECT_EQ(items(dy->dy_kk_zy), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
    EXPECT_EQ(storedFaces(), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
}

// A table without the 字体样式 column may hold something else, so it is not overwritten: the built-in
// faces are offered for this dialog, the file keeps its 别的 column and one box tells the user.
TEST_F(PrintDialog, FontTableWithoutItsColumnIsOfferedBuiltInsAndKept)
{
    writeTableFile(file_font, Table::fromRows({"别的"}, {{"x"}}));
    auto dy = open();
    EXPECT_EQ(items(dy->dy_kk_zy), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
    EXPECT_EQ(readTableFile(file_font).columnNames(), QStringList{"别的"});
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// The page count is the number of records, 3 here, and 11 amount columns make 拾亿 the highest unit.
// An empty PrintData has no highest unit and shows a question mark for its count. The margin box
// bounds what it is given, so 12000 becomes 9999.
TEST_F(PrintDialog, AttributesMarginsAndPageCountFromThePrintData)
{
    auto dy = open(billData(3, QStringLiteral("进账单"), 11));
    EXPECT_EQ(dy->max_cols, 11);
    EXPECT_EQ(dy->msb_je, QStringLiteral("拾亿"));
    EXPECT_EQ(dy->all_money_units, MONEY_FIELDS);
    EXPECT_EQ(dy->dy_kk_zbj->value(), 20);
    EXPECT_EQ(dy->dy_kk_sbj->value(), 30);
    EXPECT_EQ(dy->dy_zys->text(), "共 3 页");
    EXPECT_EQ(dy->dy_zys->styleSheet(), "color:#aaaaaa;");

    PrintData bare;
    bare.zbj = 12000;
    auto empty = open(bare);
    EXPECT_FALSE(empty->msb_je.has_value());
    EXPECT_EQ(empty->dy_zys->text(), "共?页");
    EXPECT_EQ(empty->dy_kk_zbj->value(), 9999);
    EXPECT_EQ(empty->dy_kk_sbj->value(), 0);
}

// ---- adding a font face ---------------------------------------------------------------------

TEST_F(PrintDialog, AddThenSaveStoresANewFaceOnce)
{
    // One button does both steps: the first click empties the face box and makes it editable, the
    // second stores what was typed and turns the box back into a plain list. The button's text
    // tells which step comes next.
    auto dy = open();
    dy->dy_xz_an->click();
    EXPECT_EQ(dy->dy_xz_an->text(), "保存");
    ASSERT_TRUE(dy->dy_kk_zy->isEditable());
    EXPECT_EQ(dy->dy_kk_zy->currentText(), "");
    EXPECT_EQ(dy->dy_kk_zy->placeholderText(), "可从office中复制");
    dy->dy_kk_zy->lineEdit()->setText(QStringLiteral(" 宋体"));  // differs by a blank: a new face
    dy->dy_xz_an->click();
    EXPECT_EQ(dy->dy_xz_an->text(), "新增");
    EXPECT_FALSE(dy->dy_kk_zy->isEditable());
    EXPECT_EQ(items(dy->dy_kk_zy).last(), " 宋体");
    EXPECT_EQ(storedFaces(), (QStringList{"楷体", "宋体", "仿宋", "黑体", " 宋体"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Both rounds use the same dialog, so the second one also shows that the button and the box were
// back in their first state after a save that stored nothing. The count of 4 covers the list on
// screen, storedFaces() the file.
TEST_F(PrintDialog, SavingAnEmptyOrKnownFaceStoresNothing)
{
    auto dy = open();
    for (const char* face : {"", "黑体"}) {
        SCOPED_TRACE(face);
        dy->dy_xz_an->click();
        dy->dy_kk_zy->lineEdit()->setText(QString::fromUtf8(face));
        dy->dy_xz_an->click();
        EXPECT_EQ(dy->dy_xz_an->text(), "新增");
        EXPECT_FALSE(dy->dy_kk_zy->isEditable());
        EXPECT_EQ(dy->dy_kk_zy->count(), 4);
        EXPECT_EQ(storedFaces(), (QStringList{"楷体", "宋体", "仿宋", "黑体"}));
    }
}

// The font file is damaged between the two clicks, after the dialog has read it. The store then
// fails, and the face must not stay in the list, or the user would take it for a kept one; the box
// still leaves its editable state.
TEST_F(PrintDialog, FaceThatCannotBeStoredIsNotOffered)
{
    auto dy = open();
    dy->dy_xz_an->click();
    dy->dy_kk_zy->lineEdit()->setText(QStringLiteral("隶书"));
    QFile f(file_font);
    f.open(QIODevice::WriteOnly);
    f.write("damaged");
    // f lives on to the end of the test, so it has to be closed here for the damaged bytes to be
    // on disk before the second click.
    f.close();
    dy->dy_xz_an->click();
    EXPECT_EQ(dy->dy_kk_zy->count(), 4);
    EXPECT_FALSE(dy->dy_kk_zy->isEditable());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "错误");
}

// ---- preview --------------------------------------------------------------------------------

class Preview : public PrintDialog {
protected:
    // The base SetUp comes first because it prepares the work folder. An ASSERT that fails in here
    // makes googletest skip the test body, so no test runs without its scan.
    void SetUp() override
    {
        PrintDialog::SetUp();
        QDir(work.path()).mkpath("images");
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(work.file("images/进账单.jpg"), "JPG"));
        // The same picture where an unsafe name would lead.
        ASSERT_TRUE(img.save(work.file("secret.jpg"), "JPG"));
    }
    // An empty label gives a null pixmap with size 0 x 0, so a missing scan fails a size check
    // instead of crashing the test.
    static QSize shown(MyDy& dy) { return dy.dy_kk_img->pixmap(Qt::ReturnByValue).size(); }
    // A one-colour scan under `file`, stored at `time`.
    void store(const QString& file, QColor colour, const QDateTime& time)
    {
        QImage img(120, 100, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(work.file(file)));
        // The time is set after save(), since writing the picture sets it anew. ReadWrite keeps
        // the content, while WriteOnly would cut the picture just saved to nothing.
        QFile f(work.file(file));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Takes the middle pixel, away from the edges where scaling could blend colours. Without a
    // picture the colour is invalid, and isRed() and isBlue() are both false for it.
    static QColor shownColour(MyDy& dy)
    {
        const QImage img = dy.dy_kk_img->pixmap(Qt::ReturnByValue).toImage();
        return img.isNull() ? QColor() : QColor(img.pixel(img.width() / 2, img.height() / 2));
    }
    // Bounds and not exact values, because a JPEG brings the colour back slightly changed.
    static bool isRed(QColor c) { return c.isValid() && c.red() > 200 && c.blue() < 60; }
    static bool isBlue(QColor c) { return c.isValid() && c.blue() > 200 && c.red() < 60; }
};

TEST_F(Preview, ImageIsTurnedWithTheOrientationAndFitsTheBox)
{
    auto dy = open();
    EXPECT_EQ(shown(*dy), QSize(300, 150));
    dy->dy_dxk_z->setChecked(true);
    EXPECT_EQ(shown(*dy), QSize(155, 310));
    dy->dy_dxk_h->setChecked(true);
    EXPECT_EQ(shown(*dy), QSize(300, 150));
    EXPECT_EQ(dy->dy_kk_img->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// SetUp put a readable picture at secret.jpg beside images/, so the empty box for ../secret means
// the name was refused and not that nothing was there. Ticking the other orientation draws the
// preview again, which must also cope with having no image.
TEST_F(Preview, NoImageOrUnsafeNameShowsAnEmptyBoxWithoutMessage)
{
    for (const char* name : {"支票", "../secret", "..\\secret", ""}) {
        SCOPED_TRACE(name);
        auto dy = open(billData(1, QString::fromUtf8(name)));
        EXPECT_TRUE(dy->dy_kk_img->pixmap(Qt::ReturnByValue).isNull());
        dy->dy_dxk_z->setChecked(true);
        EXPECT_TRUE(dy->dy_kk_img->pixmap(Qt::ReturnByValue).isNull());
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Preview, ImageTurnsAQuarterAnticlockwiseForZong)
{
    // Red on the left, blue on the right: turned anticlockwise, red comes to the bottom.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() / 2; x < img.width(); ++x) img.setPixel(x, y, qRgb(0, 0, 255));
    // PNG keeps the colours exactly, so the checks below can compare for equality. They sample at
    // a quarter and three quarters of a side, well away from the seam in the middle.
    ASSERT_TRUE(img.save(work.file("images/两色.png"), "PNG"));
    auto dy = open(billData(1, QStringLiteral("两色")));
    auto colourAt = [&](double fx, double fy) {
        const QImage shownImage = dy->dy_kk_img->pixmap(Qt::ReturnByValue).toImage();
        return QColor(shownImage.pixel(int(fx * shownImage.width()), int(fy * shownImage.height())));
    };
    dy->dy_dxk_h->setChecked(true);
    EXPECT_EQ(colourAt(0.25, 0.5), QColor(Qt::red));
    EXPECT_EQ(colourAt(0.75, 0.5), QColor(Qt::blue));
    dy->dy_dxk_z->setChecked(true);
    EXPECT_EQ(colourAt(0.5, 0.25), QColor(Qt::blue));
    EXPECT_EQ(colourAt(0.5, 0.75), QColor(Qt::red));
}

// A square of 100 is scaled to 300 x 300, a size that the 200 x 100 scan from SetUp cannot give.
// Each extension gets a bill name of its own, so one round's file cannot answer for another's.
TEST_F(Preview, FindsTheScanUnderEveryExtensionThePickerStores)
{
    for (const char* extension : {"jpeg", "png", "bmp"}) {
        SCOPED_TRACE(extension);
        const QString name = QStringLiteral("票_%1").arg(extension);
        QImage img(100, 100, QImage::Format_RGB32);
        img.fill(Qt::green);
        ASSERT_TRUE(img.save(work.file("images/" + name + "." + extension)));
        auto dy = open(billData(1, name));
        EXPECT_EQ(shown(*dy), QSize(300, 300));
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The picker deletes no scan: a bill imported again under another extension has both files
// in images/, and the one stored last is the bill as it is now.
TEST_F(Preview, ShowsTheScanStoredLast)
{
    struct Case {
        const char* older;
        const char* newer;
    };
    const Case cases[] = {
        {"jpg", "png"}, {"png", "jpg"}, {"bmp", "jpeg"}, {"JPEG", "bmp"}, {"png", "JPG"},
    };
    // Taken once, so the two files of a case are exactly a minute apart whatever time the test
    // itself needs.
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (const Case& c : cases) {
        // A new bill for each case, because the files of earlier cases stay in images/ and would
        // otherwise compete by their times.
        const QString bill = QStringLiteral("转账支票%1").arg(n++);
        SCOPED_TRACE(std::string(c.older) + " then " + c.newer);
        store("images/" + bill + "." + c.older, Qt::red, now.addSecs(-60));
        store("images/" + bill + "." + c.newer, Qt::blue, now);
        auto dy = open(billData(1, bill));
        EXPECT_TRUE(isBlue(shownColour(*dy))) << shownColour(*dy).name().toStdString();
        dy->dy_dxk_z->setChecked(true);
        EXPECT_TRUE(isBlue(shownColour(*dy))) << "turned, too";

        // The same two files, the other one rewritten last.
        store("images/" + bill + "." + c.older, Qt::red, now.addSecs(60));
        auto again = open(billData(1, bill));
        EXPECT_TRUE(isRed(shownColour(*again))) << shownColour(*again).name().toStdString();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Two bills whose names differ only in letter case are two bills: each shows its own scan,
// whichever was stored last, under an extension in any case.
TEST_F(Preview, ShowsOnlyTheScanOfTheBillSpelledExactly)
{
    // The exact spelling of the bill's name decides first and the time of storing only among the
    // scans of that bill. With the other bill's scan stored last in half of the cases, a lookup
    // that ignores case would show the wrong colour.
    struct Case {
        const char* upperExtension;  // of ABC支票's scan
        const char* lowerExtension;  // of abc支票's scan
        bool upperStoredLast;
    };
    const Case cases[] = {
        {"png", "png", false}, {"png", "png", true}, {"PNG", "Jpg", false}, {"jpeg", "BMP", true},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upperExtension) + " / " + c.lowerExtension +
                     (c.upperStoredLast ? ", ABC支票 last" : ", abc支票 last"));
        QDir images(work.file("images"));
        // The extensions change from case to case, so files left over would be further scans of
        // the same two bills with equal times, and which one is shown would no longer be settled.
        for (const QString& old : images.entryList({QStringLiteral("*支票.*")}, QDir::Files)) images.remove(old);
        const QString upper = QStringLiteral("images/ABC支票.") + c.upperExtension;
        const QString lower = QStringLiteral("images/abc支票.") + c.lowerExtension;
        store(upper, Qt::red, c.upperStoredLast ? now : now.addSecs(-60));
        store(lower, Qt::blue, c.upperStoredLast ? now.addSecs(-60) : now);

        auto upperBill = open(billData(1, QStringLiteral("ABC支票")));
        EXPECT_TRUE(isRed(shownColour(*upperBill))) << "ABC支票: " << shownColour(*upperBill).name().toStdString();
        auto lowerBill = open(billData(1, QStringLiteral("abc支票")));
        EXPECT_TRUE(isBlue(shownColour(*lowerBill))) << "abc支票: " << shownColour(*lowerBill).name().toStdString();
        // A third spelling matches neither file. It gets an empty box, not the nearest name.
        auto neither = open(billData(1, QStringLiteral("Abc支票")));
        EXPECT_TRUE(neither->dy_kk_img->pixmap(Qt::ReturnByValue).isNull()) << "Abc支票 has no scan";
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Decoding is part of the choice: a file that is newest but holds no picture is passed over, and
// the next one is tried, so a broken import does not hide an older scan that still works.
TEST_F(Preview, FindsAnUpperCaseExtensionAndPassesOverAFileThatDoesNotDecode)
{
    QImage square(100, 100, QImage::Format_RGB32);
    square.fill(Qt::green);
    ASSERT_TRUE(square.save(work.file("images/大写.JPG"), "JPG"));
    auto upper = open(billData(1, QStringLiteral("大写")));
    EXPECT_EQ(shown(*upper), QSize(300, 300));

    // The broken file is the one stored last: the newest scan that decodes is shown.
    ASSERT_TRUE(square.save(work.file("images/坏图.png"), "PNG"));
    QFile broken(work.file("images/坏图.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    ASSERT_TRUE(broken.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    broken.close();
    auto next = open(billData(1, QStringLiteral("坏图")));
    EXPECT_EQ(shown(*next), QSize(300, 300));
}

// ---- printer scale --------------------------------------------------------------------------

TEST_F(PrintDialog, ScaleIsCachedPerPrinterAndFailuresAreNot)
{
    // Opening the dialog has already logged calls of its own; the log is cleared so that the list
    // below holds the scale query alone.
    auto dy = open();
    printer.log.clear();
    printer.failingPrinters = {QStringLiteral("打印机B")};

    // The scale is the printer's dpi divided by 100, so 300 dpi gives 3.0 and 150 dpi gives 1.5.
    // The second call returns the same 6.0 without opening the printer again.
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 6.0);
    EXPECT_EQ(printer.log, (QStringList{"openPrinter 打印机A default", "createDC 打印机A", "logPixelsX", "deleteDC",
                                        "closePrinter"}));
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 6.0);
    EXPECT_EQ(printer.count("openPrinter"), 1);

    dy->dy_kk_dyj->setCurrentText(QStringLiteral("打印机B"));
    // 2.0 is the fallback when the query fails. It is not cached, so a printer that is back a
    // moment later gets its real scale; the cache goes on holding the pair of 打印机A, which is why
    // the switch back needs no new query.
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 2.0);
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 2.0);
    EXPECT_EQ(printer.count("openPrinter 打印机B"), 2);  // asked again every time
    EXPECT_EQ(printer.count("createDC 打印机B"), 0);
    EXPECT_EQ(dy->cached_printer_name, QStringLiteral("打印机A"));

    dy->dy_kk_dyj->setCurrentText(QStringLiteral("打印机A"));
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 6.0);
    EXPECT_EQ(printer.count("openPrinter 打印机A"), 1);
}

// A scale of 0 is an answer like any other and is cached; whether something is cached is told by
// the optional being set, not by its value being nonzero.
TEST_F(PrintDialog, ScaleQueryReleasesWhatItOpenedAndCachesZero)
{
    auto dy = open();
    printer.dpi[QStringLiteral("打印机A")] = 0;
    printer.log.clear();
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 0.0);
    EXPECT_DOUBLE_EQ(dy->get_printer_scale(), 0.0);
    EXPECT_EQ(printer.count("openPrinter"), 1);

    // A new dialog, because the first one has its scale cached and would not ask the printer at
    // all.
    auto other = open();
    printer.failing = {QStringLiteral("logPixelsX")};
    printer.log.clear();
    EXPECT_DOUBLE_EQ(other->get_printer_scale(), 2.0);
    // Release runs against the order of opening: the device context goes first, then the printer.
    // A failure between the two openings and the end must still release what was opened by then.
    EXPECT_EQ(printer.only({"deleteDC", "closePrinter"}), (QStringList{"deleteDC", "closePrinter"}));
    EXPECT_FALSE(other->cached_bfb.has_value());

    // No device context: the printer it opened is closed all the same.
    auto third = open();
    printer.failing = {QStringLiteral("createDC")};
    printer.log.clear();
    EXPECT_DOUBLE_EQ(third->get_printer_scale(), 2.0);
    EXPECT_EQ(printer.log, (QStringList{"openPrinter 打印机A default", "createDC 打印机A", "closePrinter"}));
}

// ---- the print job --------------------------------------------------------------------------

TEST_F(PrintDialog, JobPrintsOnePagePerRowThenTellsItIsComplete)
{
    // The first four logged calls are the scale query, with its own open and close; the job then
    // opens the printer a second time with full access. The orientation is set before the device
    // context is created. The font height 96 is size 16 times scale 6.0, and the startPage and
    // endPage pairs match the three rows.
    auto dy = open();
    dy->dy_dxk_z->setChecked(true);
    dy->dy_kk_zy->setCurrentText(QStringLiteral("黑体"));
    printer.log.clear();
    dy->do_print(Table::fromRows({"a"}, {{"1,2,x"}, {"3,4,y"}, {"5,6,z"}}));
    EXPECT_EQ(printer.only({"openPrinter", "setPageOrientation", "createDC", "startDoc", "createFont", "startPage",
                            "endPage", "endDoc", "deleteDC", "closePrinter"}),
              (QStringList{"openPrinter 打印机A default", "createDC 打印机A", "deleteDC", "closePrinter",
                           "openPrinter 打印机A full", "setPageOrientation 2", "createDC 打印机A", "startDoc 打印文档",
                           "createFont 黑体 96 400 -> F1", "createFont 宋体 96 400 -> F2", "startPage", "endPage",
                           "startPage", "endPage", "startPage", "endPage", "endDoc", "deleteDC", "closePrinter"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().title, "提示");
    EXPECT_EQ(dialogs.last().text, "打印完成！");
    EXPECT_FALSE(QFile::exists(file_mrsz));  // 默认设置 not ticked
}

TEST_F(PrintDialog, OrientationAndFontHeightComeFromTheWidgets)
{
    // Together the two 150 dpi cases fix the rounding: 15 x 1.5 = 22.5 gives 22 and 13 x 1.5 =
    // 19.5 gives 20, so a half goes to the even number and not simply down or up. Size 0 is passed
    // on as height 0.
    struct Case {
        const char* printerName;
        int size;
        bool zong;
        QString orientation;
        QString font;
    };
    // 打印机B is 300 dpi (scale 3.0); 150 dpi gives 1.5, so 15 x 1.5 = 22.5 rounds to 22.
    printer.printers << QStringLiteral("打印机C");
    printer.dpi[QStringLiteral("打印机C")] = 150;
    const Case cases[] = {
        {"打印机A", 16, false, "setPageOrientation 1", "createFont 宋体 96 400 -> F1"},
        {"打印机B", 0, true, "setPageOrientation 2", "createFont 宋体 0 400 -> F1"},
        {"打印机C", 15, false, "setPageOrientation 1", "createFont 宋体 22 400 -> F1"},
        {"打印机C", 13, true, "setPageOrientation 2", "createFont 宋体 20 400 -> F1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerName);
        auto dy = open();
        dy->dy_kk_dyj->setCurrentText(QString::fromUtf8(c.printerName));
        dy->dy_kk_zh->setValue(c.size);
        (c.zong ? dy->dy_dxk_z : dy->dy_dxk_h)->setChecked(true);
        printer.log.clear();
        dy->do_print(onePage());
        EXPECT_EQ(printer.only({"setPageOrientation"}), QStringList{c.orientation});
        EXPECT_EQ(printer.only({"createFont"}).value(0), c.font);
    }
}

TEST_F(PrintDialog, DefaultsAreStoredOnlyWhenTickedAndAfterTheDocumentEnded)
{
    auto dy = open();
    dy->dy_fxk_mrsz->setChecked(true);
    dy->dy_kk_dyj->setCurrentText(QStringLiteral("打印机B"));
    dy->dy_kk_zy->setCurrentText(QStringLiteral("仿宋"));
    dy->dy_kk_zh->setValue(12);
    dy->dy_dxk_z->setChecked(true);
    // Starts as true, the wrong answer, so the test also fails if endDoc is not called and the
    // hook does not run.
    bool storedAtEndDoc = true;
    printer.onCall = [&](const QString& call) {
        if (call == "endDoc") storedAtEndDoc = QFile::exists(file_mrsz);
    };
    dy->do_print(onePage());
    EXPECT_FALSE(storedAtEndDoc);
    const Table t = readTableFile(file_mrsz);
    EXPECT_EQ(t.columnNames(), PRINT_DEFAULTS_FIELDS);
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.row(0), (QStringList{"打印机B", "仿宋", "12", "纵向"}));
    EXPECT_EQ(dialogs.last().text, "打印完成！");
}

// The job fails at its first page, so endDoc is not called, the ticked defaults are not stored and
// one critical box carries the printer's own message. The device context and the printer are
// released all the same.
TEST_F(PrintDialog, FailedJobShowsPrintFailedStoresNothingAndReleases)
{
    auto dy = open();
    dy->dy_fxk_mrsz->setChecked(true);
    printer.failing = {QStringLiteral("startPage")};
    printer.log.clear();
    dy->do_print(onePage());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().icon, UserDialogs::Icon::Critical);
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(dialogs.last().text, "打印失败:\nstartPage 失败");
    EXPECT_FALSE(QFile::exists(file_mrsz));
    EXPECT_EQ(printer.count("endDoc"), 0);
    // The first pair released the scale query.
    EXPECT_EQ(printer.only({"deleteDC", "closePrinter"}).mid(2), (QStringList{"deleteDC", "closePrinter"}));
}

TEST_F(PrintDialog, FailureAfterTheLastPageSaysTheBillsPrinted)
{
    // Once the document has ended, the bills are on paper, and a message that read like a failed
    // print could make the user print them twice. A later failure therefore starts with 打印完成 and
    // names what went wrong.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* text;
    };
    const Case cases[] = {
        {"defaults table of three columns",
         [] { storeDefaults({{"a", "b", "16"}}, {"打印机", "字样", "字号"}); },
         "打印完成，但默认设置未能保存:\n"},
        {"printer does not close", [this] { printer.failing = {QStringLiteral("closePrinter")}; },
         "打印完成，但打印机未能正常释放:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file_mrsz);
        printer.failing.clear();
        auto dy = open();
        dy->dy_fxk_mrsz->setChecked(true);
        // Runs after the dialog is open, so the trouble meets the job and not the construction.
        c.arrange();
        dialogs.shown.clear();
        dy->do_print(onePage());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().title, "提示");
        EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.text))) << dialogs.last().text.toStdString();
        EXPECT_FALSE(dialogs.last().text.contains("打印失败"));
        EXPECT_EQ(printer.count("endDoc"), 1);
        // Makes the endDoc count of the next round start from 0.
        printer.log.clear();
    }
}

// Two of the four cells fail, one for text that is no number and one for a number too large for
// the printer. Each gives its own box when it is met, the other cell on the same page is still
// printed, and a last box gives the count of 2.
TEST_F(PrintDialog, FailingCellShowsOneBoxAndTheJobGoesOn)
{
    auto dy = open();
    dy->do_print(Table::fromRows({"a", "b"}, {{"12a,3,x", "1,2,y"}, {"4,5,z", "99999999999,2,w"}}));
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].title, "提示");
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("打印错误: ")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(dialogs.shown[1].text, "打印错误: 坐标“99999999999”超出打印机的坐标范围");
    // The end is no "打印完成！": the user must know that the bills lack fields.
    EXPECT_EQ(dialogs.shown[2].title, "提示");
    EXPECT_EQ(dialogs.shown[2].icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(dialogs.shown[2].text, "打印结束，但有2个字段未能打印，请核对票据！");
    EXPECT_EQ(printer.only({"textOut"}), (QStringList{"textOut 1 2 F1 y", "textOut 4 5 F1 z"}));
}

// ---- the print button -----------------------------------------------------------------------

TEST_F(PrintDialog, PrintButtonPrintsTheComputedTable)
{
    // Unlike the tests that call do_print directly, this one goes through the button, so the
    // coordinates are worked out from the template position, the margins and the scale.
    auto dy = open(billData(2));
    printer.log.clear();
    dy->dy_dy_an->click();
    EXPECT_EQ(printer.count("startPage"), 2);
    // (300 + 20) x 6.0 and (150 + 30) x 6.0: the dialog's margins at the printer's scale.
    EXPECT_EQ(printer.only({"textOut"}), (QStringList{"textOut 1920 1080 F1 收款0", "textOut 1920 1080 F1 收款1"}));
    EXPECT_EQ(printer.count("openPrinter 打印机A default"), 1);  // the job reuses the cached scale
    EXPECT_EQ(dialogs.last().text, "打印完成！");
}

TEST_F(PrintDialog, MarginsAndFontSizeOfTheDialogReachThePage)
{
    // The box values must win over those in the PrintData. 用途 has two lines: x is (500 + 50) x 6.0
    // = 3300 for both, and y is (400 - 10 + 70) x 6.0 = 2760 for the first and (400 + 10 + 70) x
    // 6.0 = 2880 for the second.
    PrintData d = billData(1);  // its PrintData says margins 20 and 30
    d.final_data.addColumn(QStringLiteral("用途"), ColumnType::Text, {QStringLiteral("货款货款")});
    d.final_zb.push_back({QStringLiteral("用途"), QStringLiteral("500,400,2")});
    auto dy = open(d);
    dy->dy_kk_zbj->setValue(50);
    dy->dy_kk_sbj->setValue(70);
    dy->dy_kk_zh->setValue(20);
    printer.log.clear();
    dy->dy_dy_an->click();
    // (300 + 50) x 6.0 and (150 + 70) x 6.0; the two lines of 用途 half the size, 10, above
    // and below 400; a cell of 20 x 6.0 pixels.
    EXPECT_EQ(printer.only({"textOut"}), (QStringList{"textOut 2100 1320 F1 收款0", "textOut 3300 2760 F1 货款",
                                                      "textOut 3300 2880 F1 货款"}));
    EXPECT_EQ(printer.only({"createFont"}).value(0), "createFont 宋体 120 400 -> F1");
    EXPECT_EQ(dialogs.last().text, "打印完成！");
}

// Two ways to end with nothing on the page: no records, or records without a usable position.
// raw_data is checked first, so the refusal is known to come from the computed table and not from
// missing input.
TEST_F(PrintDialog, TableWithoutRowsOrColumnsFailsThePrint)
{
    PrintData noRows = billData(0);
    PrintData noColumns = billData(2);
    noColumns.final_zb = {{QStringLiteral("收款单位"), QStringLiteral("300")}};  // no second part: not placed
    for (const PrintData& d : {noRows, noColumns}) {
        auto dy = open(d);
        ASSERT_FALSE(dy->raw_data.isEmpty());
        dialogs.shown.clear();
        printer.log.clear();
        dy->dy_dy_an->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"计算打印数据失败！"});
        EXPECT_EQ(printer.count("startDoc"), 0);
    }
}

// With an empty PrintData the button stops before it asks for the scale, so the log stays empty.
TEST_F(PrintDialog, PrintButtonWithNothingToPrintWarnsWithoutPrinterCalls)
{
    auto dy = open(PrintData());
    printer.log.clear();
    dy->dy_dy_an->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.last().icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(dialogs.last().title, "提示");
    EXPECT_EQ(dialogs.last().text, "计算打印数据失败！");
    EXPECT_TRUE(printer.log.isEmpty());
}

// Checks the last box and not the number of boxes. The reason for the failure reaches the user,
// and no document is started.
TEST_F(PrintDialog, PrintButtonWithoutAPrinterFailsWithAMessage)
{
    printer.printers.clear();
    printer.defaultName.clear();
    auto dy = open(billData(1));
    dy->dy_dy_an->click();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.last().title, "错误");
    EXPECT_EQ(dialogs.last().text, "打印失败:\n未找到打印机！");
    EXPECT_EQ(printer.count("startDoc"), 0);
}

// The failed release gets a box after the one for the job, so the first cause is not covered up. A
// deleteDC that fails must not keep the printer from being closed. It also fails in the scale
// query, yet that shows no box, since these two are all there are.
TEST_F(PrintDialog, ReleaseFailingAfterAFailedJobGivesAFurtherBox)
{
    auto dy = open(billData(1));
    printer.failing = {QStringLiteral("startDoc"), QStringLiteral("deleteDC")};
    dy->dy_dy_an->click();
    ASSERT_EQ(dialogs.messageTexts(), (QStringList{"打印失败:\nstartDoc 失败", "打印失败:\ndeleteDC 失败"}));
    EXPECT_EQ(printer.count("closePrinter"), 2);  // after the scale query and after the job
}

// ---- keeping the margins (保存边距) ---------------------------------------------------------

namespace {

// A template as the template page stores it, in all its columns.
QStringList templateRow(const QString& bill, const QString& margin)
{
    // Cells are filled by column name and not by position, so the row follows whatever order
    // TEMPLATE_FIELDS has. The fields not named here stay empty strings.
    QStringList row;
    for (const QString& f : TEMPLATE_FIELDS) {
        if (f == QStringLiteral("票据名称")) row << bill;
        else if (f == QStringLiteral("金额栏数")) row << QStringLiteral("6");
        else if (f == QStringLiteral("整体边距")) row << margin;
        else if (f == QStringLiteral("出票单位")) row << QStringLiteral("100,50");
        else if (f == QStringLiteral("金额")) row << QStringLiteral("300,150");
        else row << QString();
    }
    return row;
}

// 转账支票, then 进账单 with `margin`, in the given column order.
Table twoTemplates(const QString& margin, const QStringList& order = TEMPLATE_FIELDS)
{
    // selectColumns moves whole columns, so a reversed order gives the same templates in another
    // layout. The margin is text, left then top, as in "30,20".
    return Table::fromRows(TEMPLATE_FIELDS,
                           {templateRow(QStringLiteral("转账支票"), QStringLiteral("15,25")),
                            templateRow(QStringLiteral("进账单"), margin)})
        .selectColumns(order);
}

// Hidden files are listed too, so a temporary file left by a write that broke off is noticed even
// if its name starts with a dot.
QStringList dataFolder()
{
    return QDir(QStringLiteral("data")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The dialog of 进账单 with the margins 30 and 20, 保存边距 as given.
std::unique_ptr<MyDy> openWithMargins(bool keep, PrintData data = billData())
{
    // 30 and 20 are the margins of billData the other way round. Storing the PrintData's values
    // instead of the edited ones would give "20,30" and fail the comparison.
    auto dy = std::make_unique<MyDy>(nullptr, nullptr, std::move(data));
    dy->dy_kk_zbj->setValue(30);
    dy->dy_kk_sbj->setValue(20);
    dy->dy_fxk_bcbj->setChecked(keep);
    return dy;
}

}  // namespace

TEST_F(PrintDialog, TickedMarginsBecomeTheBillsTemplateMarginAfterTheJob)
{
    // A stored file may have its columns in any order. Running both ways shows that the margin is
    // found by its column name and that the file keeps its own order when it is written back.
    const QStringList reversed(TEMPLATE_FIELDS.rbegin(), TEMPLATE_FIELDS.rend());
    for (const QStringList& order : {TEMPLATE_FIELDS, reversed}) {
        SCOPED_TRACE(order.first().toStdString() + " first");
        writeTableFile(file_zfzb, twoTemplates(QStringLiteral("0,0"), order));
        const QByteArray before = kivtest::fileBytes(file_zfzb);
        auto dy = openWithMargins(true);
        dy->dy_fxk_mrsz->setChecked(true);
        // False until the hook has seen the old bytes at endDoc, so a job without endDoc cannot
        // pass. The margins may be written only after the document has ended, or a failed print
        // would change the template.
        bool unchangedAtEndDoc = false;
        printer.onCall = [&](const QString& call) {
            if (call == "endDoc") unchangedAtEndDoc = kivtest::fileBytes(file_zfzb) == before;
        };
        dialogs.shown.clear();
        dy->dy_dy_an->click();
        // The hook refers to locals of this round, so it is removed before they go out of scope.
        printer.onCall = nullptr;
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});
        EXPECT_TRUE(unchangedAtEndDoc);
        // Every cell of every row as it was, in the stored column order, but 进账单's margin.
        EXPECT_TRUE(readTableFile(file_zfzb) == twoTemplates(QStringLiteral("30,20"), order));
        EXPECT_EQ(readTableFile(file_mrsz).row(0), (QStringList{"打印机A", "宋体", "16", "横向"}));
        EXPECT_EQ(dataFolder().size(), 3) << dataFolder().join(" ").toStdString();  // faces, defaults, templates
    }
}

TEST_F(PrintDialog, MarginsStayAsStoredUnlessATickedJobEnds)
{
    // The template changes only if the box is ticked and the job reaches its end; each case breaks
    // one of these. The file is compared byte by byte, so even writing back the same content would
    // fail.
    struct Case {
        const char* what;
        bool keep;
        int records;
        QSet<QString> failing;
        const char* shown;
    };
    const Case cases[] = {
        {"not ticked", false, 2, {}, "打印完成！"},
        {"a page fails", true, 2, {"startPage"}, "打印失败:\nstartPage 失败"},
        {"the printer refuses the job", true, 2, {"openPrinter"}, "打印失败:\nopenPrinter 失败"},
        {"nothing to print", true, 0, {}, "计算打印数据失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTableFile(file_zfzb, twoTemplates(QStringLiteral("0,0")));
        const QByteArray before = kivtest::fileBytes(file_zfzb);
        auto dy = openWithMargins(c.keep, billData(c.records));
        // Set after the dialog is open and cleared after the click, so the failure touches the job
        // alone and not the opening of this dialog or the next.
        printer.failing = c.failing;
        dialogs.shown.clear();
        dy->dy_dy_an->click();
        printer.failing.clear();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{QString::fromUtf8(c.shown)});
        EXPECT_EQ(kivtest::fileBytes(file_zfzb), before);
    }
}

TEST_F(PrintDialog, MarginsThatCannotBeKeptAreNamedAndThePrintStillCounts)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool diskFull;
        const char* reason;
    };
    // Each case gives a different reason in the box. The first keeps just row 0, 转账支票, so the file
    // is sound but has no row for the bill; the margins must not be added as a new template or put
    // into the other bill's row.
    const Case cases[] = {
        {"the bill's template is gone",
         [] { writeTableFile(file_zfzb, twoTemplates(QStringLiteral("0,0")).filtered([](int r) { return r == 0; })); },
         false, "坐标数据中已没有“进账单”"},
        {"the file is damaged",
         [] {
             QFile f(file_zfzb);
             f.open(QIODevice::WriteOnly);
             f.write("not a table");
         },
         false, "data/zfzb.feather"},
        {"there is no file", [] { QFile::remove(file_zfzb); }, false, "文件不存在"},
        {"the file cannot be written", [] { writeTableFile(file_zfzb, twoTemplates(QStringLiteral("0,0"))); }, true,
         "data/zfzb.feather"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // An optional keeps a missing file apart from an empty one: a file that was not there must
        // not be created by the attempt to save.
        const std::optional<QByteArray> before =
            QFile::exists(file_zfzb) ? std::optional<QByteArray>(kivtest::fileBytes(file_zfzb)) : std::nullopt;
        auto dy = openWithMargins(true);
        // Taken after the dialog is open, because opening may itself write the font table, which
        // would otherwise look like something left by the failed save.
        const QStringList files = dataFolder();
        dialogs.shown.clear();
        printer.log.clear();
        {
            // The limit holds just for the click and ends with this block, before the checks run.
            // 100 bytes are too few for the template table, so the write breaks off part way and
            // the old file has to survive it.
            std::optional<kivtest::FileSizeLimit> full;
            if (c.diskFull) full.emplace(100);
            dy->dy_dy_an->click();
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.last().icon, UserDialogs::Icon::Warning);
        EXPECT_EQ(dialogs.last().title, "提示");
        const QString text = dialogs.last().text;
        EXPECT_TRUE(text.startsWith("打印完成，但边距未能保存:\n") && text.contains(QString::fromUtf8(c.reason)))
            << text.toStdString();
        EXPECT_EQ(printer.count("endDoc"), 1);
        if (before)
            EXPECT_EQ(kivtest::fileBytes(file_zfzb), *before);
        else
            EXPECT_FALSE(QFile::exists(file_zfzb));
        EXPECT_EQ(dataFolder(), files);  // no half-written file left behind
    }
}

// The main window's print command builds each dialog from the stored template.
TEST_F(PrintDialog, NextDialogFromThePrintCommandStartsFromTheKeptMargins)
{
    // Without the tick the edited 30 and 20 are used for that one job and the next dialog is back
    // at the stored 10 and 20.
    struct Case {
        bool keep;
        int zbj, sbj;
        const char* stored;
    };
    const Case cases[] = {{true, 30, 20, "30,20"}, {false, 10, 20, "10,20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep ? "ticked" : "not ticked");
        writeTableFile(file_zfzb, twoTemplates(QStringLiteral("10,20")));
        MyKiv w;
        w.t1_bgk->setColumnCount(RECORD_FIELDS.size());
        w.t1_bgk->setHorizontalHeaderLabels(RECORD_FIELDS);
        w.t1_bgk->setRowCount(1);
        const QStringList record{"进账单", "出票甲", "2024-05-06", "1,234.56", "付款乙|6222|工行|1021", "收款丙", "货款", ""};
        // The table widget takes ownership of each item, so nothing has to be deleted here.
        for (int col = 0; col < record.size(); ++col) w.t1_bgk->setItem(0, col, new QTableWidgetItem(record[col]));
        w.t1_bgk->selectionModel()->select(w.t1_bgk->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

        dialogs.shown.clear();
        w.t1_an_dy->click();
        auto* first = qobject_cast<MyDy*>(w.dy_window.data());
        ASSERT_NE(first, nullptr) << dialogs.messageTexts().join("\n").toStdString();
        EXPECT_EQ(first->dy_kk_zbj->value(), 10);
        first->dy_kk_zbj->setValue(30);
        first->dy_kk_sbj->setValue(20);
        first->dy_fxk_bcbj->setChecked(c.keep);
        // Ticked in both cases, which shows that storing the printer defaults does not keep the
        // margins along with them.
        first->dy_fxk_mrsz->setChecked(true);
        first->dy_dy_an->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});
        first->close();
        // close() merely schedules the deletion, and no event loop runs here to carry it out.
        // Sending the deferred deletes by hand destroys the dialog, so that dy_window turns null
        // and the next click has to build a new one from the file.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w.dy_window.isNull());

        w.t1_an_dy->click();
        auto* next = qobject_cast<MyDy*>(w.dy_window.data());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->dy_kk_zbj->value(), c.zbj);
        EXPECT_EQ(next->dy_kk_sbj->value(), c.sbj);
        next->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The template page shows the stored margin once it loads the file.
        w.t0_an_zfzb->click();
        // The column is looked up by name, and its header is checked before the cells are read, so
        // a change of the field order cannot make the test compare another column.
        const int margin = TEMPLATE_FIELDS.indexOf(QStringLiteral("整体边距"));
        ASSERT_EQ(w.t4_bgk->rowCount(), 2);
        ASSERT_EQ(w.t4_bgk->horizontalHeaderItem(margin)->text(), "整体边距");
        EXPECT_EQ(w.t4_bgk->item(1, 0)->text(), "进账单");
        EXPECT_EQ(w.t4_bgk->item(1, margin)->text(), QString::fromUtf8(c.stored));
        // The other bill's margin is unchanged: saving touches one row alone.
        EXPECT_EQ(w.t4_bgk->item(0, margin)->text(), "15,25");
    }
}
