// The main window shell: construction and run-time set-up, page navigation, the Enter-key
// focus move, the Help toggle and the tutorial page.
#include "main_window/mykiv.h"
#include "main_window/window_setup.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest/QTest>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The active style decides which side of a tab carries the close button, and QTabBar::tabButton()
// returns null when asked for the other side. Asking the style keeps the tests that close tabs
// independent of the platform's look.
QTabBar::ButtonPosition closeSide(QTabWidget* zt)
{
    return static_cast<QTabBar::ButtonPosition>(
        zt->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, zt->tabBar()));
}

QStringList tabTitles(QTabWidget* zt)
{
    QStringList titles;
    for (int i = 0; i < zt->count(); ++i) titles << zt->tabText(i);
    return titles;
}

// The widget that really takes the focus when `w` is given it.
QWidget* focusTarget(QWidget* w)
{
    while (w->focusProxy()) w = w->focusProxy();
    return w;
}

// Starts from the folder of the test executable, so the path holds even when the current working
// folder is elsewhere, as it may be in tests that work in a scratch folder.
QString resourcesBuilt(const QString& relative)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../resources/") + relative;
}

// Each test gets a fresh window. The member order matters: wd and dialogs are built before SetUp()
// creates the window, and destruction runs in reverse, so the window is gone before the scripted
// dialogs and the working folder are.
class MainWindow : public ::testing::Test {
protected:
    kivtest::ScopedWorkDir wd;
    kivtest::ScriptedDialogs dialogs;
    std::unique_ptr<MyKiv> w;

    void SetUp() override { w = std::make_unique<MyKiv>(); }

    // Maps the visible title of a home-page button to the button itself. open() uses the result
    // without a check, so a title passed there must match one of these five exactly.
    QPushButton* homeButton(const QString& title)
    {
        if (title == QStringLiteral("数据录入")) return w->t0_an_sjlr;
        if (title == QStringLiteral("银行信息")) return w->t0_an_yhxx;
        if (title == QStringLiteral("冗余数据")) return w->t0_an_rysj;
        if (title == QStringLiteral("字符坐标")) return w->t0_an_zfzb;
        if (title == QStringLiteral("操作教程")) return w->t0_an_czjc;
        return nullptr;
    }
    // click() emits the button's clicked signal, so the page is opened by the window's own handler
    // and not by the test moving tabs about.
    void open(const QString& title) { homeButton(title)->click(); }
    // Index 0 is the home tab, which has no close button, so callers pass 1 or more. A failed
    // ASSERT leaves this helper but not the test that called it; the caller carries on with its
    // next step.
    void closeTab(int index)
    {
        auto* button = qobject_cast<QAbstractButton*>(w->zt->tabBar()->tabButton(index, closeSide(w->zt)));
        ASSERT_NE(button, nullptr) << "tab " << index << " has no close button";
        button->click();
    }
    // Goes through the tab bar, as a user's click on a tab would; the tab widget follows the bar's
    // change signal and switches the page.
    void showTab(int index) { w->zt->tabBar()->setCurrentIndex(index); }
    QString currentTitle() { return w->zt->tabText(w->zt->currentIndex()); }
};

}  // namespace

// Both size and offset round down. For 1366x728 the size is 910x485 (from 910.67 and 485.33), and
// the offsets are (1366-910)/2 = 228 and (728-485)/2 = 121. In the third case the screen's origin
// is added afterwards: 1920+320 = 2240 and 40+173 = 213.
TEST(WindowGeometry, TwoThirdsOfTheAvailableAreaCentred)
{
    struct Case {
        QRect available, expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QRect(320, 173, 1280, 693)},
        {QRect(0, 0, 1366, 728), QRect(228, 121, 910, 485)},  // thirds cut down
        {QRect(1920, 40, 1920, 1040), QRect(2240, 213, 1280, 693)},  // a screen off the origin
    };
    for (const Case& c : cases) EXPECT_EQ(kiv::windowGeometryFor(c.available), c.expected) << c.available.width();
}

