// The generated main form as built by setupUi on a bare widget: members, tree, layout
// places, sizes, fonts, policies, texts, control properties and the focus chain.
#include "main_window/mykiv.h"  // brings the generated Ui_Kiv

#include "test_paths.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <QSpacerItem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's default maximum size of a widget; in the limits table it marks a direction without an upper
// bound.
constexpr int Q = QWIDGETSIZE_MAX;

// The constructor fills root with the form's widgets, which become its descendants. Destroying
// root deletes them all, so the pointers in ui must not be used after the Form is gone.
struct Form {
    QWidget root;
    Ui_Kiv ui;
    Form() { ui.setupUi(&root); }
};

// get takes the form as an argument instead of storing a pointer, so one static table serves the
// separate Form of each test. parent is the object name of the QObject parent.
struct Member {
    const char* name;
    std::function<QObject*(Ui_Kiv&)> get;
    const char* className;
    const char* parent;
};

// Stringizing the member yields the expected object name from the same token that is accessed, so
// name and accessor cannot drift apart. A misspelt member does not compile. The class is kept as
// text and compared only at run time.
#define M(member, cls, parent) Member{#member, [](Ui_Kiv& u) -> QObject* { return u.member; }, #cls, parent}
// Qt itself gives this name to the stacked widget inside a QTabWidget. Pages are reparented to it
// when added, so their parent is not zt.
const char* const STACK = "qt_tabwidget_stackedwidget";  // where zt keeps its pages

// Built on the first call and then shared, so the loops can hold pointers to the vector. A widget
// added to the form needs a row here, and the count in EveryMemberHasItsClassParentAndName must
// follow.
const std::vector<Member>& widgetMembers()
{
    static const std::vector<Member> m = {
        M(bq1, QLabel, "Kiv"), M(zt, QTabWidget, "Kiv"), M(bq2, QLabel, "Kiv"), M(help, QPushButton, "Kiv"),
        M(tab0, QWidget, STACK), M(t0_rq, QWidget, "tab0"),
        M(t0_an_zfzb, QPushButton, "t0_rq"), M(t0_an_rysj, QPushButton, "t0_rq"),
        M(t0_an_yhxx, QPushButton, "t0_rq"), M(t0_an_sjlr, QPushButton, "t0_rq"),
        M(t0_wf_rq, QFrame, "t0_rq"), M(t0_an_wf, QPushButton, "t0_wf_rq"),
        M(t0_an_bf, QPushButton, "t0_wf_rq"), M(t0_an_hf, QPushButton, "t0_wf_rq"),
        M(t0_an_czjc, QPushButton, "t0_rq"),
        M(tab1, QWidget, STACK), M(t1_an_xz, QPushButton, "tab1"), M(t1_an_bc, QPushButton, "tab1"),
        M(t1_an_xg, QPushButton, "tab1"), M(t1_an_dr, QPushButton, "tab1"), M(t1_an_sc, QPushButton, "tab1"),
        M(t1_an_dy, QPushButton, "tab1"), M(t1_an_cx, QPushButton, "tab1"), M(t1_an_yckj, QPushButton, "tab1"),
        M(t1_an_dc, QPushButton, "tab1"), M(t1_rj, QFrame, "tab1"),
        M(t1_bq2, QLabel, "t1_rj"), M(t1_kk_pjmc, QComboBox, "t1_rj"), M(t1_bq1, QLabel, "t1_rj"),
        M(t1_kk_cpdw, QComboBox, "t1_rj"), M(t1_bq3, QLabel, "t1_rj"), M(t1_kk_rq, QDateEdit, "t1_rj"),
        M(t1_bq4, QLabel, "t1_rj"), M(t1_kk_rq1, QDateEdit, "t1_rj"), M(t1_bq7, QLabel, "t1_rj"),
        M(t1_kk_je, QDoubleSpinBox, "t1_rj"), M(t1_kk_je1, QDoubleSpinBox, "t1_rj"),
        M(t1_bq5, QLabel, "t1_rj"), M(t1_kk_fkdw, QComboBox, "t1_rj"), M(t1_bq6, QLabel, "t1_rj"),
        M(t1_kk_skdw, QComboBox, "t1_rj"), M(t1_bq9, QLabel, "t1_rj"), M(t1_kk_yt, QLineEdit, "t1_rj"),
        M(t1_bq10, QLabel, "t1_rj"), M(t1_kk_bz, QLineEdit, "t1_rj"), M(t1_bgk, QTableWidget, "tab1"),
        M(tab2, QWidget, STACK), M(t2_an_xz, QPushButton, "tab2"), M(t2_an_bc, QPushButton, "tab2"),
        M(t2_an_xg, QPushButton, "tab2"), M(t2_an_dr, QPushButton, "tab2"), M(t2_an_cx, QPushButton, "tab2"),
        M(t2_dx_1, QRadioButton, "tab2"), M(t2_dx_2, QRadioButton, "tab2"), M(t2_an_dc, QPushButton, "tab2"),
        M(t2_bq1, QLabel, "tab2"), M(t2_kk_dwmc, QLineEdit, "tab2"), M(t2_bq2, QLabel, "tab2"),
        M(t2_kk_zh, QLineEdit, "tab2"), M(t2_bq3, QLabel, "tab2"), M(t2_kk_khh, QLineEdit, "tab2"),
        M(t2_bq4, QLabel, "tab2"), M(t2_kk_hh, QLineEdit, "tab2"), M(t2_bgk, QTableWidget, "tab2"),
        M(tab3, QWidget, STACK), M(t3_kk_lb, QComboBox, "tab3"), M(t3_kk, QLineEdit, "tab3"),
        M(t3_an_cx, QPushButton, "tab3"), M(t3_an_sc, QPushButton, "tab3"), M(t3_bgk, QTableWidget, "tab3"),
        M(tab4, QWidget, STACK), M(t4_an_dr, QPushButton, "tab4"), M(t4_an_sc, QPushButton, "tab4"),
        M(t4_an_xg, QPushButton, "tab4"), M(t4_bq, QLabel, "tab4"), M(t4_kk_cs, QLineEdit, "tab4"),
        M(t4_an_bc, QPushButton, "tab4"), M(t4_an_qzb, QPushButton, "tab4"), M(t4_an_dc, QPushButton, "tab4"),
        M(t4_bgk, QTableWidget, "tab4"),
        M(tab5, QWidget, STACK), M(t5_kk, QTextBrowser, "tab5"),
    };
    return m;
}

