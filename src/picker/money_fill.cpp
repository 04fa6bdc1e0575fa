/*
 * Fills in the amount boxes of a template from the ones already picked. The box texts are parsed
 * into records and split by flag into a plain and an upper-case series; each series with at least
 * two records is interpolated on its own. The computed records are then merged with the groups
 * already in each box, sorted and turned back into text, and only boxes whose text differs are
 * reported.
 */
#include "picker/money_fill.h"

#include "picker/picker_numbers.h"
#include "tables/kiv_w.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace kiv {

QVector<PickRecord> interpolate_coords_for_group(const QVector<PickRecord>& group_coords, qint64 total_count)
{
    // A negative count covers no box and a count above the number of boxes covers them all.
    const int range = int(std::clamp<qint64>(total_count, 0, MONEY_FIELDS.size()));
    QHash<QString, QPair<qint64, qint64>> position;
    for (const PickRecord& r : group_coords) position[r.field] = {r.x, r.y};

    // The map is ordered by column, so its first and last entries are the lowest and highest
    // picked box.
    std::map<int, QPair<qint64, qint64>> picked;  // column index -> position
    for (int i = 0; i < range; ++i) {
        const auto it = position.constFind(MONEY_FIELDS[i]);
        if (it != position.constEnd()) picked[i] = *it;
    }
    // Two different columns are needed for a line; this also keeps last - first above 0 in the
    // divisions below.
    if (picked.size() < 2) return group_coords;

    const int first = picked.begin()->first;
    const int last = picked.rbegin()->first;
    const double x1 = double(picked.begin()->second.first), y1 = double(picked.begin()->second.second);
    // Picks at box 0 with x 500 and box 4 with x 420 give a step of -20, so box 3 lands at 440. A
    // pick between them keeps its own place but does not bend the line. Boxes beyond the last pick
    // continue with the same step.
    const double stepX = (double(picked.rbegin()->second.first) - x1) / (last - first);
    const double stepY = (double(picked.rbegin()->second.second) - y1) / (last - first);
    const qint64 flag = group_coords.first().flag;

    QVector<PickRecord> out;
    for (int i = 0; i < range; ++i) {
        const auto it = picked.find(i);
        if (it != picked.end()) {
            out.push_back({MONEY_FIELDS[i], it->second.first, it->second.second, flag});
        } else {
            // nearbyint rounds half to even in the default rounding mode.
            out.push_back({MONEY_FIELDS[i], qint64(std::nearbyint(x1 + stepX * (i - first))),
                           qint64(std::nearbyint(y1 + stepY * (i - first))), flag});
        }
    }
    return out;
}

QVector<PickRecord> parsePickGroups(const QString& field, const QString& text)
{
    QVector<PickRecord> out;
    if (text.isEmpty() || !text.contains(QLatin1Char(','))) return out;
    for (const QString& group : text.split(QLatin1Char('|'))) {
        const QStringList parts = group.split(QLatin1Char(','));
        if (parts.size() < 2) continue;
        const auto x = parseWholeNumber(parts[0]);
        const auto y = parseWholeNumber(parts[1]);
        // The flag is the fourth part: "5,10" has flag 0 and "5,10,,1" has flag 1. "5,10,," is
        // left out, because its fourth part is there but is no number.
        std::optional<qint64> flag = qint64(0);
        if (parts.size() >= 4) flag = parseWholeNumber(parts[3]);
        if (!x || !y || !flag) continue;
        out.push_back({field, *x, *y, *flag});
    }
    return out;
}

namespace {

QString joinGroups(const QVector<PickRecord>& plain, const QVector<PickRecord>& upper)
{
    QStringList groups;
    for (const PickRecord& r : plain) groups << QStringLiteral("%1,%2").arg(r.x).arg(r.y);
    // The empty third part keeps the flag in fourth place, where parsePickGroups looks for it.
    for (const PickRecord& r : upper) groups << QStringLiteral("%1,%2,,1").arg(r.x).arg(r.y);
    return groups.join(QLatin1Char('|'));
}

}  // namespace

// With "500,80" in box 0, "460,80" in box 2 and a digit count of 3, four boxes are covered: box 1
// gets "480,80", box 3 gets "440,80", and boxes 0 and 2 are not reported.
QVector<QPair<QString, QString>> fillMoneyColumns(const QStringList& trimmedTexts, qint64 digitCount)
{
    QVector<PickRecord> plain, upper;
    for (int i = 0; i < MONEY_FIELDS.size() && i < trimmedTexts.size(); ++i)
        for (const PickRecord& r : parsePickGroups(MONEY_FIELDS[i], trimmedTexts[i]))
            (r.flag == 1 ? upper : plain).push_back(r);

    // One box more than the digit count is covered, the same number that validation requires. A
    // saturated count is left as it is because adding 1 would overflow.
    const qint64 total = digitCount >= std::numeric_limits<qint64>::max() ? digitCount : digitCount + 1;
    QVector<PickRecord> computed;
    if (plain.size() >= 2) computed += interpolate_coords_for_group(plain, total);
    if (upper.size() >= 2) computed += interpolate_coords_for_group(upper, total);

    // The hash has no order of its own, so this list remembers the order in which fields first
    // appear.
    QStringList touched;
    QHash<QString, QVector<PickRecord>> byField;
    for (const PickRecord& r : computed) {
        if (!byField.contains(r.field)) touched << r.field;
        byField[r.field].push_back(r);
    }

    QVector<QPair<QString, QString>> changes;
    for (const QString& field : touched) {
        const int index = MONEY_FIELDS.indexOf(field);
        const QString current = index >= 0 && index < trimmedTexts.size() ? trimmedTexts[index] : QString();
        QVector<PickRecord> plainGroups, upperGroups;
        for (const PickRecord& r : parsePickGroups(field, current)) {
            if (r.flag == 0) plainGroups.push_back(r);
            if (r.flag == 1) upperGroups.push_back(r);
        }
        for (const PickRecord& r : byField[field]) {
            QVector<PickRecord>* list = r.flag == 0 ? &plainGroups : r.flag == 1 ? &upperGroups : nullptr;
            // A picked box comes back from the interpolation at its own position, so comparing
            // whole records keeps the same group from being added twice.
            if (list && !list->contains(r)) list->push_back(r);
        }
        // The group with the larger y, further down the bill, comes first; the stable sort leaves
        // groups with equal y in their earlier order.
        const auto lowerFirst = [](const PickRecord& a, const PickRecord& b) { return a.y > b.y; };
        std::stable_sort(plainGroups.begin(), plainGroups.end(), lowerFirst);
        std::stable_sort(upperGroups.begin(), upperGroups.end(), lowerFirst);
        const QString text = joinGroups(plainGroups, upperGroups);
        if (text != current) changes.push_back({field, text});
    }
    return changes;
}

}  // namespace kiv
