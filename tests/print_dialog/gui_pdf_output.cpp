// The print job on the PDF output mode of the Qt printer layer: pdftotext -bbox shows where
// each text landed, pdfinfo the document's title, pages and page size.
//
// Tolerance: half a device pixel, 0.06 pt at 600 dpi. pdftotext gives a word's xMin at the
// origin of its first glyph (the advance box, not the ink), so xMin = X * 72 / dpi. Its yMin
// is the baseline minus the font's design ascent as the PDF font descriptor states it; the
// layer puts the baseline the cell's ascent below Y, so yMin = (Y + ascent - design ascent)
// * 72 / dpi. What is left is the 26.6 fixed point of the font engine and the six decimals
// of the output.
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "pdf_words.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

using namespace kiv;
using namespace kivtest;

namespace {

constexpr int kDpi = 600;
constexpr double kHalfPixelPt = 0.5 * 72.0 / kDpi;
const QString kPrinter = QStringLiteral("Kivaro PDF");

// Widths as the layer measures them: the same font, height and device as the job's.
int extentIn(const QString& face, int height, const QString& text, const QString& scratchFile)
{
    QtPrinterSystem layer(kPrinter, scratchFile, kDpi);
    const auto dc = layer.createDC(kPrinter);
    const auto font = layer.createFont(face, height, FW_NORMAL);
    layer.selectFont(dc, font);
    const int w = layer.textExtent(dc, text);
    layer.deleteDC(dc);
    layer.deleteFont(font);
    return w;
}

class PdfOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
        work.makeDataFolder();
        pdf = work.file("out.pdf");
        layer = std::make_unique<QtPrinterSystem>(kPrinter, pdf, kDpi);
        PrinterSystem::install(layer.get());
    }
    void TearDown() override { PrinterSystem::install(nullptr); }

    std::unique_ptr<MyDy> openDialog(int maxCols)
    {
        PrintData d;
        d.max_cols = maxCols;
        return std::make_unique<MyDy>(nullptr, nullptr, d);
    }

    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<QtPrinterSystem> layer;
    QString pdf;
};

}  // namespace

TEST_F(PdfOutput, EveryTextLandsAtItsDevicePosition)
{
    auto dy = openDialog(6);  // overflow box "万"
    ASSERT_EQ(dy->msb_je, QStringLiteral("万"));
    ASSERT_EQ(dy->dy_kk_dyj->currentText(), kPrinter);
    dy->dy_kk_zy->setCurrentText(QStringLiteral("宋体"));
    dy->dy_kk_zh->setValue(16);  // 96 px at 600 dpi
    dy->dy_dxk_h->setChecked(true);

    const QStringList columns = {"收款单位", "万", "用途", "用途_L2"};
    const PrintTable table = Table::fromRows(
        columns, {{"600,480,收款单位测试", "2400,900,¥12", "600,1200,第一行文字", "600,1296,第二行"},
                  {"600,480,", "2400,900,", "600,1200,", "600,1296,"}});
    dy->do_print(table);
    ASSERT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});

    const QVector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].isEmpty()) << "the record without texts gives a blank page";

    const int sign = extentIn("宋体", 96, "¥", work.file("scratch.pdf"));
    const int one = extentIn("宋体", 96, "1", work.file("scratch.pdf"));
    QtPrinterSystem probe(kPrinter, work.file("scratch.pdf"), kDpi);
    const auto dc = probe.createDC(kPrinter);
    const DeviceFont f = fontForDevice("宋体", 96, FW_NORMAL, probe.printerOf(dc));
    QFont design = f.font;
    design.setPixelSize(10000);
    const double designAscent = QFontMetricsF(design, probe.printerOf(dc)).ascent() / 10000 * f.font.pixelSize();
    struct Expected {
        QString text;
        int x, y;
    };
    const Expected expected[] = {
        {"收款单位测试", 600, 480},
        {"第一行文字", 600, 1200},
        {"第二行", 600, 1296},
        // Right-aligned: the sign and the leading digit go left of X, so "2" starts at X.
        {"¥12", 2400 - sign - one, 900},
    };
    const double pt = 72.0 / kDpi;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const PdfWord* w = findWord(pages[0], e.text);
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, e.x * pt, kHalfPixelPt);
        EXPECT_NEAR(w->yMin, (e.y + f.ascent - designAscent) * pt, kHalfPixelPt);
    }
    EXPECT_EQ(pages[0].size(), 4);

    // The last digit starts at the template's X: the word ends one advance of "2" after it.
    const PdfWord* overflow = findWord(pages[0], "¥12");
    ASSERT_NE(overflow, nullptr);
    const double advance2 = QFontMetricsF(f.font, probe.printerOf(dc)).horizontalAdvance("2");
    EXPECT_NEAR(overflow->xMax / pt - advance2, 2400, 0.5);
    probe.deleteDC(dc);

    EXPECT_EQ(pdfInfoField(pdf, "Title"), "打印文档");
    EXPECT_EQ(pdfInfoField(pdf, "Pages"), "2");
}

