#pragma once
// Placing the amount boxes of a template from a few picked ones: every box that was not
// picked goes on the line through the lowest and the highest picked box.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace kiv {

// One picked amount-box group: field, left, top and the upper-case flag (0 when absent).
struct PickRecord {
    QString field;
    qint64 x = 0;
    qint64 y = 0;
    qint64 flag = 0;
    bool operator==(const PickRecord& o) const { return field == o.field && x == o.x && y == o.y && flag == o.flag; }
};

// Over the first `totalCount` amount boxes: with fewer than two picked boxes in that range
// the records come back unchanged; otherwise one record per box, lowest first, picked boxes
// at their (last) picked place, the others on the line through the lowest and highest
// pick, rounded half to even, all with the flag of the first record.
QVector<PickRecord> interpolate_coords_for_group(const QVector<PickRecord>& group_coords, qint64 total_count);

// The groups of a field text as (x, y, flag) records under `field`, in text order; groups
// that do not read as numbers are left out. None for a text without ",".
QVector<PickRecord> parsePickGroups(const QString& field, const QString& text);

// The amount-box texts after filling in from the picks, for the boxes whose text changes:
// (field, new text) in the order the boxes were first touched. `trimmedTexts` holds the
// 20 box texts in box order, trimmed; `digitCount` is the template's N.
QVector<QPair<QString, QString>> fillMoneyColumns(const QStringList& trimmedTexts, qint64 digitCount);

}  // namespace kiv
