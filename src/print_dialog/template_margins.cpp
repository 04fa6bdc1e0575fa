#include "print_dialog/template_margins.h"

#include "picker/template_store.h"
#include "reference/template_validation.h"

namespace kiv {

namespace {

const QString kMarginColumn = QStringLiteral("整体边距");

}  // namespace

QString templateMarginText(int zbj, int sbj)
{
    const QString text = QString::number(zbj) + QLatin1Char(',') + QString::number(sbj);
    // The template page and the next print request read the cell back: store only what they accept.
    if (!isMarginText(text)) throw Error(QStringLiteral("边距“%1”不是两个非负整数").arg(text));
    return text;
}

Table templatesWithMargin(const Table& stored, const QString& billName, int zbj, int sbj)
{
    const QString margin = templateMarginText(zbj, sbj);
    const int row = findTemplateRow(stored, billName);
    if (row < 0) throw Error(QStringLiteral("坐标数据中已没有“%1”").arg(billName));
    const int column = stored.columnIndex(kMarginColumn);
    if (column < 0) throw Error(QStringLiteral("坐标数据文件没有“%1”列").arg(kMarginColumn));
    Table changed = stored;
    changed.setCell(row, column, margin);
    return changed;
}

}  // namespace kiv
