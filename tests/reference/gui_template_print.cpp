// A template imported from a LibreOffice workbook prints a record at its coordinates: the
// printer layer's PDF mode, read back with pdftotext -bbox.
#include "main_window/mykiv.h"
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "../print_dialog/pdf_words.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <memory>

namespace {

constexpr int kDpi = 600;  // printer scale 6.0: one hundredth of an inch is 6 device pixels
const QString kPrinter = QStringLiteral("Kivaro PDF");

}  // namespace

TEST(TemplatePrint, ImportedTemplatePrintsARecordAtItsCoordinates)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    kivtest::ScriptedDialogs dialogs;
    const QString pdf = work.file("out.pdf");
    kiv::QtPrinterSystem layer(kPrinter, pdf, kDpi);
    kiv::PrinterSystem::install(&layer);

    MyKiv w;
    w.t0_an_zfzb->click();
    dialogs.shown.clear();
    dialogs.fileAnswers << kivtest::testFixture("reference/templates_libreoffice.xlsx");
    w.t4_an_dr->click();
    ASSERT_EQ(dialogs.messageTexts(), QStringList{"共导入1条数据！"});

    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    kiv::writeTableFile(kiv::file_data, kiv::Table::fromRows(kiv::RECORD_FIELDS,
                                                             {{"进账单", "出票甲", today, "1,234.56", "", "", "货款", ""}}));
    w.t0_an_sjlr->click();
    ASSERT_EQ(w.t1_bgk->rowCount(), 1);
    w.t1_bgk->selectRow(0);
    w.t1_an_dy->click();
    auto* dy = qobject_cast<MyDy*>(w.dy_window.data());
    ASSERT_NE(dy, nullptr);
    EXPECT_EQ(dy->dy_kk_zbj->value(), 10);
    EXPECT_EQ(dy->dy_kk_sbj->value(), 20);
    dy->dy_kk_dyj->setCurrentText(kPrinter);
    dy->dy_kk_zy->setCurrentText("宋体");
    dialogs.shown.clear();
    dy->dy_dy_an->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});
    dy->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kiv::PrinterSystem::install(nullptr);

    // Device pixel = (template position + margin) * 6; pdftotext reports points.
    struct Expected {
        QString text;
        int x, y;  // hundredths of an inch, as in the workbook
    };
    const Expected expected[] = {
        {"出票甲", 100, 50}, {"货款", 100, 300}, {"6", 700, 150}, {"5", 660, 150},
        {"4", 620, 150},     {"3", 580, 150},    {"2", 540, 150}, {"1", 500, 150},
    };
    const kivtest::PdfPage words = kivtest::pdfWords(pdf).value(0);
    const double pt = 72.0 / kDpi;
    // pdftotext's yMin is the baseline less the font's design ascent, which differs from the
    // cell's ascent by a fixed amount for one face and size: every word shares that offset.
    std::optional<double> yOffset;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const kivtest::PdfWord* it = kivtest::findWord(words, e.text);
        ASSERT_NE(it, nullptr);
        EXPECT_NEAR(it->xMin, (e.x + 10) * 6 * pt, 0.5 * pt);
        const double offset = it->yMin - (e.y + 20) * 6 * pt;
        if (!yOffset) yOffset = offset;
        EXPECT_NEAR(offset, *yOffset, 0.5 * pt);
    }
    ASSERT_TRUE(yOffset.has_value());
    EXPECT_LT(std::abs(*yOffset), 12.0);  // a part of one line, never a shift of the page
}
