// End to end on a real queue: the dialog's print button sends a two-record job through the
// cups-pdf queue that scripts/cups_setup.sh sets up, and the PDF the queue writes is checked.
// The queue re-renders the document, so glyph boxes there are not exact: this test checks
// pages and orientation; the positions are pinned by the PDF output mode.
#include "platform/printing.h"
#include "print_dialog/mydy.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

const QString kQueue = envOr("KIV_CUPS_QUEUE", QStringLiteral("Kivaro_PDF"));
const QString kOutDir = envOr("KIV_CUPS_PDF_OUT", QStringLiteral("/var/spool/cups-pdf/kivaro"));

QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QSet<QString> pdfsIn(const QString& dir)
{
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// The page count of the first new PDF that poppler reads whole, within `seconds`.
QString waitForNewPdf(const QSet<QString>& before, int seconds, int* pages)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        for (const QString& name : pdfsIn(kOutDir) - before) {
            const QString path = QDir(kOutDir).filePath(name);
            bool ok = false;
            const QString info = run(QStringLiteral("pdfinfo"), {path}, &ok);
            const auto m = QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
                               .match(info);
            if (ok && m.hasMatch()) {
                *pages = m.captured(1).toInt();
                return path;
            }
        }
        QThread::msleep(250);
    }
    return QString();
}

// Bounding box of the ink on the first page, rendered small.
QRect inkOfFirstPage(const QString& pdf, const QString& prefix)
{
    bool ok = false;
    run(QStringLiteral("pdftoppm"), {"-gray", "-r", "30", "-f", "1", "-l", "1", "-singlefile", pdf, prefix}, &ok);
    QImage img(prefix + QStringLiteral(".pgm"));
    if (!ok || img.isNull()) return QRect();
    img = img.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (line[x] < 200) box |= QRect(x, y, 1, 1);
    }
    return box;
}

}  // namespace

TEST(CupsQueue, TwoRecordsComeOutAsTwoPagesInTheChosenOrientation)
{
    if (!QPrinterInfo::availablePrinterNames().contains(kQueue))
        GTEST_SKIP() << "no CUPS queue " << kQueue.toStdString() << " (scripts/cups_setup.sh sets it up)";
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";

    kivtest::ScopedWorkDir work;
    work.makeDataFolder();
    kivtest::ScriptedDialogs dialogs;
    PrinterSystem::install(nullptr);  // the system's printers

    struct Case {
        bool zong;
        bool inkRunsDown;  // a landscape page comes out turned on the portrait sheet
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.zong ? "纵向" : "横向");
        PrintData d;
        // One long line per record, so the ink shows which way the page was turned.
        d.final_data = Table::fromRows({QStringLiteral("收款单位")},
                                       {{QStringLiteral("收款单位收款单位收款单位一")},
                                        {QStringLiteral("收款单位收款单位收款单位二")}});
        d.final_zb = {{QStringLiteral("收款单位"), QStringLiteral("100,100")}};
        d.pj_name = QStringLiteral("进账单");
        MyDy dy(nullptr, nullptr, d);
        dy.dy_kk_dyj->setCurrentText(kQueue);
        ASSERT_EQ(dy.dy_kk_dyj->currentText(), kQueue);
        (c.zong ? dy.dy_dxk_z : dy.dy_dxk_h)->setChecked(true);

        const QSet<QString> before = pdfsIn(kOutDir);
        dialogs.shown.clear();
        dy.dy_dy_an->click();
        ASSERT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});

        int pages = 0;
        const QString pdf = waitForNewPdf(before, 60, &pages);
        ASSERT_FALSE(pdf.isEmpty()) << "the queue wrote no PDF into " << kOutDir.toStdString();
        EXPECT_EQ(pages, 2);
        const QRect ink = inkOfFirstPage(pdf, work.file("page"));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink.height() > ink.width(), c.inkRunsDown)
            << ink.width() << "x" << ink.height() << " in " << pdf.toStdString();
    }
}