TEST_F(PdfOutput, ZongPrintsLandscapeHengPortrait)
{
    struct Case {
        bool zong;
        bool landscape;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.zong ? "纵向" : "横向");
        QFile::remove(pdf);
        auto dy = openDialog(0);
        (c.zong ? dy->dy_dxk_z : dy->dy_dxk_h)->setChecked(true);
        dy->do_print(Table::fromRows({"用途"}, {{"100,100,方向"}}));
        const QStringList size = pdfInfoField(pdf, "Page size").split(' ');
        ASSERT_GE(size.size(), 3);
        const double w = size[0].toDouble();
        const double h = size[2].toDouble();
        EXPECT_EQ(w > h, c.landscape) << size.join(' ').toStdString();
    }
}

TEST_F(PdfOutput, NamesTheSystemDoesNotListAreRefused)
{
    EXPECT_THROW(layer->openPrinter(QStringLiteral("别的打印机"), true), Error);
    EXPECT_THROW(layer->createDC(QStringLiteral("别的打印机")), Error);
    EXPECT_THROW(layer->openPrinter(QString(), false), Error);
}

TEST_F(PdfOutput, FontCellHeightIsTheRequestedHeight)
{
    const auto dc = layer->createDC(kPrinter);
    QPrinter* device = layer->printerOf(dc);
    EXPECT_EQ(layer->logPixelsX(dc), kDpi);
    for (const char* face : {"宋体", "黑体", "楷体", "仿宋"}) {
        for (int height : {22, 96, 240}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
            const DeviceFont f = fontForDevice(QString::fromUtf8(face), height, FW_NORMAL, device);
            EXPECT_FALSE(f.font.kerning());
            // The em is whole pixels, so the cell misses by at most half an em pixel's share.
            const double cellPerEm = (f.ascent + f.descent) / f.font.pixelSize();
            EXPECT_NEAR(f.ascent + f.descent, height, cellPerEm / 2 + 1e-9);
        }
    }
    // A negative height is the em itself.
    EXPECT_EQ(fontForDevice("宋体", -50, FW_NORMAL, device).font.pixelSize(), 50);
    layer->deleteDC(dc);
}

TEST(FaceNames, WindowsFacesMapToInstalledCjkFamilies)
{
    const QStringList installed = QFontDatabase().families();
    for (const char* face : {"宋体", "黑体", "楷体", "仿宋"}) {
        const QString family = installedFamilyFor(QString::fromUtf8(face));
        EXPECT_TRUE(installed.contains(family, Qt::CaseInsensitive)) << face << " -> " << family.toStdString();
    }
    EXPECT_EQ(installedFamilyFor(QStringLiteral("Some Face")), "Some Face");
    // Where the bill's own face is installed it wins over any stand-in.
    EXPECT_EQ(familyAmong("宋体", {"Noto Serif CJK SC", "宋体"}), "宋体");
    EXPECT_EQ(familyAmong("Microsoft YaHei", {"microsoft yahei", "Noto Sans CJK SC"}), "Microsoft YaHei");
    EXPECT_EQ(familyAmong("SimSun", {"AR PL UMing CN", "Noto Serif CJK SC"}), "Noto Serif CJK SC");
    EXPECT_EQ(familyAmong("楷体", {"Noto Serif CJK SC"}), "Noto Serif CJK SC");
    EXPECT_EQ(familyAmong("仿宋", {}), "仿宋");
}

