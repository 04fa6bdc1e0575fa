#pragma once
// An amount field: "1,234.50" while shown, "1234.50" while edited, "不限" when empty.
#include <QLineEdit>

class QFocusEvent;

namespace kiv {

class AmountLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountLineEdit(QWidget* parent = nullptr);

    // The amount in the field; 0 when it is empty, "不限" or no number.
    double get_value() const;
    // A negative value empties the field.
    void set_value(double value);
    // Empties the field and restores the placeholder.
    void clear();

public Q_SLOTS:
    void _on_editing_finished();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool _is_formatting = false;  // set while a handler rewrites the field's own text
};

}  // namespace kiv
