#include "tables/table_sort.h"

#include "platform/pinyin.h"
#include "platform/text_width.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>

namespace kiv {

double numericSortKey(const QString& text)
{
    std::string kept;
    kept.reserve(size_t(text.size()));
    bool point = false;
    bool digit = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            kept.push_back(char(u));
            digit = true;
        } else if (u == '.' && !point) {
            kept.push_back('.');
            point = true;
        }
    }
    if (!digit) return 0.0;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), value, std::chars_format::fixed);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: a whole part other than zeros is too large, else the value is too small.
        const size_t point = kept.find('.');
        const bool large = kept.find_first_not_of('0') < std::min(point, kept.size());
        return large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

TextSortKey textSortKey(const QString& text)
{
    TextSortKey key;
    key.reserve(size_t(text.size()) * 5);
    for (int i = 0; i < text.size();) {
        int next = i + 1;
        const char32_t cp = codePointAt(text, i, &next);
        if (!key.empty()) key.push_back(0);  // separator below every shifted code point
        const QString element = tonedPinyin(cp);
        for (int j = 0; j < element.size();) {
            int after = j + 1;
            key.push_back(codePointAt(element, j, &after) + 1);
            j = after;
        }
        i = next;
    }
    return key;
}

bool codePointLess(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        int ni = i + 1;
        int nj = j + 1;
        const char32_t x = codePointAt(a, i, &ni);
        const char32_t y = codePointAt(b, j, &nj);
        if (x != y) return x < y;
        i = ni;
        j = nj;
    }
    return i == a.size() && j < b.size();
}

namespace {

template <class Key>
QVector<int> stableOrder(const std::vector<Key>& keys, bool ascending)
{
    QVector<int> order(int(keys.size()));
    std::iota(order.begin(), order.end(), 0);
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[b] < keys[a]; });
    return order;
}

// Rank of each text's key among the distinct texts (equal keys, equal ranks): a column
// repeats its texts a lot, and ranks compare faster than long keys with common beginnings.
std::vector<int> textKeyRanks(const QVector<QString>& texts)
{
    QHash<QString, int> distinctIndex;
    std::vector<int> distinctOf(size_t(texts.size()));
    std::vector<TextSortKey> keys;
    for (int r = 0; r < texts.size(); ++r) {
        const auto found = distinctIndex.constFind(texts.at(r));
        if (found != distinctIndex.constEnd()) {
            distinctOf[size_t(r)] = *found;
            continue;
        }
        const int d = int(keys.size());
        distinctIndex.insert(texts.at(r), d);
        keys.push_back(textSortKey(texts.at(r)));
        distinctOf[size_t(r)] = d;
    }
    std::vector<int> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> rankOfDistinct(keys.size());
    int rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[size_t(byKey[i - 1])] < keys[size_t(byKey[i])]) ++rank;
        rankOfDistinct[size_t(byKey[i])] = rank;
    }
    std::vector<int> ranks(distinctOf.size());
    for (size_t r = 0; r < distinctOf.size(); ++r) ranks[r] = rankOfDistinct[size_t(distinctOf[r])];
    return ranks;
}

}  // namespace

