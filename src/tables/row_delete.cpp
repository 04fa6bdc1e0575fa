#include "tables/row_delete.h"

#include "platform/user_dialogs.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/view_fill.h"
#include "tables/view_rows.h"

#include <QSet>
#include <QTableWidget>

namespace kiv {

void drop_selected_row(QWidget* parent, QTableWidget* bgk, const QString& file,
                       const std::function<void()>& reload)
{
    const QVector<int> selectedRows = selectedViewRows(bgk);
    if (selectedRows.isEmpty()) {
        showInformation(parent, QStringLiteral("提示"), QStringLiteral("未选择要删除的数据！"));
        return;
    }

    Table stored = readTableFile(file);
    QVector<int> indices;
    QSet<int> taken;
    for (int r : selectedRows) {
        const int match = stored.findRow(viewRowText(bgk, r), taken);
        if (match >= 0) {
            indices << match;
            taken.insert(match);
        }
    }

    const QString question = QStringLiteral("      确定要删除这 %1 条数据吗？\n删除后不能恢复！").arg(selectedRows.size());
    if (!UserDialogs::current().askYesNo(parent, UserDialogs::Icon::Warning, QStringLiteral("警告"), question,
                                         false)) {
        showInformation(parent, QStringLiteral("提示"), QStringLiteral("数据未删除！"));
        return;
    }

    // The file first: should the write fail, the view still shows what is stored.
    if (!indices.isEmpty()) {
        stored.removeRows(indices);
        writeTableFile(file, stored);
    }
    const bool sorting = bgk->isSortingEnabled();
    bgk->setSortingEnabled(false);
    for (auto r = selectedRows.rbegin(); r != selectedRows.rend(); ++r) bgk->removeRow(*r);
    bgk->setSortingEnabled(sorting);
    // Qt moves the current cell to a neighbour of the removed rows: nobody chose that one.
    forgetViewChoice(bgk);

    const int missing = int(selectedRows.size()) - indices.size();
    if (missing == 0) {
        showInformation(parent, QStringLiteral("提示"), QStringLiteral("数据已成功删除！"));
        return;
    }
    // The view held rows the file no longer has: show the file as it now is.
    if (reload) reload();
    showInformation(parent, QStringLiteral("提示"),
                    reload ? QStringLiteral("已删除 %1 条数据，另有 %2 条未在数据文件中找到，已重新加载。")
                                 .arg(indices.size())
                                 .arg(missing)
                           : QStringLiteral("已删除 %1 条数据，另有 %2 条未在数据文件中找到。")
                                 .arg(indices.size())
                                 .arg(missing));
}

}  // namespace kiv
