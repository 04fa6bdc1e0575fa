#pragma once
// Exporting what a table view shows to an xlsx workbook.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class QTableWidget;
class QWidget;

namespace kiv {

// One text per column: the header item's text, or "第n列" (n counted from 1) without one.
QStringList viewHeaderTexts(const QTableWidget* bgk);
// `filename` followed by the time as "yyyyMMddHHmmss".
QString proposedExportName(const QString& filename, const QDateTime& when);

// Asks for a path (".xlsx" added when the name lacks it) and writes the view there.
// Throws Error when the workbook cannot be written; the success box follows only a write
// that succeeded.
void bgk_to_excel(QWidget* parent, QTableWidget* bgk, const QString& filename,
                  const QDateTime& now = QDateTime::currentDateTime());

}  // namespace kiv
