#pragma once
// The test CUPS queue (scripts/cups_setup.sh) and how its re-rendered output is compared
// with the same job printed into a file.
#include "pdf_words.h"

#include <QDir>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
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

}  // namespace kivtest
