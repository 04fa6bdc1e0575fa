#include "main_window/mykiv.h"

#include "main_window/window_setup.h"
#include "tables/kiv_w.h"

#include <QCompleter>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <iterator>

MyKiv::MyKiv() : QWidget(nullptr)
{
    setupUi(this);
    restoreFocusChain();
    restoreInheritedFonts();
    dy_window = nullptr;
    dj_col = 0;
    init_ui();
    show();
}

MyKiv::~MyKiv()
{
    // The open print dialog and picker are children whose destroyed handlers write into this
    // window; they go while its members still exist, not later in ~QWidget.
    delete dy_window.data();
    delete qzb_window.data();
}

void MyKiv::restoreFocusChain()
{
    // Qt 5.15 splits the form's focus chain into separate rings, because its first entry,
    // zt, holds every later one (Tab then never reaches zt or help). Setting the same
    // order again on the built form yields the one chain the form asks for.
    QWidget* const chain[] = {
        zt, t0_an_sjlr, t0_an_yhxx, t0_an_rysj, t0_an_zfzb, t0_an_wf, t0_an_bf, t0_an_hf,
        t1_an_xz, t1_kk_pjmc, t1_kk_cpdw, t1_kk_rq, t1_kk_fkdw, t1_kk_skdw, t1_kk_je, t1_kk_yt, t1_kk_bz,
        t1_an_bc, t1_an_xg, t1_an_dr, t1_an_sc, t1_an_dy, t1_an_cx, t1_an_yckj, t1_kk_rq1, t1_kk_je1,
        t1_an_dc, t1_bgk,
        t2_an_xz, t2_kk_dwmc, t2_kk_zh, t2_kk_khh, t2_kk_hh, t2_an_bc, t2_an_xg, t2_an_dr, t2_an_cx,
        t2_dx_1, t2_dx_2, t2_an_dc, t2_bgk,
        t3_kk_lb, t3_kk, t3_an_cx, t3_an_sc, t3_bgk,
        t4_an_dr, t4_an_sc, t4_an_xg, t4_kk_cs, t4_an_bc, t4_an_qzb, t4_an_dc, t4_bgk,
        t5_kk, help};
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // zt heads the chain but hands its focus to its tab bar: hidden while the home page is
    // alone, a stop that never lets go; shown, a detour with its scroll arrows. Tab and
    // Enter go round from the last field straight into the current page; a click on a tab
    // still focuses the bar, and Ctrl+Tab still changes the page.
    zt->tabBar()->setFocusPolicy(Qt::ClickFocus);
    for (QToolButton* arrow : zt->tabBar()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        arrow->setFocusPolicy(Qt::NoFocus);
}

void MyKiv::restoreInheritedFonts()
{
    // The pages are built without a parent and handed to zt afterwards; under an
    // application style sheet Qt then never passes the window's font down to them, and
    // they would show the system font instead of the form's. Give it to every widget on a
    // page that has no font of its own.
    for (QWidget* page : {tab0, tab1, tab2, tab3, tab4, tab5}) {
        QList<QWidget*> widgets = page->findChildren<QWidget*>();
        widgets.prepend(page);
        for (QWidget* w : widgets)
            if (w->font().resolve() == 0) w->setFont(font());
    }
}

void MyKiv::init_ui()
{
    // The set-up comes first so that none of its changes (tab set, list items, checks)
    // reaches a handler.
    sz_kj();
    djan();
    t3_zhk_bh();
}

void MyKiv::sz_kj()
{
    setWindowTitle(QStringLiteral("Kivaro"));
    const QRect geometry = kiv::windowGeometryFor(QGuiApplication::primaryScreen()->availableGeometry());
    resize(geometry.size());
    move(geometry.topLeft());
    setWindowIcon(QIcon(QStringLiteral("ico/ico.ico")));

    bq1->setStyleSheet(QStringLiteral("background-color:#339966;color:#ffffff;border-radius:3px;"));
    bq1->setText(kiv::headerText(QFile::exists(QStringLiteral("ico/png.png"))));
    bq2->setText(kiv::versionText(false));
    bq2->setStyleSheet(QStringLiteral(
        "color:#cccccc;border-width:1px;border-style:inset;border-color:#cccccc;border-radius:3px;"));
    help->setStyleSheet(QStringLiteral("color:#cccccc;background-color: transparent;border-style:None"));
    t0_an_wf->setStyleSheet(QStringLiteral("background-color: transparent;border-style:None"));
    t0_an_bf->hide();
    t0_an_hf->hide();

    // Only the home page stays a tab; the other pages are parked (clear() deletes nothing).
    zt->clear();
    zt->insertTab(0, tab0, QStringLiteral("主页"));
    const auto closeSide = static_cast<QTabBar::ButtonPosition>(
        zt->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, zt->tabBar()));
    zt->tabBar()->setTabButton(0, closeSide, nullptr);
    zt->tabBar()->hide();

    t1_an_yckj->setStyleSheet(QStringLiteral("color:#666666;background-color: transparent;border-style:None"));
    t1_kk_rq->setCalendarPopup(true);
    t1_kk_rq1->setCalendarPopup(true);
    const QDate today = QDate::currentDate();
    t1_kk_rq->setDate(today);
    t1_kk_rq1->setDate(QDate(today.year(), 1, 1));
    // Amounts are typed and shown as the bills and the stored texts write them, "1,234.50",
    // whatever language the user's system speaks.
    for (QDoubleSpinBox* amount : {t1_kk_je, t1_kk_je1}) {
        amount->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        amount->setGroupSeparatorShown(true);
    }
    t1_kk_cpdw->setEditable(true);
    t1_kk_pjmc->setEditable(true);
    t1_kk_fkdw->setEditable(true);
    t1_kk_skdw->setEditable(true);
    for (QComboBox* box : {t1_kk_cpdw, t1_kk_pjmc, t1_kk_fkdw, t1_kk_skdw}) {
        // Their lists come from the tables only: a typed name is not offered until it is stored.
        box->setInsertPolicy(QComboBox::NoInsert);
        // A typed name stays as typed. The box's own completer matches without case, and when
        // editing ends the box takes that match: "abc支票" became the stored "ABC支票", which
        // is another bill with its own template, as a payer of other case is another unit.
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
        box->installEventFilter(this);
        // The line edit made just now joined the focus ring at its very end, where Shift+Tab
        // from a page's first field would land in this box. setTabOrder() would move the
        // box itself for its focus proxy, so the proxy waits until the edit is in place.
        QLineEdit* edit = box->lineEdit();
        edit->setFocusProxy(nullptr);
        QWidget::setTabOrder(box, edit);
        edit->setFocusProxy(box);
    }
    t1_kk_skdw->setToolTip(QStringLiteral("单位名称|账号|开户行|行号"));
    t1_kk_fkdw->setToolTip(QStringLiteral("单位名称|账号|开户行|行号"));
    t1_an_dc->setToolTip(QStringLiteral("导出开票数据"));

    // Names for the style-sheet selectors below; they must be set before those sheets.
    t1_rj->setObjectName(QStringLiteral("RJ"));
    t1_bq4->setObjectName(QStringLiteral("bq4"));
    t1_kk_rq1->setObjectName(QStringLiteral("rq1"));
    t1_kk_je1->setObjectName(QStringLiteral("je1"));
    t1_rj->setStyleSheet(QStringLiteral(
        "QComboBox, QDateEdit, QDoubleSpinBox, QLineEdit {font-family: '楷体'; font-size: 14px; min-height: 20px;}\n"
        "QFrame#RJ {background-color: transparent;border: 1px solid #0078D7;}\n"
        "QFrame#bq4, #rq1, #je1 {color:#999999;}"));
    t1_kk_je1->hide();
    t1_kk_rq1->hide();
    t1_bq4->hide();

    t2_dx_1->setChecked(true);
    t2_an_dc->setToolTip(QStringLiteral("导出银行资料"));
    for (const char* item : {"出票单位", "付款单位", "收款单位", "字体样式"})
        t3_kk_lb->addItem(QString::fromUtf8(item));

    t4_bq->setToolTip(QStringLiteral("单击需修改坐标参数"));
    t4_kk_cs->setToolTip(QStringLiteral("左坐标,上坐标,分行字数(可略),数字转大写(1,可略)【可多组坐标,用|分组】"));
    t4_bq->hide();
    t4_kk_cs->hide();
    t4_an_bc->hide();
    t4_an_dc->setToolTip(QStringLiteral("导出坐标数据"));

    t0_an_bf->setObjectName(QStringLiteral("BF"));
    t0_an_hf->setObjectName(QStringLiteral("HF"));
    // The frame and everything in it react like one of the big home buttons.
    t0_wf_rq->setStyleSheet(QString(kiv::button_style()).replace(QStringLiteral("QPushButton"), QStringLiteral("QWidget")));
}

