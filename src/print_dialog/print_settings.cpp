/*
 * Holds the dialog's rules as plain functions that keep no state between calls. Settings travel
 * between PrintSettings and the first row of a four-column table, and font faces between a list
 * and a one-column table. The functions that change a table return a new one, so storing it is up
 * to the caller. The number functions turn a printer's dpi into a scale and a font size into
 * pixels, with rounding that does not depend on how a product happened to round.
 */
#include "print_dialog/print_settings.h"

#include "platform/printing.h"
#include "tables/error.h"
#include "tables/kiv_w.h"

#include <cfenv>
#include <cmath>

namespace kiv {

// This order is a contract: settingsRow() writes it and printSettingsFromTable() reads it by
// position.
const QStringList PRINT_DEFAULTS_FIELDS = {QStringLiteral("打印机"), QStringLiteral("字样"), QStringLiteral("字号"),
                                           QStringLiteral("纸张方向")};
const QStringList BUILTIN_FONT_FACES = {QStringLiteral("楷体"), QStringLiteral("宋体"), QStringLiteral("仿宋"),
                                        QStringLiteral("黑体")};

namespace {

const QString kFontColumn = QStringLiteral("字体样式");

QStringList settingsRow(const PrintSettings& s)
{
    return {s.printer, s.font, QString::number(s.font_size), s.orientation};
}

}  // namespace

PrintSettings builtInPrintSettings(const QString& defaultPrinter)
{
    return PrintSettings{defaultPrinter, QStringLiteral("宋体"), 16, QStringLiteral("横向")};
}

PrintSettings printSettingsFromTable(const Table& stored, const PrintSettings& builtIn)
{
    if (stored.rowCount() == 0 || stored.columnCount() < 4) return builtIn;
    // Starts from the built-in settings, so a size such as "16.5", which is no whole number,
    // leaves the built-in one in place. The three texts are taken as stored, even when empty.
    PrintSettings s = builtIn;
    s.printer = stored.cell(0, 0);
    s.font = stored.cell(0, 1);
    bool ok = false;
    const qlonglong size = stored.cell(0, 2).trimmed().toLongLong(&ok);
    // The spin box bounds the value anyway; clamp here only so that it fits an int.
    if (ok) s.font_size = int(qBound<qlonglong>(-1000000, size, 1000000));
    s.orientation = stored.cell(0, 3);
    return s;
}

Table defaultsTableWith(const std::optional<Table>& stored, const PrintSettings& s)
{
    if (!stored) {
        Table t(PRINT_DEFAULTS_FIELDS);
        // Column 2 is the font size; settingsRow() still passes it as text.
        t.setColumnType(2, ColumnType::Int64);
        t.appendRow(settingsRow(s));
        return t;
    }
    Table t = *stored;
    // A row of four values fits only a table of four columns, so another shape is refused rather
    // than rewritten.
    if (t.columnCount() != 4)
        throw Error(QStringLiteral("默认设置表应有4列，实际有%1列").arg(t.columnCount()));
    if (t.rowCount() == 0)
        t.appendRow(settingsRow(s));
    else
        t.replaceRow(0, settingsRow(s));
    return t;
}

QStringList fontFacesOf(const Table& stored)
{
    // An empty list stands for both a missing column and a table without rows.
    const int c = stored.columnIndex(kFontColumn);
    if (c < 0 || stored.rowCount() == 0) return {};
    QStringList faces;
    for (const QString& f : stored.column(c)) faces << f;
    return faces;
}

Table builtInFontTable()
{
    Table t(QStringList{kFontColumn});
    for (const QString& f : BUILTIN_FONT_FACES) t.appendRow({f});
    return t;
}

Table fontTableWith(const Table& stored, const QString& face)
{
    Table t = stored;
    if (!t.hasColumn(kFontColumn)) t.addColumn(kFontColumn);
    QStringList row;
    // The row is built by column name, because a stored table may have other columns before or
    // after the face.
    for (int c = 0; c < t.columnCount(); ++c) row << (t.columnName(c) == kFontColumn ? face : QString());
    t.appendRow(row);
    return t;
}

// Digit boxes use entries 0 to maxCols - 1, so entry maxCols belongs to the box above them: with 2
// digit boxes it is the third entry.
std::optional<QString> overflowUnit(int maxCols)
{
    if (maxCols > 0 && maxCols < MONEY_FIELDS.size()) return MONEY_FIELDS.at(maxCols);
    return std::nullopt;
}

// 600 dpi gives 6.0, and 203 dpi gives p of about 20.3 and so 2.0.
double scaleFromDpi(int dpi)
{
    // The tenth nearest the exact value of the double dpi / 100: p + err is that value
    // times ten exactly, so the comparison with one half is exact too.
    const double d = dpi / 100.0;
    const double p = d * 10.0;
    // fma computes d * 10 - p with a single rounding, which yields the part that the product p
    // lost.
    const double err = std::fma(d, 10.0, -p);
    const double f = std::floor(p);
    const double frac = p - f;  // exact
    double tenths = f;
    // At 115 dpi p rounds to 11.5, but the double 1.15 lies just below 1.15, so err is negative
    // and the result stays 1.1. Without err this would look like a tie and give 1.2.
    if (frac > 0.5 || (frac == 0.5 && err > 0)) {
        tenths = f + 1;
    } else if (frac == 0.5 && err == 0) {
        // A true tie goes to the even tenth: 125 dpi has p 12.5 and gives 1.2, 375 dpi has p 37.5
        // and gives 3.8.
        tenths = std::fmod(f, 2.0) == 0 ? f : f + 1;
    } else if (frac == 0 && err < 0) {
        tenths = f;  // just below a whole number of tenths: still nearest to it
    }
    return tenths / 10.0;
}

// For example, 5 x 2.5 = 12.5 gives 12 and 3 x 2.5 = 7.5 gives 8. The rounding mode belongs to the
// whole thread, so the caller's mode is put back before returning.
int fontHeightPixels(int fontSize, double scale)
{
    // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(fontSize * scale);
    std::fesetround(saved);
    return int(r);
}

int orientationFor(bool zongChecked)
{
    return zongChecked ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

bool isPlainBillName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Both separators are refused on any platform, and so is a null character, which could end the
    // path early in a C interface. A name like "a..b" passes, since only a name that is exactly
    // "." or ".." is a folder step.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace kiv
