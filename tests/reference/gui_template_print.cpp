// A template imported from a LibreOffice workbook prints a record at its coordinates: the
// printer layer's PDF mode, read back with pdftotext -bbox.
#include "main_window/mykiv.h"
#include "platform/printing_qt.h"
#include "platform/xlsx.h"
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
#include <functional>
#include <optional>
#include <memory>

namespace {

constexpr int kDpi = 600;  // printer scale 6.0: one hundredth of an inch is 6 device pixels
// Used both to create the printer layer and to choose the printer in the dialog, so the two must
// be the same text.
const QString kPrinter = QStringLiteral("Kivaro PDF");

// The print dialog the records page opened prints on the PDF printer, after `adjust`, and
// closes.
void printInOpenDialog(MyKiv& w, kivtest::ScriptedDialogs& dialogs, const std::function<void(MyDy&)>& adjust = {})
{
    // The cast gives null when no print dialog is open. The failure then prints the messages shown
    // so far, which usually tell why it did not open.
    auto* dy = qobject_cast<MyDy*>(w.dy_window.data());
    ASSERT_NE(dy, nullptr) << dialogs.messageTexts().join("\n").toStdString();
    dy->dy_kk_dyj->setCurrentText(kPrinter);
    if (adjust) adjust(*dy);
    // Cleared after the adjustment, so that only what printing itself reports is compared.
    dialogs.shown.clear();
    dy->dy_dy_an->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});
    dy->close();
    // No event loop runs in the test, so deletions posted by closing are carried out here, before
    // the caller opens another dialog or takes the printer layer away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(TemplatePrint, ImportedTemplatePrintsARecordAtItsCoordinates)
{
    // The positions can only be read back with pdftotext, so without it the test is skipped and
    // not failed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    kivtest::ScriptedDialogs dialogs;
    const QString pdf = work.file("out.pdf");
    kiv::QtPrinterSystem layer(kPrinter, pdf, kDpi);
    // Only the address of a local object is handed over. It is taken out again once printing is
    // done, before the object goes out of scope.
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
    // A fatal check inside the helper only returns from the helper; this wrapper makes it end the
    // test too. The margins of 10 and 20 checked here are the ones added to the expected positions
    // further down.
    ASSERT_NO_FATAL_FAILURE(printInOpenDialog(w, dialogs, [](MyDy& dy) {
        EXPECT_EQ(dy.dy_kk_zbj->value(), 10);
        EXPECT_EQ(dy.dy_kk_sbj->value(), 20);
        dy.dy_kk_zy->setCurrentText("宋体");
    }));
    kiv::PrinterSystem::install(nullptr);

    // Device pixel = (template position + margin) * 6; pdftotext reports points.
    struct Expected {
        QString text;
        int x, y;  // hundredths of an inch, as in the workbook
    };
    // 1,234.56 is spread over six boxes, one digit each and 40 apart, from 1 at x 500 to 6 at x
    // 700.
    const Expected expected[] = {
        {"出票甲", 100, 50}, {"货款", 100, 300}, {"6", 700, 150}, {"5", 660, 150},
        {"4", 620, 150},     {"3", 580, 150},    {"2", 540, 150}, {"1", 500, 150},
    };
    // A PDF without pages gives an empty page here, and the first word looked up then fails the
    // test.
    const kivtest::PdfPage words = kivtest::pdfWords(pdf).value(0);
    const double pt = 72.0 / kDpi;
    // pdftotext's yMin is the baseline less the font's design ascent, which differs from the
    // cell's ascent by a fixed amount for one face and size: every word shares that offset.
    std::optional<double> yOffset;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const kivtest::PdfWord* it = kivtest::findWord(words, e.text);
        ASSERT_NE(it, nullptr);
        // For 出票甲, (100 + 10) * 6 = 660 pixels, at 0.12 points each 79.2 points. The tolerance is
        // half a pixel.
        EXPECT_NEAR(it->xMin, (e.x + 10) * 6 * pt, 0.5 * pt);
        const double offset = it->yMin - (e.y + 20) * 6 * pt;
        // The first word sets the offset and so passes by itself. The others must match it, which
        // checks the vertical distances between words, and the limit after the loop bounds the
        // offset itself.
        if (!yOffset) yOffset = offset;
        EXPECT_NEAR(offset, *yOffset, 0.5 * pt);
    }
    ASSERT_TRUE(yOffset.has_value());
    EXPECT_LT(std::abs(*yOffset), 12.0);  // a part of one line, never a shift of the page
}