// Parents differ in kind from those of the widgets. A layout nested in another has that layout as
// its parent, as bj2 has verticalLayout_5, while an outermost one has the widget it manages. A
// widget's parent is never a layout: help sits in bj2, yet its parent is Kiv.
const std::vector<Member>& layoutMembers()
{
    static const std::vector<Member> m = {
        M(verticalLayout_5, QVBoxLayout, "Kiv"), M(bj2, QHBoxLayout, "verticalLayout_5"),
        M(verticalLayout_6, QVBoxLayout, "tab0"), M(horizontalLayout, QHBoxLayout, "t0_rq"),
        M(bj0_1, QGridLayout, "horizontalLayout"), M(verticalLayout_8, QVBoxLayout, "t0_wf_rq"),
        M(bj0_1_1, QHBoxLayout, "verticalLayout_8"),
        M(verticalLayout_4, QVBoxLayout, "tab1"), M(t1_bj1, QHBoxLayout, "verticalLayout_4"),
        M(gridLayout, QGridLayout, "t1_rj"), M(t1_bj2_2, QGridLayout, "gridLayout"),
        M(t1_bj2_3, QHBoxLayout, "gridLayout"),
        M(verticalLayout_3, QVBoxLayout, "tab2"), M(t2_bj1, QHBoxLayout, "verticalLayout_3"),
        M(t2_bj2, QHBoxLayout, "verticalLayout_3"),
        M(verticalLayout_2, QVBoxLayout, "tab3"), M(t3_bj1, QHBoxLayout, "verticalLayout_2"),
        M(verticalLayout, QVBoxLayout, "tab4"), M(t4_bj, QHBoxLayout, "verticalLayout"),
        M(verticalLayout_7, QVBoxLayout, "tab5"),
    };
    return m;
}
#undef M

// Looks a name up in both tables and returns that member of the given form. An unknown name gives
// null, which the tests working from name tables turn into a failure.
QObject* member(Ui_Kiv& ui, const char* name)
{
    for (const auto* list : {&widgetMembers(), &layoutMembers()})
        for (const Member& m : *list)
            if (qstrcmp(m.name, name) == 0) return m.get(ui);
    return nullptr;
}

// Gives null for an unknown name and also for a layout, since a QLayout is not a QWidget.
QWidget* widget(Ui_Kiv& ui, const char* name)
{
    return qobject_cast<QWidget*>(member(ui, name));
}

// A layout item is a spacer, a widget or a nested layout, and the accessors of the other kinds
// return null. Spacers are not QObjects and have no object name, hence the common "~".
QString itemName(QLayoutItem* item)
{
    if (item->spacerItem()) return QStringLiteral("~");
    if (item->widget()) return item->widget()->objectName();
    if (item->layout()) return item->layout()->objectName();
    return QStringLiteral("?");
}

}  // namespace

