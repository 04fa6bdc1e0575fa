// The print request's core: the selected records and the bill's template -> PrintData.
#include "print_layout/print_request.h"

#include "platform/text_width.h"
#include "print_layout/number_text.h"
#include "print_layout/print_data.h"
#include "tables/kiv_w.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace kiv {

const QString NO_TEMPLATE_FILE_TEXT = QStringLiteral("无坐标数据文件，请先设置字符坐标信息！");

// The name is a record's first cell; a record without cells counts under the empty name.
int distinctBillNameCount(const QVector<QStringList>& records)
{
    QSet<QString> names;
    for (const QStringList& r : records) names.insert(r.value(0));
    return names.size();
}

QString billNameCountMessage(int count)
{
    return QStringLiteral("选择了%1种打印票据，\n每次打印只能选一种票据。").arg(count);
}

QString printDataFailureMessage(const QString& description)
{
    return QStringLiteral("获取数据失败:\n") + description;
}

// Spreads an amount over its boxes from the right. "1,234.50" with 4 boxes becomes "¥123450",
// which gives "0", "5", "4", "3" and leaves "¥12" for the overflow box. With 8 boxes the sign
// lands in the seventh, and the eighth and the overflow box stay empty.
QStringList process_money_row(const QString& amount_str, int max_cols)
{
    if (max_cols < 0) throw Error(QStringLiteral("金额栏数%1不能为负数").arg(max_cols));
    QString digits = amount_str;
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    int lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0')) ++lead;
    // Leading zeros go, so "0.05" becomes "5" and the sign stands right before it. "0.00" would
    // leave nothing, so it keeps one "0".
    digits = digits.mid(lead);
    if (digits.isEmpty()) digits = QStringLiteral("0");

    // Characters are code points; the box texts are cut out of s by their UTF-16 offsets.
    const QString s = QString(QChar(0x00A5)) + digits;
    QVector<int> starts;  // UTF-16 offset of each code point of s
    for (int i = 0; i < s.size();) {
        starts.push_back(i);
        codePointAt(s, i, &i);
    }
    const int length = starts.size();
    auto charAt = [&](int k) {
        const int end = k + 1 < length ? starts[k + 1] : s.size();
        return s.mid(starts[k], end - starts[k]);
    };

    QStringList boxes;
    boxes.reserve(max_cols + 1);
    for (int b = 0; b < max_cols; ++b) {
        // Counts back from the last character; a negative index means the amount is used up and
        // the box stays empty.
        const int k = length - 1 - b;
        boxes << (k >= 0 ? charAt(k) : QString());
    }
    // The top box takes the first L - N characters (all of them when N is 0).
    const int topCount = length - max_cols;
    boxes << (topCount > 0 ? s.left(topCount < length ? starts[topCount] : s.size()) : QString());
    return boxes;
}

namespace {

const QString NAME_FIELD = QStringLiteral("票据名称");
const QString COUNT_FIELD = QStringLiteral("金额栏数");
const QString MARGIN_FIELD = QStringLiteral("整体边距");
const QString REMARK_FIELD = QStringLiteral("备注");
// Boxes 0 to n each take a unit from MONEY_FIELDS, so n is checked against this limit before that
// list is indexed.
const int MAX_DIGIT_BOXES = 19;

using Column = QVector<QString>;

// Collects the texts of the output fields, one column per field with one entry per record. It
// keeps references to the titles and records, so both must outlive it.
class Request {
public:
    Request(const QStringList& titles, const QVector<QStringList>& records) : titles_(titles), records_(records) {}

    Column column(const QString& title) const
    {
        // With repeated titles the first one counts. A record too short for the column gives a
        // null text, so the result still has one entry per record.
        const int c = titles_.indexOf(title);
        if (c < 0) throw Error(QStringLiteral("所选数据缺少“%1”列").arg(title));
        Column out;
        out.reserve(records_.size());
        for (const QStringList& r : records_) out.push_back(r.value(c));
        return out;
    }

    // Splits every text at `sep` into `names.size()` fields; a record with fewer parts gets
    // `fill` for each missing one.
    void splitInto(const QString& title, QChar sep, const QStringList& names, const QString& fill,
                   const QString& what)
    {
        const Column texts = column(title);
        QVector<QStringList> parts;
        parts.reserve(texts.size());
        for (const QString& t : texts) {
            // split() keeps empty parts, so "A||B" has three and B stays in third place.
            parts.push_back(t.split(sep));
            if (parts.back().size() > names.size())
                throw Error(QStringLiteral("%1“%2”超过%3个部分").arg(what, t).arg(names.size()));
        }
        for (int i = 0; i < names.size(); ++i) {
            Column field;
            field.reserve(parts.size());
            // Missing parts take the fill: the date "2024-05" gets the day "1", while a payer
            // without a bank gets an empty text.
            for (const QStringList& p : parts) field.push_back(i < p.size() ? p.at(i) : fill);
            available_.insert(names.at(i), field);
        }
    }

