/*
 * Writes records into a table widget, one row at a time or as a whole query result, and reads
 * texts back from the widget and from the amount box. setRecordRow and fillRecordsView share
 * recordAlignment and setViewBehaviour, so a row written singly is aligned like a queried one.
 */
#include "records/record_view.h"

#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/view_fill.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>

namespace kiv {

namespace {

int recordAlignment(int column)
{
    if (column == 2) return Qt::AlignCenter;
    if (column == 3) return Qt::AlignRight | Qt::AlignVCenter;
    // 0 means no alignment of its own: recordItem then leaves the item at the widget's default.
    return 0;
}

QTableWidgetItem* recordItem(const QString& text, int column)
{
    auto* item = new QTableWidgetItem(text);
    if (const int a = recordAlignment(column)) item->setTextAlignment(a);
    return item;
}

void setViewBehaviour(QTableWidget* bgk)
{
    bgk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bgk->setSelectionBehavior(QAbstractItemView::SelectRows);
    bgk->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace

QStringList rowItemTexts(const QTableWidget* bgk, int row)
{
    // A missing item shifts the later texts left, so an index in the result equals the column only
    // when the row has no gap.
    QStringList texts;
    for (int c = 0; c < bgk->columnCount(); ++c)
        if (const QTableWidgetItem* item = bgk->item(row, c)) texts << item->text();
    return texts;
}

void setRecordRow(QTableWidget* bgk, int row, const QStringList& record)
{
    // Until the first load that shows a record the view has no columns; a saved record
    // must still be seen.
    if (bgk->columnCount() < RECORD_FIELDS.size()) {
        bgk->setColumnCount(RECORD_FIELDS.size());
        bgk->setHorizontalHeaderLabels(RECORD_FIELDS);
        setViewBehaviour(bgk);
    }
    // The row must already exist, since setItem adds none; the widget takes over each new item and
    // deletes the one it replaces.
    for (int c = 0; c < record.size(); ++c) bgk->setItem(row, c, recordItem(record.at(c), c));
}

void fillRecordsView(QTableWidget* bgk, const Table& records, const QVector<int>& rows)
{
    // Pointers into the table's columns, listed in the order of RECORD_FIELDS; cells and
    // alignments must stay the same length and order.
    QVector<const QVector<QString>*> cells;
    QVector<int> alignments;
    for (int c = 0; c < RECORD_FIELDS.size(); ++c) {
        cells << &records.column(RECORD_FIELDS.at(c));
        alignments << recordAlignment(c);
    }
    fillViewRows(bgk, cells, rows, alignments);
    bgk->setHorizontalHeaderLabels(RECORD_FIELDS);
    setViewBehaviour(bgk);
}

void clearRecordsView(QTableWidget* bgk)
{
    bgk->clearContents();
    bgk->setRowCount(0);
}

QString shownAmount(QDoubleSpinBox* box)
{
    box->interpretText();  // a text typed but not yet left shows once it is taken in
    const QLocale locale = box->locale();
    QString text;
    // A German box showing "1.234,50" gives "1,234.50". Digits of other scripts become 0 to 9
    // through digitValue, and any other character is left out.
    for (const QChar c : box->cleanText()) {
        if (c == locale.groupSeparator()) text += QLatin1Char(',');
        else if (c == locale.decimalPoint()) text += QLatin1Char('.');
        else if (c.isDigit()) text += QChar(c.digitValue() + '0');
    }
    return text;
}

}  // namespace kiv
