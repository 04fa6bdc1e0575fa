#pragma once
// Saving and changing one payee or payer unit in its table file.
#include "tables/table.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kiv {

// The four entry texts with every U+0020 removed; other white space stays.
QStringList enteredUnit(const QStringList& fields);

enum class UnitSave { Saved, Duplicate };

// Appends `unit` unless an equal unit is stored; a missing file is created with the four
// unit columns. Throws Error when the file cannot be read or written.
UnitSave saveUnit(const QString& path, const QStringList& unit);

// A change of the stored units equal to `oldUnit`, on the file as read at construction.
class UnitChange {
public:
    // Throws Error when the file cannot be read or lacks a unit column.
    UnitChange(const QString& path, const QStringList& oldUnit);
    // How many stored rows equal the old unit.
    int matches() const { return matches_.size(); }
    bool isStored(const QStringList& unit) const;
    // Replaces every stored row equal to the old unit and writes the file; throws Error.
    void apply(const QStringList& newUnit);

private:
    QString path_;
    Table table_;
    QVector<int> unitColumns_;
    QVector<int> matches_;
};

}  // namespace kiv
