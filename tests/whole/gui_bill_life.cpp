// One bill's life through the real window, as a user lives it: an empty working folder,
// templates, units and records imported from workbooks of other writers, one more record
// typed in and found again, the selection printed through the CUPS queue; then a backup,
// a damaged data folder, the restore, and the same pages printed again.
//
// The queue re-renders the fonts, so its text cannot be read back: every job is printed
// twice, into a file at the queue's resolution, where each text is found at the position
// the print table computed, and through the queue, whose ink is compared word by word
// with the file's (as the queue's own test does).
#include "../print_dialog/cups_queue.h"
#include "main_window/mykiv.h"
#include "platform/printing_qt.h"
#include "print_dialog/mydy.h"
#include "print_dialog/print_job.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QPrinterInfo>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <optional>

using namespace kivtest;

namespace {

const QString kFilePrinter = QStringLiteral("文件");

// A CJK font maps 角 and the radical ⻆ to one glyph, and poppler may name either: a
// radical read back stands for any character.
bool sameText(const QString& read, const QString& printed)
{
    if (read.size() != printed.size()) return false;
    for (int i = 0; i < read.size(); ++i) {
        const ushort c = read.at(i).unicode();
        const bool radical = (c >= 0x2E80 && c <= 0x2EFF) || (c >= 0x2F00 && c <= 0x2FDF);
        if (read.at(i) != printed.at(i) && !radical) return false;
    }
    return true;
}

struct Job {
    kiv::PrintTable table;
    QString file;    // printed into a file at the queue's resolution
    QString queued;  // what the queue wrote
};

class BillLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
        // Without the queue the bill still lives its life, printed into files only.
        haveQueue = QPrinterInfo::availablePrinterNames().contains(kQueue);
        if (!haveQueue) return;
        // The queue's output is told by the new files in its folder: one user of it at a time.
        lock = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("kivaro-cups-queue.lock")));
        lock->setStaleLockTime(0);
        ASSERT_TRUE(lock->tryLock(300000)) << "the queue stayed busy";
        kiv::PrinterSystem::install(nullptr);
        kiv::QtPrinterSystem system;
        const auto dc = system.createDC(kQueue);
        dpi = system.logPixelsX(dc);
        system.deleteDC(dc);
    }
    void TearDown() override
    {
        kiv::PrinterSystem::install(nullptr);
        if (haveQueue) leaveQueueIdle();
    }

    QStringList import(QAbstractButton* button, const QString& fixture)
    {
        dialogs.shown.clear();
        dialogs.fileAnswers << testFixture(fixture);
        button->click();
        return dialogs.messageTexts();
    }

    // Clears the form, then finds the cheques from 2023 to today.
    void queryCheques()
    {
        if (w->t1_an_cx->text() != QStringLiteral("查询")) w->t1_an_cx->click();
        ASSERT_EQ(w->t1_an_cx->text(), QStringLiteral("查询"));
        if (w->t1_kk_rq1->isHidden()) w->t1_an_yckj->click();
        w->t1_kk_rq->setDate(QDate(2023, 1, 1));
        w->t1_kk_rq1->setDate(QDate::currentDate());
        w->t1_kk_pjmc->setCurrentText(QStringLiteral("转账支票"));
        dialogs.shown.clear();
        w->t1_an_cx->click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.last().text.toStdString();
    }

    QStringList viewColumn(int c) const
    {
        QStringList out;
        for (int r = 0; r < w->t1_bgk->rowCount(); ++r) out << w->t1_bgk->item(r, c)->text();
        return out;
    }

    // The selected records through the print dialog to `printer`, in 宋体 with the dialog's
    // other defaults; the print table it computed.
    kiv::PrintTable printSelection(const QString& printer)
    {
        dialogs.shown.clear();
        w->t1_an_dy->click();
        auto* dy = qobject_cast<MyDy*>(w->dy_window.data());
        if (!dy) {
            ADD_FAILURE() << "no print dialog: " << dialogs.messageTexts().join(" / ").toStdString();
            return {};
        }
        dy->dy_kk_dyj->setCurrentText(printer);
        EXPECT_EQ(dy->dy_kk_dyj->currentText(), printer);
        dy->dy_kk_zy->setCurrentText(QStringLiteral("宋体"));
        const std::optional<kiv::PrintTable> table = dy->compute_print_data();
        EXPECT_TRUE(table.has_value());
        // A multi-character overflow box is drawn right-aligned; these amounts fit their boxes.
        if (table && dy->msb_je)
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->columnName(c).startsWith(*dy->msb_je))
                    for (int r = 0; r < table->rowCount(); ++r) {
                        const auto parts = kiv::splitPrintCell(table->cell(r, c));
                        EXPECT_TRUE(!parts || parts->text.size() <= 1) << parts->text.toStdString();
                    }
        dy->dy_dy_an->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{"打印完成！"});
        dy->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return table.value_or(kiv::PrintTable());
    }

    Job printBoth(const QString& tag)
    {
        Job job;
        job.file = out.filePath(tag + QStringLiteral(".pdf"));
        kiv::QtPrinterSystem file(kFilePrinter, job.file, dpi);
        kiv::PrinterSystem::install(&file);
        job.table = printSelection(kFilePrinter);
        kiv::PrinterSystem::install(nullptr);

        if (!haveQueue) return job;
        // The job is found on the queue by a title of its own, whatever else the queue prints.
        SystemPrinters queue;
        kiv::PrinterSystem::install(&queue);
        const QDateTime submitted = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(printSelection(kQueue), job.table) << "the same printer scale gives the same table";
        kiv::PrinterSystem::install(nullptr);
        EXPECT_EQ(queue.titles().size(), 1);
        if (!queue.titles().isEmpty()) job.queued = waitForJobPdf(queue.titles().last(), submitted, 60);
        EXPECT_FALSE(job.queued.isEmpty()) << "the queue wrote no PDF into " << kOutDir.toStdString();
        return job;
    }

    // Every text of the table on its page of the file, at (X, Y) within half a device pixel,
    // and nothing else printed. pdftotext's yMin is the baseline less the font's design
    // ascent, which differs from the cell's ascent by one fixed amount for one face and
    // size: every word of the job shares that offset.
    void expectTextsAtTheirPositions(const Job& job)
    {
        const QVector<PdfPage> pages = pdfWords(job.file);
        ASSERT_EQ(pages.size(), job.table.rowCount());
        const double pt = 72.0 / dpi;
        // The offset, from the first word of the first page that has its X.
        std::optional<double> yOffset;
        for (int c = 0; c < job.table.columnCount() && !yOffset && !pages.isEmpty(); ++c) {
            const auto parts = kiv::splitPrintCell(job.table.cell(0, c));
            if (!parts || parts->text.contains(QLatin1Char(' ')) || parts->text.isEmpty()) continue;
            for (const PdfWord& word : pages.first())
                if (sameText(word.text, parts->text) && qAbs(word.xMin - parts->x.toInt() * pt) <= 0.5 * pt) {
                    yOffset = word.yMin - parts->y.toInt() * pt;
                    break;
                }
        }
        ASSERT_TRUE(yOffset.has_value());
        EXPECT_LT(std::abs(*yOffset), 12.0) << "a part of one line, never a shift of the page";
        for (int r = 0; r < job.table.rowCount(); ++r) {
            SCOPED_TRACE("page " + std::to_string(r + 1));
            int expected = 0;
            for (int c = 0; c < job.table.columnCount(); ++c) {
                const auto parts = kiv::splitPrintCell(job.table.cell(r, c));
                if (!parts || parts->text.trimmed().isEmpty()) continue;
                const QStringList pieces = parts->text.normalized(QString::NormalizationForm_KC)
                                               .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                expected += pieces.size();
                const double x = parts->x.toInt() * pt, y = parts->y.toInt() * pt;
                // Pieces after a blank follow on the same line.
                const bool found = std::any_of(pages[r].begin(), pages[r].end(), [&](const PdfWord& word) {
                    return sameText(word.text, pieces.first()) && qAbs(word.xMin - x) <= 0.5 * pt &&
                           qAbs(word.yMin - *yOffset - y) <= 0.5 * pt;
                });
                EXPECT_TRUE(found) << job.table.columnName(c).toStdString() << ": " << job.table.cell(r, c).toStdString();
            }
            EXPECT_EQ(pages[r].size(), expected);
        }
    }

    // The queue's pages against the file's: the ink of every word within kRerenderPt.
    void expectQueuedLikeFile(const Job& job, const QString& file)
    {
        if (!haveQueue) return;
        ASSERT_FALSE(job.queued.isEmpty());
        const QVector<PdfPage> pages = pdfWords(file);
        ASSERT_EQ(pdfInfoField(job.queued, QStringLiteral("Pages")), QString::number(pages.size()));
        for (int page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE("queued page " + std::to_string(page + 1));
            const QImage want = renderPage(file, page + 1, kRenderDpi, out.filePath(QStringLiteral("want")));
            const QImage got = renderPage(job.queued, page + 1, kRenderDpi, out.filePath(QStringLiteral("got")));
            ASSERT_FALSE(want.isNull() || got.isNull());
            for (const PdfWord& word : pages[page]) {
                SCOPED_TRACE(word.text.toStdString());
                expectSameInk(want, got, word, 3);
            }
        }
    }

    bool haveQueue = false;
    std::unique_ptr<QLockFile> lock;
    int dpi = 600;  // the queue's, when there is one
    ScopedWorkDir work;
    QTemporaryDir out;  // PDFs and the backup, outside the working folder
    ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;
};

}  // namespace

