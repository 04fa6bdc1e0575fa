/*
 * Prints a PrintTable as one document and keeps track of the printer resources this takes. run()
 * fills the handles for printer, device context and two fonts, then hands each cell to drawCell(),
 * which splits it, checks its position and draws the text. Drawing and measuring share select(),
 * which remembers the font now in the device context. release() gives back whatever handles are
 * set, and the destructor calls it again for anything left. run() overwrites the handles, so a
 * second run() on the same object needs a release() before it.
 */
#include "print_dialog/print_job.h"

#include "tables/error.h"
#include "tables/kiv_w.h"

#include <exception>
#include <limits>

namespace kiv {

const QString PRINT_DOCUMENT_NAME = QStringLiteral("打印文档");

namespace {

// Drawn in signFont_ when it opens a text; the rest of the text uses the chosen font.
const QString kSign = QStringLiteral("¥");

QString reasonOf(const std::exception& e)
{
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->message();
    return QString::fromUtf8(e.what());
}

// The text without its last character (a surrogate pair counts as one).
QString withoutLastCharacter(const QString& text)
{
    int cut = text.size() - 1;
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

// Counts code points, so a character stored as a surrogate pair counts as one, in step with
// withoutLastCharacter().
int characterCount(const QString& text)
{
    return text.toUcs4().size();
}

}  // namespace

// Only the first two commas separate, so amounts keep theirs: "120,45,1,234.50" gives X "120", Y
// "45" and the text "1,234.50".
std::optional<CellParts> splitPrintCell(const QString& cell)
{
    const QString text = cell.isNull() ? QStringLiteral("nan") : cell;
    if (text.isEmpty() || text == QLatin1String("nan")) return std::nullopt;
    const int first = text.indexOf(QLatin1Char(','));
    if (first < 0) return std::nullopt;
    const int second = text.indexOf(QLatin1Char(','), first + 1);
    if (second < 0) return std::nullopt;
    return CellParts{text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)};
}

// The value comes from parseUnicodeDigits(); the scan below only tells the two errors apart. "12a"
// is reported as no whole number, while "99999999999" is all digits and is reported as out of
// range.
int parseDevicePosition(const QString& text)
{
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.at(0) == QLatin1Char('-');
        digits.remove(0, 1);
    }
    qint64 v = 0;
    const bool read = parseUnicodeDigits(digits, &v);
    bool allDigits = !digits.isEmpty();
    for (int i = 0; i < digits.size() && allDigits; ++i) {
        uint c = digits.at(i).unicode();
        // Digits beyond the basic plane take two UTF-16 units, so the pair is joined before it is
        // tested and its second half is skipped.
        if (QChar::isHighSurrogate(c) && i + 1 < digits.size()) {
            c = QChar::surrogateToUcs4(digits.at(i), digits.at(i + 1));
            ++i;
        }
        allDigits = QChar::isDigit(c);
    }
    if (!allDigits) throw Error(QStringLiteral("坐标“%1”不是整数").arg(text));
    // Device positions are int, as TextOut takes them.
    if (!read || v > std::numeric_limits<int>::max())
        throw Error(QStringLiteral("坐标“%1”超出打印机的坐标范围").arg(text));
    // The magnitude is at most the largest int, so negating it cannot overflow.
    return int(negative ? -v : v);
}

PrintJob::PrintJob(PrinterSystem& system, PrintJobSettings settings) : ps_(system), s_(std::move(settings)) {}

PrintJob::~PrintJob()
{
    try {
        release();
    } catch (...) {
        // Nothing to tell from a destructor; release() was the place to report.
    }
}

