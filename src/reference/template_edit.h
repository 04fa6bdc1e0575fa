#pragma once
// Changing one cell of a stored coordinate template.
#include "reference/template_validation.h"
#include "tables/table.h"

#include <QString>

namespace kiv {

// The cell as the template view shows it.
struct ShownTemplateCell {
    int viewRow = -1;
    QString billName;   // column 0 of the view row
    QString column;     // the header label of the view column
    QString shownText;  // the cell's text, empty without an item
};

// The change of one template cell, on the file as read at construction. The stored
// template is found by bill name and the column by name, so a view that no longer shows
// the file can never write into another template or field.
class TemplateCellEdit {
public:
    // Throws Error when the file is missing or cannot be read.
    TemplateCellEdit(const QString& path, const ShownTemplateCell& cell, const QString& newText);

    // False when no stored template bears the name, the column is gone, or the stored cell
    // no longer holds the text shown.
    bool matchesView() const { return row_ >= 0; }
    // The template with the new text put in, against the template rules (messages name the
    // stored row). Only when matchesView().
    RowVerdict verdict() const;
    // Stores the new text and writes the whole file; throws Error when the write fails.
    void apply();

private:
    QString path_;
    Table table_;
    QString newText_;
    int row_ = -1;
    int column_ = -1;
};

// The text shown when the view no longer matches the file.
QString templateViewOutdatedText();

}  // namespace kiv
