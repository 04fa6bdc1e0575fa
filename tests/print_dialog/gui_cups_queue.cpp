// End to end on a real queue: the dialog's print button sends jobs through the cups-pdf
// queue that scripts/cups_setup.sh sets up, and the PDF the queue writes is checked against
// the same job printed by the PDF output mode. The queue re-renders the fonts (its text
// cannot be read back), so the pages are compared by their ink, word by word of the file;
// the ink differs by a little (kRerenderPt), a page set up apart from the file's by far
// more (Qt's default margins put it 10 pt off).
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "cups_queue.h"
#include "scripted_dialogs.h"
#include "tables/error.h"
#include "test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QPrinterInfo>
#include <QSet>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <memory>

using namespace kiv;
using namespace kivtest;

namespace {

// The new PDFs that poppler reads whole, once `count` of them are there or `seconds` passed.
QStringList waitForNewPdfs(const QSet<QString>& before, int count, int seconds)
{
    QElapsedTimer t;
    t.start();
    QStringList done;
    while (t.elapsed() < seconds * 1000) {
        done.clear();
        for (const QString& name : pdfsIn(kOutDir) - before) {
            const QString path = QDir(kOutDir).filePath(name);
            if (!pdfInfoField(path, QStringLiteral("Pages")).isEmpty()) done << path;
        }
        if (done.size() >= count) break;
        QThread::msleep(250);
    }
    return done;
}

// One long line per record, so the ink shows which way the page was turned; with the
// amount near the top right corner too.
PrintData twoRecords(bool withAmount)
{
    PrintData d;
    d.final_data = Table::fromRows({QStringLiteral("收款单位"), QStringLiteral("金额")},
                                   {{QStringLiteral("收款单位收款单位收款单位一"), QStringLiteral("1,005.20")},
                                    {QStringLiteral("收款单位收款单位收款单位二"), QStringLiteral("7.00")}});
    d.final_zb = {{QStringLiteral("收款单位"), QStringLiteral("100,100")}};
    if (withAmount) d.final_zb.push_back({QStringLiteral("金额"), QStringLiteral("560,40")});
    d.pj_name = QStringLiteral("进账单");
    return d;
}

// Presses the print button of a dialog on `printer` with margins 0.
QStringList printThroughDialog(const QString& printer, bool zong, ScriptedDialogs& dialogs, bool withAmount = false,
                               const QString& at = QStringLiteral("100,100"))
{
    PrintData data = twoRecords(withAmount);
    data.final_zb[0].second = at;
    MyDy dy(nullptr, nullptr, data);
    dy.dy_kk_dyj->setCurrentText(printer);
    EXPECT_EQ(dy.dy_kk_dyj->currentText(), printer);
    dy.dy_kk_zy->setCurrentText(QStringLiteral("宋体"));
    (zong ? dy.dy_dxk_z : dy.dy_dxk_h)->setChecked(true);
    dy.dy_kk_zbj->setValue(0);
    dy.dy_kk_sbj->setValue(0);
    dialogs.shown.clear();
    dy.dy_dy_an->click();
    return dialogs.messageTexts();
}

// The system's printers, for a test to make one call fail.
class SystemPrinters : public PrinterSystem {
public:
    QStringList enumPrinters() override { return real_.enumPrinters(); }
    QString defaultPrinter() override { return real_.defaultPrinter(); }
    Handle openPrinter(const QString& name, bool fullAccess) override { return real_.openPrinter(name, fullAccess); }
    int pageOrientation(Handle p) override { return real_.pageOrientation(p); }
    void setPageOrientation(Handle p, int o) override { real_.setPageOrientation(p, o); }
    void closePrinter(Handle p) override { real_.closePrinter(p); }
    Handle createDC(const QString& name) override { return real_.createDC(name); }
    void deleteDC(Handle dc) override { real_.deleteDC(dc); }
    int logPixelsX(Handle dc) override { return real_.logPixelsX(dc); }
    Handle createFont(const QString& face, int height, int weight) override { return real_.createFont(face, height, weight); }
    void deleteFont(Handle f) override { real_.deleteFont(f); }
    void selectFont(Handle dc, Handle f) override { real_.selectFont(dc, f); }
    void startDoc(Handle dc, const QString& name) override { real_.startDoc(dc, name); }
    void startPage(Handle dc) override { real_.startPage(dc); }
    void endPage(Handle dc) override { real_.endPage(dc); }
    void endDoc(Handle dc) override { real_.endDoc(dc); }
    void textOut(Handle dc, int x, int y, const QString& text) override { real_.textOut(dc, x, y, text); }
    int textExtent(Handle dc, const QString& text) override { return real_.textExtent(dc, text); }

protected:
    QtPrinterSystem real_;
};

// One page start that fails (paper out after some pages).
class PaperRunsOut : public SystemPrinters {
public:
    explicit PaperRunsOut(int failingPage) : failingPage_(failingPage) {}
    void startPage(Handle dc) override
    {
        if (++pages_ == failingPage_) throw Error(QStringLiteral("缺纸"));
        real_.startPage(dc);
    }

private:
    int failingPage_;
    int pages_ = 0;
};

// The print server is gone by the time the whole document is handed over.
class ServerGoneAtTheEnd : public SystemPrinters {
public:
    void endDoc(Handle dc) override
    {
        cupsSetServer("127.0.0.1:1");
        try {
            real_.endDoc(dc);
        } catch (...) {
            cupsSetServer(nullptr);
            throw;
        }
        cupsSetServer(nullptr);
    }
};

class CupsQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QPrinterInfo::availablePrinterNames().contains(kQueue))
            GTEST_SKIP() << "no CUPS queue " << kQueue.toStdString() << " (scripts/cups_setup.sh sets it up)";
        if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
        // Each test tells its output by the new files in the folder: one test at a time,
        // also when ctest runs them side by side.
        lock = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("kivaro-cups-queue.lock")));
        lock->setStaleLockTime(0);
        ASSERT_TRUE(lock->tryLock(300000)) << "the queue stayed busy";
        work.makeDataFolder();
        PrinterSystem::install(nullptr);  // the system's printers
    }
    void TearDown() override { PrinterSystem::install(nullptr); }

    int queueDpi()
    {
        QtPrinterSystem system;
        const auto dc = system.createDC(kQueue);
        const int dpi = system.logPixelsX(dc);
        system.deleteDC(dc);
        return dpi;
    }

    std::unique_ptr<QLockFile> lock;
    ScopedWorkDir work;
    ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(CupsQueue, TextsLandWhereTheFileModePutsThem)
{
    // The same job into a file at the queue's resolution is the reference.
    const QString reference = work.file("reference.pdf");
    QtPrinterSystem file(QStringLiteral("文件"), reference, queueDpi());
    PrinterSystem::install(&file);
    ASSERT_EQ(printThroughDialog(QStringLiteral("文件"), false, dialogs, true), QStringList{"打印完成！"});
    PrinterSystem::install(nullptr);

    const QSet<QString> before = pdfsIn(kOutDir);
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs, true), QStringList{"打印完成！"});
    const QStringList out = waitForNewPdfs(before, 1, 60);
    ASSERT_EQ(out.size(), 1) << "the queue wrote no PDF into " << kOutDir.toStdString();

    const QVector<PdfPage> words = pdfWords(reference);
    ASSERT_EQ(words.size(), 2);
    ASSERT_EQ(pdfInfoField(out.first(), "Pages"), "2");
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QImage want = renderPage(reference, page + 1, kRenderDpi, work.file("want"));
        const QImage got = renderPage(out.first(), page + 1, kRenderDpi, work.file("got"));
        ASSERT_FALSE(want.isNull() || got.isNull());
        ASSERT_EQ(words[page].size(), 2);
        for (const PdfWord& w : words[page]) {
            SCOPED_TRACE(w.text.toStdString());
            // The word's box and 10 pt around it: far enough for any shift, apart from the other word.
            expectSameInk(want, got, w, 10);
        }
    }
}

