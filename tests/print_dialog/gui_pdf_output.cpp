// The print job on the PDF output mode of the Qt printer layer: pdftotext -bbox shows where
// each text landed, pdfinfo the document's title, pages and page size.
//
// Tolerance: half a device pixel, 0.06 pt at 600 dpi. pdftotext gives a word's xMin at the
// origin of its first glyph (the advance box, not the ink), so xMin = X * 72 / dpi. Its yMin
// is the baseline minus the font's ascent as the PDF font descriptor states it, which is the
// design ascent the layer used to put the baseline below Y, so yMin = Y * 72 / dpi. What is
// left is the 26.6 fixed point of the font engine and the six decimals of the output.
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

using namespace kiv;

namespace {

constexpr int kDpi = 600;
constexpr double kHalfPixelPt = 0.5 * 72.0 / kDpi;
const QString kPrinter = QStringLiteral("Kivaro PDF");

struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
using Page = QVector<Word>;

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QVector<Page> wordsOf(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVector<Page> pages;
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.push_back({});
            continue;
        }
        if (pages.isEmpty()) continue;
        // One CJK font maps 黑 and the radical ⿊ to one glyph; compare the compatible forms.
        pages.last().push_back(Word{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                    m.captured(4).toDouble(), m.captured(5).normalized(QString::NormalizationForm_KC)});
    }
    return pages;
}

QString infoField(const QString& pdf, const QString& field)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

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

const Word* find(const Page& page, const QString& text)
{
    for (const Word& w : page)
        if (w.text == text) return &w;
    return nullptr;
}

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

    const QVector<Page> pages = wordsOf(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].isEmpty()) << "the record without texts gives a blank page";

    const int sign = extentIn("宋体", 96, "¥", work.file("scratch.pdf"));
    const int one = extentIn("宋体", 96, "1", work.file("scratch.pdf"));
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
        const Word* w = find(pages[0], e.text);
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, e.x * pt, kHalfPixelPt);
        EXPECT_NEAR(w->yMin, e.y * pt, kHalfPixelPt);
    }
    EXPECT_EQ(pages[0].size(), 4);

    // The last digit starts at the template's X: the word ends one advance of "2" after it.
    const Word* overflow = find(pages[0], "¥12");
    ASSERT_NE(overflow, nullptr);
    QtPrinterSystem probe(kPrinter, work.file("scratch.pdf"), kDpi);
    const auto dc = probe.createDC(kPrinter);
    const DeviceFont f = fontForDevice("宋体", 96, FW_NORMAL, probe.printerOf(dc));
    const double advance2 = QFontMetricsF(f.font, probe.printerOf(dc)).horizontalAdvance("2");
    EXPECT_NEAR(overflow->xMax / pt - advance2, 2400, 0.5);
    probe.deleteDC(dc);

    EXPECT_EQ(infoField(pdf, "Title"), "打印文档");
    EXPECT_EQ(infoField(pdf, "Pages"), "2");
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
        const QStringList size = infoField(pdf, "Page size").split(' ');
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
}
