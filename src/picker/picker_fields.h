#pragma once
#include "tables/kiv_w.h"

#include <QStringList>

namespace kiv {

// The picker's 37 fields: "金额栏数", the other printable fields, then the amount boxes.
inline QStringList pickerFields()
{
    return QStringList{QStringLiteral("金额栏数")} + NON_MONEY_FIELDS + MONEY_FIELDS;
}

}  // namespace kiv
