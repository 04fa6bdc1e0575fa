#pragma once
// Clicks and typing as the user gives them, for any text: QTest::keyClicks drops what
// Latin-1 cannot hold, so each character goes as a key event of its own.
#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

namespace kivtest {

// A mouse click on a cell of a shown view, with the modifiers held.
inline void clickCell(QTableWidget* t, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QModelIndex at = t->model()->index(row, column);
    t->scrollTo(at);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, t->visualRect(at).center());
}

// Types `text` into `w` key by key, where the caret is.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Ctrl+A, then `text` typed over what the field held.
inline void typeOver(QWidget* w, const QString& text)
{
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    typeText(w, text);
}

}  // namespace kivtest