TEST_F(MainWindow, OpensCentredOnTheHomePageAlone)
{
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kivaro"));
    const QRect expected = kiv::windowGeometryFor(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(w->size(), expected.size());
    EXPECT_EQ(w->pos(), expected.topLeft());

    ASSERT_EQ(w->zt->count(), 1);
    EXPECT_EQ(w->zt->widget(0), w->tab0);
    EXPECT_EQ(w->zt->tabText(0), QStringLiteral("主页"));
    EXPECT_TRUE(w->zt->tabBar()->isHidden());
    // Both sides are checked because the style chooses where a close button sits; looking at one
    // side alone could miss a button on the other.
    EXPECT_EQ(w->zt->tabBar()->tabButton(0, QTabBar::LeftSide), nullptr);
    EXPECT_EQ(w->zt->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    // The other pages are parked, alive, outside the tab set.
    for (QWidget* page : {w->tab1, w->tab2, w->tab3, w->tab4, w->tab5}) EXPECT_EQ(w->zt->indexOf(page), -1);

    // isHidden() reads the widget's own hidden state. isVisible() would prove nothing for the
    // widgets on the parked pages, since it is false for everything on a page that is not showing.
    for (QWidget* hidden : std::initializer_list<QWidget*>{w->t0_an_bf, w->t0_an_hf, w->t1_kk_rq1, w->t1_kk_je1,
                                                           w->t1_bq4, w->t4_bq, w->t4_kk_cs, w->t4_an_bc})
        EXPECT_TRUE(hidden->isHidden()) << qPrintable(hidden->objectName());
    EXPECT_TRUE(w->bq2->isVisible());
    EXPECT_TRUE(w->help->isVisible());
    EXPECT_EQ(w->bq2->text(), QStringLiteral("★mereth☆version:Z2615.10★"));
    EXPECT_TRUE(w->dy_window.isNull());
    // dj_col is counted up by header clicks on the sortable tables, so it has to start at 0; the
    // header-click test further down relies on that.
    EXPECT_EQ(w->dj_col, 0);
}

TEST_F(MainWindow, SetsUpTheFormsInputsBeforeAnyHandlerRuns)
{
    const QDate today = QDate::currentDate();
    EXPECT_EQ(w->t1_kk_rq->date(), today);
    // The range's start date defaults to 1 January of the current year, while the record's own
    // date defaults to today.
    EXPECT_EQ(w->t1_kk_rq1->date(), QDate(today.year(), 1, 1));
    EXPECT_TRUE(w->t1_kk_rq->calendarPopup());
    EXPECT_TRUE(w->t1_kk_rq1->calendarPopup());
    EXPECT_TRUE(w->t1_kk_je->isGroupSeparatorShown());
    EXPECT_TRUE(w->t1_kk_je1->isGroupSeparatorShown());
    for (QComboBox* c : {w->t1_kk_pjmc, w->t1_kk_cpdw, w->t1_kk_fkdw, w->t1_kk_skdw}) EXPECT_TRUE(c->isEditable());
    EXPECT_FALSE(w->t3_kk_lb->isEditable());
    EXPECT_TRUE(w->t2_dx_1->isChecked());
    EXPECT_EQ(w->t3_kk_lb->count(), 4);
    EXPECT_EQ(w->t3_kk_lb->currentText(), QStringLiteral("出票单位"));
    EXPECT_EQ(w->t3_kk_lb->itemText(3), QStringLiteral("字体样式"));

    const QList<QPair<QWidget*, QString>> tips = {
        {w->t1_kk_skdw, "单位名称|账号|开户行|行号"}, {w->t1_kk_fkdw, "单位名称|账号|开户行|行号"},
        {w->t1_an_dc, "导出开票数据"}, {w->t2_an_dc, "导出银行资料"}, {w->t4_an_dc, "导出坐标数据"},
        {w->t4_bq, "单击需修改坐标参数"},
        {w->t4_kk_cs, "左坐标,上坐标,分行字数(可略),数字转大写(1,可略)【可多组坐标,用|分组】"},
    };
    // The object name in the message tells which widget failed, since several entries share the
    // same tip text.
    for (const auto& t : tips) EXPECT_EQ(t.first->toolTip(), t.second) << qPrintable(t.first->objectName());

    // No handler ran: nothing was loaded and no box was shown.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Having no columns says more than having no rows, because a load from an empty file could
    // also leave a table without rows.
    for (QTableWidget* t : {w->t1_bgk, w->t2_bgk, w->t3_bgk, w->t4_bgk}) EXPECT_EQ(t->columnCount(), 0);
    EXPECT_TRUE(w->t5_kk->toPlainText().isEmpty());
}

TEST_F(MainWindow, StyleSheetSelectorsFindTheRunTimeNames)
{
    // Style sheet rules with a # select by objectName, and for these six widgets that name differs
    // from the member's name. Renaming one means changing the matching selector too, or its rule
    // silently stops applying.
    const QList<QPair<QObject*, QString>> names = {{w->t1_rj, "RJ"},     {w->t1_bq4, "bq4"}, {w->t1_kk_rq1, "rq1"},
                                                   {w->t1_kk_je1, "je1"}, {w->t0_an_bf, "BF"}, {w->t0_an_hf, "HF"}};
    for (const auto& n : names) EXPECT_EQ(n.first->objectName(), n.second);

    // Had a name come after its sheet, these rules would not have taken hold.
    for (QWidget* grey : std::initializer_list<QWidget*>{w->t1_bq4, w->t1_kk_rq1, w->t1_kk_je1}) {
        // Qt applies style sheets when a widget is polished, which normally happens at its first
        // show. These widgets are hidden or on a parked page, so without this call the palette
        // read next could still be the unstyled one.
        grey->ensurePolished();
        EXPECT_EQ(grey->palette().color(QPalette::Text), QColor("#999999")) << qPrintable(grey->objectName());
    }
    w->t1_kk_bz->ensurePolished();
    EXPECT_EQ(w->t1_kk_bz->font().pixelSize(), 14);
    w->t1_rj->ensurePolished();
    // The counter-check: a widget with another name is not grey, so the grey above comes from the
    // rules for those names and not from a colour given to everything.
    EXPECT_NE(w->t1_rj->palette().color(QPalette::Text), QColor("#999999"));

    const QString frameSheet = w->t0_wf_rq->styleSheet();
    EXPECT_FALSE(frameSheet.contains(QStringLiteral("QPushButton")));
    EXPECT_TRUE(frameSheet.contains(QStringLiteral("QWidget#BF:hover")));
    // Counts occurrences of the text in the whole sheet, so adding, dropping or retyping a QWidget
    // selector shows up here even if the BF rule is untouched.
    EXPECT_EQ(frameSheet.count(QStringLiteral("QWidget")), 6);

    // Widgets on the pages without a font of their own show the form's Arial 10, even
    // under the application style sheet; their own fonts stay.
    for (QWidget* plain : std::initializer_list<QWidget*>{w->t3_kk, w->t2_kk_dwmc, w->t4_bgk, w->t1_an_xz, w->bq2}) {
        plain->ensurePolished();
        EXPECT_EQ(plain->font().family(), QStringLiteral("Arial")) << qPrintable(plain->objectName());
        EXPECT_EQ(plain->font().pointSize(), 10) << qPrintable(plain->objectName());
    }
    // The other half of the font rule: widgets given a size of their own, 12 and 14 here, are not
    // pulled back to 10.
    EXPECT_EQ(w->t3_kk_lb->font().pointSize(), 12);
    EXPECT_EQ(w->t0_an_sjlr->font().pointSize(), 14);
}

// Does not use the fixture, because the picture files must be in the working folder before the
// window is constructed. The local objects still follow the fixture's order: folder, dialogs, then
// window.
TEST(MainWindowResources, HeaderAndIconComeFromTheWorkingFolder)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "ico present" : "ico absent");
        kivtest::ScopedWorkDir wd;
        kivtest::ScriptedDialogs dialogs;
        if (present) {
            // QFile::copy() does not create missing folders, so ico has to exist before the two
            // files are copied into it.
            QDir(wd.path()).mkpath(QStringLiteral("ico"));
            for (const char* f : {"ico/png.png", "ico/ico.ico"})
                ASSERT_TRUE(QFile::copy(resourcesBuilt(QString::fromLatin1(f)), wd.file(QString::fromLatin1(f)))) << f;
        }
        MyKiv w;
        EXPECT_EQ(w.bq1->text(), present ? QStringLiteral("<img src='ico/png.png' width='20' height='20'/>Kivaro")
                                         : QStringLiteral(" Kivaro"));
        // An icon made from a file that is not there offers no sizes, so an empty list stands for
        // "no icon loaded". The two sides compare equal in both passes: false with the files
        // present, true without them.
        EXPECT_EQ(w.windowIcon().availableSizes().isEmpty(), !present);
    }
}

