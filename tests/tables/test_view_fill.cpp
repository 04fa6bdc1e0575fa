// The in-place fill must leave a view as clearing it and filling it from scratch would:
// the same cells, nothing chosen, the same signals, and the user's next click or key
// doing the same thing.
#include "tables/view_fill.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "qt_print.h"

namespace {

struct Shape {
    int rows;
    int columns;
};

// The generation marks which fill wrote a cell: text(2, 4, 7) is "2:4-7". Views are first filled
// with 1 and refilled with 2, so a stale cell can be recognised.
QString text(int generation, int r, int c)
{
    return QStringLiteral("%1:%2-%3").arg(generation).arg(r).arg(c);
}

// Zero stands for no alignment of its own; fillPlainly then leaves the item untouched.
int alignment(int c)
{
    return c == 1 ? int(Qt::AlignCenter) : c == 2 ? int(Qt::AlignRight | Qt::AlignVCenter) : 0;
}

// Clear the view, then one new item per cell: the plain way.
void fillPlainly(QTableWidget* t, Shape s, int generation)
{
    t->clearContents();
    // Going down to no rows is what drops the selection, the current cell and the changed row
    // heights. Setting the new count directly would keep them for the rows that remain.
    t->setRowCount(0);
    t->setRowCount(s.rows);
    t->setColumnCount(s.columns);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            auto* item = new QTableWidgetItem(text(generation, r, c));
            if (alignment(c)) item->setTextAlignment(alignment(c));
            t->setItem(r, c, item);
        }
}

void fillInPlace(QTableWidget* t, Shape s, int generation)
{
    // Sized once at the start, because columns keeps pointers to its elements. Growing the vector
    // later could move them and leave those pointers dangling.
    std::vector<QVector<QString>> cells(static_cast<size_t>(s.columns));
    QVector<const QVector<QString>*> columns;
    QVector<int> alignments;
    for (int c = 0; c < s.columns; ++c) {
        for (int r = 0; r < s.rows; ++r) cells[size_t(c)] << text(generation, r, c);
        columns << &cells[size_t(c)];
        alignments << alignment(c);
    }
    // The identity list 0 to rows - 1, so that view row r is filled from source row r as in
    // fillPlainly.
    QVector<int> rows;
    for (int r = 0; r < s.rows; ++r) rows << r;
    kiv::fillViewRows(t, columns, rows, alignments);
}

// A page's view, shown, filled once and then used: scrolled, a row clicked, another
// Ctrl+clicked (the anchor of a later Shift+click stays on that one).
struct UsedView {
    // The window is declared before the view because it is the view's parent and must exist first.
    // It also deletes the view when it is destroyed.
    QWidget window;
    QTableWidget* view = new QTableWidget(&window);
    int selectionSignals = 0;
    int currentSignals = 0;

    UsedView()
    {
        window.resize(360, 260);
        view->setGeometry(0, 0, 340, 240);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        window.show();
        QApplication::setActiveWindow(&window);
        fillPlainly(view, {200, 8}, 1);
        view->horizontalHeader()->setSortIndicatorShown(true);
        view->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
        // Lets the layout settle, as the scroll ranges and the rowAt calls below depend on it.
        QApplication::processEvents();
        view->verticalScrollBar()->setValue(120);
        view->horizontalScrollBar()->setValue(2);
        QApplication::processEvents();
        click(view->rowAt(40), Qt::NoModifier);
        // Leaves two separate rows chosen, with the current cell and the anchor on the second, all
        // of which a refill has to drop.
        click(view->rowAt(100), Qt::ControlModifier);
        view->verticalHeader()->resizeSection(view->rowAt(60), 57);  // as dragged by its border
        // Connected last, so that the first fill and the clicks above are not counted and both
        // counters are still 0 when the refill starts.
        QObject::connect(view, &QTableWidget::itemSelectionChanged, [this] { ++selectionSignals; });
        QObject::connect(view, &QTableWidget::currentCellChanged, [this] { ++currentSignals; });
    }

