#pragma once
// Keeping the print dialog's margins as the bill template's "整体边距", where the next
// dialog for that bill starts from.
#include "tables/table.h"

#include <QString>

namespace kiv {

// "<left>,<top>", as the template stores the overall margin. Throws Error for margins the
// template rules refuse (a negative one).
QString templateMarginText(int zbj, int sbj);

// The stored templates with the first template of exactly `billName` holding the margins as
// its "整体边距"; every other cell, the rows and the column order as stored. Throws Error
// when the table lacks "票据名称" or "整体边距", no template bears the name, or the margins
// are refused.
Table templatesWithMargin(const Table& stored, const QString& billName, int zbj, int sbj);

}  // namespace kiv