TEST_F(MainWindow, FocusChainIsOneRingThroughEveryPage)
{
    QWidget* const chain[] = {
        w->zt, w->t0_an_sjlr, w->t0_an_yhxx, w->t0_an_rysj, w->t0_an_zfzb, w->t0_an_wf, w->t0_an_bf, w->t0_an_hf,
        w->t1_an_xz, w->t1_kk_pjmc, w->t1_kk_cpdw, w->t1_kk_rq, w->t1_kk_fkdw, w->t1_kk_skdw, w->t1_kk_je,
        w->t1_kk_yt, w->t1_kk_bz, w->t1_an_bc, w->t1_an_xg, w->t1_an_dr, w->t1_an_sc, w->t1_an_dy, w->t1_an_cx,
        w->t1_an_yckj, w->t1_kk_rq1, w->t1_kk_je1, w->t1_an_dc, w->t1_bgk,
        w->t2_an_xz, w->t2_kk_dwmc, w->t2_kk_zh, w->t2_kk_khh, w->t2_kk_hh, w->t2_an_bc, w->t2_an_xg, w->t2_an_dr,
        w->t2_an_cx, w->t2_dx_1, w->t2_dx_2, w->t2_an_dc, w->t2_bgk,
        w->t3_kk_lb, w->t3_kk, w->t3_an_cx, w->t3_an_sc, w->t3_bgk,
        w->t4_an_dr, w->t4_an_sc, w->t4_an_xg, w->t4_kk_cs, w->t4_an_bc, w->t4_an_qzb, w->t4_an_dc, w->t4_bgk,
        w->t5_kk, w->help};
    // Checks the list above, not the window: an entry lost while editing the table would otherwise
    // go unnoticed until the comparison of the two orders.
    ASSERT_EQ(std::size(chain), 56u);
    const QList<QWidget*> expected(std::begin(chain), std::end(chain));

    // Once round the window's ring, from the window itself: the 56 come in order. The
    // tutorial button, which no entry names, stays among zt's own children, before the
    // first named home button.
    QList<QWidget*> met;
    // czjcAt records how many of the expected widgets had been met when the tutorial button came
    // by; 1 means just zt was before it. The step limit ends the walk if a broken chain never
    // leads back to the window.
    int czjcAt = -1, steps = 0;
    QWidget* x = w.get();
    do {
        // nextInFocusChain() also passes through widgets that are hidden, disabled or take no
        // focus, such as frames and labels, so the walk keeps just those on the list.
        if (expected.contains(x)) met << x;
        if (x == w->t0_an_czjc) czjcAt = met.size();
        x = x->nextInFocusChain();
    } while (x != w.get() && ++steps < 10000);
    ASSERT_LT(steps, 10000);
    EXPECT_EQ(met, expected);
    EXPECT_EQ(czjcAt, 1);
}

// One script of operations and the state expected at its end. An index in ops refers to the tabs
// as they stand at that step, with the home page at 0.
struct NavCase {
    const char* name;
    QStringList ops;  // "open <title>", "close <index>", "show <index>"
    QStringList tabs;
    QString current;
    bool barVisible;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// NavCase. Without it a failure message would show the struct as raw bytes.
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class Navigation : public MainWindow, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, TabsFollowTheOpenAndCloseSequence)
{
    const NavCase& c = GetParam();
    for (const QString& op : c.ops) {
        // Takes everything after the first space: "close 2" gives "2" and "open 银行信息" gives the
        // title.
        const QString arg = op.section(QLatin1Char(' '), 1);
        if (op.startsWith(QStringLiteral("open "))) open(arg);
        else if (op.startsWith(QStringLiteral("close "))) closeTab(arg.toInt());
        else showTab(arg.toInt());
    }
    EXPECT_EQ(tabTitles(w->zt), c.tabs);
    EXPECT_EQ(currentTitle(), c.current);
    EXPECT_EQ(!w->zt->tabBar()->isHidden(), c.barVisible);
    // The label and the help button at the bottom belong to the home page alone, so both are
    // compared with whether that page is current, whichever way the script got there.
    const bool home = w->zt->currentWidget() == w->tab0;
    EXPECT_EQ(w->bq2->isVisible(), home);
    EXPECT_EQ(w->help->isVisible(), home);
}

