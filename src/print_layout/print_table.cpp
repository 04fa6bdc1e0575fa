// The layout of one print job: PrintData and the dialog's settings -> one PrintCell per
// printed field and page, in device pixels.
#include "print_layout/number_text.h"
#include "print_layout/print_data.h"
#include "print_layout/uc.h"
#include "platform/text_width.h"
#include "tables/kiv_w.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace kiv {

namespace {

// The name list is built on the first call and shared afterwards. "金额" is in it, so a plain amount
// field can be wrapped as well.
const QStringList& splitCandidates()
{
    static const QStringList names = {QStringLiteral("收款单位"), QStringLiteral("收款银行"), QStringLiteral("付款单位"),
                                      QStringLiteral("付款银行"), QStringLiteral("用途"),     QStringLiteral("备注"),
                                      QStringLiteral("金额")};
    return names;
}

bool starts_with_any(const QString& name, const QStringList& keywords)
{
    for (const QString& k : keywords)
        if (name.startsWith(k)) return true;
    return false;
}

// Accepts the exact name or the name followed by "_": "用途_2" counts as a wrap field, "用途说明" does
// not. This is stricter than starts_with_any, which takes whatever follows the prefix.
bool isWrapField(const QString& name)
{
    for (const QString& k : splitCandidates())
        if (name == k || name.startsWith(k + QLatin1Char('_'))) return true;
    return false;
}

// pos counts code points, so utf16Offset turns it into a QString index; using it directly could
// cut a surrogate pair in half. A pos of 0 means no usable cut: the whole text stays on the first
// line and get_second_part returns nothing.
QString get_first_part(const QString& text, int pos)
{
    return pos == 0 ? text : text.left(utf16Offset(text, pos));
}

QString get_second_part(const QString& text, int pos)
{
    return pos == 0 ? QString() : text.mid(utf16Offset(text, pos));
}

enum class FieldKind { Money, Amount, Date, Other };

// The order of the tests decides: a name that begins with a MONEY_FIELDS entry is Money even if a
// later test would also match. "金额_2" is Amount, while a longer name such as "金额大写" fails that
// test and goes on to the next ones.
FieldKind kindOf(const QString& name)
{
    static const QStringList dateHeads = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    if (starts_with_any(name, MONEY_FIELDS)) return FieldKind::Money;
    if (name == QStringLiteral("金额") || name.startsWith(QStringLiteral("金额_"))) return FieldKind::Amount;
    if (starts_with_any(name, dateHeads)) return FieldKind::Date;
    return FieldKind::Other;
}

// True for an empty text too, so convert tests for emptiness before it calls this.
bool isAsciiDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The margin is added before scaling, so it is in the same unit as the position. Truncation goes
// toward zero: position 10, margin 5 and scale 1.5 give 22.5, hence 22, and -22.5 would give -22.
qint64 truncatedDevice(qint64 position, int margin, double scale)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(position, qint64(margin), &sum))
        throw Error(QStringLiteral("打印位置超出范围"));
    const double device = std::trunc(double(sum) * scale);
    // Written as a negated "less than" so that NaN is refused along with huge values. The bound
    // lies below the qint64 maximum, which keeps the cast defined.
    if (!(std::fabs(device) < 9.0e18)) throw Error(QStringLiteral("打印位置超出范围"));
    return qint64(device);
}

// "x,y" in hundredths of an inch -> "X,Y" in device pixels; an anchor that is not two
// whole numbers stays as it is.
QString transform_cell(const QString& cell, const LayoutSettings& settings)
{
    const QStringList parts = cell.split(QLatin1Char(','));
    qint64 x = 0, y = 0;
    // layoutField checks only y, so a non-numeric x is first noticed here, and the anchor then
    // goes out unscaled.
    if (parts.size() != 2 || !parseWholeNumber(parts[0], &x) || !parseWholeNumber(parts[1], &y)) return cell;
    return QString::number(truncatedDevice(x, settings.zbj, settings.scale)) + QLatin1Char(',') +
           QString::number(truncatedDevice(y, settings.sbj, settings.scale));
}

struct MoneyRow {
    int filled = 0;      // non-empty boxes, the "¥" box included
    QString lastFilled;  // the OverflowColumn's text once every box is filled
};

