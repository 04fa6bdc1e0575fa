#include "records/record_import.h"

#include "print_layout/money_format.h"
#include "records/record_form.h"
#include "tables/error.h"
#include "tables/kiv_w.h"
#include "tables/table.h"

#include <QDate>
#include <QRegularExpression>

namespace kiv {

namespace {

// What a date cell may carry after its date: the time of day the reader writes
// ("08:30:00"), or an ISO "T08:30"; blanks already removed.
bool isTimeOfDay(const QString& text, bool twoDigitHour = false)
{
    static const QRegularExpression any(
        QStringLiteral("^T?(?:[01]?[0-9]|2[0-3]):[0-5][0-9](?::[0-5][0-9](?:\\.[0-9]+)?)?$"));
    static const QRegularExpression twoDigits(
        QStringLiteral("^T?(?:[01][0-9]|2[0-3]):[0-5][0-9](?::[0-5][0-9](?:\\.[0-9]+)?)?$"));
    return (twoDigitHour ? twoDigits : any).match(text).hasMatch();
}

// The longest text isTimeOfDay takes before a fraction: "T23:59:59" and the line feed
// that "$" lets pass.
constexpr int kLongestTimeHead = 10;

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// Blanks dropped, "/", "\\", "年", "月" as "-", "日" dropped.
QString normalisedDate(const QString& text)
{
    QString s = withoutBlanks(text);
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    s.replace(QLatin1Char('\\'), QLatin1Char('-'));
    s.replace(QStringLiteral("年"), QStringLiteral("-"));
    s.replace(QStringLiteral("月"), QStringLiteral("-"));
    s.remove(QStringLiteral("日"));
    return s;
}

// Four, two and two characters between the "-": where such a date ends is never in doubt.
bool isFullDate(const QString& date)
{
    const QStringList parts = date.split(QLatin1Char('-'));
    return parts.size() == 3 && parts[0].size() == 4 && parts[1].size() == 2 && parts[2].size() == 2;
}

// A date part: Unicode decimal digits, an optional leading "+", white space around.
bool readDatePart(const QString& part, qint64* value, QString* error)
{
    // clean_date removes only ASCII spaces, so tabs and other white space around a part are
    // dropped here. The error text quotes the part untrimmed.
    QString t = part.trimmed();
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    if (parseUnicodeDigits(t, value)) return true;
    *error = QStringLiteral("“%1”不是整数").arg(part);
    return false;
}

Cleaned refused(const QString& reason)
{
    return {QString(), reason};
}

}  // namespace

Cleaned clean_date(const QString& date_str)
{
    if (date_str.isEmpty()) return refused(QStringLiteral("日期为空"));
    // The time of day starts at a blank or a "T" of the text as written: cutting after
    // the blanks are gone would read "2023-05-1 10:30" as the eleventh. The last such place
    // that leaves a time wins, so the blanks of "2023 - 5 - 1 0:30" stay the date's.
    // The rest from place i, blanks gone, is the blank-free text from the count of
    // non-blanks before i. A time of day is short before its fraction, and a fraction runs
    // to the end after the last ".", so only places that leave that little are tried: one
    // pass, however long the cell.
    const QString compact = withoutBlanks(date_str);
    const int lastPoint = compact.lastIndexOf(QLatin1Char('.'));
    const auto mayBeTime = [&](int from) {
        return compact.size() - from <= kLongestTimeHead || (lastPoint >= from && lastPoint - from <= kLongestTimeHead);
    };
    QString written = date_str;
    int nonBlanks = compact.size();  // before place i, once the one at i is taken off
    int triedFrom = -1;              // many blanks in a row leave the same rest
    for (int i = date_str.size() - 1; i > 0; --i) {
        const QChar c = date_str.at(i);
        if (c != QLatin1Char(' ')) --nonBlanks;
        if (c != QLatin1Char(' ') && c != QLatin1Char('T')) continue;
        if (nonBlanks == triedFrom || !mayBeTime(nonBlanks)) continue;
        triedFrom = nonBlanks;
        if (isTimeOfDay(compact.mid(nonBlanks))) {
            written = date_str.left(i);
            break;
        }
    }
    const QString s = normalisedDate(written);
    // A time written right after a full "yyyy-MM-dd" ("2023年05月01日08:30") still goes;
    // anything else past ten characters would read digits of another field as the day.
    const QVector<uint> codePoints = s.toUcs4();
    const QString date = QString::fromUcs4(codePoints.constData(), qMin(10, codePoints.size()));
    if (codePoints.size() > 10) {
        const QString rest = QString::fromUcs4(codePoints.constData() + 10, codePoints.size() - 10);
        if (!isFullDate(date) || !isTimeOfDay(rest, true)) return refused(QStringLiteral("日期格式不正确"));
    }

    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3) return refused(QStringLiteral("日期格式不正确"));
    qint64 ymdValue[3];
    for (int i = 0; i < 3; ++i) {
        QString error;
        if (!readDatePart(parts[i], &ymdValue[i], &error)) return refused(QStringLiteral("日期解析错误(%1)").arg(error));
    }
    if (ymdValue[0] < 1900 || ymdValue[0] > 9999)
        return refused(QStringLiteral("年份“%1”超出范围(1900-9999)").arg(ymdValue[0]));
    if (ymdValue[1] < 1 || ymdValue[1] > 12)
        return refused(QStringLiteral("日期解析错误(月份“%1”不在1到12之间)").arg(ymdValue[1]));
    const QDate d{int(ymdValue[0]), int(ymdValue[1]), 1};
    if (ymdValue[2] < 1 || ymdValue[2] > d.daysInMonth())
        return refused(QStringLiteral("日期解析错误(%1年%2月没有第%3日)").arg(ymdValue[0]).arg(ymdValue[1]).arg(ymdValue[2]));
    return {QDate(int(ymdValue[0]), int(ymdValue[1]), int(ymdValue[2])).toString(QStringLiteral("yyyy-MM-dd")), QString()};
}

