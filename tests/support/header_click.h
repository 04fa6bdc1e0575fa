#pragma once
// A header click as the mouse gives it: the header flips its own arrow, then reports the click.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

namespace kivtest {

inline void mouseClickHeader(QTableWidget* t, int section)
{
    QHeaderView* h = t->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &release);
}

}  // namespace kivtest