TEST(MainForm, EveryMemberHasItsClassParentAndName)
{
    // The form loads its export icon by a path relative to the working folder, so the scoped
    // folder is set up before the Form. Declared first, it is also destroyed last.
    kivtest::ScopedWorkDir wd;
    Form f;
    EXPECT_EQ(f.root.objectName(), QStringLiteral("Kiv"));
    // The counts catch a row lost from or added to the tables without notice. The suffix u keeps
    // the comparison with size() unsigned.
    ASSERT_EQ(widgetMembers().size(), 82u);
    ASSERT_EQ(layoutMembers().size(), 20u);
    QSet<QObject*> seen;
    for (const auto* list : {&widgetMembers(), &layoutMembers()}) {
        for (const Member& m : *list) {
            SCOPED_TRACE(m.name);
            QObject* o = m.get(f.ui);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->objectName(), QString::fromLatin1(m.name));
            // className() of the meta-object names the most derived class, so a subclass of the
            // expected class would not pass.
            EXPECT_STREQ(o->metaObject()->className(), m.className);
            ASSERT_NE(o->parent(), nullptr);
            EXPECT_EQ(o->parent()->objectName(), QString::fromLatin1(m.parent));
            seen.insert(o);
        }
    }
    // 82 widgets and 20 layouts give 102 distinct objects only if no two rows reach the same one.
    EXPECT_EQ(seen.size(), 102);
    // Two steps up from the page: first the internal stack, then the tab widget.
    EXPECT_EQ(f.ui.tab0->parentWidget()->parentWidget(), f.ui.zt);

    // No named object of the form is missing from the lists above.
    const QRegularExpression formName(QStringLiteral("^(t\\d_|tab\\d$|bq\\d$|zt$|help$|verticalLayout|horizontalLayout|gridLayout|bj)"));
    // The search covers all descendants, including helpers that Qt creates inside spin boxes,
    // tables and the like. The pattern keeps to the form's own naming, so t1_bgk must be listed
    // while a name starting with qt_ is passed over.
    for (QObject* o : f.root.findChildren<QObject*>()) {
        if (formName.match(o->objectName()).hasMatch()) {
            EXPECT_TRUE(seen.contains(o)) << qPrintable(o->objectName());
        }
    }
}

TEST(MainForm, LayoutsHoldTheirItemsInOrderWithElevenSpacers)
{
    kivtest::ScopedWorkDir wd;
    Form f;
    struct Order {
        const char* layout;
        QStringList items;  // "~" a spacer
    };
    // Seventeen of the twenty layouts. The other three, bj0_1, gridLayout and t1_bj2_2, are grids
    // and have their own test, because order alone does not fix a cell.
    const QList<Order> orders = {
        {"verticalLayout_5", {"bq1", "zt", "bj2"}},
        {"bj2", {"~", "bq2", "help"}},
        {"verticalLayout_6", {"t0_rq", "~"}},
        {"horizontalLayout", {"bj0_1"}},
        {"verticalLayout_8", {"t0_an_wf", "bj0_1_1"}},
        {"bj0_1_1", {"t0_an_bf", "t0_an_hf"}},
        {"verticalLayout_4", {"t1_bj1", "t1_rj", "t1_bgk"}},
        {"t1_bj1", {"t1_an_xz", "t1_an_bc", "t1_an_xg", "t1_an_dr", "t1_an_sc", "t1_an_dy", "t1_an_cx", "t1_an_yckj", "~", "t1_an_dc"}},
        {"t1_bj2_3", {"t1_bq10", "t1_kk_bz"}},
        {"verticalLayout_3", {"t2_bj1", "t2_bj2", "t2_bgk"}},
        {"t2_bj1", {"t2_an_xz", "t2_an_bc", "t2_an_xg", "t2_an_dr", "t2_an_cx", "t2_dx_1", "t2_dx_2", "~", "t2_an_dc"}},
        {"t2_bj2", {"t2_bq1", "t2_kk_dwmc", "t2_bq2", "t2_kk_zh", "t2_bq3", "t2_kk_khh", "t2_bq4", "t2_kk_hh"}},
        {"verticalLayout_2", {"t3_bj1", "t3_bgk"}},
        {"t3_bj1", {"t3_kk_lb", "t3_kk", "t3_an_cx", "t3_an_sc", "~"}},
        {"verticalLayout", {"t4_bj", "t4_bgk"}},
        {"t4_bj", {"t4_an_dr", "t4_an_sc", "t4_an_xg", "t4_bq", "t4_kk_cs", "t4_an_bc", "~", "t4_an_qzb", "t4_an_dc"}},
        {"verticalLayout_7", {"t5_kk"}},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.layout);
        auto* layout = qobject_cast<QLayout*>(member(f.ui, o.layout));
        ASSERT_NE(layout, nullptr);
        QStringList items;
        // itemAt() follows the order of insertion, which for a box layout is also the order on
        // screen.
        for (int i = 0; i < layout->count(); ++i) items << itemName(layout->itemAt(i));
        EXPECT_EQ(items, o.items);
    }

    int spacers = 0;
    // Every layout has its own row in layoutMembers(), so only direct items are looked at;
    // descending into nested layouts would count their spacers twice. Six spacers come from box
    // layouts and five from bj0_1.
    for (const Member& m : layoutMembers()) {
        auto* layout = qobject_cast<QLayout*>(m.get(f.ui));
        for (int i = 0; i < layout->count(); ++i) {
            QSpacerItem* s = layout->itemAt(i)->spacerItem();
            if (!s) continue;
            ++spacers;
            // The width decides which set of values applies, and the full size is then compared. A
            // spacer of 30 by 20 would be taken as vertical and fail against 20 by 40. A
            // horizontal one must expand sideways only, a vertical one downwards only.
            const bool horizontal = s->sizeHint().width() == 40;
            EXPECT_EQ(s->sizeHint(), horizontal ? QSize(40, 20) : QSize(20, 40)) << m.name;
            EXPECT_EQ(s->sizePolicy().horizontalPolicy(), horizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum) << m.name;
            EXPECT_EQ(s->sizePolicy().verticalPolicy(), horizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding) << m.name;
        }
    }
    EXPECT_EQ(spacers, 11);
}

