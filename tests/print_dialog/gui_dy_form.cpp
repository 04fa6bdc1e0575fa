// Ui_Dy comes with the dialog's header (uic output of the application library).
#include "print_dialog/mydy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The value of Qt's QWIDGETSIZE_MAX, the maximum a widget has when none was set. A BIG in the
// table below therefore means that the form puts no upper limit on that dimension.
constexpr int BIG = 16777215;

// One expected widget. cls is the exact run-time class name and parent the object name of the
// QWidget parent, not of the layout that places it.
struct WidgetRow {
    const char* name;
    const char* cls;
    const char* parent;
    const char* text;  // button/label text or group box title; nullptr: none to check
    QSize min;
    QSize max;
};

// Where min and max agree in a dimension, it is fixed: dy_xz_an is always 35 x 22, while bq2 is 95
// wide with a free height. dy_kk_zy has a lower bound of 130 alone and may grow. An empty text, as
// for dy_kk_img, is compared, unlike nullptr, which skips the check.
const WidgetRow kRows[] = {
    {"bq0", "QLabel", "Dy", "打 印", {0, 0}, {BIG, BIG}},
    {"bj1_1", "QGroupBox", "Dy", "默认设置", {0, 0}, {BIG, BIG}},
    {"kg1", "QWidget", "bj1_1", nullptr, {10, 0}, {10, BIG}},
    {"bq1", "QLabel", "bj1_1", "选择打印机：", {0, 0}, {BIG, BIG}},
    {"dy_kk_dyj", "QComboBox", "bj1_1", nullptr, {0, 0}, {BIG, BIG}},
    {"bq2", "QLabel", "bj1_1", "字体样式及字号：", {95, 0}, {95, BIG}},
    {"dy_kk_zy", "QComboBox", "bj1_1", nullptr, {130, 0}, {BIG, BIG}},
    {"dy_xz_an", "QPushButton", "bj1_1", "新增", {35, 22}, {35, 22}},
    {"dy_kk_zh", "QSpinBox", "bj1_1", nullptr, {45, 0}, {45, BIG}},
    {"bq3", "QLabel", "bj1_1", "纸张方向：", {55, 0}, {55, BIG}},
    {"dy_dxk_h", "QRadioButton", "bj1_1", "横向", {45, 0}, {45, BIG}},
    {"dy_dxk_z", "QRadioButton", "bj1_1", "纵向", {45, 0}, {45, BIG}},
    {"dy_fxk_mrsz", "QCheckBox", "bj1_1", "默认设置", {70, 0}, {70, BIG}},
    {"bj1_2", "QGroupBox", "Dy", "边距设置", {0, 0}, {BIG, BIG}},
    {"kg2", "QWidget", "bj1_2", nullptr, {10, 0}, {10, 20}},
    {"bq4", "QLabel", "bj1_2", "左", {0, 0}, {BIG, BIG}},
    {"dy_kk_zbj", "QSpinBox", "bj1_2", nullptr, {50, 0}, {50, BIG}},
    {"bq5", "QLabel", "bj1_2", "上", {20, 0}, {20, BIG}},
    {"dy_kk_sbj", "QSpinBox", "bj1_2", nullptr, {50, 0}, {50, BIG}},
    {"dy_fxk_bcbj", "QCheckBox", "bj1_2", "保存边距", {70, 0}, {70, BIG}},
    {"dy_kk_img", "QLabel", "Dy", "", {300, 310}, {300, 310}},
    {"dy_dy_an", "QPushButton", "Dy", "开始打印", {90, 30}, {90, 30}},
    {"dy_zys", "QLabel", "Dy", "共?页", {0, 0}, {BIG, BIG}},
};

// Labels, buttons and group boxes keep their text under different accessors, so the casts find the
// right one; qobject_cast gives null for a class that doesn't match. Radio buttons, check boxes
// and push buttons all pass through QAbstractButton. Other classes end in a null string, which
// compares equal to "", so their rows need nullptr as text.
QString textOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QString();
}

