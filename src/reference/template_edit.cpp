/*
 * Changes one template cell only where the file still agrees with what the user saw. The
 * constructor reads the file and looks for a row with the same bill name and old text; verdict()
 * and apply() then work on that copy through the indices found.
 */
#include "reference/template_edit.h"

#include "tables/table_file.h"

namespace kiv {

TemplateCellEdit::TemplateCellEdit(const QString& path, const ShownTemplateCell& cell, const QString& newText)
    : path_(path), table_(readTableFile(path)), newText_(newText)
{
    const int nameColumn = table_.columnIndex(QStringLiteral("票据名称"));
    const int column = table_.columnIndex(cell.column);
    if (nameColumn < 0 || column < 0) return;
    // Names are the key, but a hand-made file may repeat one: the row at the view's place wins.
    auto fits = [&](int r) {
        return r >= 0 && r < table_.rowCount() && table_.cell(r, nameColumn) == cell.billName &&
               table_.cell(r, column) == cell.shownText;
    };
    int row = fits(cell.viewRow) ? cell.viewRow : -1;
    for (int r = 0; row < 0 && r < table_.rowCount(); ++r)
        if (fits(r)) row = r;
    if (row < 0) return;
    row_ = row;
    // Both indices are set only after a match, so -1 in row_ marks every kind of failure.
    column_ = column;
}

RowVerdict TemplateCellEdit::verdict() const
{
    TemplateRow row = templateRowOf(table_, row_);
    row.insert(table_.columnName(column_), newText_);
    return validateTemplateRow(row, row_);
}

void TemplateCellEdit::apply()
{
    // Edits a copy, so table_ keeps the old text if the write throws.
    Table changed = table_;
    changed.setCell(row_, column_, newText_);
    writeTableFile(path_, changed);
    table_ = changed;
}

QString templateViewOutdatedText()
{
    return QStringLiteral("坐标数据已被更改，列表已重新加载，请重新选择要修改的参数！");
}

}  // namespace kiv