// A height is the character cell of the Windows face, which for the Chinese faces is one
// em: the substitute's em is the height, so each face's ideograph comes out as tall as its
// design makes it at that em (3%), inside the cell, whichever family stands in.
TEST_F(PdfOutput, ChineseFacesPrintAtAnEmOfTheCellHeight)
{
    const QStringList faces = {"宋体", "黑体", "楷体", "仿宋"};
    const QString ideograph = QStringLiteral("国");
    constexpr int kHeight = 240;  // 40 hundredths of an inch at 600 dpi
    constexpr int kTop = 600;
    const auto printer = layer->openPrinter(kPrinter, true);
    const auto dc = layer->createDC(kPrinter);
    QVector<double> designInkPerEm;
    layer->startDoc(dc, QStringLiteral("打印文档"));
    layer->startPage(dc);
    QVector<PrinterSystem::Handle> fonts;
    for (int i = 0; i < faces.size(); ++i) {
        fonts << layer->createFont(faces[i], kHeight, FW_NORMAL);
        layer->selectFont(dc, fonts.last());
        layer->textOut(dc, 600 + 600 * i, kTop, ideograph);
        QFont design = fontForDevice(faces[i], kHeight, FW_NORMAL, layer->printerOf(dc)).font;
        design.setPixelSize(10000);
        designInkPerEm << QFontMetricsF(design, layer->printerOf(dc)).tightBoundingRect(ideograph).height() / 10000;
    }
    layer->endPage(dc);
    layer->endDoc(dc);
    layer->deleteDC(dc);
    layer->closePrinter(printer);
    for (auto f : fonts) layer->deleteFont(f);

    const QImage page = renderPage(pdf, 1, kDpi, work.file("page"));
    ASSERT_FALSE(page.isNull());
    for (int i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(faces[i].toStdString());
        const QRect ink = inkBox(page, QRect(600 + 600 * i - 100, kTop - 200, 500, kHeight + 400), 128);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.height(), designInkPerEm[i] * kHeight, 0.03 * designInkPerEm[i] * kHeight);
        EXPECT_GE(ink.top(), kTop - 0.03 * kHeight);
        EXPECT_LE(ink.bottom(), kTop + kHeight);
    }
}

// GDI draws a text with the top of its character cell at Y, and the Chinese Windows faces
// have their baseline 220/256 of that one-em cell below its top: a stand-in family must put
// its glyphs on that baseline. The baseline is read off the ink: Qt draws the same glyph at
// the same em on a known baseline, and the page's ink of it must sit at that offset.
TEST(StandInFaces, GlyphsSitOnTheBaselineOfTheWindowsFace)
{
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    kivtest::ScopedWorkDir work;
    const QStringList faces = {"宋体", "黑体", "楷体", "仿宋"};
    const QStringList texts = {"H", "国"};
    constexpr int kOversample = 8;  // the page is read at 8 times the printer's resolution
    for (int dpi : {300, 600, 1200}) {
        const int height = qRound(16 * dpi / 100.0);  // the dialog's default size 16
        const QString pdf = work.file(QStringLiteral("baseline%1.pdf").arg(dpi));
        QtPrinterSystem layer(kPrinter, pdf, dpi);
        struct Drawn {
            QString face, text;
            QPoint at;
            QFont font;
        };
        QVector<Drawn> drawn;
        QVector<PrinterSystem::Handle> fonts;
        const auto dc = layer.createDC(kPrinter);
        layer.startDoc(dc, QStringLiteral("打印文档"));
        layer.startPage(dc);
        for (int i = 0; i < faces.size(); ++i) {
            fonts << layer.createFont(faces[i], height, FW_NORMAL);
            layer.selectFont(dc, fonts.last());
            const QFont font = fontForDevice(faces[i], height, FW_NORMAL, layer.printerOf(dc)).font;
            for (int j = 0; j < texts.size(); ++j) {
                const QPoint at(dpi * (1 + j), dpi * (1 + i) + 7 * i);
                layer.textOut(dc, at.x(), at.y(), texts[j]);
                drawn.push_back({faces[i], texts[j], at, font});
            }
        }
        layer.endPage(dc);
        layer.endDoc(dc);
        layer.deleteDC(dc);
        for (auto f : fonts) layer.deleteFont(f);

        const int k = kOversample;
        for (const Drawn& d : drawn) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3 dpi").arg(d.face, d.text).arg(dpi).toStdString());
            EXPECT_EQ(d.font.pixelSize(), height) << "the em is the cell height";

            const QRect area((d.at.x() - height / 2) * k, (d.at.y() - height / 2) * k, 2 * height * k,
                             2 * height * k);
            const QImage page = renderArea(pdf, 1, dpi * k, area, work.file("area"));
            ASSERT_FALSE(page.isNull());
            const QRect ink = inkBox(page, QRect(), 255);
            ASSERT_FALSE(ink.isEmpty());

            QImage reference(2 * height * k, 3 * height * k, QImage::Format_RGB32);
            reference.fill(Qt::white);
            const int referenceBaseline = 2 * height * k;
            {
                QPainter painter(&reference);
                QFont f = d.font;
                f.setPixelSize(height * k);
                painter.setFont(f);
                painter.setPen(Qt::black);
                painter.drawText(QPointF(height * k / 2.0, referenceBaseline), d.text);
            }
            const QRect referenceInk = inkBox(reference.convertToFormat(QImage::Format_Grayscale8), QRect(), 255);
            ASSERT_FALSE(referenceInk.isEmpty());

            // Both edges of the ink: the bottom gives the baseline, the top the em too.
            const double expected = d.at.y() + 220.0 / 256 * height;
            const double fromBottom = double(area.top() + ink.bottom() - referenceInk.bottom() + referenceBaseline) / k;
            const double fromTop = double(area.top() + ink.top() - referenceInk.top() + referenceBaseline) / k;
            EXPECT_NEAR(fromBottom, expected, 0.5);
            EXPECT_NEAR(fromTop, expected, 0.5);
        }
    }
}

