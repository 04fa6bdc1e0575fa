/*
 * Searching and showing are separate steps: the patterns are compiled once into conditions, each
 * stored row is tested against them, and the resulting table is then copied into a widget. The
 * search touches no widget, so one that throws leaves the view as it was.
 */
#include "reference/unit_query.h"

#include "tables/error.h"
#include "tables/view_fill.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>

namespace kiv {

Table queryRows(const Table& stored, const QVector<ColumnPattern>& patterns)
{
    struct Condition {
        int column;
        QRegularExpression re;
        QString label;
    };
    QVector<Condition> conditions;
    for (const ColumnPattern& p : patterns) {
        // Skipped before the column lookup, so an empty pattern on an absent column raises no
        // error.
        if (p.pattern.isEmpty()) continue;
        const int c = stored.columnIndex(p.column);
        if (c < 0) throw TableError(QStringLiteral("数据文件缺少列“%1”").arg(p.column));
        // With this option \w and \d also match beyond ASCII, so \w finds Chinese characters.
        QRegularExpression re(p.pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!re.isValid())
            throw Error(QStringLiteral("“%1”的查询内容不是有效的正则表达式：%2").arg(p.label, re.errorString()));
        re.optimize();
        conditions.push_back({c, re, p.label});
    }
    return stored.filtered([&](int r) {
        for (const Condition& k : conditions) {
            const QRegularExpressionMatch m = k.re.match(stored.cell(r, k.column));
            // The engine gave up (its match limit): no answer, so no row may be left out for it.
            if (!m.isValid())
                throw Error(QStringLiteral("“%1”的查询内容“%2”过于复杂，无法完成匹配，请简化后重新查询。")
                                .arg(k.label, k.re.pattern()));
            // The first miss settles the row; later patterns are not tried on it and cannot throw
            // for it.
            if (!m.hasMatch()) return false;
        }
        return true;
    });
}

void showQueryResult(QTableWidget* view, const Table& rows, const QStringList& labels)
{
    // Other units come to stand where the chosen ones stood: 修改 must not take them.
    forgetViewChoice(view);
    // Both counts come before labels and items, which need existing columns and cells.
    view->setRowCount(rows.rowCount());
    view->setColumnCount(rows.columnCount());
    view->setHorizontalHeaderLabels(labels);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c) view->setItem(r, c, new QTableWidgetItem(rows.cell(r, c)));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
}

void emptyView(QTableWidget* view)
{
    // clear() would take the header labels too.
    view->clearContents();
    view->setRowCount(0);
}

}  // namespace kiv
