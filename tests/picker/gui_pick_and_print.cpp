// From a scanned bill to paper: the template page opens the picker, the user imports a
// 300 x 200 dpi scan and clicks the places of the fields, and a record printed with that
// template lands at the clicked places (PDF output of the printer layer, read back with
// pdftotext -bbox).
#include "main_window/mykiv.h"
#include "picker/qzb.h"
#include "picker_fixtures.h"
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "print_layout/print_data.h"
#include "qt_print.h"
#include "../print_dialog/pdf_words.h"
#include "scripted_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "test_paths.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr int kDpi = 600;
const QString kPrinter = QStringLiteral("Kivaro PDF");

}  // namespace

TEST(PickAndPrint, ATemplateClickedOnAScanPrintsAtTheClickedPlaces)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    kivtest::ScriptedDialogs dialogs;
    MyKiv w;

    // Marks on the paper, in inches from the top-left corner.
    const QPointF drawer(3.0, 1.5), payee(1.0, 2.5);
    const QString scan = work.file("中行转账支票.bmp");
    kivtest::writeFile(scan, kivtest::bmpScan(8, 3.5, 300, 200, {drawer, payee}));

    QPoint picked[2];
    bool ran = false;
    int rowsWhileOpen = -1;
    const auto drive = [&](Qzb* qzb) {
        ran = true;
        EXPECT_TRUE(qzb->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(qzb->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(qzb->parentWidget(), &w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(qzb));
        qzb->process_image(scan);
        ImageLabel* view = qzb->image_label;
        const QPointF marks[2] = {drawer, payee};
        const char* fields[2] = {"出票单位", "收款单位"};
        for (int i = 0; i < 2; ++i) {
            // The middle of the mark, where the user clicks, in view pixels.
            const QPointF imagePoint = (marks[i] + QPointF(0.05, 0.05)) * 100;
            const QPoint at = view->offset + (imagePoint * view->scale_factor).toPoint();
            dialogs.itemAnswers << QString::fromUtf8(fields[i]);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            const QStringList xy = qzb->input(QString::fromUtf8(fields[i]))->text().split(',');
            ASSERT_EQ(xy.size(), 2);
            picked[i] = QPoint(xy[0].toInt(), xy[1].toInt());
        }
        qzb->input("金额栏数")->setText("2");
        qzb->input("分")->setText("700,100");
        qzb->input("元")->setText("660,100");
        dialogs.onShow = [&](const kivtest::ShownBox& b) {
            if (b.title == "提示") rowsWhileOpen = w.t4_bgk->rowCount();
        };
        qzb->save_coordinates();
    };
    QTimer::singleShot(0, [&] {
        auto* qzb = qobject_cast<Qzb*>(w.qzb_window.data());
        ASSERT_NE(qzb, nullptr);
        drive(qzb);
        // A failed step must not leave the modal loop running.
        if (qzb->isVisible()) qzb->reject();
    });
    QTest::mouseClick(w.t4_an_qzb, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(rowsWhileOpen, 1) << "the template page reloads while the picker is open";
    EXPECT_TRUE(w.qzb_window.isNull() || !w.qzb_window->isVisible());

    // The clicks fell on the marks: each axis of the scan was scaled by its own DPI.
    for (int i = 0; i < 2; ++i) {
        const QPointF mark = (i == 0 ? drawer : payee) * 100;
        EXPECT_GE(picked[i].x(), mark.x());
        EXPECT_LT(picked[i].x(), mark.x() + 10);
        EXPECT_GE(picked[i].y(), mark.y()) << "vertical place off the mark";
        EXPECT_LT(picked[i].y(), mark.y() + 10) << "vertical place off the mark";
    }

    const QStringList record = {"中行转账支票", "出票甲", "2024-05-06", "1.23", "付款乙|6222|工行|1021", "收款丙",
                                "货款", ""};
    const kiv::PrintData data = kiv::buildPrintData(kiv::RECORD_FIELDS, {record}, kiv::readTableFile(kiv::file_zfzb));
    const QString pdf = work.file("out.pdf");
    kiv::QtPrinterSystem layer(kPrinter, pdf, kDpi);
    kiv::PrinterSystem::install(&layer);
    {
        MyDy dy(nullptr, nullptr, data);
        dy.dy_kk_zy->setCurrentText(QStringLiteral("宋体"));
        const auto table = dy.compute_print_data();
        ASSERT_TRUE(table.has_value());
        dy.do_print(*table);
    }
    kiv::PrinterSystem::install(nullptr);
    ASSERT_EQ(dialogs.messageTexts().last(), "打印完成！");

    // A hundredth of an inch is 0.72 pt; pdftotext places a word's box at its origin across,
    // and at the baseline less the font's design ascent down: a fixed offset for one face
    // and size, which every word shares.
    const kivtest::PdfPage words = kivtest::pdfWords(pdf).value(0);
    const auto at = [&](const QString& text) { return kivtest::findWord(words, text); };
    struct Expected {
        QString text;
        QPoint place;
    };
    const kivtest::PdfWord* first = at("出票甲");
    ASSERT_NE(first, nullptr);
    const double yOffset = first->yMin - picked[0].y() * 0.72;
    EXPECT_LT(std::abs(yOffset), 12.0);
    for (const Expected& e : {Expected{"出票甲", picked[0]}, Expected{"收款丙", picked[1]}}) {
        SCOPED_TRACE(e.text.toStdString());
        const kivtest::PdfWord* wd = at(e.text);
        ASSERT_NE(wd, nullptr);
        EXPECT_NEAR(wd->xMin, e.place.x() * 0.72, 0.1);
        EXPECT_NEAR(wd->yMin - yOffset, e.place.y() * 0.72, 0.1);
    }
    // The box between the two picked digit boxes got its place from the line through them.
    const kivtest::PdfWord* jiao = at("2");
    ASSERT_NE(jiao, nullptr);
    EXPECT_NEAR(jiao->yMin - yOffset, 100 * 0.72, 0.1);
    EXPECT_NEAR(jiao->xMin, 680 * 0.72, 5.0);
}