    // As Tab brings the keyboard into the view.
    void focus()
    {
        QApplication::setActiveWindow(&window);
        view->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // For a row of -1, which rowAt gives where no row is, the index is invalid and its rectangle
    // empty. The two compared views still receive the same click.
    void click(int row, Qt::KeyboardModifiers modifiers)
    {
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    }

    // What the user sees of the view, and what its signals have said since it was used.
    QStringList seen() const
    {
        // A list of readable lines, so that a failed comparison of two views prints what differs
        // between them.
        QStringList out;
        out << QStringLiteral("size %1 x %2").arg(view->rowCount()).arg(view->columnCount());
        for (int r = 0; r < view->rowCount(); ++r)
            for (int c = 0; c < view->columnCount(); ++c) {
                const QTableWidgetItem* item = view->item(r, c);
                // Only cells that differ from generation 2 are listed, so a correctly refilled
                // view adds no lines here.
                if (!item) out << QStringLiteral("no item at %1,%2").arg(r).arg(c);
                else if (item->text() != text(2, r, c) || item->textAlignment() != alignment(c))
                    out << QStringLiteral("%1,%2: %3 %4").arg(r).arg(c).arg(item->text()).arg(item->textAlignment());
            }
        QStringList chosen;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) chosen << QString::number(i.row());
        // The order of selectedRows can depend on how the selection was built up. Sorting as text,
        // with 10 before 9, is enough for a comparison.
        chosen.sort();
        out << QStringLiteral("chosen rows %1").arg(chosen.join(','));
        out << QStringLiteral("current %1,%2").arg(view->currentRow()).arg(view->currentColumn());
        const QHeaderView* rowsHeader = view->verticalHeader();
        QStringList tall;
        for (int r = 0; r < rowsHeader->count(); ++r)
            if (rowsHeader->sectionSize(r) != rowsHeader->defaultSectionSize())
                tall << QStringLiteral("%1:%2").arg(r).arg(rowsHeader->sectionSize(r));
        out << QStringLiteral("row heights %1").arg(tall.join(','));
        out << QStringLiteral("scrolled %1 %2").arg(view->verticalScrollBar()->value()).arg(view->horizontalScrollBar()->value());
        const QHeaderView* h = view->horizontalHeader();
        out << QStringLiteral("arrow %1 %2 %3").arg(h->isSortIndicatorShown()).arg(h->sortIndicatorSection()).arg(h->sortIndicatorOrder());
        out << QStringLiteral("signals %1 %2").arg(selectionSignals).arg(currentSignals);
        return out;
    }
};

TEST(FillViewRows, LeavesAUsedViewAsAPlainRefillDoes)
{
    // The view starts at 200 by 8. The shapes keep that size, then take fewer rows, more rows,
    // fewer columns and no rows.
    const Shape shapes[] = {{200, 8}, {30, 8}, {300, 8}, {200, 3}, {0, 8}};
    struct Next {
        const char* name;
        std::function<void(UsedView&)> act;
    };
    const Next nexts[] = {
        {"nothing", [](UsedView&) {}},
        {"a Shift+click", [](UsedView& u) { u.click(u.view->rowAt(200), Qt::ShiftModifier); }},
        {"a click, then a Shift+click",
         [](UsedView& u) {
             u.click(u.view->rowAt(60), Qt::NoModifier);
             u.click(u.view->rowAt(200), Qt::ShiftModifier);
         }},
        {"focus by Tab",
         [](UsedView& u) {
             u.focus();
         }},
        {"focus, then Shift+Down",
         [](UsedView& u) {
             u.focus();
             QTest::keyClick(u.view, Qt::Key_Down, Qt::ShiftModifier);
         }},
    };
    for (const Shape& shape : shapes)
        for (const Next& next : nexts) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, then %3").arg(shape.rows).arg(shape.columns).arg(next.name).toStdString());
            UsedView plain;
            UsedView inPlace;
            // Both views still hold generation 1 here, so every cell is listed. They must agree
            // before the refill, or a later match would prove nothing.
            ASSERT_EQ(inPlace.seen(), plain.seen());
            // Makes sure there is a selection to lose.
            ASSERT_FALSE(inPlace.view->selectionModel()->selectedRows().isEmpty());

            fillPlainly(plain.view, shape, 2);
            fillInPlace(inPlace.view, shape, 2);
            QApplication::processEvents();
            EXPECT_EQ(inPlace.seen(), plain.seen());
            // Checked directly as well, since comparing the two views would also pass if both kept
            // their selection.
            EXPECT_TRUE(inPlace.view->selectionModel()->selectedIndexes().isEmpty());
            EXPECT_EQ(inPlace.view->currentRow(), -1);

            // The anchor and the way focus picks a cell can't be read from the view. They show
            // only in what the next action does, so both views get the same one and are compared
            // again.
            next.act(plain);
            next.act(inPlace);
            QApplication::processEvents();
            EXPECT_EQ(inPlace.seen(), plain.seen());
        }
}

// A Shift held while a timer refills the view (the reload after an import comes so) must
// not keep the old anchor either.
TEST(FillViewRows, AHeldShiftDoesNotKeepTheOldAnchor)
{
    UsedView plain;
    UsedView inPlace;
    for (UsedView* u : {&plain, &inPlace}) {
        // Shift goes down before the fill and comes up after it, so the view is refilled while the
        // key is held.
        QTest::keyPress(&u->window, Qt::Key_Shift, Qt::ShiftModifier);
        if (u == &plain) fillPlainly(u->view, {200, 8}, 2);
        else fillInPlace(u->view, {200, 8}, 2);
        QTest::keyRelease(&u->window, Qt::Key_Shift);
        QApplication::processEvents();
        // This Shift+click must act as it does in the plainly filled view, without a range
        // reaching back to the row clicked before the refill.
        u->click(u->view->rowAt(200), Qt::ShiftModifier);
    }
    EXPECT_EQ(inPlace.seen(), plain.seen());
}

}  // namespace
