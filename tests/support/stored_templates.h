#pragma once
// Templates that only name their bill: enough for the records page to offer the bill and
// accept a record of it.
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QStringList>
#include <QVector>

namespace kivtest {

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
