/*
 * Turns figures into Chinese capitals and finds where a line of text must be cut. z_je splits an
 * amount at the decimal point, words the integer part through convertInteger and appends the 角 and
 * 分 itself. z_cn words a digit string in one pass, and z_money_overflow scales its digits up
 * before handing them to z_cn. The conversions look digits up in CAPITAL_DIGITS without a range
 * check, so each must make sure it has ASCII digits first. Malformed amounts and dates come back
 * as message texts, whereas figures that are too long throw.
 */
#include "print_layout/uc.h"

#include "platform/text_width.h"
#include "tables/error.h"

#include <QStringList>

namespace kiv::uc {

const QString CAPITAL_DIGITS = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

namespace {

const QChar ZERO_WORD(0x96F6);  // 零
const QChar YEN(0x00A5);

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allAsciiDigits(const QString& s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c)) return false;
    return true;
}

// The caller must have checked that digit is '0' to '9'; the difference is used directly as the
// index, so '7' reads position 7, 柒.
QChar capital(QChar digit) { return CAPITAL_DIGITS.at(digit.unicode() - '0'); }

// A text of zeros only becomes empty, which callers use as their test for zero.
QString withoutLeadingZeros(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char('0')) ++i;
    return s.mid(i);
}

// Integer wording of z_je: digits without a leading zero, groups of four from the right.
QString convertInteger(const QString& intStr)
{
    static const QStringList units = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QStringList bigUnits = {QString(), QStringLiteral("万"), QStringLiteral("亿"),
                                         QStringLiteral("兆"), QStringLiteral("京"), QStringLiteral("垓")};
    if (intStr.isEmpty()) return QString();
    // Rounds up: nine digits give (9 + 3) / 4 = 3 groups. Six unit names of four digits each set
    // the limit of 24.
    const int groupCount = (intStr.size() + 3) / 4;
    if (groupCount > bigUnits.size())
        throw Error(QStringLiteral("金额整数部分超过24位，无法转换为大写"));

    // groups[level], level 0 = the last four digits
    QStringList groups;
    for (int end = intStr.size(); end > 0; end -= 4) {
        const int start = qMax(0, end - 4);
        groups << intStr.mid(start, end - start);
    }

    auto isZero = [](const QString& g) {
        for (QChar c : g)
            if (c != QLatin1Char('0')) return false;
        return true;
    };

    QString result;
    bool lastGroupHasValue = false;
    for (int level = groupCount - 1; level >= 0; --level) {
        const QString& g = groups.at(level);
        // An empty group loses its unit and leaves at most one 零 between groups with a value. For
        // 100000001 this writes 壹亿零, the last group adds 零壹, and z_je later merges the double 零
        // into 壹亿零壹.
        if (isZero(g)) {
            bool futureNonZero = false;
            for (int lower = level - 1; lower >= 0 && !futureNonZero; --lower) futureNonZero = !isZero(groups.at(lower));
            if (lastGroupHasValue && futureNonZero) result += ZERO_WORD;
            continue;
        }
        // Starts afresh in each group, so zeros at a group's end leave no 零: 10001000 gives 壹仟万壹仟.
        // z_cn carries its flag across sections and gives 壹仟万零壹仟.
        bool zeroFlag = false;
        for (int i = 0; i < g.size(); ++i) {
            if (g.at(i) == QLatin1Char('0')) {
                zeroFlag = true;
                continue;
            }
            if (zeroFlag) {
                result += ZERO_WORD;
                zeroFlag = false;
            }
            result += capital(g.at(i));
            result += units.at(g.size() - 1 - i);
        }
        result += bigUnits.at(level);
        lastGroupHasValue = true;
    }
    return result;
}

}  // namespace

// Traced for "1,050.3": the integer part 1050 gives 壹仟零伍拾元, the decimals are padded to "30", and
// the result is 壹仟零伍拾元零叁角整.
QString z_je(const QString& num)
{
    if (num.startsWith(QLatin1Char('-'))) return QStringLiteral("金额必须为非负数！");
    bool valid = !num.isEmpty();
    for (QChar c : num)
        if (!isAsciiDigit(c) && c != QLatin1Char(',') && c != QLatin1Char('.')) valid = false;
    if (!valid) return QStringLiteral("金额格式不正确，只能包含数字、逗号和小数点！");

    QString text = num;
    text.remove(QLatin1Char(','));
    const int point = text.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? text : text.left(point);
    QString decPart = point < 0 ? QString() : text.mid(point + 1);
    // A leftover point would be read as a digit below.
    decPart.remove(QLatin1Char('.'));
    // Exactly two characters afterwards, so at(0) and at(1) exist even without a decimal part.
    decPart = decPart.leftJustified(2, QLatin1Char('0'), true);  // no rounding: extra decimals drop
    intPart = withoutLeadingZeros(intPart);

    QString intCn = convertInteger(intPart);
    if (!intCn.isEmpty()) intCn += QStringLiteral("元");

    const int jiao = decPart.at(0).unicode() - '0';
    const int fen = decPart.at(1).unicode() - '0';
    QString decCn;
    if (jiao > 0) decCn += CAPITAL_DIGITS.at(jiao) + QStringLiteral("角");
    else if (fen > 0 && !intCn.isEmpty()) decCn += ZERO_WORD;
    if (fen > 0) decCn += CAPITAL_DIGITS.at(fen) + QStringLiteral("分");

    // An integer part ending in 0 also asks for a 零 before the decimals. With 10.03 both rules
    // fire, and the loop below reduces 壹拾元零零叁分 to one 零.
    const bool ling = !intCn.isEmpty() && intPart.endsWith(QLatin1Char('0')) && (jiao > 0 || fen > 0);

    QString result;
    if (intPart.isEmpty() && jiao == 0 && fen == 0) result = QStringLiteral("零元");
    else result = intCn + (ling ? QString(ZERO_WORD) : QString()) + decCn;

    const QString doubleZero = QString(ZERO_WORD) + ZERO_WORD;
    while (result.contains(doubleZero)) result.replace(doubleZero, QString(ZERO_WORD));

    // 整 closes each amount that does not end in 分, zero included: 零元整.
    if (!result.endsWith(QStringLiteral("分"))) result += QStringLiteral("整");
    return result;
}