TEST_F(CupsQueue, TwoRecordsComeOutAsTwoPagesInTheChosenOrientation)
{
    struct Case {
        bool zong;
        bool inkRunsDown;  // a landscape page comes out turned on the portrait sheet
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.zong ? "纵向" : "横向");
        const QSet<QString> before = pdfsIn(kOutDir);
        ASSERT_EQ(printThroughDialog(kQueue, c.zong, dialogs), QStringList{"打印完成！"});
        const QStringList out = waitForNewPdfs(before, 1, 60);
        ASSERT_EQ(out.size(), 1) << "the queue wrote no PDF into " << kOutDir.toStdString();
        EXPECT_EQ(pdfInfoField(out.first(), "Pages"), "2");
        const QImage page = renderPage(out.first(), 1, 30, work.file("page"));
        ASSERT_FALSE(page.isNull());
        const QRect ink = inkBox(page);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink.height() > ink.width(), c.inkRunsDown)
            << ink.width() << "x" << ink.height() << " in " << out.first().toStdString();
    }
}

TEST_F(CupsQueue, AJobThatFailsAfterAPageSendsNothing)
{
    // Other programs may print on the queue meanwhile: this test's pages have their only ink
    // in the lower half, at 7 by 9 inches.
    const QString at = QStringLiteral("700,900");
    auto pagesIfOurs = [&](const QString& pdf) {
        const QImage page = renderPage(pdf, 1, 30, work.file("page"));
        if (page.isNull()) return QString();
        const bool upperBlank = inkBox(page, QRect(0, 0, page.width(), page.height() / 2)).isEmpty();
        const bool lowerInked = !inkBox(page, QRect(0, page.height() / 2, page.width(), page.height() / 2)).isEmpty();
        return upperBlank && lowerInked ? pdfInfoField(pdf, QStringLiteral("Pages")) : QString();
    };

    const QSet<QString> before = pdfsIn(kOutDir);
    PaperRunsOut failing(2);
    PrinterSystem::install(&failing);
    const QStringList boxes = printThroughDialog(kQueue, false, dialogs, false, at);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("打印失败:\n")) << boxes.first().toStdString();

    // A whole job after it: once its output is there, the failed one would be too.
    PrinterSystem::install(nullptr);
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs, false, at), QStringList{"打印完成！"});
    QStringList ours;
    QElapsedTimer t;
    t.start();
    while (!ours.contains("2") && t.elapsed() < 60000) {
        ours.clear();
        for (const QString& pdf : waitForNewPdfs(before, 1, 1)) {
            const QString pages = pagesIfOurs(pdf);
            if (!pages.isEmpty()) ours << pages;
        }
    }
    EXPECT_EQ(ours, QStringList{"2"}) << "pages of each of this test's documents";
}