// Googletest builds a new fixture for each test, so a test may change values without affecting the
// next. setupUi makes the widgets children of root, which deletes them; ui merely holds pointers
// to them and must not be used after root is gone.
class DyForm : public ::testing::Test {
protected:
    void SetUp() override { ui.setupUi(&root); }
    QWidget root;
    Ui_Dy ui;
};

}  // namespace

TEST_F(DyForm, RootWindowBoundsAndTitle)
{
    EXPECT_EQ(root.objectName(), "Dy");
    EXPECT_EQ(root.windowTitle(), "打印");
    EXPECT_EQ(root.size(), QSize(600, 416));
    EXPECT_EQ(root.minimumSize(), QSize(600, 400));
    EXPECT_EQ(root.maximumSize(), QSize(608, 416));
    EXPECT_EQ(root.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(root.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Resizing stays within the bounds.
    root.resize(900, 100);
    // resize() clamps to the bounds at once, even for a window that isn't shown: the width 900
    // drops to 608 and the height 100 rises to 400.
    EXPECT_EQ(root.size(), QSize(608, 400));
}

TEST_F(DyForm, EveryWidgetHasItsClassParentTextAndSizes)
{
    for (const WidgetRow& r : kRows) {
        SCOPED_TRACE(r.name);
        // findChild searches the whole tree below root, so widgets inside the group boxes are
        // found too. The parent check further down then proves that they hang in the right place.
        auto* w = root.findChild<QWidget*>(QString::fromUtf8(r.name));
        // An ASSERT, since the lines below dereference w. A missing widget ends the test here,
        // leaving the later rows unchecked.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), r.cls);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(r.parent));
        if (r.text) {
            EXPECT_EQ(textOf(w), QString::fromUtf8(r.text));
        }
        EXPECT_EQ(w->minimumSize(), r.min);
        EXPECT_EQ(w->maximumSize(), r.max);
    }
}

TEST_F(DyForm, ValuesRangesAndStatesAfterSetup)
{
    EXPECT_EQ(ui.dy_kk_zh->minimum(), 0);
    EXPECT_EQ(ui.dy_kk_zh->maximum(), 99);
    EXPECT_EQ(ui.dy_kk_zh->value(), 16);
    EXPECT_EQ(ui.dy_kk_zh->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(ui.dy_kk_zh->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    for (QSpinBox* margin : {ui.dy_kk_zbj, ui.dy_kk_sbj}) {
        EXPECT_EQ(margin->minimum(), 0);
        EXPECT_EQ(margin->maximum(), 9999);
        EXPECT_EQ(margin->value(), 100);  // the maximum is in force before the value
        EXPECT_EQ(margin->alignment(), Qt::AlignCenter);
    }
    EXPECT_EQ(ui.dy_kk_zh->alignment(), Qt::AlignCenter);
    // AlignTrailing has the same value as AlignRight in Qt, so the expected flags amount to right
    // aligned and vertically centred.
    EXPECT_EQ(ui.bq5->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    EXPECT_EQ(ui.bq0->alignment(), Qt::AlignCenter);
    EXPECT_EQ(ui.dy_zys->alignment(), Qt::AlignCenter);
    // The form leaves both lists empty and neither orientation checked; the dialog fills them in
    // when it is constructed.
    EXPECT_EQ(ui.dy_kk_dyj->count(), 0);
    EXPECT_EQ(ui.dy_kk_zy->count(), 0);
    EXPECT_FALSE(ui.dy_kk_dyj->isEditable());
    EXPECT_FALSE(ui.dy_kk_zy->isEditable());
    EXPECT_FALSE(ui.dy_dxk_h->isChecked());
    EXPECT_FALSE(ui.dy_dxk_z->isChecked());
    EXPECT_FALSE(ui.dy_fxk_mrsz->isChecked());
    EXPECT_FALSE(ui.dy_fxk_bcbj->isChecked());
    EXPECT_EQ(ui.dy_kk_img->pixmap(Qt::ReturnByValue).isNull(), true);

    // Values from outside a range land on its nearest bound.
    ui.dy_kk_zh->setValue(120);
    EXPECT_EQ(ui.dy_kk_zh->value(), 99);
    ui.dy_kk_zbj->setValue(12000);
    EXPECT_EQ(ui.dy_kk_zbj->value(), 9999);
}

TEST_F(DyForm, FontsOfTitleAndPrintButton)
{
    const QFont title = ui.bq0->font();
    EXPECT_EQ(title.family(), "Arial");
    EXPECT_EQ(title.pointSize(), 14);
    EXPECT_TRUE(title.bold());
    // On the weight scale from 0 to 99, 75 is QFont::Bold, so this agrees with bold() above.
    EXPECT_EQ(title.weight(), 75);
    EXPECT_TRUE(title.underline());
    const QFont button = ui.dy_dy_an->font();
    EXPECT_EQ(button.family(), "Arial");
    EXPECT_EQ(button.pointSize(), 12);
}

// Neither button belongs to a button group here; radio buttons with the same parent exclude each
// other by default. Moving one of them to another parent widget would break this without any
// error.
TEST_F(DyForm, OrientationButtonsExcludeEachOther)
{
    ui.dy_dxk_z->setChecked(true);
    EXPECT_FALSE(ui.dy_dxk_h->isChecked());
    ui.dy_dxk_h->setChecked(true);
    EXPECT_FALSE(ui.dy_dxk_z->isChecked());
}

TEST_F(DyForm, TabVisitsTheChainFromThePrintButtonAndBack)
{
    // The list starts at the print button because the walk below starts there. The chain is a
    // ring, so the order matters but the starting point is a free choice.
    const QList<QWidget*> chain = {ui.dy_dy_an,  ui.dy_kk_dyj, ui.dy_kk_zy,  ui.dy_xz_an,
                                   ui.dy_kk_zh,  ui.dy_dxk_h,  ui.dy_dxk_z,  ui.dy_fxk_mrsz,
                                   ui.dy_kk_zbj, ui.dy_kk_sbj, ui.dy_fxk_bcbj};
    // The focus chain, keeping the widgets that take Tab focus (a spin box's own editor
    // passes its focus to the spin box).
    QList<QWidget*> visited;
    QWidget* w = ui.dy_dy_an;
    do {
        // Labels and containers also sit in the chain and drop out by their focus policy. The
        // editor inside a spin box has the spin box as parent, so the second test keeps each spin
        // box from being counted twice.
        if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())) visited << w;
        w = w->nextInFocusChain();
    } while (w != ui.dy_dy_an && visited.size() < 40);
    EXPECT_EQ(visited, chain);
}

TEST_F(DyForm, LayoutTreeHasItsNineSpacers)
{
    int horizontal = 0;
    int vertical = 0;
    // The lambda calls itself, so it needs a named std::function captured by reference; auto would
    // not compile. It goes down both through nested layouts and through widgets that own a layout,
    // such as the group boxes, or their spacers would be missed.
    std::function<void(QLayout*)> walk = [&](QLayout* l) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* item = l->itemAt(i);
            if (QSpacerItem* s = item->spacerItem()) {
                (s->sizeHint() == QSize(40, 20) ? horizontal : vertical)++;
                if (s->sizeHint() == QSize(40, 20)) {
                    EXPECT_EQ(s->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
                }
            }
            if (item->layout()) walk(item->layout());
            if (item->widget() && item->widget()->layout()) walk(item->widget()->layout());
        }
    };
    ASSERT_NE(root.layout(), nullptr);
    EXPECT_EQ(root.layout()->objectName(), "verticalLayout_6");
    walk(root.layout());
    // By layout: two in bj1_1_1_3, one in bj1_1_1_4, two in bj1_2_1, one in bj1_2_2 and two in
    // bj2_1 make 8. A spacer of another size would be counted as vertical and upset the second
    // number.
    EXPECT_EQ(horizontal, 8);
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(ui.bj1_1->layout()->objectName(), "horizontalLayout_2");
    EXPECT_EQ(ui.bj1_2->layout()->objectName(), "verticalLayout_2");
}

namespace {

// The layout tree as text: a layout is name:V[...] or name:H[...], a widget its name (with
// its own layout in {}), a spacer ~H (40 x 20, Expanding x Minimum) or ~V (20 x 40, Minimum
// x Expanding); a stretch factor or an alignment would show as * or @.
QString treeOf(QLayout* layout)
{
    auto* box = qobject_cast<QBoxLayout*>(layout);
    // Stays "?" for a layout that is neither vertical nor horizontal, such as a grid, so a changed
    // layout class shows in the text instead of passing unnoticed.
    QString kind = QStringLiteral("?");
    if (qobject_cast<QVBoxLayout*>(layout)) kind = QStringLiteral("V");
    if (qobject_cast<QHBoxLayout*>(layout)) kind = QStringLiteral("H");
    QStringList children;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QString child;
        if (QSpacerItem* s = item->spacerItem()) {
            const QSizePolicy p = s->sizePolicy();
            // Both the size and the policies must match. A spacer with the right size but another
            // policy becomes ~? and fails the comparison.
            if (s->sizeHint() == QSize(40, 20) && p.horizontalPolicy() == QSizePolicy::Expanding &&
                p.verticalPolicy() == QSizePolicy::Minimum)
                child = QStringLiteral("~H");
            else if (s->sizeHint() == QSize(20, 40) && p.horizontalPolicy() == QSizePolicy::Minimum &&
                     p.verticalPolicy() == QSizePolicy::Expanding)
                child = QStringLiteral("~V");
            else
                child = QStringLiteral("~?");
        } else if (QWidget* w = item->widget()) {
            child = w->objectName();
            // The recursion puts the widget's own layout in braces, as in
            // bj1_2{verticalLayout_2:V[...]}, which tells a group box's content from a nested
            // layout.
            if (w->layout()) child += QLatin1Char('{') + treeOf(w->layout()) + QLatin1Char('}');
        } else if (item->layout()) {
            child = treeOf(item->layout());
        }
        // Stretch factors exist on box layouts alone, hence the null check. The marks follow the
        // child's text: a stretched bq1 would read bq1*.
        if (box && box->stretch(i) != 0) child += QLatin1Char('*');
        if (item->alignment() != 0) child += QLatin1Char('@');
        children << child;
    }
    return layout->objectName() + QLatin1Char(':') + kind + QLatin1Char('[') + children.join(QStringLiteral(", ")) +
           QLatin1Char(']');
}

}  // namespace

TEST_F(DyForm, LayoutTreeIsTheFormsWhole)
{
    // The adjacent literals join into one string without line breaks, so the separators ", " at
    // the ends of the pieces are part of the comparison. Renaming, moving or reordering a single
    // item in the form means changing this text.
    const QString expected = QStringLiteral(
        "verticalLayout_6:V[bq0, bj0:H["
        "bj1:V[bj1_1{horizontalLayout_2:H[kg1, b_1_1_1:V[bq1, bj1_1_1_1:H[dy_kk_dyj], bq2, "
        "bj1_1_1_2:H[dy_kk_zy, dy_xz_an, dy_kk_zh], bq3, bj1_1_1_3:H[dy_dxk_h, ~H, dy_dxk_z, ~H], "
        "bj1_1_1_4:H[~H, dy_fxk_mrsz]]]}, ~V, "
        "bj1_2{verticalLayout_2:V[bj1_2_1:H[kg2, bq4, dy_kk_zbj, ~H, bq5, dy_kk_sbj, ~H], "
        "bj1_2_2:H[~H, dy_fxk_bcbj]]}], "
        "bj2:V[dy_kk_img, bj2_1:H[~H, dy_dy_an, ~H]]], dy_zys]");
    ASSERT_NE(root.layout(), nullptr);
    EXPECT_EQ(treeOf(root.layout()), expected);
}