TEST_F(BillLife, ImportTypeQueryPrintBackUpRestoreAndPrintTheSamePages)
{
    ASSERT_TRUE(QDir(work.path()).isEmpty());
    kiv::ensureDataFolder();  // what the start-up does before the window
    w = std::make_unique<MyKiv>();

    // Templates: one from LibreOffice, one from openpyxl.
    w->t0_an_zfzb->click();
    EXPECT_EQ(import(w->t4_an_dr, "reference/templates_libreoffice.xlsx"), QStringList{"共导入1条数据！"});
    EXPECT_EQ(import(w->t4_an_dr, "whole/template_openpyxl.xlsx"), QStringList{"共导入1条数据！"});
    EXPECT_EQ(kiv::readTableFile(kiv::file_zfzb).column(0), (QVector<QString>{"进账单", "转账支票"}));

    // Payers from openpyxl, payees from LibreOffice.
    w->t0_an_yhxx->click();
    w->t2_dx_2->click();
    EXPECT_EQ(import(w->t2_an_dr, "reference/units_checks.xlsx").last(), "成功导入3条数据！");
    w->t2_dx_1->click();
    EXPECT_EQ(import(w->t2_an_dr, "whole/units_libreoffice.xlsx"), QStringList{"成功导入2条数据！"});

    // Records from both writers; the workbooks' rows without a template stay out.
    w->t0_an_sjlr->click();
    EXPECT_EQ(import(w->t1_an_dr, "records/libreoffice_records.xlsx").last(), "成功导入3条数据！");
    EXPECT_EQ(import(w->t1_an_dr, "records/openpyxl_records.xlsx").last(), "成功导入4条数据！");
    EXPECT_EQ(kiv::readTableFile(kiv::file_data).rowCount(), 6);  // openpyxl's last row repeats its first

    // One more typed in, its units picked from the imported ones.
    w->t0_an_sjlr->click();
    ASSERT_GE(w->t1_kk_pjmc->findText(QStringLiteral("转账支票")), 0);
    w->t1_kk_pjmc->setCurrentText(QStringLiteral("转账支票"));
    w->t1_kk_cpdw->setCurrentText(QStringLiteral("北京朝阳建设公司"));
    w->t1_kk_je->setValue(12345.67);
    const int payer = w->t1_kk_fkdw->findText(QStringLiteral("建行乙"), Qt::MatchStartsWith);
    const int payee = w->t1_kk_skdw->findText(QStringLiteral("广州白云物流有限公司"), Qt::MatchStartsWith);
    ASSERT_GE(payer, 0);
    ASSERT_GE(payee, 0);
    w->t1_kk_fkdw->setCurrentIndex(payer);
    w->t1_kk_skdw->setCurrentIndex(payee);
    w->t1_kk_yt->setText(QStringLiteral("运费"));
    w->t1_kk_bz->setText(QStringLiteral("第一批|加急"));
    dialogs.shown.clear();
    w->t1_an_bc->click();
    const QStringList typed = kiv::readTableFile(kiv::file_data).row(6);
    EXPECT_EQ(typed, (QStringList{"转账支票", "北京朝阳建设公司", QDate::currentDate().toString("yyyy-MM-dd"), "12,345.67",
                                  w->t1_kk_fkdw->itemText(payer), w->t1_kk_skdw->itemText(payee), "运费", "第一批|加急"}));
    EXPECT_EQ(kiv::readTableFile(kiv::file_cpdw).column(0), QVector<QString>{"北京朝阳建设公司"});

    // Found again among the other cheques.
    queryCheques();
    QStringList dates = viewColumn(2);
    dates.sort();
    ASSERT_EQ(dates, (QStringList{"2023-05-02", "2024-01-17", QDate::currentDate().toString("yyyy-MM-dd")}));
    EXPECT_TRUE(viewColumn(7).contains("第一批|加急"));

    w->t1_bgk->selectAll();
    const Job first = printBoth(QStringLiteral("first"));
    ASSERT_EQ(first.table.rowCount(), 3);
    expectTextsAtTheirPositions(first);
    expectQueuedLikeFile(first, first.file);

    // Backed up, the data folder damaged, restored.
    w->t0_an_wf->click();
    const QString archive = out.filePath(QStringLiteral("备份数据"));
    dialogs.shown.clear();
    dialogs.fileAnswers << archive;
    w->t0_an_bf->click();
    ASSERT_EQ(dialogs.last().title, QStringLiteral("备份成功"));
    {
        QFile damaged(kiv::file_data);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a table");
    }
    ASSERT_TRUE(QFile::remove(kiv::file_zfzb));
    dialogs.shown.clear();
    w->t0_an_sjlr->click();
    // The damage is told, file by file.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(dialogs.shown[0].text.contains(kiv::file_data)) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("无基础数据，请先设置字符坐标信息！"));
    EXPECT_EQ(w->t1_kk_pjmc->findText(QStringLiteral("转账支票")), -1);

    dialogs.shown.clear();
    dialogs.fileAnswers << archive;
    dialogs.yesNoAnswers << true;
    w->t0_an_hf->click();
    ASSERT_EQ(dialogs.last().title, QStringLiteral("恢复成功"));

    // The same pages again.
    w->t0_an_sjlr->click();
    queryCheques();
    ASSERT_EQ(w->t1_bgk->rowCount(), 3);
    w->t1_bgk->selectAll();
    const Job again = printBoth(QStringLiteral("again"));
    EXPECT_EQ(again.table, first.table);
    expectTextsAtTheirPositions(again);
    const QVector<PdfPage> before = pdfWords(first.file), after = pdfWords(again.file);
    ASSERT_EQ(after.size(), before.size());
    for (int p = 0; p < before.size(); ++p) {
        ASSERT_EQ(after[p].size(), before[p].size());
        for (int i = 0; i < before[p].size(); ++i) {
            EXPECT_EQ(after[p][i].text, before[p][i].text);
            EXPECT_DOUBLE_EQ(after[p][i].xMin, before[p][i].xMin);
            EXPECT_DOUBLE_EQ(after[p][i].yMin, before[p][i].yMin);
        }
    }
    expectQueuedLikeFile(again, first.file);
    if (!haveQueue) GTEST_SKIP() << "printed into files only: no CUPS queue " << kQueue.toStdString();
}