TEST_F(CupsQueue, AJobTheServerDoesNotTakeFailsWithItsReasonAndLeavesNoSpoolFile)
{
    // The spool files go into a folder of this test's own.
    const QString spool = work.file("spool");
    ASSERT_TRUE(QDir().mkpath(spool));
    struct TempDirAt {
        QByteArray saved = qgetenv("TMPDIR");
        explicit TempDirAt(const QString& dir) { qputenv("TMPDIR", QFile::encodeName(dir)); }
        ~TempDirAt() { saved.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved); }
    } tempDir(spool);

    const QSet<QString> before = pdfsIn(kOutDir);
    ServerGoneAtTheEnd gone;
    PrinterSystem::install(&gone);
    const QStringList boxes = printThroughDialog(kQueue, false, dialogs);
    ASSERT_EQ(boxes.size(), 1);
    const QString prefix = QStringLiteral("打印失败:\n打印文档未能送到打印机“%1”：").arg(kQueue);
    EXPECT_TRUE(boxes.first().startsWith(prefix) && boxes.first().size() > prefix.size())
        << boxes.first().toStdString();
    EXPECT_TRUE(QDir(spool).isEmpty()) << "a failed job leaves its spool file behind";

    PrinterSystem::install(nullptr);
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs), QStringList{"打印完成！"});
    EXPECT_TRUE(QDir(spool).isEmpty()) << "a printed job leaves its spool file behind";
    // The queue takes jobs in order: once the second is out, the first would be too.
    EXPECT_EQ(waitForNewPdfs(before, 1, 60).size(), 1);
}