// Used once: the constructor copies the table into names_, cells_ and index_, and run() lays out
// each field before it builds the output. The three members describe the same columns, so whoever
// inserts a column must update all of them, as wrap does. data and settings are held by reference
// and must outlive the object.
class Layout {
public:
    Layout(const PrintData& data, const LayoutSettings& settings) : data_(data), settings_(settings)
    {
        const Table& fd = data.final_data;
        for (int c = 0; c < fd.columnCount(); ++c) {
            names_ << fd.columnName(c);
            cells_.push_back(fd.column(c));
            index_.insert(fd.columnName(c), c);
        }
        // The first coordinate entry for a name wins; later duplicates are ignored.
        for (const auto& kv : data.final_zb)
            if (!zb_.contains(kv.first)) zb_.insert(kv.first, kv.second);
        money_.reserve(data.money_data_list.size());
        for (const QStringList& row : data.money_data_list) {
            MoneyRow m;
            for (const QString& box : row)
                if (!box.isEmpty()) {
                    ++m.filled;
                    m.lastFilled = box;
                }
            money_.push_back(m);
        }
    }

    PrintTable run()
    {
        // The copy also keeps the loop valid, because wrap inserts into names_ while the loop
        // runs.
        const QStringList fields = names_;  // "_L2" columns added on the way are not visited
        for (const QString& field : fields) layoutField(field);

        PrintTable out;
        for (int c = 0; c < names_.size(); ++c) {
            const auto a = anchors_.constFind(names_.at(c));
            // No anchor means the field had no coordinate entry, or one with fewer than two parts;
            // such a column is not printed.
            if (a == anchors_.constEnd()) continue;
            const QString prefix = transform_cell(a.value(), settings_) + QLatin1Char(',');
            QVector<QString> column;
            column.reserve(cells_.at(c).size());
            for (const QString& text : cells_.at(c)) column.push_back(prefix + text);
            out.addColumn(names_.at(c), ColumnType::Text, std::move(column));
        }
        return out;
    }

private:
    // Reads a coordinate text of the form "x,y,line length,flag", the last two being optional.
    // "100,200,12,1" places the field at 100,200, allows 12 characters a line and asks for
    // capitals.
    void layoutField(const QString& field)
    {
        const auto zb = zb_.constFind(field);
        if (zb == zb_.constEnd()) return;
        const QStringList parts = zb.value().split(QLatin1Char(','));
        if (parts.size() < 2) return;
        const QString x = parts.at(0).trimmed();
        qint64 y = 0;
        // y has to be a number here because wrap moves it up and down; x is only passed on as
        // text.
        if (!parseWholeNumber(parts.at(1), &y))
            throw Error(QStringLiteral("“%1”的坐标“%2”中纵坐标不是整数").arg(field, zb.value()));
        // Trimmed like the numbers: a part that is only a final line feed is no line length.
        const bool hasSplit = parts.size() >= 3 && !parts.at(2).trimmed().isEmpty();
        const bool needConvert = parts.size() >= 4 && parts.at(3).trimmed() == QStringLiteral("1");

        QVector<QString>& column = cells_[index_.value(field)];
        // Conversion comes before wrapping, since capitals are usually longer than the figures
        // they replace and the cut must fit the final text.
        if (needConvert) convert(field, column);
        if (hasSplit && isWrapField(field)) {
            qint64 n = 0;
            if (!parseWholeNumber(parts.at(2), &n))
                throw Error(QStringLiteral("“%1”的坐标“%2”中每行字数不是整数").arg(field, zb.value()));
            if (wrap(field, n, x, y)) return;
        }
        // An "_L2" column that was already in the table is visited in its own turn; the anchor
        // wrap gave it must survive that visit.
        if (!anchors_.contains(field)) anchors_.insert(field, x + QLatin1Char(',') + QString::number(y));
    }