// Indices shift as tabs close. In EveryPageCloses, "close 5" removes 操作教程 and "close 1" removes
// 数据录入; 冗余数据 has then moved from 3 to 2, where the next "close 2" takes it, and two times "close
// 1" removes the rest. The lambda supplies the test names, which GoogleTest requires to be unique
// and made of letters, digits or underscores, so the Chinese titles cannot serve.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Navigation,
    ::testing::Values(
        NavCase{"OpenedPagesAppendInOrder", {"open 银行信息", "open 数据录入"}, {"主页", "银行信息", "数据录入"}, "数据录入", true},
        NavCase{"EveryHomeButtonOpensItsPage",
                {"open 数据录入", "open 银行信息", "open 冗余数据", "open 字符坐标", "open 操作教程"},
                {"主页", "数据录入", "银行信息", "冗余数据", "字符坐标", "操作教程"}, "操作教程", true},
        NavCase{"ReopeningMovesTheTabToTheEnd", {"open 银行信息", "open 数据录入", "show 0", "open 银行信息"},
                {"主页", "数据录入", "银行信息"}, "银行信息", true},
        NavCase{"ClosingTheOnlyPageHidesTheBar", {"open 冗余数据", "close 1"}, {"主页"}, "主页", false},
        NavCase{"ClosingOneOfTwoKeepsTheBar", {"open 冗余数据", "open 字符坐标", "close 2"}, {"主页", "冗余数据"}, "冗余数据", true},
        NavCase{"ClosingTheCurrentMiddleTabSelectsItsSuccessor",
                {"open 数据录入", "open 银行信息", "open 冗余数据", "show 2", "close 2"},
                {"主页", "数据录入", "冗余数据"}, "冗余数据", true},
        NavCase{"ClosingAnotherTabKeepsTheCurrent", {"open 数据录入", "open 银行信息", "close 1"},
                {"主页", "银行信息"}, "银行信息", true},
        NavCase{"BackHomeShowsTheBottomBar", {"open 操作教程", "show 0"}, {"主页", "操作教程"}, "主页", true},
        NavCase{"EveryPageCloses",
                {"open 数据录入", "open 银行信息", "open 冗余数据", "open 字符坐标", "open 操作教程",
                 "close 5", "close 1", "close 2", "close 1", "close 1"},
                {"主页"}, "主页", false}),
    [](const ::testing::TestParamInfo<NavCase>& info) { return std::string(info.param.name); });

// The two pages behave differently on purpose of this check: opening the records page runs its
// loads, which empty the form, while text typed on the bank page survives both the closing of its
// tab and the reopening.
TEST_F(MainWindow, OpeningAPageAgainReloadsItButClosingKeepsItsContents)
{
    open(QStringLiteral("数据录入"));
    w->t1_kk_yt->setText(QStringLiteral("货款"));
    w->t1_kk_je->setValue(12.5);
    open(QStringLiteral("银行信息"));
    w->t2_kk_dwmc->setText(QStringLiteral("某某公司"));
    // Tab 2 is the bank page here, after home at 0 and the records page at 1.
    closeTab(2);
    showTab(0);
    open(QStringLiteral("数据录入"));  // already open: moves to the end, runs its loads again
    EXPECT_EQ(tabTitles(w->zt), (QStringList{"主页", "数据录入"}));
    EXPECT_TRUE(w->t1_kk_yt->text().isEmpty());
    EXPECT_EQ(w->t1_kk_je->value(), 0.0);
    open(QStringLiteral("银行信息"));
    EXPECT_EQ(w->t2_kk_dwmc->text(), QStringLiteral("某某公司"));
}