namespace {

// The page content streams of a PDF that Qt wrote, inflated.
QByteArrayList contentStreams(const QByteArray& pdf)
{
    QByteArrayList out;
    int at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        const int begin = at + 7;
        const int end = pdf.indexOf("endstream", begin);
        if (end < 0) break;
        const int dict = pdf.lastIndexOf("<<", at);
        const QByteArray head = pdf.mid(dict, at - dict);
        QByteArray body = pdf.mid(begin, end - begin);
        if (head.contains("/FlateDecode")) {
            // qUncompress wants the inflated size first; an upper bound does.
            const quint32 bound = 64u << 20;
            body.prepend(char(bound & 0xff)).prepend(char((bound >> 8) & 0xff)).prepend(char((bound >> 16) & 0xff))
                .prepend(char(bound >> 24));
            body = qUncompress(body);
        }
        if (!head.contains("/Subtype") && !head.contains("/Length1")) out << body;
        at = end;
    }
    return out;
}

}  // namespace

// As GDI's TextOut: one glyph a character, no ligature for "ff" or "fi".
TEST_F(PdfOutput, LatinLettersPrintOneGlyphEach)
{
    const QString text = QStringLiteral("office fifty");
    const auto dc = layer->createDC(kPrinter);
    const auto font = layer->createFont(QStringLiteral("宋体"), 96, FW_NORMAL);
    layer->startDoc(dc, QStringLiteral("打印文档"));
    layer->selectFont(dc, font);
    layer->startPage(dc);
    layer->textOut(dc, 600, 600, text);
    layer->endPage(dc);
    layer->endDoc(dc);
    layer->deleteDC(dc);
    layer->deleteFont(font);

    // Qt writes each glyph with its own "Tj".
    int glyphs = 0;
    for (const QByteArray& s : contentStreams(fileBytes(pdf))) glyphs += s.count(" Tj");
    EXPECT_EQ(glyphs, text.size());
    const QVector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 2);
    EXPECT_EQ(pages[0][0].text, "office");
}