// Acquires everything in order, then prints row by row. Only a std::exception from a single cell
// is passed to cellFailed; a failure to open the printer, or to start or end a page or the
// document, leaves this method with the handles still set for release().
void PrintJob::run(const PrintTable& table, const std::function<void(const QString&)>& cellFailed)
{
    printer_ = ps_.openPrinter(s_.printer, true);
    // createDC() below is given only the printer's name, so the orientation has to be set on the
    // opened printer before that.
    ps_.setPageOrientation(printer_, s_.orientation);
    dc_ = ps_.createDC(s_.printer);
    ps_.startDoc(dc_, PRINT_DOCUMENT_NAME);
    chosenFont_ = ps_.createFont(s_.face, s_.fontHeight, FW_NORMAL);
    select(chosenFont_);
    signFont_ = ps_.createFont(QStringLiteral("宋体"), s_.fontHeight, FW_NORMAL);

    const QStringList columns = table.columnNames();
    for (int r = 0; r < table.rowCount(); ++r) {
        ps_.startPage(dc_);
        for (int c = 0; c < table.columnCount(); ++c) {
            try {
                drawCell(columns.at(c), table.cell(r, c));
            } catch (const std::exception& e) {
                cellFailed(reasonOf(e));
            }
        }
        ps_.endPage(dc_);
    }
    ps_.endDoc(dc_);
}

// Skips the call when the font is already selected. Font changes must go through here, or
// selected_ no longer matches the device context.
void PrintJob::select(PrinterSystem::Handle font)
{
    if (selected_ == font) return;
    ps_.selectFont(dc_, font);
    selected_ = font;
}

// Gives the width of the text before the last character. For "¥12" the prefix is "¥1": the sign is
// measured in signFont_ and "1" in the chosen font, and the two widths are added.
int PrintJob::prefixWidth(const QString& prefix)
{
    // Measured in the fonts it is drawn in, so that the last character starts at X.
    if (!prefix.startsWith(kSign)) {
        select(chosenFont_);
        return ps_.textExtent(dc_, prefix);
    }
    select(signFont_);
    int width = ps_.textExtent(dc_, kSign);
    const QString rest = prefix.mid(kSign.size());
    if (!rest.isEmpty()) {
        select(chosenFont_);
        width += ps_.textExtent(dc_, rest);
    }
    return width;
}

void PrintJob::drawCell(const QString& column, const QString& cell)
{
    const std::optional<CellParts> parts = splitPrintCell(cell);
    if (!parts) return;
    // Held in 64 bits so that shifting it cannot overflow before deviceX() checks the range.
    qint64 x = parseDevicePosition(parts->x);
    const int y = parseDevicePosition(parts->y);
    const QString& text = parts->text;
    // Moved by the alignment and the sign, X may leave the range TextOut takes.
    const auto deviceX = [&] {
        if (x < -std::numeric_limits<int>::max() || x > std::numeric_limits<int>::max())
            throw Error(QStringLiteral("坐标“%1”超出打印机的坐标范围").arg(parts->x));
        return int(x);
    };

    // For the overflow column X marks where the last character starts, so the text moves left by
    // the width of what precedes it. With "¥12" at X 500 and a prefix 50 pixels wide, drawing
    // starts at 450 and "2" lands at 500. A single character needs no shift.
    if (s_.msb_je && column.startsWith(*s_.msb_je) && characterCount(text) > 1)
        x -= prefixWidth(withoutLastCharacter(text));

    if (text.startsWith(kSign)) {
        select(signFont_);
        ps_.textOut(dc_, deviceX(), y, kSign);
        // The rest starts where the sign ends, measured while signFont_ is still selected.
        x += ps_.textExtent(dc_, kSign);
        const QString rest = text.mid(kSign.size());
        if (!rest.isEmpty()) {
            select(chosenFont_);
            ps_.textOut(dc_, deviceX(), y, rest);
        }
        return;
    }
    select(chosenFont_);
    if (!text.isEmpty()) ps_.textOut(dc_, deviceX(), y, text);
}

// Can be called repeatedly: each handle is set to 0 before its call, so neither a second call nor
// the destructor releases it twice, even if the call threw.
void PrintJob::release()
{
    std::exception_ptr first;
    auto attempt = [&](PrinterSystem::Handle& h, void (PrinterSystem::*call)(PrinterSystem::Handle)) {
        if (!h) return;
        const PrinterSystem::Handle handle = h;
        h = 0;
        try {
            (ps_.*call)(handle);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    // The device context goes before the fonts, because GDI does not delete a font that is still
    // selected into one.
    attempt(dc_, &PrinterSystem::deleteDC);
    attempt(printer_, &PrinterSystem::closePrinter);
    attempt(chosenFont_, &PrinterSystem::deleteFont);
    attempt(signFont_, &PrinterSystem::deleteFont);
    selected_ = 0;
    if (first) std::rethrow_exception(first);
}

}  // namespace kiv
