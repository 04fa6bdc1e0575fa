#pragma once
// Templates that only name their bill: enough for the records page to offer the bill and
// accept a record of it.
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QStringList>
#include <QVector>

namespace kivtest {

// A template that passes every template rule: one digit box, its two boxes and the date
// placed, every other field empty.
inline QStringList validTemplateRow(const QString& name, const QString& date = QStringLiteral("30,40"))
{
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        if (f == QStringLiteral("票据名称")) row << name;
        else if (f == QStringLiteral("金额栏数")) row << QStringLiteral("1");
        else if (f == QStringLiteral("整体边距")) row << QStringLiteral("0,0");
        else if (f == QStringLiteral("日期")) row << date;
        else if (f == QStringLiteral("分") || f == QStringLiteral("角")) row << QStringLiteral("5,5");
        else row << QString();
    }
    return row;
}

inline void storeTemplates(const QStringList& names)
{
    QVector<QStringList> rows;
    for (const QString& n : names) {
        QStringList row{n};
        for (int c = 1; c < kiv::TEMPLATE_FIELDS.size(); ++c) row << QString();
        rows << row;
    }
    kiv::writeTableFile(kiv::file_zfzb, kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, rows));
}

}  // namespace kivtest
