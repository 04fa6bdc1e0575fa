#pragma once
// Finding stored records by a date range, an amount range and six patterns.
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

namespace kiv {

class Table;

// The amount range when the range ends are hidden: 0 finds any amount, another value
// only itself. Upper end of an open range: 10^15.
constexpr double kOpenAmountEnd = 1e15;

struct AmountRange {
    double min = 0;
    double max = kOpenAmountEnd;
};
// `je` and `je1` are the two amount boxes; `je1` counts only while the range ends are shown.
AmountRange queryAmountRange(double je, double je1, bool rangeShown);

struct RecordQuery {
    // Patterns of "票据名称", "出票单位", "付款单位", "收款单位", "用途", "备注"; an empty one
    // filters nothing.
    QString pjmc, cpdw, fkdw, skdw, yt, bz;
    QString dateMin, dateMax;  // "yyyy-MM-dd", both ends included
    AmountRange amount;
};

// The number of a stored amount text: "," and blanks dropped, the rest a decimal number
// (sign, fraction and exponent allowed). No value for anything else.
std::optional<double> recordAmountNumber(const QString& text);

// How long a search may run before it is stopped.
constexpr qint64 kQueryTimeLimitMs = 10000;
// Milliseconds since the search began.
using ElapsedMs = std::function<qint64()>;

// Positions of the matching rows, in stored order. Patterns are Perl-style, searched
// anywhere, case-sensitive, with Unicode classes. Throws Error for an invalid pattern, for
// a pattern that exceeds the engine's match limit on some record, and when the search
// takes longer than `timeLimitMs` (patterns slow on every record, just under the limit).
// `elapsed` stands in for the search's own timer when given.
QVector<int> findRecords(const Table& records, const RecordQuery& query, qint64 timeLimitMs = kQueryTimeLimitMs,
                         const ElapsedMs& elapsed = {});

}  // namespace kiv