namespace {

QVector<int> orderOfCells(const QVector<QString>& cells, bool numeric, bool ascending)
{
    if (numeric) {
        std::vector<double> keys(size_t(cells.size()));
        for (int r = 0; r < cells.size(); ++r) keys[size_t(r)] = numericSortKey(cells.at(r));
        return stableOrder(keys, ascending);
    }
    return stableOrder(textKeyRanks(cells), ascending);
}

// A rectangle of cells by plain numbers: a selection's own ranges hold persistent indexes,
// which the layout change would move corner by corner.
struct CellSpan {
    int top, bottom, left, right;
};
using CellSpans = QVector<CellSpan>;

CellSpans spansOf(const QItemSelection& selection)
{
    CellSpans spans;
    spans.reserve(selection.size());
    for (const QItemSelectionRange& range : selection)
        if (range.isValid()) spans.append({range.top(), range.bottom(), range.left(), range.right()});
    return spans;
}

// `spans` with each row r moved to newRowOf[r]. The rows of each column span are marked and
// read back as runs, so a large choice becomes a few ranges again, not one per row.
QItemSelection movedSelection(const CellSpans& spans, const std::vector<int>& newRowOf,
                              const QAbstractItemModel* model)
{
    const int rowCount = int(newRowOf.size());
    QVector<QPair<int, int>> columns;
    std::vector<std::vector<bool>> marked;
    for (const CellSpan& span : spans) {
        const QPair<int, int> across(span.left, span.right);
        int s = columns.indexOf(across);
        if (s < 0) {
            s = columns.size();
            columns << across;
            marked.emplace_back(size_t(rowCount), false);
        }
        for (int r = span.top; r <= span.bottom; ++r) marked[size_t(s)][size_t(newRowOf[size_t(r)])] = true;
    }
    QItemSelection moved;
    for (int s = 0; s < columns.size(); ++s) {
        const std::vector<bool>& rows = marked[size_t(s)];
        for (int r = 0; r < rowCount; ++r) {
            if (!rows[size_t(r)]) continue;
            const int top = r;
            while (r + 1 < rowCount && rows[size_t(r) + 1]) ++r;
            moved.append(QItemSelectionRange(model->index(top, columns[s].first), model->index(r, columns[s].second)));
        }
    }
    return moved;
}

// A selection model holds what earlier clicks settled apart from the last click's or key's
// part, which the next Shift+click or Ctrl+drag replaces. `lastToggled` is that last part as
// the cells it flips over the settled ones: settled, then lastToggled toggled on top, is the
// selection as shown, and a later click treats it as it would have treated the last part.
struct SelectionParts {
    CellSpans settled;
    CellSpans lastToggled;
};

SelectionParts selectionParts(QItemSelectionModel* choice, const QAbstractItemModel* model)
{
    SelectionParts parts;
    const QItemSelection whole = choice->selection();
    if (whole.isEmpty()) return parts;
    // An empty last part in place of the last one leaves the settled part to be read; the
    // selection is put back whole after the sort.
    choice->select(QItemSelection(), QItemSelectionModel::SelectCurrent);
    const QItemSelection settled = choice->selection();
    if (settled.isEmpty()) {
        parts.lastToggled = spansOf(whole);
        return parts;
    }
    parts.settled = spansOf(settled);
    if (settled == whole) return parts;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    const auto at = [columns](int r, int c) { return size_t(r) * size_t(columns) + size_t(c); };
    std::vector<unsigned char> flipped(size_t(rows) * size_t(columns), 0);
    for (const CellSpans& s : {spansOf(whole), parts.settled})
        for (const CellSpan& span : s)
            for (int r = span.top; r <= span.bottom; ++r)
                for (int c = span.left; c <= span.right; ++c) flipped[at(r, c)] ^= 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!flipped[at(r, c)]) continue;
            const int left = c;
            while (c + 1 < columns && flipped[at(r, c + 1)]) ++c;
            parts.lastToggled.append({r, r, left, c});
        }
    return parts;
}

// Only a model itself may move its persistent indexes, as its own sort does. This sort moves a
// view's contents from outside, so it names the two protected calls through a class of ours
// that makes them public; the member pointers are the base class's own.
struct PersistentIndexAccess : QAbstractItemModel {
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::persistentIndexList;
};

QModelIndexList persistentIndexesOf(const QAbstractItemModel* model)
{
    return (model->*&PersistentIndexAccess::persistentIndexList)();
}

void changePersistentIndexes(QAbstractItemModel* model, const QModelIndexList& from, const QModelIndexList& to)
{
    (model->*&PersistentIndexAccess::changePersistentIndexList)(from, to);
}

// Whether an item's alignment is `wanted` (0: none set), without the general QVariant compare.
bool hasAlignment(const QTableWidgetItem* item, int wanted)
{
    const QVariant a = item->data(Qt::TextAlignmentRole);
    if (!wanted) return !a.isValid();
    return a.userType() == QMetaType::Int && *static_cast<const int*>(a.constData()) == wanted;
}

}  // namespace

QVector<int> sortedRowOrder(const QVector<QStringList>& rows, const QVector<int>& numericColumns,
                            int sortColumn, bool ascending)
{
    QVector<QString> cells(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        if (sortColumn >= 0 && sortColumn < row.size()) cells[r] = row.at(sortColumn);
    }
    return orderOfCells(cells, numericColumns.contains(sortColumn), ascending);
}