TEST(MainForm, GridItemsSitInTheirCellsInInsertionOrder)
{
    kivtest::ScopedWorkDir wd;
    Form f;
    struct Cell {
        const char* name;  // "~" a spacer
        int row, column, rowSpan, columnSpan;
    };
    // Rows are in insertion order, the order itemAt() returns, not in order of position. In bj0_1
    // the buttons stand in columns 1, 3 and 5 of rows 0 and 2 with spacers around them. In
    // gridLayout, t1_bj2_2 covers rows 0 and 1 of column 4, and t1_kk_yt columns 1 to 3 of row 2.
    const QList<QPair<const char*, QList<Cell>>> grids = {
        {"bj0_1",
         {{"~", 0, 6, 1, 1}, {"t0_an_zfzb", 2, 1, 1, 1}, {"t0_an_rysj", 0, 5, 1, 1}, {"t0_an_yhxx", 0, 3, 1, 1},
          {"~", 0, 2, 1, 1}, {"~", 1, 1, 1, 1}, {"~", 0, 0, 1, 1}, {"t0_an_sjlr", 0, 1, 1, 1},
          {"~", 0, 4, 1, 1}, {"t0_wf_rq", 2, 3, 1, 1}, {"t0_an_czjc", 2, 5, 1, 1}}},
        {"gridLayout",
         {{"t1_bq2", 0, 0, 1, 1}, {"t1_kk_pjmc", 0, 1, 1, 1}, {"t1_bq1", 0, 2, 1, 1}, {"t1_kk_cpdw", 0, 3, 1, 1},
          {"t1_bj2_2", 0, 4, 2, 1}, {"t1_bq5", 1, 0, 1, 1}, {"t1_kk_fkdw", 1, 1, 1, 1}, {"t1_bq6", 1, 2, 1, 1},
          {"t1_kk_skdw", 1, 3, 1, 1}, {"t1_bq9", 2, 0, 1, 1}, {"t1_kk_yt", 2, 1, 1, 3}, {"t1_bj2_3", 2, 4, 1, 1}}},
        {"t1_bj2_2",
         {{"t1_bq3", 0, 0, 1, 1}, {"t1_kk_rq", 0, 1, 1, 1}, {"t1_bq4", 0, 2, 2, 1}, {"t1_kk_rq1", 0, 3, 1, 1},
          {"t1_bq7", 1, 0, 1, 1}, {"t1_kk_je", 1, 1, 1, 1}, {"t1_kk_je1", 1, 3, 1, 1}}},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.first);
        auto* grid = qobject_cast<QGridLayout*>(member(f.ui, g.first));
        ASSERT_NE(grid, nullptr);
        // Must stop the test on a mismatch, because the loop reads the expected cells by the
        // grid's own index.
        ASSERT_EQ(grid->count(), g.second.size());
        for (int i = 0; i < grid->count(); ++i) {
            const Cell& c = g.second.at(i);
            EXPECT_EQ(itemName(grid->itemAt(i)), QString::fromUtf8(c.name)) << "item " << i;
            int row, column, rowSpan, columnSpan;
            // Fills the four integers with the position of item i, whose name was checked just
            // above, so name and cell are tied to the same item.
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ((QList<int>{row, column, rowSpan, columnSpan}), (QList<int>{c.row, c.column, c.rowSpan, c.columnSpan}))
                << c.name;
        }
    }
    // The sizes follow from the outermost cells: row 2 and column 6, counted from 0, make 3 rows
    // and 7 columns.
    EXPECT_EQ(f.ui.bj0_1->rowCount(), 3);
    EXPECT_EQ(f.ui.bj0_1->columnCount(), 7);

    int left, top, right, bottom;
    // Only the top and bottom margins are set apart here; left and right are read because the call
    // returns all four.
    f.ui.gridLayout->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(bottom, 3);
    EXPECT_EQ(f.ui.gridLayout->verticalSpacing(), 3);
    f.ui.t1_bj2_2->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(f.ui.t1_bj2_2->horizontalSpacing(), 9);
    EXPECT_EQ(f.ui.t1_bj2_2->verticalSpacing(), 3);
    EXPECT_EQ(f.ui.t1_bj2_3->spacing(), 9);
    // Left unset, so the style's margin, not zero.
    f.ui.horizontalLayout->getContentsMargins(&left, &top, &right, &bottom);
    // Compared with the style instead of a number, since the default margin depends on the style
    // the test runs under.
    EXPECT_EQ(left, f.root.style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
}