// The pass through another page and the pass through the home tab each reopen the records page
// first, so the second pass starts expanded again and does not profit from the first one's
// clean-up.
TEST_F(MainWindow, LeavingTheRecordsPageCollapsesItsRangeFields)
{
    const QList<QPair<const char*, std::function<void()>>> ways = {
        {"to another page", [this] { open(QStringLiteral("字符坐标")); }},
        {"to the home tab", [this] { showTab(0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        open(QStringLiteral("数据录入"));
        // Sets the expanded state by hand, button text "<" and the three widgets shown, without
        // clicking the button. What is tested is therefore the clean-up on leaving, not the
        // toggle.
        w->t1_an_yckj->setText(QStringLiteral("<"));
        for (QWidget* x : std::initializer_list<QWidget*>{w->t1_kk_rq1, w->t1_kk_je1, w->t1_bq4}) x->show();
        way.second();
        EXPECT_EQ(w->t1_an_yckj->text(), QStringLiteral(">"));
        for (QWidget* x : std::initializer_list<QWidget*>{w->t1_kk_rq1, w->t1_kk_je1, w->t1_bq4})
            EXPECT_TRUE(x->isHidden()) << qPrintable(x->objectName());
    }
}

TEST_F(MainWindow, LeavingTheTemplatePageHidesItsEditRow)
{
    open(QStringLiteral("字符坐标"));
    // show() clears the widgets' own hidden state, so the isHidden() checks afterwards can succeed
    // only if leaving the page hid them again.
    for (QWidget* x : std::initializer_list<QWidget*>{w->t4_bq, w->t4_kk_cs, w->t4_an_bc}) x->show();
    open(QStringLiteral("冗余数据"));
    for (QWidget* x : std::initializer_list<QWidget*>{w->t4_bq, w->t4_kk_cs, w->t4_an_bc})
        EXPECT_TRUE(x->isHidden()) << qPrintable(x->objectName());
}

// The pair is hidden on leaving the home page and is not brought back on return, unlike bq2 and
// help, which do come back. The checks are made both while away and after the return to tell those
// two rules apart.
TEST_F(MainWindow, BackupButtonsStayHiddenAfterComingBackHome)
{
    w->t0_an_bf->show();
    w->t0_an_hf->show();
    open(QStringLiteral("银行信息"));
    EXPECT_TRUE(w->t0_an_bf->isHidden());
    EXPECT_TRUE(w->t0_an_hf->isHidden());
    showTab(0);
    EXPECT_TRUE(w->t0_an_bf->isHidden());
    EXPECT_TRUE(w->t0_an_hf->isHidden());
    EXPECT_TRUE(w->bq2->isVisible());
    EXPECT_TRUE(w->help->isVisible());
}

TEST_F(MainWindow, NewRecordClearsTheFormButKeepsBillNameAndDrawer)
{
    open(QStringLiteral("数据录入"));
    w->t1_kk_pjmc->setCurrentText(QStringLiteral("进账单"));
    w->t1_kk_cpdw->setCurrentText(QStringLiteral("甲公司"));
    w->t1_kk_fkdw->setCurrentText(QStringLiteral("乙|1|银行|2"));
    w->t1_kk_skdw->setCurrentText(QStringLiteral("丙"));
    w->t1_kk_rq->setDate(QDate(2020, 5, 6));
    w->t1_kk_je->setValue(99.99);
    w->t1_kk_yt->setText(QStringLiteral("货款"));
    w->t1_kk_bz->setText(QStringLiteral("备"));
    // Moves the focus away from the bill name first. click() from code does not move the focus
    // itself, so finding it on t1_kk_pjmc at the end shows that the handler put it there.
    w->t1_kk_yt->setFocus();
    w->t1_an_xz->click();
    EXPECT_EQ(w->t1_kk_pjmc->currentText(), QStringLiteral("进账单"));
    EXPECT_EQ(w->t1_kk_cpdw->currentText(), QStringLiteral("甲公司"));
    EXPECT_TRUE(w->t1_kk_fkdw->currentText().isEmpty());
    EXPECT_TRUE(w->t1_kk_skdw->currentText().isEmpty());
    EXPECT_EQ(w->t1_kk_rq->date(), QDate::currentDate());
    EXPECT_EQ(w->t1_kk_je->value(), 0.0);
    EXPECT_TRUE(w->t1_kk_yt->text().isEmpty());
    EXPECT_TRUE(w->t1_kk_bz->text().isEmpty());
    // QWidget::focusWidget() gives the focus the window remembers, which works even when the
    // window is not active; QApplication::focusWidget() would need an active window.
    EXPECT_EQ(w->focusWidget(), focusTarget(w->t1_kk_pjmc));
}

// Sends hand-made key events straight to the window's focused widget, so this test does not depend
// on the window being active. The Keyboard tests below take the full route instead.
TEST_F(MainWindow, EnterAndReturnMoveTheFocusLikeTab)
{
    open(QStringLiteral("数据录入"));
    int pressed = 0;
    // Counts clicks on a button that has the focus when Return arrives in one of the cases; the
    // count must stay 0, since the key is to move on and not to press the button.
    QObject::connect(w->t1_an_cx, &QPushButton::clicked, [&pressed] { ++pressed; });
    struct Case {
        QWidget* from;
        int key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
    };
    const Case cases[] = {
        {w->t1_kk_yt, Qt::Key_Return, Qt::NoModifier, w->t1_kk_bz},
        {w->t1_kk_yt, Qt::Key_Enter, Qt::KeypadModifier, w->t1_kk_bz},
        {w->t1_kk_yt, Qt::Key_Return, Qt::ShiftModifier, w->t1_kk_bz},  // never backwards
        {w->t1_kk_je, Qt::Key_Return, Qt::NoModifier, w->t1_kk_yt},
        {w->t1_kk_rq, Qt::Key_Enter, Qt::KeypadModifier, w->t1_kk_fkdw},
        {w->t1_kk_pjmc, Qt::Key_Return, Qt::NoModifier, w->t1_kk_cpdw},
        {w->t1_an_cx, Qt::Key_Return, Qt::NoModifier, w->t1_an_yckj},   // the button is not pressed
        {w->t1_an_yckj, Qt::Key_Return, Qt::NoModifier, w->t1_an_dc},   // hidden range ends skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString() + " key " + std::to_string(c.key));
        c.from->setFocus();
        ASSERT_EQ(w->focusWidget(), focusTarget(c.from));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(w->focusWidget(), &press);
        EXPECT_EQ(w->focusWidget(), focusTarget(c.to));
    }
    EXPECT_EQ(pressed, 0);

    // A full keystroke is a press and a release. If the release moved the focus as well, one Enter
    // would skip a field.
    w->t1_kk_yt->setFocus();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->focusWidget(), &release);
    EXPECT_EQ(w->focusWidget(), focusTarget(w->t1_kk_yt));
}

// Keys go through the application as a user's would: to the focused widget first, then up.
class Keyboard : public MainWindow {
protected:
    // The base SetUp() must run first, since w is null until then. Without an active window
    // QApplication::focusWidget() is null and press() has nowhere to send its key; a failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        MainWindow::SetUp();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    // Searches by objectName, so the widgets renamed at run time, such as t1_kk_rq1 with its name
    // "rq1", are not found under their member names, and the result is null.
    QWidget* named(const char* name) { return w->findChild<QWidget*>(QString::fromLatin1(name)); }
    // Sends a press and a release to whatever has the focus now and returns what has it
    // afterwards, so calls can be chained into a walk. Some widget must have the focus before the
    // call.
    QWidget* press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        return QApplication::focusWidget();
    }
    // Gives the boxes known contents in place of what the page loaded: two entries, with the
    // second current. Later checks rely on the count of 2 and on 乙单位 staying selected.
    void fillBoxes()
    {
        for (QComboBox* box : {w->t1_kk_pjmc, w->t1_kk_cpdw, w->t1_kk_fkdw, w->t1_kk_skdw}) {
            box->clear();
            box->addItems({QStringLiteral("甲单位"), QStringLiteral("乙单位")});
            box->setCurrentIndex(1);
        }
    }
};

// last and first are object names, looked up once the window exists, because the case table is
// built without one.
struct RingCase {
    const char* name;
    QStringList open;  // home-page buttons, in this order
    QString current;
    const char* last;   // the last stop of the current page
    const char* first;  // where the focus goes round to
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class FocusRing : public Keyboard, public ::testing::WithParamInterface<RingCase> {};

TEST_P(FocusRing, GoesRoundFromTheLastStopIntoTheCurrentPage)
{
    const RingCase& c = GetParam();
    for (const QString& title : c.open) open(title);
    // Opening several pages leaves the last one opened current, so the wanted page is picked here
    // by its title. Its index depends on how many pages the case opened.
    for (int i = 0; i < w->zt->count(); ++i)
        if (w->zt->tabText(i) == c.current) showTab(i);
    ASSERT_EQ(currentTitle(), c.current);
    QWidget* const last = named(c.last);
    QWidget* const first = named(c.first);
    // Tab, Return and the keypad's Enter have to agree. The focus is put back on the last stop
    // before each key, so one key's failure does not spoil the next.
    const QPair<int, Qt::KeyboardModifiers> forward[] = {
        {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& key : forward) {
        SCOPED_TRACE(key.first);
        last->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), last);
        EXPECT_EQ(press(key.first, key.second), first);
    }
    // Qt reports Shift+Tab as Key_Backtab with Shift held. Backwards, the ring must lead from the
    // first stop to the last; on the tutorial page both are the same widget.
    first->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), last);
    // Going round must stay within the page, and not switch to another tab to find the next
    // widget.
    EXPECT_EQ(currentTitle(), c.current);
}