void xsk_sort(QTableWidget* table, const QVector<int>& int_col, int col_index, int& clickCounter,
              bool recordsAlignment)
{
    QHeaderView* header = table->horizontalHeader();
    header->setSortIndicatorShown(true);
    ++clickCounter;
    const bool ascending = clickCounter % 2 != 0;
    // The header flipped its own arrow on the click; it shows what is applied instead.
    header->setSortIndicator(col_index, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    const int rowCount = table->rowCount();
    const int columnCount = table->columnCount();
    if (rowCount == 0 || columnCount == 0) return;

    // Items stay where they are and take over the contents of the item of their new row: an
    // item's assignment shares its data and involves neither the model nor its signals, where
    // moving 800,000 items through takeItem and setItem costs several times the sort. The
    // fillers of these views set only texts and alignment, and the alignment is put right
    // below, so every cell ends as a fresh item would. The view hears of the change at the end.
    const bool selfSorting = table->isSortingEnabled();
    if (selfSorting) table->setSortingEnabled(false);  // it also hides the indicator
    QAbstractItemModel* model = table->model();
    // The rows stay and their contents move, so everything that points at a row (the selection
    // in both its parts, the current cell, the anchor a Shift+click extends from, a dragged row
    // height) would stay on the row numbers and 修改 or 删除 would take other records. It is
    // taken along as Qt's own sort does, by a vertical layout change that moves the model's
    // persistent indexes. The selection goes aside meanwhile and comes back by ranges: kept
    // as persistent indexes, tens of thousands of chosen rows would cost more than the sort.
    QItemSelectionModel* choice = table->selectionModel();
    const SelectionParts chosen = selectionParts(choice, model);
    if (!chosen.settled.isEmpty() || !chosen.lastToggled.isEmpty())
        choice->select(QItemSelection(), QItemSelectionModel::Clear);
    Q_EMIT model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> order;
    {
        const QSignalBlocker quiet(model);
        std::vector<QTableWidgetItem*> cells(size_t(rowCount) * size_t(columnCount));
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                QTableWidgetItem* item = table->item(r, c);
                if (!item) {
                    item = new QTableWidgetItem(QString());
                    table->setItem(r, c, item);
                }
                cells[size_t(r) * size_t(columnCount) + size_t(c)] = item;
            }
        }
        auto at = [&](int r, int c) { return cells[size_t(r) * size_t(columnCount) + size_t(c)]; };

        QVector<QString> keyCells(rowCount);
        if (col_index >= 0 && col_index < columnCount)
            for (int r = 0; r < rowCount; ++r) keyCells[r] = at(r, col_index)->text();
        order = orderOfCells(keyCells, int_col.contains(col_index), ascending);

        std::vector<int> wanted(size_t(columnCount), 0);
        if (recordsAlignment && columnCount > 2) wanted[2] = int(Qt::AlignCenter);
        if (recordsAlignment && columnCount > 3) wanted[3] = int(Qt::AlignRight | Qt::AlignVCenter);
        auto alignRow = [&](int r) {
            for (int c = 0; c < columnCount; ++c) {
                QTableWidgetItem* item = at(r, c);
                const int w = wanted[size_t(c)];
                if (!hasAlignment(item, w)) item->setData(Qt::TextAlignmentRole, w ? QVariant(w) : QVariant());
            }
        };
        // Rows follow the cycles of the permutation, each written while its items are in the
        // cache; one row's contents wait aside.
        std::vector<QTableWidgetItem> held(static_cast<size_t>(columnCount));
        std::vector<bool> placed(static_cast<size_t>(rowCount), false);
        for (int start = 0; start < rowCount; ++start) {
            if (placed[size_t(start)]) continue;
            placed[size_t(start)] = true;
            if (order.at(start) == start) {
                alignRow(start);
                continue;
            }
            for (int c = 0; c < columnCount; ++c) held[size_t(c)] = *at(start, c);
            int row = start;
            for (int from = order.at(row); from != start; row = from, from = order.at(row)) {
                placed[size_t(from)] = true;
                // The cycle's next rows are known: their items are fetched while this one is written.
                const int ahead = order.at(order.at(from));
                for (int c = 0; c < columnCount; ++c) __builtin_prefetch(at(ahead, c), 1);
                for (int c = 0; c < columnCount; ++c) *at(row, c) = *at(from, c);
                alignRow(row);
            }
            for (int c = 0; c < columnCount; ++c) *at(row, c) = held[size_t(c)];
            alignRow(row);
        }
    }
    std::vector<int> newRowOf(static_cast<size_t>(rowCount));
    for (int r = 0; r < rowCount; ++r) newRowOf[size_t(order.at(r))] = r;
    const QModelIndexList from = persistentIndexesOf(model);
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << (index.row() < rowCount ? model->index(newRowOf[size_t(index.row())], index.column()) : index);
    changePersistentIndexes(model, from, to);
    Q_EMIT model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT model->dataChanged(model->index(0, 0), model->index(rowCount - 1, columnCount - 1));
    // A select settles the part before it, so the last part's, empty too, always follows.
    if (!chosen.settled.isEmpty())
        choice->select(movedSelection(chosen.settled, newRowOf, model), QItemSelectionModel::Select);
    if (!chosen.settled.isEmpty() || !chosen.lastToggled.isEmpty())
        choice->select(movedSelection(chosen.lastToggled, newRowOf, model), QItemSelectionModel::Toggle);
    if (selfSorting) table->setSortingEnabled(true);
}

}  // namespace kiv
