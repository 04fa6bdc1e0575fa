/*
 * A line edit that shows amounts with grouping commas and takes them out while the field has
 * focus. Gaining focus strips the commas, finishing the edit formats the text again, and
 * get_value() reads either form. Both handlers share the _is_formatting flag, so neither rewrites
 * the text while the other is doing so.
 */
#include "print_layout/amount_line_edit.h"

#include "print_layout/money_format.h"

#include <QDoubleValidator>
#include <QFocusEvent>
#include <QLocale>

namespace kiv {

namespace {

const QString NO_LIMIT = QStringLiteral("不限");

// Sign and exponent allowed; separators must be gone already.
bool readNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok) *value = v;
    return ok;
}

}  // namespace

AmountLineEdit::AmountLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(NO_LIMIT);
    // Amounts are written with a point and "," groups whatever the user's locale.
    auto* validator = new QDoubleValidator(this);
    validator->setLocale(QLocale::c());
    setValidator(validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, &AmountLineEdit::_on_editing_finished);
}

void AmountLineEdit::_on_editing_finished()
{
    if (_is_formatting) return;
    _is_formatting = true;
    QString t = text().trimmed();
    if (!t.isEmpty()) {
        t.remove(QLatin1Char(','));
        double v = 0;
        // Text that does not read as a number stays as typed.
        if (readNumber(t, &v)) setText(formatMoney(v));
    }
    _is_formatting = false;
}

void AmountLineEdit::focusInEvent(QFocusEvent* event)
{
    if (_is_formatting) {
        QLineEdit::focusInEvent(event);
        return;
    }
    _is_formatting = true;
    QString t = text().trimmed();
    // Rewritten before the base class handles the focus, because setText() drops the selection
    // that entering by Tab makes.
    if (!t.isEmpty() && t != NO_LIMIT) setText(t.remove(QLatin1Char(',')));
    _is_formatting = false;
    QLineEdit::focusInEvent(event);
}

double AmountLineEdit::get_value() const
{
    QString t = text().trimmed();
    if (t.isEmpty() || t == NO_LIMIT) return 0.0;
    double v = 0;
    return readNumber(t.remove(QLatin1Char(',')), &v) ? v : 0.0;
}

void AmountLineEdit::set_value(double value)
{
    // Zero is not negative, so it shows as "0.00" and not as the placeholder.
    if (value < 0) {
        clear();
        return;
    }
    setText(formatMoney(value));
}

// QLineEdit::clear() is not virtual, so this version runs only when called on an AmountLineEdit.
void AmountLineEdit::clear()
{
    QLineEdit::clear();
    setPlaceholderText(NO_LIMIT);
}

}  // namespace kiv