void MyKiv::djan()
{
    connect(help, &QPushButton::clicked, this, &MyKiv::dj_help);
    connect(t0_an_wf, &QPushButton::clicked, this, &MyKiv::dj_t0_wf);
    connect(t0_an_bf, &QPushButton::clicked, this, &MyKiv::dj_t0_bf);
    connect(t0_an_hf, &QPushButton::clicked, this, &MyKiv::dj_t0_hf);
    connect(zt, &QTabWidget::currentChanged, this, &MyKiv::out_tab);
    connect(zt, &QTabWidget::tabCloseRequested, this, &MyKiv::tab_clocks);
    connect(t1_bgk, &QTableWidget::cellClicked, this, &MyKiv::dj_t1_bgk);
    connect(t2_bgk, &QTableWidget::cellClicked, this, &MyKiv::dj_t2_bgk);
    connect(t3_bgk, &QTableWidget::cellClicked, this, &MyKiv::dj_t3_bgk);
    connect(t4_bgk, &QTableWidget::cellClicked, this, &MyKiv::dj_t4_bgk);
    connect(t1_bgk->horizontalHeader(), &QHeaderView::sectionClicked, this, &MyKiv::t1_bgk_sort);
    connect(t2_bgk->horizontalHeader(), &QHeaderView::sectionClicked, this, &MyKiv::t2_bgk_sort);
    connect(t3_bgk->horizontalHeader(), &QHeaderView::sectionClicked, this, &MyKiv::t3_bgk_sort);
    connect(t0_an_sjlr, &QPushButton::clicked, this, &MyKiv::dj_t0_sjlr);
    connect(t0_an_yhxx, &QPushButton::clicked, this, &MyKiv::dj_t0_yhxx);
    connect(t0_an_rysj, &QPushButton::clicked, this, &MyKiv::dj_t0_rysj);
    connect(t0_an_zfzb, &QPushButton::clicked, this, &MyKiv::dj_t0_zfzb);
    connect(t0_an_czjc, &QPushButton::clicked, this, &MyKiv::dj_t0_czjc);
    connect(t1_an_yckj, &QPushButton::clicked, this, &MyKiv::dj_t1_yckj);
    connect(t1_an_xz, &QPushButton::clicked, this, &MyKiv::dj_t1_xz);
    connect(t1_an_bc, &QPushButton::clicked, this, &MyKiv::dj_t1_bc);
    connect(t1_an_xg, &QPushButton::clicked, this, &MyKiv::dj_t1_xg);
    connect(t1_an_dr, &QPushButton::clicked, this, &MyKiv::dj_t1_dr);
    connect(t1_an_sc, &QPushButton::clicked, this, &MyKiv::dj_t1_sc);
    connect(t1_an_dy, &QPushButton::clicked, this, &MyKiv::dj_t1_dy);
    connect(t1_an_cx, &QPushButton::clicked, this, &MyKiv::dj_t1_cx);
    connect(t1_an_dc, &QPushButton::clicked, this, &MyKiv::dj_t1_dc);
    // clicked, so that a click on the checked one reloads
    connect(t2_dx_1, &QRadioButton::clicked, this, &MyKiv::t2_bgk_load);
    connect(t2_dx_2, &QRadioButton::clicked, this, &MyKiv::t2_bgk_load);
    connect(t2_an_xz, &QPushButton::clicked, this, &MyKiv::dj_t2_xz);
    connect(t2_an_bc, &QPushButton::clicked, this, &MyKiv::dj_t2_bc);
    connect(t2_an_xg, &QPushButton::clicked, this, &MyKiv::dj_t2_xg);
    connect(t2_an_dr, &QPushButton::clicked, this, &MyKiv::dj_t2_dr);
    connect(t2_an_cx, &QPushButton::clicked, this, &MyKiv::dj_t2_cx);
    connect(t2_an_dc, &QPushButton::clicked, this, &MyKiv::dj_t2_dc);
    connect(t3_an_cx, &QPushButton::clicked, this, &MyKiv::dj_t3_cx);
    connect(t3_an_sc, &QPushButton::clicked, this, &MyKiv::dj_t3_sc);
    connect(t4_an_dr, &QPushButton::clicked, this, &MyKiv::dj_t4_dr);
    connect(t4_an_sc, &QPushButton::clicked, this, &MyKiv::dj_t4_sc);
    connect(t4_an_xg, &QPushButton::clicked, this, &MyKiv::dj_t4_xg);
    connect(t4_an_bc, &QPushButton::clicked, this, &MyKiv::dj_t4_bc);
    connect(t4_an_qzb, &QPushButton::clicked, this, &MyKiv::dj_t4_qzb);
    connect(t4_an_dc, &QPushButton::clicked, this, &MyKiv::dj_t4_dc);
}

bool MyKiv::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter moves on like Tab, so a record can be typed without the mouse; the key
        // still goes on to the base handler.
        if (key == Qt::Key_Enter || key == Qt::Key_Return) focusNextPrevChild(true);
    }
    return QWidget::event(e);
}

bool MyKiv::eventFilter(QObject* watched, QEvent* e)
{
    // An editable box keeps Enter when it takes its inline completion (text selected up to
    // the end), so the key never reached event() and needed pressing again. The box has
    // the key first, then the focus moves once, whichever way the box answered.
    if (e->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return) {
            watched->event(e);
            e->accept();  // or it would go on up to event() and move the focus again
            focusNextPrevChild(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void MyKiv::dj_help()
{
    contactShown = !contactShown;
    bq2->setText(kiv::versionText(contactShown));
}
