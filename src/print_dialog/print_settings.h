#pragma once
// The print dialog's plain rules: its stored defaults, the offered font faces, the printer
// scale, the font height, the orientation and which bill names may name a preview image.
#include "tables/table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kiv {

// One set of dialog settings: printer, font face, font size (hundredths of an inch) and
// orientation ("横向" or "纵向").
struct PrintSettings {
    QString printer;
    QString font;
    int font_size = 16;
    QString orientation;

    bool operator==(const PrintSettings& o) const
    {
        return printer == o.printer && font == o.font && font_size == o.font_size && orientation == o.orientation;
    }
};

// The columns of the defaults table, in their order ("字号" is the whole-number one).
extern const QStringList PRINT_DEFAULTS_FIELDS;
// The faces offered when none are stored: "楷体", "宋体", "仿宋", "黑体".
extern const QStringList BUILTIN_FONT_FACES;

PrintSettings builtInPrintSettings(const QString& defaultPrinter);

// The settings of the first row, read by position. A table with no rows, or with fewer than
// four columns, gives `builtIn`; a size that is not a whole number keeps the built-in size.
PrintSettings printSettingsFromTable(const Table& stored, const PrintSettings& builtIn);

// The defaults table after storing `s`: a new four-column table when nothing is stored,
// else the stored one with its first row replaced (or added). Throws Error when the stored
// table does not have exactly four columns.
Table defaultsTableWith(const std::optional<Table>& stored, const PrintSettings& s);

// The faces of a stored font table in row order; empty when the table has no rows or no
// "字体样式" column (the caller then writes the built-in faces back).
QStringList fontFacesOf(const Table& stored);
Table builtInFontTable();
// The table with one row appended whose "字体样式" is `face`, other cells empty.
Table fontTableWith(const Table& stored, const QString& face);

// The overflow box's unit: entry `maxCols` of the money units for 1..19, else no value.
std::optional<QString> overflowUnit(int maxCols);

// Pixels per inch / 100, rounded to the tenth nearest the double's exact value, ties to even.
double scaleFromDpi(int dpi);
// Font size x scale, rounded to the nearest whole number, an exact half to even.
int fontHeightPixels(int fontSize, double scale);

// "纵向" selects landscape and everything else portrait, as the bills are fed.
int orientationFor(bool zongChecked);

// A bill name that may be put into "images/<name>.jpg": not empty, no folder separator and
// no ".." part, so the preview never reads outside the image folder.
bool isPlainBillName(const QString& name);

}  // namespace kiv
