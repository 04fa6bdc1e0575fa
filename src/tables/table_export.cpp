/*
 * Writes the header and rows of a table view to a workbook that the user names. The texts are
 * collected from the view first, then the path is asked for and completed, and last the workbook
 * is written and reported. An empty view ends with a message before the save dialog, and a
 * cancelled dialog ends without one.
 */
#include "tables/table_export.h"

#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "tables/view_rows.h"

#include <QFileInfo>
#include <QTableWidget>

namespace kiv {

QStringList viewHeaderTexts(const QTableWidget* bgk)
{
    QStringList headers;
    for (int c = 0; c < bgk->columnCount(); ++c) {
        const QTableWidgetItem* item = bgk->horizontalHeaderItem(c);
        headers << (item ? item->text() : QStringLiteral("第%1列").arg(c + 1));
    }
    return headers;
}

QString proposedExportName(const QString& filename, const QDateTime& when)
{
    // For 开票数据 on 5 March 2024 at 14:07:09 this gives 开票数据20240305140709, so exports in different
    // seconds get different names.
    return filename + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

void bgk_to_excel(QWidget* parent, QTableWidget* bgk, const QString& filename, const QDateTime& now)
{
    // Headers and rows are read before the dialog opens, so the workbook holds the view as it was
    // when the export began.
    const QStringList headers = viewHeaderTexts(bgk);
    const QVector<QStringList> data = viewRowTexts(bgk);
    if (data.isEmpty()) {
        showInformation(parent, QStringLiteral("提示"), QStringLiteral("无数据导出！"));
        return;
    }
    QString path = UserDialogs::current().getSaveFileName(parent, QStringLiteral("保存文件"),
                                                          proposedExportName(filename, now),
                                                          QStringLiteral("Excel Files (*.xlsx);;All Files (*.*)"));
    if (path.isEmpty()) return;
    // The case of the ending does not matter, so "a.XLSX" stays as typed. Any other ending is kept
    // and extended: "a.xls" becomes "a.xls.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".xlsx");
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path)
            && !UserDialogs::current().askYesNo(parent, UserDialogs::Icon::Question, QStringLiteral("保存文件"),
                                                QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName()),
                                                false))
            return;
    }
    writeXlsx(path, headers, data);
    showInformation(parent, QStringLiteral("提示"), QStringLiteral("导出数据已保存！"));
}

}  // namespace kiv
