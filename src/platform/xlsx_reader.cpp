/*
 * Reads the first cell-bearing worksheet of an xlsx package into a rectangular table of texts.
 * readWorkbook drives it: Package opens the zip, the relationship parts lead to the workbook and
 * from there to the sheet, shared strings and styles, readSheetCells turns XML into a sparse list
 * of cells, and layOut spreads that list over a grid. Strings, styles and the date system must be
 * loaded before the cells, because each cell becomes text as it is read. Size limits are checked
 * along the way, and Unreadable or an allocation failure leaves the public functions as an Error
 * naming the file.
 */
#include "platform/xlsx.h"

#include "platform/xlsx_numbers.h"
#include "platform/xlsx_xml.h"
#include "platform/error.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using xlsx::fail;
using xlsx::Unreadable;
using xlsx::XmlScanner;

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;  // XFD

// The parts of the zip package, looked up by name in any letter case as packages require.
class Package {
public:
    // Keeps only a reference to the limits, so they must outlive the package. names_ maps each
    // lower-cased name to its spelling in the archive; of names that differ only in case, the last
    // listed stays.
    Package(const QString& path, const XlsxLimits& limits) : zip_(path), limits_(limits)
    {
        if (!zip_.open(QuaZip::mdUnzip))
            fail(QStringLiteral("不是有效的xlsx文件（无法按ZIP格式打开）"));
        for (const QString& name : zip_.getFileNameList())
            names_.insert(name.toLower(), name);
        // A damaged directory can end the listing early, so the error state is checked once the
        // names are collected.
        if (zip_.getZipError() != UNZ_OK)
            fail(QStringLiteral("ZIP目录已损坏"));
    }

    bool has(const QString& part) const { return names_.contains(part.toLower()); }

    QByteArray read(const QString& part)
    {
        const QString name = names_.value(part.toLower());
        if (name.isEmpty())
            fail(QStringLiteral("缺少“%1”").arg(part));
        if (!zip_.setCurrentFile(name, QuaZip::csSensitive))
            fail(QStringLiteral("无法解压“%1”").arg(part));
        QuaZipFileInfo64 info;
        // A part that admits to being too large is refused before any of it is inflated; exactly
        // maxPartBytes is still accepted.
        if (zip_.getCurrentFileInfo(&info) && qint64(info.uncompressedSize) > limits_.maxPartBytes)
            fail(tooLarge(part));
        QuaZipFile file(&zip_);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法解压“%1”").arg(part));
        // The declared size may lie: count what actually comes out.
        QByteArray bytes;
        char chunk[65536];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                fail(QStringLiteral("无法解压“%1”").arg(part));
            if (n == 0)
                break;
            if (bytes.size() + n > limits_.maxPartBytes)
                fail(tooLarge(part));
            bytes.append(chunk, int(n));
        }
        file.close();
        // The checksum is compared when the entry is closed, so damage that inflates without an
        // error shows only now.
        if (file.getZipError() != UNZ_OK)
            fail(QStringLiteral("“%1”已损坏（校验失败）").arg(part));
        return bytes;
    }

private:
    QString tooLarge(const QString& part) const
    {
        return QStringLiteral("“%1”解压后超过%2字节，已拒绝").arg(part).arg(limits_.maxPartBytes);
    }

    QuaZip zip_;
    const XlsxLimits& limits_;
    QHash<QString, QString> names_;
};

// Shared and inline strings: plain <t>, or rich runs <r><t>; phonetic runs left out.
QString richText(XmlScanner& xml, std::string_view element)
{
    QString out;
    while (xml.next()) {
        if (xml.isEnd(element))
            break;
        // Runs are simply joined and their formatting dropped: "ab" and "c" give "abc". Phonetic
        // runs hold a t of their own, which would otherwise land in the text.
        if (xml.isStart("t"))
            out += xml.text();
        else if (xml.isStart("rPh"))
            xml.skip();
    }
    return out;
}

// A decimal number without sign or spaces, up to `max`; -1 for anything else.
long long parseCount(std::string_view s, long long max)
{
    // Twelve digits at most keep n far from overflow. A max of -1, as from an empty string table,
    // makes the final test reject every number.
    if (s.empty() || s.size() > 12)
        return -1;
    long long n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= max ? n : -1;
}

