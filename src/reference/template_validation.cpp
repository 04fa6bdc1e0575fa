#include "reference/template_validation.h"

#include "platform/user_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table.h"

#include <exception>

namespace kiv {

namespace {

const QString NAME = QStringLiteral("票据名称");
const QString COUNT = QStringLiteral("金额栏数");
const QString MARGIN = QStringLiteral("整体边距");

// The coordinate pattern and the margin pattern, scanned by hand: the same language as
// RE_ZB_FORMAT ("\d" is any Unicode decimal digit) and "^\d+,\d+$", so that a 1,000-row
// import spends no time in the regular-expression engine. As with the patterns' "$", one
// final line feed may follow (a workbook cell typed with Alt+Enter); the print layout
// reads such a text as the same position.
//
// Parts of one group separated by ",": at least `minParts`, at most `maxParts`, the first two
// non-empty, every one decimal digits. Groups are separated by "|" when `groups` is true.
bool scanGroups(const QString& text, int minParts, int maxParts, bool groups)
{
    int parts = 1;
    int digitsInPart = 0;
    auto partEnds = [&]() { return parts > 2 || digitsInPart > 0; };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char(',')) {
            if (!partEnds() || ++parts > maxParts) return false;
            digitsInPart = 0;
            continue;
        }
        if (ch == QLatin1Char('|')) {
            if (!groups || !partEnds() || parts < minParts) return false;
            parts = 1;
            digitsInPart = 0;
            continue;
        }
        uint cp = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(ch, text.at(i + 1));
            ++i;
        }
        if (QChar::category(cp) != QChar::Number_DecimalDigit) return false;
        ++digitsInPart;
    }
    return partEnds() && parts >= minParts;
}

bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

RowVerdict fail(const QString& message)
{
    return RowVerdict{false, message};
}

RowVerdict check(const TemplateRow& row, int rowIndex)
{
    const QString n = QString::number(qint64(rowIndex) + 1);
    const QString name = row.value(NAME);
    if (name.isEmpty()) return fail(QStringLiteral("第%1行：票据名称不能为空。").arg(n));
    const QString head = QStringLiteral("第%1行“%2”：").arg(n, name);

    const QString countText = row.value(COUNT);
    // Capped one past the digit boxes there are, so that a count the print cannot fill shows.
    const int digitBoxes = MONEY_FIELDS.size() - 1;
    int boxes = 0;
    if (!amountBoxCount(countText, digitBoxes + 1, &boxes))
        return fail(head + QStringLiteral("“金额栏数” %1 必须为正整数。").arg(countText));
    if (boxes > digitBoxes)
        return fail(head + QStringLiteral("“金额栏数” %1 超过%2，金额单位不足。").arg(countText).arg(digitBoxes));

    const QString margin = row.value(MARGIN);
    if (margin.isEmpty() || !isMarginText(margin))
        return fail(head + QStringLiteral("“整体边距” %1 格式错误，必须为“非负整数,非负整数”格式(如 0,0)。")
                               .arg(margin.isEmpty() ? QStringLiteral("为空值") : margin));

    for (const QString& f : NON_MONEY_FIELDS) {
        const QString v = row.value(f);
        if (isBlank(v) || isCoordinateSpecText(v)) continue;
        return fail(head + QStringLiteral("“%1” %2 错误，格式如下：5,10或5,10,20或5,10,20,1或5,10,,1或5,10|50,50,10。")
                               .arg(f, v));
    }

    // The boxes for the digits plus the one for the currency sign.
    for (int i = 0; i <= boxes; ++i) {
        const QString& f = MONEY_FIELDS.at(i);
        const QString v = row.value(f);
        if (isBlank(v)) return fail(head + QStringLiteral("“%1” 为空值，不能为空。").arg(f));
        if (!isCoordinateSpecText(v))
            return fail(head + QStringLiteral("“%1” %2 格式错误，只能包含 0-9,| 符号。").arg(f, v));
    }
    return RowVerdict{};
}

}  // namespace

namespace {

QString withoutFinalLineFeed(const QString& text)
{
    return text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text;
}

}  // namespace

bool isCoordinateSpecText(const QString& text)
{
    return scanGroups(withoutFinalLineFeed(text), 2, 5, true);
}

bool isMarginText(const QString& text)
{
    return scanGroups(withoutFinalLineFeed(text), 2, 2, false);
}

bool amountBoxCount(const QString& text, int cap, int* count)
{
    if (text.isEmpty()) return false;
    qint64 value = 0;
    for (int i = 0; i < text.size(); ++i) {
        uint cp = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::category(cp) != QChar::Number_DecimalDigit) return false;
        const int d = QChar::digitValue(cp);
        if (d < 0) return false;
        value = qMin<qint64>(value * 10 + d, qint64(cap) + 1);  // saturates: only "more than cap" matters
    }
    if (value == 0) return false;
    if (count) *count = int(qMin<qint64>(value, cap));
    return true;
}

RowVerdict validateTemplateRow(const TemplateRow& row, int rowIndex)
{
    try {
        return check(row, rowIndex);
    } catch (...) {
        return fail(QStringLiteral("第%1行：数据验证异常 - %2")
                        .arg(qint64(rowIndex) + 1)
                        .arg(describeException(std::current_exception())));
    }
}

TemplateRow templateRowOf(const Table& table, int r)
{
    TemplateRow row;
    row.reserve(table.columnCount());
    for (int c = 0; c < table.columnCount(); ++c) row.insert(table.columnName(c), table.cell(r, c));
    return row;
}

}  // namespace kiv