// Device (0, 0) is the corner of what the printer can print, whatever margins the page has.
TEST(PrintableArea, DeviceOriginIsTheCornerOfThePrintersMinimumMargins)
{
    struct Case {
        QMarginsF minimum;  // points
        QMarginsF margins;
        QPageLayout::Orientation orientation;
        int dpi;
        QPoint origin;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, QPageLayout::Portrait, 600, {0, 0}},
        {{12, 18, 12, 18}, {12, 18, 12, 18}, QPageLayout::Portrait, 600, {100, 150}},
        {{12, 18, 12, 18}, {72, 72, 72, 72}, QPageLayout::Portrait, 600, {100, 150}},  // Qt's own margins don't count
        {{9, 9, 9, 9}, {9, 9, 9, 9}, QPageLayout::Landscape, 300, {38, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const QPageLayout layout(QPageSize(QPageSize::A4), c.orientation, c.margins, QPageLayout::Point, c.minimum);
        EXPECT_EQ(printableOrigin(layout, c.dpi), c.origin);
        QPageLayout full = layout;
        full.setMode(QPageLayout::FullPageMode);
        EXPECT_EQ(printableOrigin(full, c.dpi), c.origin);
    }
}

// The file mode delivers like a printer: the whole document or nothing, never half of it.
TEST_F(PdfOutput, ADocumentNotEndedLeavesNoFile)
{
    const auto dc = layer->createDC(kPrinter);
    layer->startDoc(dc, QStringLiteral("打印文档"));
    layer->startPage(dc);
    layer->textOut(dc, 600, 600, QStringLiteral("第一页"));
    layer->endPage(dc);
    layer->deleteDC(dc);
    EXPECT_FALSE(QFile::exists(pdf));

    const auto whole = layer->createDC(kPrinter);
    layer->startDoc(whole, QStringLiteral("打印文档"));
    layer->startPage(whole);
    layer->endPage(whole);
    EXPECT_FALSE(QFile::exists(pdf)) << "written only once the document ended";
    layer->endDoc(whole);
    EXPECT_EQ(pdfInfoField(pdf, "Pages"), "1");
    layer->deleteDC(whole);
}

// Some print engines cannot drop a document they have begun (Qt's Windows engine ends it on
// abort): the printer sees a document only once it has ended, each page as it was drawn.
TEST_F(PdfOutput, ThePrinterSeesADocumentOnlyOnceItEnded)
{
    const auto dc = layer->createDC(kPrinter);
    const auto small = layer->createFont(QStringLiteral("宋体"), 96, FW_NORMAL);
    const auto large = layer->createFont(QStringLiteral("宋体"), 192, FW_NORMAL);
    layer->startDoc(dc, QStringLiteral("打印文档"));
    const QStringList texts = {QStringLiteral("第一行"), QStringLiteral("第二行")};
    for (int page = 0; page < 2; ++page) {
        layer->startPage(dc);
        layer->selectFont(dc, page == 0 ? small : large);
        layer->textOut(dc, 600, 600, texts[page]);
        layer->endPage(dc);
        EXPECT_FALSE(layer->printerOf(dc)->paintingActive()) << "page " << page + 1;
    }
    layer->endDoc(dc);
    layer->deleteDC(dc);
    layer->deleteFont(small);
    layer->deleteFont(large);

    const QVector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(pages[page].size(), 1);
        EXPECT_EQ(pages[page][0].text, texts[page]);
    }
    // Each page kept the font it was drawn in.
    const double h1 = pages[0][0].yMax - pages[0][0].yMin;
    const double h2 = pages[1][0].yMax - pages[1][0].yMin;
    EXPECT_NEAR(h2, 2 * h1, 0.05 * h1);
}

// File and printer set up their pages alike: the whole paper, no margins of Qt's (Qt's
// Windows engine starts a full page at its margins), in the job's orientation.
TEST(PageSetUp, FileAndPrinterPagesAreTheWholePaperWithoutMargins)
{
    const QString queue = qEnvironmentVariable("KIV_CUPS_QUEUE", QStringLiteral("Kivaro_PDF"));
    kivtest::ScopedWorkDir work;
    QtPrinterSystem file(kPrinter, work.file("out.pdf"), kDpi);
    QtPrinterSystem system;
    struct Case {
        QtPrinterSystem* layer;
        QString printer;
    };
    QVector<Case> cases = {{&file, kPrinter}};
    if (system.enumPrinters().contains(queue)) cases.push_back({&system, queue});
    for (const Case& c : cases) {
        for (int orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
            SCOPED_TRACE(c.printer.toStdString() + " " + std::to_string(orientation));
            const auto printer = c.layer->openPrinter(c.printer, true);
            c.layer->setPageOrientation(printer, orientation);
            const auto dc = c.layer->createDC(c.printer);
            const QPageLayout page = c.layer->printerOf(dc)->pageLayout();
            EXPECT_EQ(page.mode(), QPageLayout::FullPageMode);
            EXPECT_TRUE(page.margins(QPageLayout::Point).isNull()) << page.margins(QPageLayout::Point).left();
            EXPECT_EQ(page.orientation(),
                      orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
            c.layer->deleteDC(dc);
            c.layer->closePrinter(printer);
        }
    }
}