TEST(MainForm, SizesFontsAndPolicies)
{
    kivtest::ScopedWorkDir wd;
    Form f;
    EXPECT_EQ(f.root.size(), QSize(937, 558));
    struct Limits {
        const char* name;
        int minW, minH, maxW, maxH;
    };
    // Minimum and maximum as pairs. Equal values pin a size, as 36 by 20 does for help. A minimum
    // of 0 with a maximum of Q means the form sets no limit, as for zt. t0_an_bf is fixed in
    // height only: 23 both ways, width free.
    const Limits limits[] = {
        {"bq1", 0, 33, Q, Q}, {"zt", 0, 0, Q, Q}, {"help", 36, 20, 36, 20},
        {"t0_an_sjlr", 150, 92, Q, Q}, {"t0_an_yhxx", 150, 92, Q, Q}, {"t0_an_rysj", 150, 92, Q, Q},
        {"t0_an_zfzb", 150, 92, Q, Q}, {"t0_an_czjc", 150, 92, Q, Q}, {"t0_wf_rq", 150, 92, 150, 92},
        {"t0_an_bf", 0, 23, Q, 23}, {"t0_an_hf", 0, 23, Q, 23},
        {"t1_an_xz", 75, 24, 75, 24}, {"t1_an_bc", 75, 24, 75, 24}, {"t1_an_xg", 75, 24, 75, 24},
        {"t1_an_dr", 75, 24, 75, 24}, {"t1_an_sc", 75, 24, 75, 24}, {"t1_an_dy", 75, 24, 75, 24},
        {"t1_an_cx", 75, 24, 75, 24}, {"t1_an_yckj", 14, 20, 14, 20}, {"t1_an_dc", 24, 24, 24, 24},
        {"t1_bq2", 0, 0, 52, Q}, {"t1_bq1", 0, 0, 52, Q}, {"t1_bq5", 0, 0, 52, Q}, {"t1_bq6", 0, 0, 52, Q},
        {"t1_bq9", 52, 0, 52, Q}, {"t1_kk_je", 140, 0, 200, Q}, {"t1_kk_je1", 160, 0, 200, Q},
        {"t2_an_xz", 75, 24, 75, 24}, {"t2_an_bc", 75, 24, 75, 24}, {"t2_an_xg", 75, 24, 75, 24},
        {"t2_an_dr", 75, 24, 75, 24}, {"t2_an_cx", 75, 24, 75, 24}, {"t2_an_dc", 24, 24, 24, 24},
        {"t2_kk_zh", 0, 0, 200, Q}, {"t2_kk_hh", 0, 0, 120, Q},
        {"t3_kk_lb", 120, 0, Q, Q}, {"t3_kk", 0, 0, 250, Q}, {"t3_an_cx", 75, 24, 75, 24}, {"t3_an_sc", 75, 24, 75, 24},
        {"t4_an_dr", 75, 24, 75, 24}, {"t4_an_sc", 75, 24, 75, 24}, {"t4_an_xg", 75, 24, 75, 24},
        {"t4_kk_cs", 50, 0, Q, Q}, {"t4_an_bc", 75, 24, 75, 24}, {"t4_an_qzb", 80, 24, 80, 24},
        {"t4_an_dc", 24, 24, 24, 24},
    };
    for (const Limits& l : limits) {
        QWidget* w = widget(f.ui, l.name);
        // Stops on a name that is not a widget, as the next lines dereference the pointer.
        ASSERT_NE(w, nullptr) << l.name;
        EXPECT_EQ(w->minimumSize(), QSize(l.minW, l.minH)) << l.name;
        EXPECT_EQ(w->maximumSize(), QSize(l.maxW, l.maxH)) << l.name;
    }

    struct FontCase {
        const char* name;
        const char* family;
        int pointSize;
        bool bold;
    };
    // The families are the requested names. QFont::family() returns what was asked for, so the
    // test passes on a machine without 楷体 installed.
    const FontCase fonts[] = {
        {"bq1", "Arial", 18, true}, {"t0_an_sjlr", "楷体", 14, false}, {"t0_an_czjc", "楷体", 14, false},
        {"t0_an_wf", "楷体", 14, false}, {"t0_an_bf", "楷体", 10, false}, {"t0_an_hf", "楷体", 10, false},
        {"t3_kk_lb", "楷体", 12, false}, {"t5_kk", "楷体", 12, false},
    };
    for (const FontCase& c : fonts) {
        const QFont font = widget(f.ui, c.name)->font();
        EXPECT_EQ(font.family(), QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(font.pointSize(), c.pointSize) << c.name;
        EXPECT_EQ(font.bold(), c.bold) << c.name;
    }
    // bold() accepts a range of weights, so the exact value is checked on its own.
    EXPECT_EQ(f.ui.bq1->font().weight(), 75);

    struct PolicyCase {
        const char* name;
        QSizePolicy::Policy h, v;
        int hStretch;
    };
    const auto Fx = QSizePolicy::Fixed, Pr = QSizePolicy::Preferred, Ex = QSizePolicy::Expanding;
    // Horizontal policy, vertical policy and horizontal stretch. The entry fields of t1_rj with
    // stretch 1 share spare width equally, while their captions are fixed and take none. Vertical
    // stretch has no column, because it must be 0 for all rows.
    const PolicyCase policies[] = {
        {"t0_an_wf", Ex, Ex, 0}, {"t1_bq2", Fx, Pr, 0}, {"t1_bq4", Fx, Pr, 0}, {"t1_bq10", Fx, Pr, 0},
        {"t1_kk_pjmc", Pr, Fx, 1}, {"t1_kk_skdw", Pr, Fx, 1}, {"t1_kk_rq", Pr, Fx, 1}, {"t1_kk_rq1", Pr, Fx, 1},
        {"t1_kk_je", Pr, Fx, 1}, {"t1_kk_je1", Pr, Fx, 1}, {"t1_kk_bz", Pr, Fx, 0}, {"t4_kk_cs", Ex, Fx, 0},
    };
    for (const PolicyCase& c : policies) {
        const QSizePolicy p = widget(f.ui, c.name)->sizePolicy();
        EXPECT_EQ(p.horizontalPolicy(), c.h) << c.name;
        EXPECT_EQ(p.verticalPolicy(), c.v) << c.name;
        EXPECT_EQ(p.horizontalStretch(), c.hStretch) << c.name;
        EXPECT_EQ(p.verticalStretch(), 0) << c.name;
    }
}

TEST(MainForm, TextsAndTabTitles)
{
    kivtest::ScopedWorkDir wd;
    Form f;
    EXPECT_EQ(f.root.windowTitle(), QStringLiteral("Form"));
    // Checked with ASSERT, since the loop below reads exactly six titles.
    ASSERT_EQ(f.ui.zt->count(), 6);
    const QStringList titles = {"主页", "数据录入", "银行信息", "冗余数据", "字符坐标", "操作教程"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.ui.zt->tabText(i), titles.at(i)) << i;
    EXPECT_EQ(f.ui.zt->currentIndex(), 0);
    EXPECT_TRUE(f.ui.zt->tabsClosable());
    // Ties the last title to its page: the titles alone would not show that tab5 is the page
    // behind index 5.
    EXPECT_EQ(f.ui.zt->widget(5), f.ui.tab5);

    // Includes the controls whose text must be empty: bq2, the coordinate field t4_kk_cs and the
    // export buttons, which show an icon instead. The gap in the t1_bq9 caption is four spaces and
    // part of the expected text.
    const QList<QPair<const char*, QString>> texts = {
        {"bq1", "Kivaro"}, {"bq2", ""}, {"help", "Help"},
        {"t0_an_sjlr", "数据录入"}, {"t0_an_yhxx", "银行信息"}, {"t0_an_rysj", "冗余数据"}, {"t0_an_zfzb", "字符坐标"},
        {"t0_an_czjc", "操作教程"}, {"t0_an_wf", "数据维护"}, {"t0_an_bf", "备份"}, {"t0_an_hf", "恢复"},
        {"t1_an_xz", "新增"}, {"t1_an_bc", "保存"}, {"t1_an_xg", "修改"}, {"t1_an_dr", "导入"}, {"t1_an_sc", "删除"},
        {"t1_an_dy", "打印"}, {"t1_an_cx", "清空/查询"}, {"t1_an_yckj", ">"}, {"t1_an_dc", ""},
        {"t1_bq2", "票据名称"}, {"t1_bq1", "出票单位"}, {"t1_bq3", "日期"}, {"t1_bq4", "至"}, {"t1_bq7", "金额"},
        {"t1_bq5", "付款单位"}, {"t1_bq6", "收款单位"}, {"t1_bq9", "用    途"}, {"t1_bq10", "备注"},
        {"t2_an_xz", "新增"}, {"t2_an_bc", "保存"}, {"t2_an_xg", "修改"}, {"t2_an_dr", "导入"}, {"t2_an_cx", "清空/查询"},
        {"t2_dx_1", "收款单位"}, {"t2_dx_2", "付款单位"}, {"t2_an_dc", ""},
        {"t2_bq1", "单位名称"}, {"t2_bq2", "账号"}, {"t2_bq3", "开户行"}, {"t2_bq4", "行号"},
        {"t3_an_cx", "查询"}, {"t3_an_sc", "删除"},
        {"t4_an_dr", "导入"}, {"t4_an_sc", "删除"}, {"t4_an_xg", "修改"}, {"t4_bq", "『票据』坐标参数:"},
        {"t4_kk_cs", ""}, {"t4_an_bc", "保存"}, {"t4_an_qzb", "图上取坐标"}, {"t4_an_dc", ""},
    };
    for (const auto& t : texts) {
        QObject* o = member(f.ui, t.first);
        ASSERT_NE(o, nullptr) << t.first;
        // Read through the property system, so labels, push buttons, radio buttons and line edits
        // share one loop without casts. A name added to the table must belong to a class that has
        // a text property.
        EXPECT_EQ(o->property("text").toString(), t.second) << t.first;
    }
    EXPECT_TRUE(f.ui.t5_kk->toPlainText().isEmpty());
    for (QLineEdit* e : {f.ui.t1_kk_yt, f.ui.t1_kk_bz, f.ui.t2_kk_dwmc, f.ui.t3_kk}) EXPECT_TRUE(e->text().isEmpty());
}

TEST(MainForm, ControlPropertiesAsTheFormLeavesThem)
{
    kivtest::ScopedWorkDir wd;
    Form f;
    // Both amount fields must behave alike, so one loop checks the settings first and then what
    // they do to values.
    for (QDoubleSpinBox* je : {f.ui.t1_kk_je, f.ui.t1_kk_je1}) {
        SCOPED_TRACE(je->objectName().toStdString());
        EXPECT_DOUBLE_EQ(je->maximum(), 9.999999999999e+17);
        EXPECT_EQ(je->minimum(), 0.0);
        EXPECT_EQ(je->decimals(), 2);
        EXPECT_DOUBLE_EQ(je->singleStep(), 0.01);
        // AlignTrailing has the same bit as AlignRight in Qt, so the flags amount to right-aligned
        // and vertically centred.
        EXPECT_EQ(je->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        EXPECT_FALSE(je->isGroupSeparatorShown());
        // Values outside the range are clamped, not rejected: -5 becomes 0, and 2e18 becomes the
        // maximum, 999999999999900000.
        je->setValue(-5);
        EXPECT_EQ(je->value(), 0.0);
        je->setValue(2e18);
        EXPECT_DOUBLE_EQ(je->value(), 9.999999999999e+17);
        je->setValue(1.5);
        // One step up adds the single step: 1.50 + 0.01 = 1.51. Binary fractions are inexact,
        // hence EXPECT_DOUBLE_EQ, which allows a tiny difference.
        je->stepBy(1);
        EXPECT_DOUBLE_EQ(je->value(), 1.51);
    }
    for (QDateEdit* rq : {f.ui.t1_kk_rq, f.ui.t1_kk_rq1}) {
        EXPECT_EQ(rq->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(rq->alignment(), Qt::AlignCenter);
        EXPECT_FALSE(rq->calendarPopup());
        // Month and day of one digit show that the format pads with zeros: 9 February becomes
        // 02-09.
        rq->setDate(QDate(2024, 2, 9));
        EXPECT_EQ(rq->text(), QStringLiteral("2024-02-09"));
    }
    // The form leaves these lists empty and not editable. An empty combo box has the current index
    // -1, so code reading a selection has to cope with that until entries are added.
    for (QComboBox* c : {f.ui.t1_kk_pjmc, f.ui.t1_kk_cpdw, f.ui.t1_kk_fkdw, f.ui.t1_kk_skdw, f.ui.t3_kk_lb}) {
        EXPECT_FALSE(c->isEditable());
        EXPECT_EQ(c->count(), 0);
        EXPECT_EQ(c->currentIndex(), -1);
    }
    EXPECT_EQ(f.ui.t3_kk_lb->layoutDirection(), Qt::LeftToRight);
    // setupUi gives the tables neither columns nor headers; whoever fills them must set the column
    // count first, or items have no cell to go into.
    for (QTableWidget* t : {f.ui.t1_bgk, f.ui.t2_bgk, f.ui.t3_bgk, f.ui.t4_bgk}) {
        EXPECT_EQ(t->columnCount(), 0);
        EXPECT_EQ(t->rowCount(), 0);
    }
    EXPECT_EQ(f.ui.t4_kk_cs->alignment(), Qt::AlignCenter);
    EXPECT_EQ(f.ui.t0_wf_rq->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(f.ui.t0_wf_rq->frameShadow(), QFrame::Raised);
    EXPECT_EQ(f.ui.t1_rj->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(f.ui.t1_rj->frameShadow(), QFrame::Raised);

    // Sibling radio buttons exclude each other without a group; the form checks neither.
    EXPECT_FALSE(f.ui.t2_dx_1->isChecked());
    EXPECT_FALSE(f.ui.t2_dx_2->isChecked());
    // Both buttons are children of tab2, and QRadioButton is auto-exclusive among siblings.
    // Checking the second and then the first must therefore clear the second. Moving one of them
    // to another parent would end this.
    f.ui.t2_dx_2->setChecked(true);
    f.ui.t2_dx_1->setChecked(true);
    EXPECT_FALSE(f.ui.t2_dx_2->isChecked());

    // Nothing is hidden by the form itself.
    for (QWidget* w : std::initializer_list<QWidget*>{f.ui.t0_an_bf, f.ui.t1_kk_rq1, f.ui.t1_bq4, f.ui.t4_bq, f.ui.t4_kk_cs, f.ui.t4_an_bc})
        EXPECT_FALSE(w->isHidden()) << qPrintable(w->objectName());
}

TEST(MainForm, ExportButtonsShareOneIconFromTheWorkingFolder)
{
    {
        kivtest::ScopedWorkDir wd;
        // QImage::save does not create missing folders, so ico has to exist before the image is
        // written.
        QDir(wd.path()).mkpath(QStringLiteral("ico"));
        QImage image(36, 36, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(wd.file(QStringLiteral("ico/export.png"))));
        // Built after the image is in place, as setupUi sets up the icon from the relative path
        // ico/export.png.
        Form f;
        // Copies of one QIcon share their data and so their cache key, while icons built
        // separately from the same file have different keys. Equal keys prove that a single icon
        // was handed to the three buttons.
        const qint64 key = f.ui.t1_an_dc->icon().cacheKey();
        EXPECT_EQ(f.ui.t2_an_dc->icon().cacheKey(), key);
        EXPECT_EQ(f.ui.t4_an_dc->icon().cacheKey(), key);
        // A non-null pixmap shows that the file was found through the working folder; equal keys
        // alone would also hold for an icon without an image.
        EXPECT_FALSE(f.ui.t1_an_dc->icon().pixmap(18, 18).isNull());
        for (QPushButton* b : {f.ui.t1_an_dc, f.ui.t2_an_dc, f.ui.t4_an_dc}) {
            EXPECT_EQ(b->iconSize(), QSize(18, 18));
            EXPECT_TRUE(b->text().isEmpty());
        }
    }
    {
        // The first block's Form and folder are gone by now, so the image saved there cannot be
        // found. The form must still build, with an icon that yields a null pixmap.
        kivtest::ScopedWorkDir wd;  // no ico/export.png: no image, nothing reported
        Form f;
        EXPECT_TRUE(f.ui.t1_an_dc->icon().pixmap(18, 18).isNull());
    }
}
