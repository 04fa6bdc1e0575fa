// The records page's handlers.
#include "main_window/mykiv.h"

#include <QDate>

void MyKiv::dj_t1_xz()
{
    // Bill name and drawer stay: the next record is usually of the same kind.
    t1_kk_fkdw->setCurrentText(QString());
    t1_kk_skdw->setCurrentText(QString());
    t1_kk_rq->setDate(QDate::currentDate());
    t1_kk_je->setValue(0);
    t1_kk_yt->setText(QString());
    t1_kk_bz->setText(QString());
    t1_kk_pjmc->setFocus();
}
