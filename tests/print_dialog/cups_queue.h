#pragma once
// The test CUPS queue (scripts/cups_setup.sh) and how its re-rendered output is compared
// with the same job printed into a file.
#include "job_pdf.h"
#include "pdf_words.h"
#include "platform/printing_qt.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace kivtest {

inline QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

inline const QString kQueue = envOr("KIV_CUPS_QUEUE", QStringLiteral("Kivaro_PDF"));
inline const QString kOutDir = envOr("KIV_CUPS_PDF_OUT", QStringLiteral("/var/spool/cups-pdf/kivaro"));
// Measured: the re-rendered ink lies within 0.25 pt (one pixel) of the file's.
constexpr double kRerenderPt = 0.5;
constexpr int kRenderDpi = 288;  // 4 pixels a point

inline QSet<QString> pdfsIn(const QString& dir)
{
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// The queue's job sent under `title`, the newest of them; id 0 when CUPS has none.
struct QueueJob {
    int id = 0;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

inline QueueJob queueJobTitled(const QString& title)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QueueJob job;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > job.id && jobs[i].title && QString::fromUtf8(jobs[i].title) == title)
            job = {jobs[i].id, jobs[i].state};
    cupsFreeJobs(count, jobs);
    return job;
}

// Waits until the job sent under `title` has ended (completed, cancelled or aborted) or
// `seconds` passed; the job as it was last seen.
inline QueueJob waitForJobToEnd(const QString& title, int seconds)
{
    QElapsedTimer t;
    t.start();
    QueueJob job = queueJobTitled(title);
    while (job.state < IPP_JSTATE_CANCELED && t.elapsed() < seconds * 1000) {
        QThread::msleep(100);
        job = queueJobTitled(title);
    }
    return job;
}

// The PDF cups-pdf wrote for the job sent under `title` after `submitted` (noted before the
// job was sent): the file named by the job's id and written since (jobPdfWrittenSince).
// Whatever else is printed on the queue meanwhile, and whatever files an earlier job of the
// same id left, this is the job's own. cups-pdf writes the file in place, so it is looked for
// only once CUPS says the job completed. Empty when the job did not complete within `seconds`.
inline QString waitForJobPdf(const QString& title, const QDateTime& submitted, int seconds)
{
    const QueueJob job = waitForJobToEnd(title, seconds);
    if (job.id == 0 || job.state != IPP_JSTATE_COMPLETED) return QString();
    return jobPdfWrittenSince(kOutDir, job.id, submitted);
}

// The ink of `word` and `marginPt` around it lies where it lies on the file's page.
inline void expectSameInk(const QImage& want, const QImage& got, const PdfWord& word, double marginPt)
{
    const double px = kRenderDpi / 72.0;
    const QRect area = QRectF(QPointF(word.xMin - marginPt, word.yMin - marginPt) * px,
                              QPointF(word.xMax + marginPt, word.yMax + marginPt) * px)
                           .toAlignedRect();
    const QRect a = inkBox(want, area, 128);
    const QRect b = inkBox(got, area, 128);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    EXPECT_NEAR(b.left() / px, a.left() / px, kRerenderPt);
    EXPECT_NEAR(b.top() / px, a.top() / px, kRerenderPt);
    EXPECT_NEAR(b.right() / px, a.right() / px, kRerenderPt);
    EXPECT_NEAR(b.bottom() / px, a.bottom() / px, kRerenderPt);
}

// The titles of every document this test process began.
inline QStringList& allTitles()
{
    static QStringList titles;
    return titles;
}

// The system's printers, for a test to make one call fail. Every document gets a title of
// its own after the program's name for it, so that the test finds its job on the queue.
class SystemPrinters : public kiv::PrinterSystem {
public:
    // The titles of the documents begun here, in order.
    const QStringList& titles() const { return titles_; }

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
    void startDoc(Handle dc, const QString& name) override
    {
        titles_ << QStringLiteral("%1 %2").arg(name).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        allTitles() << titles_.last();
        real_.startDoc(dc, titles_.last());
    }
    void startPage(Handle dc) override { real_.startPage(dc); }
    void endPage(Handle dc) override { real_.endPage(dc); }
    void endDoc(Handle dc) override { real_.endDoc(dc); }
    void textOut(Handle dc, int x, int y, const QString& text) override { real_.textOut(dc, x, y, text); }
    int textExtent(Handle dc, const QString& text) override { return real_.textExtent(dc, text); }

protected:
    kiv::QtPrinterSystem real_;
    QStringList titles_;
};

// Waits until every job this process sent has ended, also after a test that stopped early:
// none of them comes out while the next user of the queue looks.
inline void leaveQueueIdle()
{
    for (const QString& title : allTitles())
        if (queueJobTitled(title).id != 0) waitForJobToEnd(title, 60);
    allTitles().clear();
}

}  // namespace kivtest
