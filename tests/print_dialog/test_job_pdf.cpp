// Which file of the queue's output folder is a job's, when more than one carries its id.
#include "job_pdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A file written `secondsAfter` the submission (before it when negative).
struct Written {
    const char* name;
    int secondsAfter;
};

TEST(JobPdf, IsTheNewestFileOfTheJobsIdWrittenSinceTheSubmission)
{
    // A fixed instant in whole seconds lets a file carry exactly the submission time. That file
    // still counts, because jobPdfWrittenSince drops only those with written < submitted.
    const QDateTime submitted(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* what;
        std::vector<Written> files;
        const char* wanted;  // "" for none
    };
    // With offsets 1, 3 and 2, a is taken first, b replaces it, and c is passed over because 2 <=
    // 3.
    const Case cases[] = {
        {"an earlier job's file of the same id", {{"old-job_7.pdf", -3600}, {"new-job_7.pdf", 5}}, "new-job_7.pdf"},
        {"whatever order the names sort in", {{"a-job_7.pdf", 5}, {"z-job_7.pdf", -60}}, "a-job_7.pdf"},
        {"the id first", {{"job_7-old.pdf", -60}, {"job_7-new.pdf", 2}}, "job_7-new.pdf"},
        {"written at the time of the submission", {{"a-job_7.pdf", 0}}, "a-job_7.pdf"},
        {"two written since", {{"a-job_7.pdf", 1}, {"b-job_7.pdf", 3}, {"c-job_7.pdf", 2}}, "b-job_7.pdf"},
        {"only older ones", {{"a-job_7.pdf", -1}, {"job_7-b.pdf", -7200}}, ""},
        {"other ids", {{"a-job_17.pdf", 5}, {"a-job_71.pdf", 5}, {"job_71-a.pdf", 5}, {"a-job_7.pdf.part", 5}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const Written& w : c.files) {
            QFile f(QDir(dir.path()).filePath(QString::fromUtf8(w.name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
            // Written out before the time is set: data still buffered would reach the file on
            // closing and move its modification time to now.
            f.flush();
            ASSERT_TRUE(f.setFileTime(submitted.addSecs(w.secondsAfter), QFileDevice::FileModificationTime));
        }
        // An empty wanted name becomes a null QString, which equals the empty result for no match;
        // joining it to the directory would give a path instead.
        const QString wanted = *c.wanted ? QDir(dir.path()).filePath(QString::fromUtf8(c.wanted)) : QString();
        EXPECT_EQ(kivtest::jobPdfWrittenSince(dir.path(), 7, submitted), wanted);
    }
}

}  // namespace