    void add(const QString& name, Column texts) { available_.insert(name, std::move(texts)); }
    bool has(const QString& name) const { return available_.contains(name); }
    // The name must be present, so callers either added it or asked has() first. The reference
    // holds only until the next field is inserted.
    const Column& texts(const QString& name) const { return available_.find(name).value(); }
    int recordCount() const { return records_.size(); }

private:
    const QStringList& titles_;
    const QVector<QStringList>& records_;
    QHash<QString, Column> available_;
};

int wholeNumber(const QString& text, const QString& what)
{
    qint64 v = 0;
    // The parser accepts 64-bit values, so the range is checked before narrowing to int.
    if (!parseWholeNumber(text, &v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Error(QStringLiteral("%1“%2”不是整数").arg(what, text));
    return int(v);
}

// Counts from 1, as the positions do; a part beyond the end is empty.
QString part(const QStringList& parts, int j) { return j <= parts.size() ? parts.at(j - 1) : QString(); }

// The parts k .. D of one remark that are not empty, for its last position.
QString merge_remaining(const QStringList& parts, int coord_count, int data_count)
{
    // Skips empty parts so that no stray bars appear: "a|b||d" with 2 positions and 4 parts gives
    // "b|d" for the last one.
    QStringList kept;
    for (int j = coord_count; j <= data_count; ++j) {
        const QString p = part(parts, j);
        if (!p.isEmpty()) kept << p;
    }
    return kept.join(QLatin1Char('|'));
}

// Remark parts spread over the k positions; the case is decided once, on D over all records.
QVector<Column> distributeRemarks(const Column& remarks, int coord_count)
{
    QVector<QStringList> parts;
    int data_count = 0;
    for (const QString& r : remarks) {
        parts.push_back(r.split(QLatin1Char('|')));
        // The largest number of parts in any record decides the case for all of them.
        data_count = qMax(data_count, int(parts.back().size()));
    }
    QVector<Column> positions(coord_count);
    for (const QStringList& p : parts) {
        for (int i = 1; i <= coord_count; ++i) {
            QString text;
            // With as many parts as positions each gets its own. With fewer, the last part is
            // repeated: "a|b" over 3 positions gives a, b, b. With more, the last position takes
            // the remainder: "a|b|c" over 2 gives "a" and "b|c". A record with fewer parts than
            // the largest gets empty texts where its own run out.
            if (data_count == coord_count) text = part(p, i);
            else if (data_count < coord_count) text = part(p, qMin(i, data_count));
            else text = i < coord_count ? part(p, i) : merge_remaining(p, coord_count, data_count);
            positions[i - 1].push_back(text);
        }
    }
    return positions;
}

}  // namespace

// Finds the bill's template row, reads margins and box count from it, prepares the texts of the
// possible output fields, and finally emits those the template has coordinates for. Any failure
// throws before a PrintData is returned, so the caller never sees a partial one.
PrintData buildPrintData(const QStringList& titles, const QVector<QStringList>& records, const Table& templates)
{
    if (records.isEmpty()) throw Error(QStringLiteral("未选择打印数据！"));
    Request request(titles, records);
    PrintData data;
    // The first record names the bill for all of them; the caller has to make sure that they
    // agree.
    data.pj_name = request.column(NAME_FIELD).first();

    const int nameColumn = templates.columnIndex(NAME_FIELD);
    if (nameColumn < 0) throw Error(QStringLiteral("坐标数据缺少“票据名称”列"));
    int templateRow = -1;
    // The first row with the name wins; the loop ends once it is found.
    for (int r = 0; r < templates.rowCount() && templateRow < 0; ++r)
        if (templates.cell(r, nameColumn) == data.pj_name) templateRow = r;
    if (templateRow < 0) throw Error(QStringLiteral("“%1”无坐标数据，请先设置！").arg(data.pj_name));

    // Only cells with a value count; an empty one is as good as absent.
    QVector<QPair<QString, QString>> retained;
    for (int c = 0; c < templates.columnCount(); ++c)
        if (!templates.cell(templateRow, c).isEmpty())
            retained.push_back({templates.columnName(c), templates.cell(templateRow, c)});
    // Looks only among cells with a value, so an empty required setting and a missing column give
    // the same error.
    auto retainedValue = [&](const QString& name) -> QString {
        for (const auto& kv : retained)
            if (kv.first == name) return kv.second;
        throw Error(QStringLiteral("“%1”的“%2”为空").arg(data.pj_name, name));
    };

    const QString margin = retainedValue(MARGIN_FIELD);
    const QStringList marginParts = margin.split(QLatin1Char(','));
    if (marginParts.size() != 2)
        throw Error(QStringLiteral("整体边距“%1”应为以“,”隔开的两个整数").arg(margin));
    // "10,-5" gives a left margin of 10 and a top margin of -5; negative margins are accepted.
    data.zbj = wholeNumber(marginParts.at(0), QStringLiteral("整体边距"));
    data.sbj = wholeNumber(marginParts.at(1), QStringLiteral("整体边距"));
    const int n = wholeNumber(retainedValue(COUNT_FIELD), COUNT_FIELD);
    if (n < 0) throw Error(QStringLiteral("金额栏数%1不能为负数").arg(n));
    data.max_cols = n;

    // The date is added whole here and split into year, month and day below, so a template can
    // place either form.
    for (const QString& f : {QStringLiteral("出票单位"), QStringLiteral("日期"), QStringLiteral("金额"),
                             QStringLiteral("用途"), REMARK_FIELD})
        request.add(f, request.column(f));
    request.splitInto(QStringLiteral("付款单位"), QLatin1Char('|'),
                      {QStringLiteral("付款单位"), QStringLiteral("付款账号"), QStringLiteral("付款银行"),
                       QStringLiteral("付款行号")},
                      QString(), QStringLiteral("付款单位"));
    request.splitInto(QStringLiteral("收款单位"), QLatin1Char('|'),
                      {QStringLiteral("收款单位"), QStringLiteral("收款账号"), QStringLiteral("收款银行"),
                       QStringLiteral("收款行号")},
                      QString(), QStringLiteral("收款单位"));
    request.splitInto(QStringLiteral("日期"), QLatin1Char('-'),
                      {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")}, QStringLiteral("1"),
                      QStringLiteral("日期"));

    // Must come before the loop over MONEY_FIELDS below, which reads entry n as well.
    if (n > MAX_DIGIT_BOXES)
        throw Error(QStringLiteral("金额栏数%1超过%2，金额单位不足").arg(n).arg(MAX_DIGIT_BOXES));
    const Column amounts = request.texts(QStringLiteral("金额"));
    // The digit boxes read the digits of the stored form; "5" would fill them as 0.05 while
    // the words say 5 yuan.
    static const QRegularExpression storedAmount(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}$"));
    // The pattern wants groups of three and two decimals: "1,234.50" passes, "1234.50" and "5" do
    // not. The message counts records from 1.
    for (int r = 0; r < amounts.size(); ++r)
        if (!storedAmount.match(amounts.at(r)).hasMatch())
            throw Error(QStringLiteral("所选第%1条记录的金额“%2”不是带两位小数和千位分隔符的金额（如 1,234.50），请先改正")
                            .arg(r + 1)
                            .arg(amounts.at(r)));
    data.money_data_list.reserve(amounts.size());
    for (const QString& a : amounts) data.money_data_list.push_back(process_money_row(a, n));
    // Turns the rows per record into one column per box. Box n is the overflow box, which is why
    // the loop includes n.
    for (int b = 0; b <= n; ++b) {
        Column box;
        box.reserve(amounts.size());
        for (const QStringList& row : data.money_data_list) box.push_back(row.at(b));
        request.add(MONEY_FIELDS.at(b), std::move(box));
    }

    // The first record alone decides whether remarks are split; if it has no bar, each position
    // gets the whole remark.
    const bool distributeRemark = request.texts(REMARK_FIELD).first().contains(QLatin1Char('|'));
    for (const auto& [field, coordinates] : retained) {
        // The template's column order becomes the output order. Name, margin and box count steer
        // the layout and are not printed, and a template column that has no prepared text is
        // passed over.
        if (field == NAME_FIELD || field == MARGIN_FIELD || field == COUNT_FIELD || !request.has(field)) continue;
        const Column& texts = request.texts(field);
        if (!coordinates.contains(QLatin1Char('|'))) {
            // Column and coordinates are added as a pair, here and in the loop below, so that
            // final_data and final_zb keep the same fields in the same order.
            data.final_data.addColumn(field, ColumnType::Text, texts);
            data.final_zb.push_back({field, coordinates});
            continue;
        }
        // A bar in the coordinates means several positions: "100,50|100,80" for one field makes
        // two output fields, with "_1" and "_2" after the name. Apart from split remarks, each of
        // them carries the same text.
        const QStringList groups = coordinates.split(QLatin1Char('|'));
        const QVector<Column> positions = field == REMARK_FIELD && distributeRemark
                                              ? distributeRemarks(texts, groups.size())
                                              : QVector<Column>(groups.size(), texts);
        for (int i = 0; i < groups.size(); ++i) {
            const QString name = field + QLatin1Char('_') + QString::number(i + 1);
            data.final_data.addColumn(name, ColumnType::Text, positions.at(i));
            data.final_zb.push_back({name, groups.at(i)});
        }
    }
    return data;
}

}  // namespace kiv
