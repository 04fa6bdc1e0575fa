#pragma once
// The hand-over from the records page to the print dialog, and the dialog's print table.
#include "tables/table.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kiv {

struct PrintData {
    // One row per selected record (table order), one text column per output field.
    Table final_data;
    // Output field -> the text of one CoordinateGroup; keys are final_data's columns, same order.
    QVector<QPair<QString, QString>> final_zb;
    QString pj_name;
    // Per record the N + 1 digit-box texts, lowest ("分") first; the last is the overflow box.
    QVector<QStringList> money_data_list;
    int max_cols = 0;  // N
    int zbj = 0;       // overall margin, hundredths of an inch
    int sbj = 0;

    bool isEmpty() const { return final_data.columnCount() == 0 && final_zb.isEmpty(); }
    // The coordinate group of an output field; null QString when it has none.
    QString coordinateOf(const QString& field) const
    {
        for (const auto& kv : final_zb)
            if (kv.first == field) return kv.second;
        return QString();
    }
};

// One row per printed page, one column per printed field ("_L2" for a second line);
// every cell a PrintCell "X,Y,text" in device pixels (text may be empty or hold commas).
using PrintTable = Table;

// Settings of one layout, read from the print dialog at the moment of printing.
struct LayoutSettings {
    int fontSize = 16;  // hundredths of an inch (dy_kk_zh)
    int zbj = 0;        // left margin (dy_kk_zbj)
    int sbj = 0;        // top margin (dy_kk_sbj)
    double scale = 2.0; // device pixels per hundredth of an inch (get_printer_scale)
};

// The print request's core: selected records (under their column titles) and the stored
// templates -> PrintData. Throws Error with the description that follows "获取数据失败:\n".
PrintData buildPrintData(const QStringList& titles, const QVector<QStringList>& records,
                         const Table& templates);

// The layout computation: PrintData and settings -> PrintTable. Throws Error for the
// failures of the conversions and of malformed coordinates; never catches.
PrintTable computePrintTable(const PrintData& data, const LayoutSettings& settings);

}  // namespace kiv
