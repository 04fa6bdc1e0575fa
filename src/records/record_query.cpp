/*
 * Scans the stored records row by row and returns the positions of those that pass every
 * condition, cheapest test first: date as text, amount as a number, then the patterns. findRecords
 * compiles the non-empty patterns before the scan, so an invalid one throws before any row is
 * looked at. queryAmountRange turns the form's two amounts into the closed range against which the
 * scan holds the result of recordAmountNumber. No state is kept between calls, and a search that
 * cannot finish throws instead of returning part of its result.
 */
#include "records/record_query.h"

#include "tables/error.h"
#include "tables/table.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kiv {

AmountRange queryAmountRange(double je, double je1, bool rangeShown)
{
    // Hidden ends: 0 gives 0 to 10^15, 500 gives 500 to 500. Shown ends may come in either order:
    // 800 and 200 give 200 to 800, 500 and 0 give 0 to 500, and only two zeros open the range.
    if (!rangeShown) {
        if (je == 0) return {0, kOpenAmountEnd};
        return {je, je};
    }
    if (je == 0 && je1 == 0) je1 = kOpenAmountEnd;
    return {qMin(je, je1), qMax(je, je1)};
}

std::optional<double> recordAmountNumber(const QString& text)
{
    // Checked by hand: this runs once per stored record on every query.
    std::string plain;
    plain.reserve(size_t(text.size()));
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(' ')) continue;
        // A character outside ASCII, such as a full-width digit, refuses the whole text; it must
        // not reach the narrowing to char below.
        if (c.unicode() > 0x7f) return std::nullopt;
        plain += char(c.unicode());
    }
    size_t i = 0;
    const size_t n = plain.size();
    if (i < n && (plain[i] == '+' || plain[i] == '-')) ++i;
    // An empty text may be indexed here: plain[0] is then the terminating null, and the digit
    // count of 0 refuses it further down.
    const size_t start = plain[0] == '+' ? 1 : 0;  // from_chars takes no '+'
    const bool negative = plain[0] == '-';
    // The power of ten of the first digit other than 0, for a number past a double's range.
    long lead = 0;
    // Example for lead: "123e400" counts 2 for the digits after the 1, plus 400, giving 402;
    // "0.05e-400" counts -2, minus 400, giving -402.
    bool nonZero = false;
    size_t digits = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(plain[i])); ++i, ++digits) {
        if (nonZero) ++lead;
        else if (plain[i] != '0') nonZero = true;
    }
    if (i < n && plain[i] == '.') {
        ++i;
        for (; i < n && std::isdigit(static_cast<unsigned char>(plain[i])); ++i, ++digits) {
            if (nonZero) continue;
            --lead;
            nonZero = plain[i] != '0';
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (plain[i] == 'e' || plain[i] == 'E')) {
        ++i;
        const bool down = i < n && plain[i] == '-';
        if (i < n && (plain[i] == '+' || plain[i] == '-')) ++i;
        size_t expDigits = 0;
        long exponent = 0;
        // The cap keeps a long run of exponent digits from overflowing the long; only the sign of
        // the sum matters later.
        for (; i < n && std::isdigit(static_cast<unsigned char>(plain[i])); ++i, ++expDigits)
            exponent = std::min(exponent * 10 + (plain[i] - '0'), 100000L);
        if (expDigits == 0) return std::nullopt;
        lead += down ? -exponent : exponent;
    }
    // Characters left over, as in "12abc", refuse the text; from_chars alone would stop after 12
    // and report success.
    if (i != n) return std::nullopt;
    // from_chars reads '.' in every locale, where strtod follows the user's.
    double value = 0;
    const auto res = std::from_chars(plain.data() + start, plain.data() + n, value);
    // from_chars reports too large and too small alike and leaves value untouched, so the sign of
    // lead tells infinity from zero.
    if (res.ec == std::errc::result_out_of_range) {
        if (lead < 0) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

namespace {

// Points into the searched table, so it is valid only while that table lives unchanged.
struct ColumnPattern {
    const QVector<QString>* cells;
    QRegularExpression re;
};

QRegularExpression compilePattern(const QString& pattern)
{
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    // The error offset counts from 0, the message from 1.
    if (!re.isValid())
        throw Error(QStringLiteral("查询条件“%1”不是有效的正则表达式：%2（第%3个字符处）")
                        .arg(pattern, re.errorString(), QString::number(re.patternErrorOffset() + 1)));
    re.optimize();
    return re;
}

}  // namespace

QVector<int> findRecords(const Table& records, const RecordQuery& query, qint64 timeLimitMs,
                         const ElapsedMs& elapsed)
{
    QElapsedTimer clock;
    clock.start();
    const auto elapsedMs = [&] { return elapsed ? elapsed() : clock.elapsed(); };
    const std::pair<const char*, const QString*> texts[] = {
        {"票据名称", &query.pjmc}, {"出票单位", &query.cpdw}, {"付款单位", &query.fkdw},
        {"收款单位", &query.skdw}, {"用途", &query.yt},       {"备注", &query.bz}};
    std::vector<ColumnPattern> patterns;
    for (const auto& [column, pattern] : texts) {
        if (pattern->isEmpty()) continue;
        patterns.push_back({&records.column(QString::fromUtf8(column)), compilePattern(*pattern)});
    }
    const QVector<QString>& dates = records.column(QStringLiteral("日期"));
    const QVector<QString>& amounts = records.column(QStringLiteral("金额"));

    QVector<int> found;
    for (int r = 0; r < records.rowCount(); ++r) {
        // Every record: one near the match limit takes tens of milliseconds, so a sparser
        // check would let a slow pattern hold the window far past its time.
        if (!patterns.empty() && elapsedMs() >= timeLimitMs)
            throw Error(QStringLiteral("查询条件过于复杂，%1秒内未能完成查询，请简化后重新查询。").arg(timeLimitMs / 1000.0));
        const QString& date = dates.at(r);
        // Plain text comparison orders dates correctly because year, month and day have fixed
        // widths: "2024-02-05" sorts before "2024-11-01".
        if (date < query.dateMin || query.dateMax < date) continue;
        // A record whose amount is not a number is never found, not even with the open range.
        const std::optional<double> amount = recordAmountNumber(amounts.at(r));
        if (!amount || *amount < query.amount.min || query.amount.max < *amount) continue;
        bool all = true;
        for (const ColumnPattern& p : patterns) {
            const QRegularExpressionMatch m = p.re.match(p.cells->at(r));
            // A match that fails inside the engine (its match limit) is no answer at all.
            if (!m.isValid())
                throw Error(QStringLiteral("查询条件“%1”过于复杂，无法完成匹配，请简化后重新查询。")
                                .arg(p.re.pattern()));
            if (!m.hasMatch()) {
                all = false;
                break;
            }
        }
        if (all) found << r;
    }
    return found;
}

}  // namespace kiv
