#pragma once
// The lists of the records form: bill names that have a template, units and drawers, and
// the remembering of a drawer, payer or payee.
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

namespace kiv {

// "票据名称" of every stored template, in per-character pinyin order (stable). When the
// template file is missing, an information box with parent `str0` says so and the list is empty.
QStringList rend_pj_name(QWidget* str0);

// Empties `tab_kk` and fills it with one item per row of `pathfile`, ordered by the toneless
// pinyin of the first column of `header`: the row's `header` cells joined by "|", without
// trailing "|". A missing file leaves the box empty.
void zhk_load(QComboBox* tab_kk, const QStringList& header, const QString& pathfile);

// The item text of one unit row: cells joined by "|", every trailing "|" removed.
QString unitItemText(const QStringList& cells);

// Appends `text` to `filename` unless an equal row is stored; a missing file is created with
// the columns `header`. Shows and asks nothing; throws Error on any failure, before writing.
void add_new_zf(const QStringList& header, const QStringList& text, const QString& filename);
void add_new_zf(const QString& header, const QString& text, const QString& filename);

}  // namespace kiv