int hexDigit(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Texts may carry characters that XML cannot hold as _xHHHH_ (a literal "_x" as _x005F_).
QString unescapeXString(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // "_x000D_" becomes a carriage return. In "_x005F_x000D_" the first seven characters give
        // "_" and scanning resumes at the x, so the rest stays literal and "_x000D_" comes out.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            ushort code = 0;
            int k = 2;
            for (; k < 6; ++k) {
                const int digit = hexDigit(s[i + k].unicode());
                if (digit < 0)
                    break;
                code = ushort(code * 16 + digit);
            }
            if (k == 6) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

struct Relationship {
    QString id;
    QString type;
    QString target;  // resolved part name, without a leading slash
};

QString folderOf(const QString& part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a part name: relative to the source part's folder, or absolute.
QString resolveTarget(const QString& baseFolder, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With the folder "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", while
    // "/xl/styles.xml" ignores the folder and gives "xl/styles.xml".
    const QString joined = decoded.startsWith(QLatin1Char('/')) ? decoded : baseFolder + decoded;
    QStringList parts;
    for (const QString& seg : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            // A ".." above the package root is dropped, so the result stays a name within the
            // package.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << seg;
    }
    return parts.join(QLatin1Char('/'));
}

// The relationship part sits in a _rels folder beside its source: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
QString relsPartOf(const QString& part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A missing part gives an empty list, which sends readWorkbook to the conventional part names.
// External targets are left out because they point outside the package and are not part names.
std::vector<Relationship> readRelationships(Package& pkg, const QString& relsPart, const QString& sourceFolder)
{
    std::vector<Relationship> rels;
    if (!pkg.has(relsPart))
        return rels;
    XmlScanner xml(pkg.read(relsPart), relsPart);
    while (xml.next()) {
        if (xml.isStart("Relationship") &&
            xml.attributeText("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) != 0)
            rels.push_back({xml.attributeText("Id"), xml.attributeText("Type"),
                            resolveTarget(sourceFolder, xml.attributeText("Target"))});
    }
    return rels;
}

// Compares only the end of the type, since the transitional and strict forms of the format use
// different namespace prefixes before it. The first match wins; no match gives the empty text.
QString targetOfType(const std::vector<Relationship>& rels, const char* typeSuffix)
{
    for (const Relationship& r : rels) {
        if (r.type.endsWith(QLatin1String(typeSuffix)))
            return r.target;
    }
    return QString();
}

// For each cell style (the s attribute), whether its number format shows a date.
std::vector<bool> readDateStyles(Package& pkg, const QString& part)
{
    std::vector<bool> dateStyles;
    if (part.isEmpty() || !pkg.has(part))
        return dateStyles;
    XmlScanner xml(pkg.read(part), part);
    // Custom formats precede cellXfs in a stylesheet, so the map is filled by the time the styles
    // are read.
    QHash<long long, bool> customIsDate;
    // cellStyleXfs holds xf elements as well; counting them would shift the indexes that cells
    // refer to.
    bool inCellXfs = false;
    while (xml.next()) {
        if (xml.isStart("numFmt")) {
            customIsDate.insert(parseCount(xml.attribute("numFmtId"), 1 << 30), isDateFormatCode(xml.attributeText("formatCode")));
        } else if (xml.isStart("cellXfs")) {
            inCellXfs = true;
        } else if (xml.isEnd("cellXfs")) {
            break;
        } else if (inCellXfs && xml.isStart("xf")) {
            const long long id = parseCount(xml.attribute("numFmtId"), 1 << 30);
            const auto custom = customIsDate.constFind(id);
            // Push an entry for each xf, even one without a usable format id, to keep positions
            // equal to the s attribute. A custom format overrides the built-in meaning of its id.
            dateStyles.push_back(id >= 0 && (custom != customIsDate.constEnd() ? *custom : isBuiltinDateFormat(int(id))));
        }
    }
    return dateStyles;
}

QVector<QString> readSharedStrings(Package& pkg, const QString& part, const XlsxLimits& limits)
{
    QVector<QString> strings;
    if (part.isEmpty() || !pkg.has(part))
        return strings;
    XmlScanner xml(pkg.read(part), part);
    while (xml.next()) {
        if (xml.isStart("si")) {
            if (strings.size() >= limits.maxCells)
                fail(QStringLiteral("共享字符串超过%1个，已拒绝").arg(limits.maxCells));
            // Empty strings are kept too, since cells refer to a string by its position.
            strings.push_back(unescapeXString(richText(xml, "si")));
        }
    }
    return strings;
}

// "B3" -> row 3, column 2; false for anything else or beyond the worksheet's bounds.
bool parseCellReference(std::string_view ref, int* row, int* col)
{
    std::size_t i = 0;
    int c = 0;
    // Four letters are read at most, so c cannot overflow; even AAAA is 18279 and fails the column
    // limit, while XFD is 24*676 + 6*26 + 4 = 16384, the last one allowed.
    for (; i < ref.size() && i < 4; ++i) {
        const char ch = ref[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z')
            c = c * 26 + (ch - 'a' + 1);
        else
            break;
    }
    if (i == 0 || c > kMaxColumn)
        return false;
    const long long r = parseCount(ref.substr(i), kMaxRow);
    if (r < 1)
        return false;
    *row = int(r);
    *col = c;
    return true;
}

QString clipped(std::string_view s)
{
    return QString::fromUtf8(s.data(), int(std::min<std::size_t>(s.size(), 32)));
}

// Row and column count from 1, as in a cell reference; layOut subtracts 1.
struct Cell {
    int row;
    int col;
    QString text;
};

// Holds references, so the tables must outlive it; readWorkbook keeps them as locals for the whole
// pass.
struct SheetContext {
    const QVector<QString>& sharedStrings;
    const std::vector<bool>& dateStyles;
    bool date1904;
};

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// The text without white space at either end (cell values may carry it).
std::string_view trimmed(const std::string& s)
{
    // The result points into s, which must outlive it.
    std::size_t b = 0;
    std::size_t e = s.size();
    // isspace is undefined for negative char values, which bytes of UTF-8 text can be, hence the
    // cast.
    while (b < e && std::isspace((unsigned char)s[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        --e;
    return std::string_view(s).substr(b, e - b);
}

// Text that is not wholly a number, such as "12abc", or does not fit a double comes back as
// stored. Otherwise a date style is tried first, then the plain digits, then the general format:
// "1e3" gives "1000".
QString numberText(const std::string& raw, bool isDate, bool date1904)
{
    const std::string_view t = trimmed(raw);
    double d = 0;
    const char* first = t.data();
    const char* end = t.data() + t.size();
    if (first != end && *first == '+')
        ++first;  // from_chars takes no plus sign
    const auto res = std::from_chars(first, end, d);
    if (res.ec != std::errc() || res.ptr != end || first == end)
        return fromUtf8(raw);
    if (isDate) {
        // In the 1900 system 45365.5 shows as "2024-03-14 12:00:00"; a serial out of range, such
        // as -5, falls through and is shown as a number.
        const QString dt = xlsxSerialToDateTime(d, date1904);
        if (!dt.isEmpty())
            return dt;
    }
    // A double holds 15 to 17 digits; a long account number written as a whole number keeps all.
    const QString whole = plainIntegerText(t);
    return whole.isEmpty() ? formatXlsxNumber(d) : whole;
}

// Chooses the reading by the t attribute; a cell without one, or with a type not named here, goes
// to numberText. Booleans and ISO dates that do not parse keep their stored text, while a bad
// shared string index fails the whole read.
QString cellText(std::string_view type, const std::string& value, bool hasValue, const QString& inlineText,
                 bool isDate, const SheetContext& ctx)
{
    if (type == "inlineStr")
        return unescapeXString(hasValue && inlineText.isEmpty() ? fromUtf8(value) : inlineText);
    if (!hasValue)
        return QString();
    if (type == "s") {
        const long long index = parseCount(trimmed(value), ctx.sharedStrings.size() - 1);
        if (index < 0)
            fail(QStringLiteral("共享字符串编号“%1”无效").arg(clipped(value)));
        return ctx.sharedStrings[int(index)];
    }
    if (type == "str")
        return unescapeXString(fromUtf8(value));
    if (type == "b") {
        const QString v = fromUtf8(value).trimmed();
        if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("TRUE");
        if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("FALSE");
        return fromUtf8(value);
    }
    if (type == "e")
        return fromUtf8(value);
    if (type == "d") {
        const QString dt = xlsxIsoToDateTime(fromUtf8(value), ctx.date1904);
        return dt.isEmpty() ? fromUtf8(value) : dt;
    }
    return numberText(value, isDate, ctx.date1904);
}

std::vector<Cell> readSheetCells(Package& pkg, const QString& part, const SheetContext& ctx,
                                 const XlsxLimits& limits)
{
    std::vector<Cell> cells;
    XmlScanner xml(pkg.read(part), part);
    bool found = false;
    while (!found && xml.next())
        found = xml.isStart("sheetData");
    if (!found)
        return cells;  // a chart sheet or an empty worksheet
    // Position of the current cell, from 1; 0 means none yet, so that counting on from it gives
    // the first row or column.
    int row = 0;
    int col = 0;
    qint64 textBytes = 0;
    std::string value;
    while (xml.next() && !xml.isEnd("sheetData")) {
        if (xml.isStart("row")) {
            const std::string r = xml.attribute("r");
            if (r.empty()) {
                ++row;
            } else {
                row = int(parseCount(r, kMaxRow));
                if (row < 1)
                    fail(QStringLiteral("行号“%1”无效或超出范围").arg(clipped(r)));
            }
            if (row > kMaxRow)
                fail(QStringLiteral("行数超出范围"));
            col = 0;
        } else if (xml.isStart("c")) {
            const std::string ref = xml.attribute("r");
            if (ref.empty()) {
                // A cell without a reference stands one to the right of the one before: after B3
                // comes column 3 of row 3. A written reference replaces the row as well as the
                // column.
                ++col;
                row = std::max(row, 1);
                if (col > kMaxColumn)
                    fail(QStringLiteral("列数超出范围"));
            } else if (!parseCellReference(ref, &row, &col)) {
                fail(QStringLiteral("单元格引用“%1”无效或超出范围").arg(clipped(ref)));
            }
            const std::string type = xml.attribute("t");
            const long long style = parseCount(xml.attribute("s"), 1 << 30);
            // A missing, malformed or too large style index simply means no date format.
            const bool isDate = style >= 0 && std::size_t(style) < ctx.dateStyles.size() &&
                                ctx.dateStyles[std::size_t(style)];
            value.clear();
            QString inlineText;
            bool hasValue = false;
            while (xml.next() && !xml.isEnd("c")) {
                if (xml.isStart("v")) {
                    value = xml.textUtf8();
                    hasValue = true;
                } else if (xml.isStart("is")) {
                    inlineText = richText(xml, "is");
                } else if (xml.isStart("f") || xml.isStart("extLst")) {
                    // The formula text is not shown; its stored result comes in v.
                    xml.skip();
                }
            }
            QString text = cellText(type, value, hasValue, inlineText, isDate, ctx);
            // Empty cells never enter the list, so they neither count against the limits nor widen
            // the grid.
            if (!text.isEmpty()) {
                if (qint64(cells.size()) >= limits.maxCells)
                    fail(QStringLiteral("单元格超过%1个，已拒绝").arg(limits.maxCells));
                // Cells sharing one string cost nothing here, but each becomes its own text later.
                textBytes += 2 * qint64(text.size());
                if (textBytes > limits.maxTextBytes)
                    fail(QStringLiteral("单元格文本合计超过%1 MB，已拒绝").arg(limits.maxTextBytes >> 20));
                cells.push_back({row, col, std::move(text)});
            }
        }
    }
    return cells;
}

QVector<QStringList> layOut(std::vector<Cell>& cells, const XlsxLimits& limits)
{
    const auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    if (!std::is_sorted(cells.begin(), cells.end(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    int rows = 0;
    int width = 0;
    for (const Cell& c : cells) {
        rows = std::max(rows, c.row);
        width = std::max(width, c.col);
    }
    // Multiplied as 64-bit, since a lone cell at XFD1048576 spans 1048576 * 16384 = 17179869184
    // cells, beyond an int. The check must come before the grid is allocated.
    if (qint64(rows) * width > limits.maxCells)
        fail(QStringLiteral("工作表的范围（%1行×%2列）超过%3个单元格，已拒绝").arg(rows).arg(width).arg(limits.maxCells));
    QStringList blank;
    blank.reserve(width);
    for (int c = 0; c < width; ++c)
        blank << QString();
    QVector<QStringList> out(rows, blank);
    // A repeated reference keeps the last cell, as the sort is stable.
    for (Cell& c : cells)
        out[c.row - 1][c.col - 1] = std::move(c.text);
    return out;
}

QVector<QStringList> readWorkbook(const QString& path, const XlsxLimits& limits)
{
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("文件不存在"));
    Package pkg(path, limits);

    // The root relationships name the workbook part; when they do not, or name one that is absent,
    // the usual name is tried, and read fails if that is absent too.
    QString workbookPart = targetOfType(readRelationships(pkg, QStringLiteral("_rels/.rels"), QString()),
                                        "/officeDocument");
    if (workbookPart.isEmpty() || !pkg.has(workbookPart))
        workbookPart = QStringLiteral("xl/workbook.xml");

    QStringList sheetIds;
    bool date1904 = false;
    {
        XmlScanner xml(pkg.read(workbookPart), workbookPart);
        while (xml.next()) {
            if (xml.isStart("workbookPr")) {
                const QString v = xml.attributeText("date1904").trimmed();
                date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.isStart("sheet")) {
                sheetIds << xml.relationshipId();
            } else if (xml.isEnd("sheets")) {
                // workbookPr stands before sheets in the schema, so date1904 is known by now.
                break;
            }
        }
    }
    if (sheetIds.isEmpty())
        fail(QStringLiteral("工作簿中没有工作表"));

    // The first sheet that holds cells: chart sheets and dialog sheets are passed over.
    const QString folder = folderOf(workbookPart);
    const std::vector<Relationship> rels = readRelationships(pkg, relsPartOf(workbookPart), folder);
    QString sheetPart;
    bool onlyCharts = false;
    for (int i = 0; i < sheetIds.size() && sheetPart.isEmpty(); ++i) {
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) {
            return !sheetIds[i].isEmpty() && r.id == sheetIds[i];
        });
        if (rel == rels.end()) {
            // Only an unresolved first sheet ends the search: going on would silently return
            // another sheet in its place. Later ones are just passed over.
            if (i == 0)
                break;  // no usable relationships: the usual first sheet below
            continue;
        }
        const bool noCells = rel->type.endsWith(QLatin1String("/chartsheet")) || rel->type.endsWith(QLatin1String("/dialogsheet"));
        // Stays true when no worksheet is found after a chart or dialog sheet; the read then fails
        // rather than falling back to sheet1.xml.
        onlyCharts = noCells;
        if (!noCells)
            sheetPart = rel->target;
    }
    if (onlyCharts)
        fail(QStringLiteral("工作簿中没有含单元格的工作表"));
    if (sheetPart.isEmpty() && pkg.has(folder + QStringLiteral("worksheets/sheet1.xml")))
        sheetPart = folder + QStringLiteral("worksheets/sheet1.xml");
    if (sheetPart.isEmpty())
        fail(QStringLiteral("找不到第一个工作表"));

    QString sharedPart = targetOfType(rels, "/sharedStrings");
    if (sharedPart.isEmpty())
        sharedPart = folder + QStringLiteral("sharedStrings.xml");
    QString stylesPart = targetOfType(rels, "/styles");
    if (stylesPart.isEmpty())
        stylesPart = folder + QStringLiteral("styles.xml");

    // Both readers give an empty table for a missing part, so a workbook without shared strings or
    // styles is still read.
    const QVector<QString> shared = readSharedStrings(pkg, sharedPart, limits);
    const std::vector<bool> dateStyles = readDateStyles(pkg, stylesPart);
    std::vector<Cell> cells = readSheetCells(pkg, sheetPart, SheetContext{shared, dateStyles, date1904}, limits);
    return layOut(cells, limits);
}

}  // namespace

QVector<QStringList> readXlsxFirstSheet(const QString& path, const XlsxLimits& limits)
{
    try {
        return readWorkbook(path, limits);
    } catch (const Unreadable& u) {
        throw Error(QStringLiteral("无法读取Excel文件“%1”：%2").arg(path, u.reason));
    } catch (const std::bad_alloc&) {
        throw Error(QStringLiteral("无法读取Excel文件“%1”：内存不足").arg(path));
    }
}

QVector<QStringList> readXlsxFirstSheet(const QString& path)
{
    // The default limits are a temporary that lives until the call returns, long enough for the
    // references kept to it during the read.
    return readXlsxFirstSheet(path, XlsxLimits());
}

}  // namespace kiv