// Opened in this order, the tutorial page ends up current, so the other cases that use the list
// depend on the test switching back to their page.
static const QStringList everyPage = {"数据录入", "银行信息", "冗余数据", "字符坐标", "操作教程"};

// The tutorial button, which the form's order leaves out, keeps its place first on the home page.
INSTANTIATE_TEST_SUITE_P(
    EveryPage, FocusRing,
    ::testing::Values(RingCase{"HomeAlone", {}, "主页", "help", "t0_an_czjc"},
                      RingCase{"HomeWithEveryPageOpen", everyPage, "主页", "help", "t0_an_czjc"},
                      RingCase{"RecordsBesideHomeOnly", {"数据录入"}, "数据录入", "t1_bgk", "t1_an_xz"},
                      RingCase{"Records", everyPage, "数据录入", "t1_bgk", "t1_an_xz"},
                      RingCase{"Bank", everyPage, "银行信息", "t2_bgk", "t2_an_xz"},
                      RingCase{"Lists", everyPage, "冗余数据", "t3_bgk", "t3_kk_lb"},
                      RingCase{"Templates", everyPage, "字符坐标", "t4_bgk", "t4_an_dr"},
                      RingCase{"TutorialIsItsOnlyStop", everyPage, "操作教程", "t5_kk", "t5_kk"}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

// The records page is tab 1 and the bank page tab 2, so Ctrl+Tab must go from 1 to 2. It guards
// the focus handling against swallowing Tab when Ctrl is held.
TEST_F(Keyboard, CtrlTabStillChangesThePage)
{
    open(QStringLiteral("数据录入"));
    open(QStringLiteral("银行信息"));
    showTab(1);
    w->t1_kk_yt->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(currentTitle(), QStringLiteral("银行信息"));
}

TEST_F(Keyboard, EachEnterMovesOneStepThroughTheRecordsPage)
{
    open(QStringLiteral("数据录入"));
    fillBoxes();
    // A box reached by Enter has its whole text selected, and so had its completion to take.
    const QList<QWidget*> collapsed = {
        w->t1_an_xz, w->t1_kk_pjmc, w->t1_kk_cpdw, w->t1_kk_rq, w->t1_kk_fkdw, w->t1_kk_skdw, w->t1_kk_je,
        w->t1_kk_yt, w->t1_kk_bz, w->t1_an_bc, w->t1_an_xg, w->t1_an_dr, w->t1_an_sc, w->t1_an_dy, w->t1_an_cx,
        w->t1_an_yckj, w->t1_an_dc, w->t1_bgk, w->t1_an_xz};
    QList<QWidget*> expanded = collapsed;
    // indexOf() is evaluated afresh for each insert, so both go directly before t1_an_dc and end
    // up in the order t1_kk_rq1, t1_kk_je1, t1_an_dc.
    expanded.insert(expanded.indexOf(w->t1_an_dc), w->t1_kk_rq1);
    expanded.insert(expanded.indexOf(w->t1_an_dc), w->t1_kk_je1);
    const QPair<const char*, QList<QWidget*>> ways[] = {{"range collapsed", collapsed}, {"range shown", expanded}};
    for (const auto& way : ways) {
        // Shows the range fields from the second way onwards. Nothing hides them again inside the
        // loop, so the collapsed walk has to come first.
        if (&way != &ways[0])
            for (QWidget* x : std::initializer_list<QWidget*>{w->t1_kk_rq1, w->t1_kk_je1, w->t1_bq4}) x->show();
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            SCOPED_TRACE(std::string(way.first) + " key " + std::to_string(key));
            w->t1_an_xz->setFocus(Qt::OtherFocusReason);
            // The starting widget is entered without a key, so 19 stops take 18 presses, and the
            // expanded walk of 21 takes 20. Comparing whole lists shows both a skipped stop and a
            // key that failed to move.
            QList<QWidget*> met = {QApplication::focusWidget()};
            for (int i = 1; i < way.second.size(); ++i)
                met << press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(met, way.second);
        }
    }
}

// Each box is paired with its successor on the page. An Enter that moved twice would land one stop
// past it, and one used up by the selected text would not move at all.
TEST_F(Keyboard, EnterInABoxWithItsTextSelectedByHandMovesOnce)
{
    open(QStringLiteral("数据录入"));
    fillBoxes();
    const QPair<QComboBox*, QWidget*> boxes[] = {{w->t1_kk_pjmc, w->t1_kk_cpdw}, {w->t1_kk_cpdw, w->t1_kk_rq},
                                                 {w->t1_kk_fkdw, w->t1_kk_skdw}, {w->t1_kk_skdw, w->t1_kk_je}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(qPrintable(b.first->objectName()));
        QTest::mouseClick(b.first->lineEdit(), Qt::LeftButton);
        // The click lands on the inner line edit, but the focus is reported on the box, because
        // the line edit of an editable QComboBox has the box as its focus proxy.
        ASSERT_EQ(QApplication::focusWidget(), b.first);
        b.first->lineEdit()->selectAll();
        EXPECT_EQ(press(Qt::Key_Return), b.second);
        EXPECT_EQ(b.first->currentText(), QStringLiteral("乙单位"));
    }
}

// An editable QComboBox by default adds the typed text to its list when Return is pressed. Here
// the key must move on without that, so the list keeps its two entries from fillBoxes() while the
// typed text stays in the box.
TEST_F(Keyboard, EnterLeavesATypedNameOutOfTheBoxesLists)
{
    open(QStringLiteral("数据录入"));
    fillBoxes();
    for (QComboBox* box : {w->t1_kk_pjmc, w->t1_kk_cpdw, w->t1_kk_fkdw, w->t1_kk_skdw}) {
        SCOPED_TRACE(qPrintable(box->objectName()));
        box->setFocus(Qt::OtherFocusReason);
        // Empties the box first, so that the committed text stands alone and is not joined to 乙单位.
        box->lineEdit()->clear();
        // Chinese arrives through the input method.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("无模板票"));
        QApplication::sendEvent(box, &typed);
        ASSERT_EQ(box->currentText(), QStringLiteral("无模板票"));
        press(Qt::Key_Return);
        EXPECT_EQ(box->count(), 2);
        EXPECT_EQ(box->findText(QStringLiteral("无模板票")), -1);
        EXPECT_EQ(box->currentText(), QStringLiteral("无模板票"));  // the entry itself stays
    }
}

// The toggle starts off while the label is made to read as if it were on. The first click must
// turn it on, giving versionText(true) again, and the second off. A toggle that judged by the
// label would give versionText(false) at the first click.
TEST_F(MainWindow, HelpKeepsItsOwnStateWhateverTheLabelReads)
{
    // The label only shows the state; a text that merely looks like the other state
    // (as a contact text within the signature would) must not turn the toggle round.
    w->bq2->setText(kiv::versionText(true));
    w->help->click();
    EXPECT_EQ(w->bq2->text(), kiv::versionText(true));
    w->help->click();
    EXPECT_EQ(w->bq2->text(), kiv::versionText(false));
}

// The texts are spelled out here and not taken from versionText(), so a change in how that
// function builds the label is noticed. The third click shows that switching off leaves the toggle
// able to switch on again.
TEST_F(MainWindow, HelpTogglesTheContactTextAndRestoresTheLabelExactly)
{
    const QString first = QStringLiteral("★mereth☆version:Z2615.10★");
    const QString second = QStringLiteral("★mereth:") + kiv::CONTACT_TEXT + QStringLiteral("☆version:Z2615.10★");
    ASSERT_FALSE(kiv::CONTACT_TEXT.isEmpty());
    ASSERT_EQ(w->bq2->text(), first);
    w->help->click();
    EXPECT_EQ(w->bq2->text(), second);
    open(QStringLiteral("冗余数据"));  // a visit elsewhere keeps the state
    showTab(0);
    EXPECT_EQ(w->bq2->text(), second);
    w->help->click();
    EXPECT_EQ(w->bq2->text(), first);
    w->help->click();
    EXPECT_EQ(w->bq2->text(), second);
}

// The row counts tell which file was read and when: the payee file has 1 row, then 3, and the
// other has 2. 1 after the rewrite would mean no reload, and 2 after setChecked() that a program's
// change had loaded.
TEST_F(MainWindow, ClickingTheCheckedPayeeButtonReloadsWhileProgramChecksLoadNothing)
{
    wd.makeDataFolder();
    const auto writeUnits = [](const QString& file, int rows) {
        kiv::Table t(kiv::UNIT_FIELDS);
        for (int r = 0; r < rows; ++r) t.appendRow({QStringLiteral("单位%1").arg(r), QString(), QString(), QString()});
        kiv::writeTableFile(file, t);
    };
    writeUnits(kiv::file_skdw, 1);
    writeUnits(kiv::file_fkdw, 2);
    open(QStringLiteral("银行信息"));
    ASSERT_EQ(w->t2_bgk->rowCount(), 1);

    writeUnits(kiv::file_skdw, 3);
    // Clicking a checked radio button still emits clicked() although its state does not change, so
    // this reload cannot hang on toggled(), which stays silent here.
    w->t2_dx_1->click();  // already checked
    EXPECT_EQ(w->t2_bgk->rowCount(), 3);
    // setChecked() emits toggled() but not clicked(), so the table must go on showing the 3 payee
    // rows even though the other button is now checked.
    w->t2_dx_2->setChecked(true);
    EXPECT_EQ(w->t2_bgk->rowCount(), 3);
    w->t2_dx_2->click();
    EXPECT_EQ(w->t2_bgk->rowCount(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MainWindow, HeaderClicksSortOnceAndTheTemplateTableHasNoSorter)
{
    wd.makeDataFolder();
    kiv::Table templates(kiv::TEMPLATE_FIELDS);
    for (const char* bill : {"乙票", "甲票"}) {
        QStringList row;
        // Fills a row as wide as the template fields, with the bill name in column 0 and the rest
        // empty.
        for (int c = 0; c < kiv::TEMPLATE_FIELDS.size(); ++c) row << (c == 0 ? QString::fromUtf8(bill) : QString());
        templates.appendRow(row);
    }
    kiv::writeTableFile(kiv::file_zfzb, templates);
    open(QStringLiteral("字符坐标"));
    ASSERT_EQ(w->t4_bgk->rowCount(), 2);
    // Emitting the header's signal directly runs whatever is connected to it, without needing a
    // mouse position or a visible header.
    emit w->t4_bgk->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(w->t4_bgk->item(0, 0)->text(), QStringLiteral("乙票"));
    // Backs up the order check: a sort could by chance leave 乙票 on top, but the click would then
    // have been counted.
    EXPECT_EQ(w->dj_col, 0);

    // One connection each: a second one would count every click twice.
    int expected = 0;
    for (QTableWidget* t : {w->t1_bgk, w->t2_bgk, w->t3_bgk}) {
        SCOPED_TRACE(qPrintable(t->objectName()));
        // These tables have not been loaded and have no columns, so one is added to make section 0
        // exist before it is named in the signal.
        t->setColumnCount(1);
        emit t->horizontalHeader()->sectionClicked(0);
        // The three tables share the one counter, so it must read 1, 2 and 3 in turn. A doubled
        // connection on the first table would give 2 at once.
        EXPECT_EQ(w->dj_col, ++expected);
    }
}

// Reads the finished document and not its source text. Headings are recognised by the block's
// heading level, and pictures by fragments with an image format, so both lists come out in reading
// order.
TEST_F(MainWindow, TutorialShowsItsHeadingsAndTwelvePicturesInOrder)
{
    open(QStringLiteral("操作教程"));
    ASSERT_EQ(w->zt->currentWidget(), w->tab5);
    const QTextDocument* doc = w->t5_kk->document();
    QStringList h2, h3, images;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2) h2 << b.text();
        if (b.blockFormat().headingLevel() == 3) h3 << b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) images << it.fragment().charFormat().toImageFormat().name();
    }
    EXPECT_EQ(h2, QStringList{QStringLiteral("添加票据操作教程")});
    // Must be an ASSERT: the at() calls below go up to index 16 and need that many headings.
    ASSERT_EQ(h3.size(), 20);
    EXPECT_EQ(h3.first(), QStringLiteral("★★★须知★★★"));
    EXPECT_TRUE(h3.at(3).contains(QStringLiteral("-前2位\"左,上\"边距,")));
    EXPECT_EQ(h3.at(8), QStringLiteral("字符串 + 坐标值 -> 结果"));
    EXPECT_EQ(h3.at(16), QStringLiteral("2.打开【字符坐标】界面,单击右上角『图上取坐标』按钮,打开\"提取坐标数据\"；"));
    EXPECT_EQ(h3.last(), QStringLiteral("5.批量修改数据并导入。"));
    QStringList expected;
    for (const char* f : {"0.1.jpg", "0.2.jpg", "2.1.png", "2.2.png", "3.1.png", "3.2.png", "3.3.png", "4.png",
                          "5.1.png", "5.2.png", "5.3.png", "5.4.png"})
        expected << QStringLiteral("./manual_img/") + QString::fromLatin1(f);
    EXPECT_EQ(images, expected);

    // Opening the page again must give the same document. If the load added to the text that is
    // already there, the headings and pictures would appear twice.
    const QString html = w->t5_kk->toHtml();
    showTab(0);
    open(QStringLiteral("操作教程"));
    EXPECT_EQ(w->t5_kk->toHtml(), html);
}
