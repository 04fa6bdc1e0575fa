/*
 * Sorts the rows of an imported sheet into accepted templates and error messages, then merges the
 * accepted ones into the stored table. Columns are matched by title and copied into template order
 * first, so later steps can go by position. Rejections are gathered as row indices, because a row
 * already passed can still be rejected by a later one with the same name.
 */
#include "reference/template_import.h"

#include "reference/template_validation.h"
#include "tables/kiv_w.h"

#include <QHash>
#include <QSet>

namespace kiv {

TemplateSheetCheck checkTemplateSheet(const QVector<QStringList>& sheet)
{
    TemplateSheetCheck result;
    const QStringList header = sheet.isEmpty() ? QStringList() : sheet.first();

    // The first column of a name serves when a header repeats it.
    QVector<int> sourceColumn;
    sourceColumn.reserve(TEMPLATE_FIELDS.size());
    for (const QString& f : TEMPLATE_FIELDS) {
        const int c = header.indexOf(f);
        if (c < 0) result.missingColumns << f;
        sourceColumn << c;
    }
    if (!result.missingColumns.isEmpty()) return result;

    // An empty sheet has returned above with its columns missing, so a header row exists here.
    const int rows = sheet.size() - 1;
    QVector<QStringList> picked;
    picked.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const QStringList& source = sheet.at(i + 1);
        QStringList row;
        row.reserve(sourceColumn.size());
        // value() gives an empty text where a data row is shorter than the header.
        for (int c : sourceColumn) row << source.value(c);
        picked << row;
    }

    QSet<int> rejected;
    QHash<QString, int> firstRowOf;
    for (int i = 0; i < rows; ++i) {
        // Relies on the bill name being the first entry of TEMPLATE_FIELDS.
        const QString& bill = picked.at(i).at(0);
        if (bill.isEmpty()) {
            rejected.insert(i);
            result.errorMessages << QStringLiteral("第%1行：票据名称不能为空。").arg(i + 1);
            continue;
        }
        const auto first = firstRowOf.constFind(bill);
        if (first != firstRowOf.constEnd()) {
            // The map keeps the first bearer: a name in rows 1, 3 and 5 gives the messages 1/3 and
            // 1/5, and all three rows are rejected.
            rejected.insert(*first);
            rejected.insert(i);
            result.errorMessages << QStringLiteral("第%1行和第%2行“%3”重复。").arg(*first + 1).arg(i + 1).arg(bill);
            continue;
        }
        // Registered before validation, so a row that breaks a rule still claims its name and a
        // later bearer is rejected as a repeat.
        firstRowOf.insert(bill, i);

        TemplateRow row;
        row.reserve(TEMPLATE_FIELDS.size());
        for (int c = 0; c < TEMPLATE_FIELDS.size(); ++c) row.insert(TEMPLATE_FIELDS.at(c), picked.at(i).at(c));
        const RowVerdict verdict = validateTemplateRow(row, i);
        if (!verdict.ok) {
            rejected.insert(i);
            result.errorMessages << verdict.message;
        }
    }

    QVector<QStringList> kept;
    kept.reserve(rows - rejected.size());
    for (int i = 0; i < rows; ++i)
        if (!rejected.contains(i)) kept << picked.at(i);
    result.accepted = Table::fromRows(TEMPLATE_FIELDS, kept);
    return result;
}

QString missingColumnsText(const QStringList& missing)
{
    return QStringLiteral("导入模板缺少以下字段：\n") + missing.join(QStringLiteral(", "));
}

Table mergeTemplates(const Table& stored, const Table& accepted)
{
    return Table::concat(stored, accepted).dropDuplicates(Table::Keep::Last, QStringLiteral("票据名称"));
}

}  // namespace kiv