// Unlike z_je, this keeps leading zeros as one 零: "005" gives 零伍. Zeros at the end write nothing.
QString z_cn(const QString& str0)
{
    static const QStringList cnUnit = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QStringList cnBigUnit = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("兆")};
    if (str0.isEmpty()) return QString();
    QString val = str0;
    val.remove(YEN);
    if (!allAsciiDigits(val))
        throw Error(QStringLiteral("“%1”含有非数字字符，无法转换为大写").arg(str0));
    const int len = val.size();
    // A section without a unit (place 16 and up) may only hold leading zeros.
    for (int i = 0; i < len; ++i) {
        const int place = len - 1 - i;
        if (place >= 4 * cnBigUnit.size() && val.at(i) != QLatin1Char('0'))
            throw Error(QStringLiteral("数字“%1”超过16位，无法转换为大写").arg(str0));
    }

    auto sectionHasValue = [&](int section) {
        for (int place = 4 * section; place < 4 * section + 4; ++place) {
            // The top section may be incomplete; its absent places give a negative i and count as
            // zero.
            const int i = len - 1 - place;
            if (i >= 0 && val.at(i) != QLatin1Char('0')) return true;
        }
        return false;
    };

    QString result;
    bool zeroFlag = false;
    for (int i = 0; i < len; ++i) {
        const int place = len - 1 - i;
        const int section = place / 4;
        const int q = place % 4;
        const QChar d = val.at(i);
        if (d == QLatin1Char('0')) {
            zeroFlag = true;
            // A zero in a section's last place still owes the section's unit if another digit
            // there has a value: 100000 becomes 壹拾万. For 100000001 the 万 section is empty and no 万
            // is written.
            if (q == 0 && section >= 1 && sectionHasValue(section)) result += cnBigUnit.at(section);
            continue;
        }
        if (zeroFlag) {
            result += ZERO_WORD;
            zeroFlag = false;
        }
        result += capital(d);
        result += q == 0 ? cnBigUnit.at(section) : cnUnit.at(q);
    }
    return result;
}

QString z_date(const QString& date)
{
    if (date.isEmpty() || !allAsciiDigits(date)) return QStringLiteral("无效日期");
    const QString digits = withoutLeadingZeros(date);
    QString cn;
    for (QChar d : digits) cn += capital(d);
    // Four digits are a year and are read digit by digit, 2024 as 贰零贰肆, so this return must come
    // before the place values below.
    if (digits.size() == 4) return cn;
    if (digits.isEmpty()) throw Error(QStringLiteral("日期“%1”全为零，无法转换为大写").arg(date));

    // Only the comparisons with 9, 10, 20 and 30 matter; three or more digits are >= 100.
    const int value = digits.size() <= 2 ? digits.toInt() : 100;
    if (value >= 10) {
        // 15 turns from 壹伍 into 壹拾伍; 20 becomes 贰拾零 and loses its final 零.
        if (cn.size() == 2) cn.insert(1, QStringLiteral("拾"));
        while (cn.endsWith(ZERO_WORD)) cn.chop(1);
    }
    // Single digits and round tens get a leading 零: 5 is 零伍, 20 is 零贰拾, but 15 stays 壹拾伍.
    if (value <= 9 || value == 10 || value == 20 || value == 30) cn.prepend(ZERO_WORD);
    return cn;
}

// Two of the boxes hold 角 and 分, so the rest counts in units of 10^(max_cols - 2) yuan. "¥12" with
// 8 boxes stands for 12000000 and gives 壹仟贰佰万.
QString z_money_overflow(const QString& val_str, int max_cols)
{
    QString rest = val_str;
    rest.remove(YEN);
    if (rest.isEmpty()) return QString();
    if (max_cols < 2)
        throw Error(QStringLiteral("金额栏数%1小于2，无法转换溢出金额").arg(max_cols));
    if (!allAsciiDigits(rest)) throw Error(QStringLiteral("溢出金额“%1”不是整数").arg(val_str));
    // The decimal text of rest * 10^(max_cols - 2), built as text so no width limit applies.
    QString value = withoutLeadingZeros(rest);
    if (value.isEmpty()) return QString();
    // Refuse before building a text of max_cols zeros that z_cn would refuse anyway.
    if (qint64(value.size()) + max_cols - 2 > 16)
        throw Error(QStringLiteral("溢出金额“%1”超过16位，无法转换为大写").arg(val_str));
    value += QString(max_cols - 2, QLatin1Char('0'));
    return z_cn(value);
}

int zfc_fd(const QString& zfc, int zf_max)
{
    if (zfc.isEmpty()) return 0;
    // Widened to 64 bits because wrap may pass a value at the edge of int, which would overflow
    // when doubled.
    const qint64 maxWidth = qint64(zf_max) * 2;
    qint64 j = 0;
    int index = 0;
    for (int pos = 0; pos < zfc.size(); ++index) {
        const int w = displayWidth(codePointAt(zfc, pos, &pos));
        // Tested before adding, so a character that would cross the limit goes to the next line.
        // With widths 1, 2, 2 and zf_max 2, 3 + 2 exceeds 4 and the result is 2.
        if (j + w > maxWidth) return index;
        j += w;
    }
    return index;
}

}  // namespace kiv::uc