Cleaned clean_amount(const QString& amount_str)
{
    if (amount_str.isEmpty()) return refused(QStringLiteral("金额为空"));
    QString plain;   // digits and points
    QString shaped;  // the same with the commas where they stood
    plain.reserve(amount_str.size());
    for (int i = 0; i < amount_str.size(); ++i) {
        const QChar c = amount_str.at(i);
        const ushort u = c.unicode();
        if (c.isSpace() || u == 0x00A5 || u == 0xFFE5 || c == QChar(0x5143)) continue;
        if (u == ',' || u == 0xFF0C) {
            shaped += QLatin1Char(',');
            continue;
        }
        QChar kept;
        if (u >= '0' && u <= '9') kept = c;
        else if (u >= 0xFF10 && u <= 0xFF19) kept = QChar(u - 0xFF10 + '0');  // full-width digit
        else if (u == '.' || u == 0xFF0E) kept = QLatin1Char('.');
        else if (u == '-' || u == 0xFF0D || u == 0x2212) return refused(QStringLiteral("金额不能为负数"));
        else return refused(QStringLiteral("金额含有无法识别的字符“%1”").arg(amount_str.mid(i, c.isHighSurrogate() ? 2 : 1)));
        plain += kept;
        shaped += kept;
    }
    if (plain.count(QLatin1Char('.')) > 1) return refused(QStringLiteral("金额有多个小数点"));
    if (plain.isEmpty()) return refused(QStringLiteral("金额无数字"));
    if (plain == QLatin1String(".")) return refused(QStringLiteral("金额只有小数点"));
    // A comma separates thousands or it is no part of an amount we could read for sure:
    // "1234,56" may be 1,234.56 written the European way.
    static const QRegularExpression grouped(QStringLiteral("^(?:[1-9][0-9]{0,2}(?:,[0-9]{3})*)?(?:\\.[0-9]*)?$"));
    if (shaped.contains(QLatin1Char(',')) && !grouped.match(shaped).hasMatch())
        return refused(QStringLiteral("金额“%1”格式不正确").arg(amount_str));
    const int point = plain.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? plain : plain.left(point);
    while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.size() > kMaxWholeDigits) return refused(amountOutOfRangeReason());
    const QString money = formatMoney(plain.toDouble());
    if (money == QLatin1String("0.00")) return refused(QStringLiteral("金额为零"));
    return {money, QString()};
}

