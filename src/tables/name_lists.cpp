/*
 * Fills the selection boxes of the records form from table files and adds new entries to those
 * files. The fill functions read a file into a Table, order its rows by pinyin and hand over plain
 * texts. The adding functions read, compare and append before they write, and create the file when
 * there is none. No table is kept between calls, so each call sees the file as it is then.
 */
#include "tables/name_lists.h"

#include "platform/pinyin.h"
#include "platform/user_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/table_sort.h"

#include <QComboBox>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace kiv {

QStringList rend_pj_name(QWidget* str0)
{
    if (!QFileInfo(file_zfzb).isFile()) {
        showInformation(str0, QStringLiteral("提示"), QStringLiteral("无基础数据，请先设置字符坐标信息！"));
        return {};
    }
    const QVector<QString> names = readTableFile(file_zfzb).column(QStringLiteral("票据名称"));
    std::vector<TextSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& n : names) keys.push_back(textSortKey(n));
    // Positions are sorted rather than names, so each key is built once and still belongs to its
    // name. If the third name sorts first, order starts with 2 and names.at(2) is put out first.
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    QStringList out;
    out.reserve(names.size());
    for (int i : order) out << names.at(i);
    return out;
}

QString unitItemText(const QStringList& cells)
{
    QString text = cells.join(QLatin1Char('|'));
    // Only empty cells at the end vanish: A, "", C gives "A||C", while A, "", "" gives "A".
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('|')) --end;
    text.truncate(end);
    return text;
}

void zhk_load(QComboBox* tab_kk, const QStringList& header, const QString& pathfile)
{
    tab_kk->clear();
    if (!QFileInfo(pathfile).isFile()) return;
    Table table = readTableFile(pathfile);
    if (header.isEmpty()) throw TableError(QStringLiteral("未指定列表的列"));
    // Refers into the table's own storage. Adding the pypx column may move that storage, so this
    // reference must not be used after that.
    const QVector<QString>& first = table.column(header.first());  // throws when absent
    QVector<QString> pypx;
    pypx.reserve(first.size());
    for (const QString& text : first) pypx << tonelessPinyin(text);
    table.addColumn(QStringLiteral("pypx"), ColumnType::Text, pypx);
    // The comparison gets positions from before the sort, which is why the unsorted local pypx
    // still fits them. The selection of `header` then leaves the helper column out.
    table.stableSort([&](int a, int b) { return codePointLess(pypx.at(a), pypx.at(b)); });
    const Table shown = table.selectColumns(header);
    QStringList items;
    items.reserve(shown.rowCount());
    for (int r = 0; r < shown.rowCount(); ++r) items << unitItemText(shown.row(r));
    tab_kk->addItems(items);
}

void add_new_zf(const QStringList& header, const QStringList& text, const QString& filename)
{
    if (QFileInfo::exists(filename)) {
        Table table = readTableFile(filename);
        if (table.findRow(text) >= 0) return;
        table.appendRow(text);  // throws when the width differs
        writeTableFile(filename, table);
        return;
    }
    writeTableFile(filename, Table::fromRows(header, {text}));
}

void add_new_zf(const QString& header, const QString& text, const QString& filename)
{
    add_new_zf(QStringList{header}, QStringList{text}, filename);
}

}  // namespace kiv
