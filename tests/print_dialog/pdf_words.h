#pragma once
// What poppler reads out of a printed PDF: the words with their boxes (pdftotext -bbox), the
// document's fields (pdfinfo) and its pages as pictures (pdftoppm), for the output tests.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivtest {

struct PdfWord {
    double xMin, yMin, xMax, yMax;
    QString text;
};
using PdfPage = QVector<PdfWord>;

inline bool havePoppler()
{
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

// Standard output of a program that exits with 0; empty otherwise.
inline QString runTool(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return done ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

inline QVector<PdfPage> pdfWords(const QString& pdf)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVector<PdfPage> pages;
    static const QRegularExpression token(QStringLiteral(
        "<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.push_back({});
            continue;
        }
        if (pages.isEmpty()) continue;
        // One CJK font maps 黑 and the radical ⿊ to one glyph; compare the compatible forms.
        pages.last().push_back(PdfWord{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                       m.captured(4).toDouble(),
                                       m.captured(5).normalized(QString::NormalizationForm_KC)});
    }
    return pages;
}

inline const PdfWord* findWord(const PdfPage& page, const QString& text)
{
    for (const PdfWord& w : page)
        if (w.text == text) return &w;
    return nullptr;
}

inline QString pdfInfoField(const QString& pdf, const QString& field)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// One page rendered in grey at `dpi`; a null image when poppler fails.
inline QImage renderPage(const QString& pdf, int page, int dpi, const QString& prefix)
{
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"),
            {"-gray", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
             "-singlefile", pdf, prefix},
            &ok);
    if (!ok) return QImage();
    return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// The part `area` (in pixels at `dpi`) of one page rendered in grey at `dpi`; null when
// poppler fails.
inline QImage renderArea(const QString& pdf, int page, int dpi, const QRect& area, const QString& prefix)
{
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"),
            {"-gray", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-x",
             QString::number(area.x()), "-y", QString::number(area.y()), "-W", QString::number(area.width()), "-H",
             QString::number(area.height()), "-singlefile", pdf, prefix},
            &ok);
    if (!ok) return QImage();
    return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Bounding box of the ink (pixels darker than `threshold`) inside `area`.
inline QRect inkBox(const QImage& img, QRect area = QRect(), int threshold = 200)
{
    if (area.isNull()) area = img.rect();
    area &= img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x)
            if (line[x] < threshold) box |= QRect(x, y, 1, 1);
    }
    return box;
}

}  // namespace kivtest