void requireImportableSheet(const QVector<QStringList>& sheet, qint64 maxChars)
{
    if (sheet.isEmpty()) throw Error(QStringLiteral("工作表没有表头行"));
    // Only the header row's width is checked; shorter data rows are filled up in checkImportRows.
    if (sheet.first().size() < RECORD_FIELDS.size())
        throw Error(QStringLiteral("工作表只有%1列，应有%2列").arg(sheet.first().size()).arg(RECORD_FIELDS.size()));
    // A text shared by many cells counts once for each cell, and the 64-bit sum has room for that.
    qint64 chars = 0;
    for (const QStringList& row : sheet)
        for (int c = 0; c < RECORD_FIELDS.size() && c < row.size(); ++c) chars += row.at(c).size();
    if (chars > maxChars)
        throw Error(QStringLiteral("工作簿的内容过大（%1个字符，最多%2个），无法导入").arg(chars).arg(maxChars));
}

bool hasRecordHeader(const QVector<QStringList>& sheet)
{
    // Titles to the right of the record columns are ignored.
    return !sheet.isEmpty() && sheet.first().mid(0, RECORD_FIELDS.size()) == RECORD_FIELDS;
}

QString headerRefusalText()
{
    return QStringLiteral("      导入模板错误！表头及顺序如下：\n") + RECORD_FIELDS.join(QLatin1Char('|'));
}

ImportCheck checkImportRows(const QVector<QStringList>& sheet, const QSet<QString>& names)
{
    // Positions in RECORD_FIELDS, the same order in which storedRecord lists its texts.
    enum { Name = 0, Date = 2, Amount = 3 };
    const int n = sheet.size() - 1;
    QVector<QStringList> rows;
    rows.reserve(n);
    for (int i = 1; i < sheet.size(); ++i) {
        // Cuts extra columns and pads short rows, so the indexing by column below stays in range.
        QStringList row = sheet.at(i).mid(0, RECORD_FIELDS.size());
        while (row.size() < RECORD_FIELDS.size()) row << QString();
        rows << row;
    }

    ImportCheck out;
    // One flag per data row, hiding the function of the same name. A flagged row is skipped by the
    // later stages, so it gets one message at most.
    QVector<bool> refused(n, false);
    for (int r = 0; r < n; ++r) {
        if (names.contains(rows[r][Name])) continue;
        // Row numbers count from the first row under the header, so the sheet's second row is
        // reported as 1.
        out.messages << QStringLiteral("第%1行“%2”无坐标信息，请完善后再导入。").arg(r + 1).arg(rows[r][Name]);
        refused[r] = true;
    }
    // Each stage reports all its rows before the next stage starts.
    const std::pair<int, Cleaned (*)(const QString&)> stages[] = {{Date, clean_date}, {Amount, clean_amount}};
    for (const auto& [column, clean] : stages) {
        const QString label = RECORD_FIELDS.at(column);
        QVector<int> failed;
        for (int r = 0; r < n; ++r) {
            if (refused[r]) continue;
            const Cleaned c = clean(rows[r][column]);
            if (!c.ok()) {
                // Label, cell text and reason go in with a single arg call, so a "%4" typed in the
                // cell is not taken for a placeholder.
                out.messages << QStringLiteral("第%1行“%2”错误：“%3” - %4。").arg(r + 1).arg(label, rows[r][column], c.reason);
                failed << r;
            } else {
                // The cleaned text replaces the cell, so accepted rows carry date and amount in
                // stored form; the other cells stay as read.
                rows[r][column] = c.text;
            }
        }
        for (int r : failed) refused[r] = true;
    }
    for (int r = 0; r < n; ++r)
        if (!refused[r]) out.valid << rows[r];
    return out;
}

QString importWarningText(const QStringList& messages, int shown)
{
    // With 25 messages and a limit of 20, twenty are listed and the last line reports 5 more.
    QString text = QStringLiteral("      不会导入以下错误数据：\n") + messages.mid(0, shown).join(QLatin1Char('\n'));
    if (messages.size() > shown) text += QStringLiteral("\n...还有%1个错误未显示！").arg(messages.size() - shown);
    return text;
}

Table mergeImported(const std::optional<Table>& stored, const QVector<QStringList>& valid)
{
    const Table imported = Table::fromRows(RECORD_FIELDS, valid);
    if (!stored) return imported;
    // The stored rows must come first: with Keep::Last, a row imported again survives as the
    // imported copy, behind the other stored rows.
    return Table::concat(*stored, imported).dropDuplicates(Table::Keep::Last);
}

}  // namespace kiv
