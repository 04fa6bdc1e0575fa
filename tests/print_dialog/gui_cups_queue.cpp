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

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <memory>

using namespace kiv;
using namespace kivtest;

namespace {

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
        // One user of the queue at a time, also when ctest runs them side by side: a test
        // also checks that a failed job left nothing on the queue.
        lock = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("kivaro-cups-queue.lock")));
        lock->setStaleLockTime(0);
        ASSERT_TRUE(lock->tryLock(300000)) << "the queue stayed busy";
        work.makeDataFolder();
        PrinterSystem::install(&printers);
    }
    void TearDown() override
    {
        PrinterSystem::install(nullptr);
        leaveQueueIdle();
    }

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
    SystemPrinters printers;  // installed unless a test installs another
};

}  // namespace

TEST_F(CupsQueue, TextsLandWhereTheFileModePutsThem)
{
    // The same job into a file at the queue's resolution is the reference.
    const QString reference = work.file("reference.pdf");
    QtPrinterSystem file(QStringLiteral("文件"), reference, queueDpi());
    PrinterSystem::install(&file);
    ASSERT_EQ(printThroughDialog(QStringLiteral("文件"), false, dialogs, true), QStringList{"打印完成！"});
    PrinterSystem::install(&printers);

    const QDateTime submitted = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs, true), QStringList{"打印完成！"});
    ASSERT_EQ(printers.titles().size(), 1);
    const QString out = waitForJobPdf(printers.titles().last(), submitted, 60);
    ASSERT_FALSE(out.isEmpty()) << "the queue wrote no PDF for the job into " << kOutDir.toStdString();

    const QVector<PdfPage> words = pdfWords(reference);
    ASSERT_EQ(words.size(), 2);
    ASSERT_EQ(pdfInfoField(out, "Pages"), "2");
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QImage want = renderPage(reference, page + 1, kRenderDpi, work.file("want"));
        const QImage got = renderPage(out, page + 1, kRenderDpi, work.file("got"));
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
        const QDateTime submitted = QDateTime::currentDateTimeUtc();
        ASSERT_EQ(printThroughDialog(kQueue, c.zong, dialogs), QStringList{"打印完成！"});
        ASSERT_FALSE(printers.titles().isEmpty());
        const QString out = waitForJobPdf(printers.titles().last(), submitted, 60);
        ASSERT_FALSE(out.isEmpty()) << "the queue wrote no PDF for the job into " << kOutDir.toStdString();
        EXPECT_EQ(pdfInfoField(out, "Pages"), "2");
        const QImage page = renderPage(out, 1, 30, work.file("page"));
        ASSERT_FALSE(page.isNull());
        const QRect ink = inkBox(page);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink.height() > ink.width(), c.inkRunsDown)
            << ink.width() << "x" << ink.height() << " in " << out.toStdString();
    }
}

TEST_F(CupsQueue, AJobThatFailsAfterAPageSendsNothing)
{
    PaperRunsOut failing(2);
    PrinterSystem::install(&failing);
    const QStringList boxes = printThroughDialog(kQueue, false, dialogs);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("打印失败:\n")) << boxes.first().toStdString();
    ASSERT_EQ(failing.titles().size(), 1);

    // A whole job after it: once its output is there, the failed one would be too.
    PrinterSystem::install(&printers);
    const QDateTime submitted = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs), QStringList{"打印完成！"});
    ASSERT_EQ(printers.titles().size(), 1);
    const QString whole = waitForJobPdf(printers.titles().first(), submitted, 60);
    ASSERT_FALSE(whole.isEmpty()) << "the queue wrote no PDF for the whole job into " << kOutDir.toStdString();
    EXPECT_EQ(pdfInfoField(whole, QStringLiteral("Pages")), "2");
    EXPECT_EQ(queueJobTitled(failing.titles().first()).id, 0) << "the failed document reached the queue";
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

    ServerGoneAtTheEnd gone;
    PrinterSystem::install(&gone);
    const QStringList boxes = printThroughDialog(kQueue, false, dialogs);
    ASSERT_EQ(boxes.size(), 1);
    const QString prefix = QStringLiteral("打印失败:\n打印文档未能送到打印机“%1”：").arg(kQueue);
    EXPECT_TRUE(boxes.first().startsWith(prefix) && boxes.first().size() > prefix.size())
        << boxes.first().toStdString();
    EXPECT_TRUE(QDir(spool).isEmpty()) << "a failed job leaves its spool file behind";
    ASSERT_EQ(gone.titles().size(), 1);

    PrinterSystem::install(&printers);
    const QDateTime submitted = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(printThroughDialog(kQueue, false, dialogs), QStringList{"打印完成！"});
    EXPECT_TRUE(QDir(spool).isEmpty()) << "a printed job leaves its spool file behind";
    // The queue takes jobs in order: once the second is out, the first would be too.
    ASSERT_EQ(printers.titles().size(), 1);
    EXPECT_FALSE(waitForJobPdf(printers.titles().first(), submitted, 60).isEmpty()) << "the second job wrote no PDF";
    EXPECT_EQ(queueJobTitled(gone.titles().first()).id, 0) << "the job the server did not take is on the queue";
}