    void convert(const QString& field, QVector<QString>& column)
    {
        const FieldKind kind = kindOf(field);
        const int n = data_.max_cols;
        for (int r = 0; r < column.size(); ++r) {
            QString& v = column[r];
            if (v.isEmpty()) continue;
            QString c = v;
            // The stripped copy only decides whether the text is a plain figure. Whatever else a
            // cell holds, such as words, leaves it untouched.
            c.remove(QChar(0x00A5)).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
            if (c.isEmpty() || !isAsciiDigits(c)) continue;
            switch (kind) {
            case FieldKind::Money: {
                if (r >= money_.size()) break;
                const MoneyRow& m = money_.at(r);
                // Capitals only when the amount fills every digit box.
                if (m.filled <= n) break;
                // With n = 8, a full row has 9 filled boxes and unitIndex 8, the entry of the
                // overflow box. The field containing that entry gets the overflow wording, the
                // others their own digits. The index is negative only if n is.
                const int unitIndex = m.filled - 1;
                if (unitIndex < 0 || unitIndex >= MONEY_FIELDS.size())
                    throw Error(QStringLiteral("金额栏数%1超出金额单位的范围").arg(n));
                if (field.contains(MONEY_FIELDS.at(unitIndex))) {
                    const QString t = uc::z_money_overflow(m.lastFilled, n);
                    if (!t.isEmpty()) v = t;
                } else {
                    v = uc::z_cn(c);
                }
                break;
            }
            // Gets v and not c, because z_je needs the decimal point: for "1,200.50" c would be
            // 120050.
            case FieldKind::Amount: v = uc::z_je(v); break;
            case FieldKind::Date: v = uc::z_date(c); break;
            case FieldKind::Other: v = uc::z_cn(c); break;
            }
        }
    }

    // Two lines when any record has more than n characters; false when none has.
    bool wrap(const QString& field, qint64 n, const QString& x, qint64 y)
    {
        QVector<QString>& column = cells_[index_.value(field)];
        bool needed = false;
        for (const QString& v : column)
            if (codePointCount(v) > n) {
                needed = true;
                break;
            }
        if (!needed) return false;

        // Clamped so that an extreme n does not wrap in the cast. Zero or a negative n makes
        // zfc_fd return 0, which leaves texts uncut.
        const int lineLength = int(qBound<qint64>(std::numeric_limits<int>::min(), n, std::numeric_limits<int>::max()));
        QVector<QString> second;
        second.reserve(column.size());
        for (QString& v : column) {
            const int pos = uc::zfc_fd(v, lineLength);
            // The rest must be taken before v is shortened. It is not cut again, however long it
            // is.
            second.push_back(get_second_part(v, pos));
            v = get_first_part(v, pos);
        }

        const QString l2 = field + QStringLiteral("_L2");
        const auto existing = index_.constFind(l2);
        if (existing != index_.constEnd()) {
            cells_[existing.value()] = std::move(second);
        } else {
            const int at = index_.value(field) + 1;
            names_.insert(at, l2);
            cells_.insert(at, std::move(second));
            // Columns at or behind the new position move up by one before l2 is registered; done
            // afterwards, the loop would shift l2 itself. `column` must not be used after the
            // insert, which may move the storage.
            for (auto it = index_.begin(); it != index_.end(); ++it)
                if (it.value() >= at) ++it.value();
            index_.insert(l2, at);
        }

        // The two lines sit evenly around y. Integer division drops the odd half: font size 11 and
        // y 200 give 195 and 205.
        const int half = settings_.fontSize / 2;
        anchors_.insert(field, x + QLatin1Char(',') + QString::number(y - half));
        anchors_.insert(l2, x + QLatin1Char(',') + QString::number(y + half));
        return true;
    }

    const PrintData& data_;
    const LayoutSettings& settings_;
    QStringList names_;                 // data table, in output order
    QVector<QVector<QString>> cells_;   // parallel to names_
    // Column name -> position in names_ and cells_.
    QHash<QString, int> index_;
    QHash<QString, QString> zb_;
    QHash<QString, QString> anchors_;   // field -> "x,y" in hundredths of an inch
    // One entry per row of money_data_list, matched to the records by row number.
    QVector<MoneyRow> money_;
};

}  // namespace

PrintTable computePrintTable(const PrintData& data, const LayoutSettings& settings)
{
    if (data.isEmpty()) return PrintTable();
    return Layout(data, settings).run();
}

}  // namespace kiv
