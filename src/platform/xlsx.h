#pragma once
// Spreadsheet exchange: the first worksheet of an xlsx workbook in, a header row and text
// cells out.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace kiv {

// The bounds that keep a hostile workbook from exhausting memory.
struct XlsxLimits {
    qint64 maxPartBytes = qint64(64) << 20;  // uncompressed size of any one part read
    qint64 maxCells = 5000000;               // non-empty cells, and rows x columns of the result
    // Text of all cells together, at two bytes per UTF-16 unit, each cell counted even where
    // many refer to one shared string (256 MiB).
    qint64 maxTextBytes = qint64(256) << 20;
};

// The first worksheet as rows of cell texts, placed by their references: omitted cells and
// rows are empty texts, every row padded to the widest row. Shared, inline and rich text
// (phonetic runs skipped) as written; whole numbers in plain digits digit for digit, other
// numbers as their shortest decimal in fixed notation; date-formatted numbers and ISO date
// cells alike as "yyyy-MM-dd HH:MM:SS" rounded to the second; booleans "TRUE"/"FALSE"; text
// never trimmed. The first worksheet is the first sheet that holds cells (chart and dialog
// sheets are passed over).
// Cells that are present but empty count as omitted, so trailing empty rows and columns
// (formatted but blank) do not appear.
// Throws Error naming the file for anything unreadable or hostile.
QVector<QStringList> readXlsxFirstSheet(const QString& path);
QVector<QStringList> readXlsxFirstSheet(const QString& path, const XlsxLimits& limits);

// Writes one worksheet "Sheet1": row 1 the headers (bold, thin border, centred, top-aligned),
// then one row per entry, every cell as text (an empty text leaves the cell empty).
// Written atomically; throws Error when the workbook cannot be written.
void writeXlsx(const QString& path, const QStringList& headers, const QVector<QStringList>& rows);

// `path` with ".xlsx" appended unless it already ends so (in any letter case).
QString withXlsxExtension(const QString& path);

}  // namespace kiv