TEST(TemplatePrint, EveryCountTheTemplatePageTakesPrints)
{
    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    kivtest::ScriptedDialogs dialogs;
    const QString pdf = work.file("out.pdf");
    kiv::QtPrinterSystem layer(kPrinter, pdf, kDpi);
    kiv::PrinterSystem::install(&layer);

    // Every amount box placed, 分 rightmost; the counts 19, 20 and 18.
    auto templateRow = [](const QString& name, const QString& count) {
        QStringList row;
        for (const QString& f : kiv::TEMPLATE_FIELDS) {
            const int box = kiv::MONEY_FIELDS.indexOf(f);
            if (f == "票据名称") row << name;
            else if (f == "金额栏数") row << count;
            else if (f == "整体边距") row << "0,0";
            else if (f == "出票单位") row << "100,50";
            else if (box >= 0) row << QString("%1,150").arg(900 - 40 * box);
            else row << "";
        }
        return row;
    };
    const QString workbook = work.file("templates.xlsx");
    kiv::writeXlsx(workbook, kiv::TEMPLATE_FIELDS,
                   {templateRow("甲", "19"), templateRow("乙", "20"), templateRow("丙", "18")});

    MyKiv w;
    w.t0_an_zfzb->click();
    dialogs.shown.clear();
    dialogs.fileAnswers << workbook;
    w.t4_an_dr->click();
    // Only 乙 with 20 is refused, so the view afterwards has 甲 in row 0 and 丙 in row 1.
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"      不会被导入以下错误数据：\n第2行“乙”：“金额栏数” 20 超过19，金额单位不足。", "共导入2条数据！"}));

    // The cell edit takes 19 and refuses 20.
    const int count = kiv::TEMPLATE_FIELDS.indexOf("金额栏数");
    ASSERT_EQ(w.t4_bgk->rowCount(), 2);
    w.t4_an_xg->click();
    struct Edit {
        int row;
        QString text, message;
    };
    // 丙 goes from 18 up to the limit of 19, while 甲 at 19 is refused one more. The message counts
    // rows from 1, so row 0 of the view is reported as 第1行.
    const Edit edits[] = {{1, "19", "参数已修改！"}, {0, "20", "第1行“甲”：“金额栏数” 20 超过19，金额单位不足。"}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.text.toStdString());
        dialogs.shown.clear();
        w.t4_bgk->setCurrentCell(e.row, count);
        w.t4_kk_cs->setText(e.text);
        dialogs.yesNoAnswers << true;
        w.t4_an_bc->click();
        // The refused edit may leave its answer unused, and it must not be there for a later
        // question.
        dialogs.yesNoAnswers.clear();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{e.message});
    }
    const kiv::Table stored = kiv::readTableFile(kiv::file_zfzb);
    // 丙 has its new count and 甲 keeps the 19 it was imported with.
    EXPECT_EQ(stored.column("金额栏数"), (QVector<QString>{"19", "19"}));

    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The first field of each record names its template, so the two rows print through 甲 and 丙,
    // both now with a count of 19.
    kiv::writeTableFile(kiv::file_data, kiv::Table::fromRows(kiv::RECORD_FIELDS,
                                                             {{"甲", "出票甲", today, "1,234.56", "", "", "", ""},
                                                              {"丙", "出票丙", today, "7.89", "", "", "", ""}}));
    w.t0_an_sjlr->click();
    ASSERT_EQ(w.t1_bgk->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        dialogs.shown.clear();
        // Leaves one record selected per round, so each template is printed on its own and a
        // failure can be traced to its row.
        w.t1_bgk->clearSelection();
        w.t1_bgk->selectRow(r);
        w.t1_an_dy->click();
        ASSERT_NO_FATAL_FAILURE(printInOpenDialog(w, dialogs));
    }
    kiv::PrinterSystem::install(nullptr);
}
