// Opening pages from the home page, closing them, and what a change of page resets.
#include "main_window/mykiv.h"

#include "resources/tutorial.h"

#include <QTabBar>

void MyKiv::openPage(QWidget* page, const QString& title)
{
    // A page is in the tab widget at most once: reopening moves its tab to the end.
    const int open = zt->indexOf(page);
    if (open >= 0) zt->removeTab(open);
    zt->insertTab(zt->count(), page, title);
    zt->tabBar()->show();
    zt->setCurrentWidget(page);
}

void MyKiv::dj_t0_sjlr()
{
    openPage(tab1, QStringLiteral("数据录入"));
    t1_bgk_load();
    t1_zhk_load();
    dj_t1_xz();
}

void MyKiv::dj_t0_yhxx()
{
    openPage(tab2, QStringLiteral("银行信息"));
    t2_bgk_load();
}

void MyKiv::dj_t0_rysj()
{
    openPage(tab3, QStringLiteral("冗余数据"));
    t3_bgk_load();
}

void MyKiv::dj_t0_zfzb()
{
    openPage(tab4, QStringLiteral("字符坐标"));
    t4_bgk_load();
}

void MyKiv::dj_t0_czjc()
{
    t5_kk->setHtml(kiv::tutorialHtml());
    openPage(tab5, QStringLiteral("操作教程"));
}

void MyKiv::out_tab(int index)
{
    QWidget* page = zt->widget(index);
    if (page != tab0) {
        t0_an_bf->hide();
        t0_an_hf->hide();
        bq2->hide();
        help->hide();
    }
    if (page != tab1) {
        t1_an_yckj->setText(QStringLiteral(">"));
        t1_kk_rq1->hide();
        t1_kk_je1->hide();
        t1_bq4->hide();
    }
    if (page != tab4) {
        t4_bq->hide();
        t4_kk_cs->hide();
        t4_an_bc->hide();
    }
    if (page == tab0) {
        bq2->show();
        help->show();
    }
}

void MyKiv::tab_clocks(int index)
{
    // The home tab has no close button; never let it go.
    if (zt->widget(index) == tab0) return;
    zt->removeTab(index);
    if (zt->count() == 1) zt->tabBar()->hide();
}
