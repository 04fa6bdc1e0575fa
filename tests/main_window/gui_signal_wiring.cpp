// The window's wiring checked on a live MyKiv: each widget signal reaches its handler on the
// window exactly once, and nothing else of ours listens to it.
#include "main_window/mykiv.h"

#include "scripted_dialogs.h"
#include "test_paths.h"

#include <QByteArray>
#include <QHeaderView>
#include <QMetaMethod>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Wire {
    int row;
    const char* sender;  // the form's member, as written in the table below
    const char* signal;
    const char* slot;
    std::function<QObject*(Ui_Kiv&)> senderOf;
    QByteArray signature;  // as SIGNAL() writes it
    // Cuts the connection to MyKiv::slot on `window`; true when there was one. Empty for a
    // row whose handler is still to come.
    std::function<bool(QObject* sender, MyKiv* window)> cut;
};

template <typename Sender, typename... Args>
QByteArray signatureOf(void (Sender::*signal)(Args...))
{
    return QByteArray("2") + QMetaMethod::fromSignal(signal).methodSignature();
}

template <typename Sender, typename... Args, typename Slot>
Wire wired(int row, const char* sender, const char* signal, const char* slot, std::function<QObject*(Ui_Kiv&)> senderOf,
           void (Sender::*sig)(Args...), Slot handler)
{
    return {row, sender, signal, slot, std::move(senderOf), signatureOf(sig), [sig, handler](QObject* s, MyKiv* w) {
                return QObject::disconnect(qobject_cast<Sender*>(s), sig, w, handler);
            }};
}

template <typename Sender, typename... Args>
Wire pending(int row, const char* sender, const char* signal, const char* slot, std::function<QObject*(Ui_Kiv&)> senderOf,
             void (Sender::*sig)(Args...))
{
    return {row, sender, signal, slot, std::move(senderOf), signatureOf(sig), {}};
}

// LINKED names the handler, so it needs MyKiv::slot to exist; PENDING does not. Once a
// handler is connected in djan() (to the member function itself, as djan() connects them
// all), its row turns from PENDING to LINKED, nothing else.
#define SENDER(sender) [](Ui_Kiv& u) -> QObject* { return u.sender; }
#define LINKED(row, sender, signal, slot) \
    wired(row, #sender, #signal, #slot, SENDER(sender), &signal, &MyKiv::slot)
#define PENDING(row, sender, signal, slot) pending(row, #sender, #signal, #slot, SENDER(sender), &signal)

using Button = QAbstractButton;
using Header = QHeaderView;
using Table = QTableWidget;
using Tabs = QTabWidget;

const std::vector<Wire>& wires()
{
    static const std::vector<Wire> all = {
        LINKED(1, help, Button::clicked, dj_help),
        LINKED(2, t0_an_wf, Button::clicked, dj_t0_wf),
        LINKED(3, t0_an_bf, Button::clicked, dj_t0_bf),
        LINKED(4, t0_an_hf, Button::clicked, dj_t0_hf),
        LINKED(5, zt, Tabs::currentChanged, out_tab),
        LINKED(6, zt, Tabs::tabCloseRequested, tab_clocks),
        LINKED(7, t1_bgk, Table::cellClicked, dj_t1_bgk),
        LINKED(8, t1_bgk->horizontalHeader(), Header::sectionClicked, t1_bgk_sort),
        LINKED(9, t2_bgk, Table::cellClicked, dj_t2_bgk),
        LINKED(10, t2_bgk->horizontalHeader(), Header::sectionClicked, t2_bgk_sort),
        LINKED(11, t3_bgk, Table::cellClicked, dj_t3_bgk),
        LINKED(12, t3_bgk->horizontalHeader(), Header::sectionClicked, t3_bgk_sort),
        LINKED(13, t4_bgk, Table::cellClicked, dj_t4_bgk),
        LINKED(14, t0_an_sjlr, Button::clicked, dj_t0_sjlr),
        LINKED(15, t0_an_yhxx, Button::clicked, dj_t0_yhxx),
        LINKED(16, t0_an_rysj, Button::clicked, dj_t0_rysj),
        LINKED(17, t0_an_zfzb, Button::clicked, dj_t0_zfzb),
        LINKED(18, t0_an_czjc, Button::clicked, dj_t0_czjc),
        LINKED(19, t1_an_yckj, Button::clicked, dj_t1_yckj),
        LINKED(20, t1_an_xz, Button::clicked, dj_t1_xz),
        LINKED(21, t1_an_bc, Button::clicked, dj_t1_bc),
        LINKED(22, t1_an_xg, Button::clicked, dj_t1_xg),
        LINKED(23, t1_an_dr, Button::clicked, dj_t1_dr),
        LINKED(24, t1_an_sc, Button::clicked, dj_t1_sc),
        LINKED(25, t1_an_dy, Button::clicked, dj_t1_dy),
        LINKED(26, t1_an_cx, Button::clicked, dj_t1_cx),
        LINKED(27, t1_an_dc, Button::clicked, dj_t1_dc),
        LINKED(28, t2_dx_1, Button::clicked, t2_bgk_load),
        LINKED(29, t2_dx_2, Button::clicked, t2_bgk_load),
        LINKED(30, t2_an_xz, Button::clicked, dj_t2_xz),
        LINKED(31, t2_an_bc, Button::clicked, dj_t2_bc),
        LINKED(32, t2_an_xg, Button::clicked, dj_t2_xg),
        LINKED(33, t2_an_dr, Button::clicked, dj_t2_dr),
        LINKED(34, t2_an_cx, Button::clicked, dj_t2_cx),
        LINKED(35, t2_an_dc, Button::clicked, dj_t2_dc),
        LINKED(36, t3_an_cx, Button::clicked, dj_t3_cx),
        LINKED(37, t3_an_sc, Button::clicked, dj_t3_sc),
        LINKED(38, t4_an_dr, Button::clicked, dj_t4_dr),
        LINKED(39, t4_an_sc, Button::clicked, dj_t4_sc),
        LINKED(40, t4_an_xg, Button::clicked, dj_t4_xg),
        LINKED(41, t4_an_bc, Button::clicked, dj_t4_bc),
        LINKED(42, t4_an_qzb, Button::clicked, dj_t4_qzb),
        LINKED(43, t4_an_dc, Button::clicked, dj_t4_dc),
        // made by t3_zhk_bh() right after djan()
        wired(44, "t3_kk_lb", "QComboBox::currentIndexChanged(int)", "t3_bgk_load", SENDER(t3_kk_lb),
              qOverload<int>(&QComboBox::currentIndexChanged), &MyKiv::t3_bgk_load),
    };
    return all;
}

void PrintTo(const Wire& wire, std::ostream* os)
{
    *os << "row " << wire.row << " " << wire.sender << " " << wire.signal << " -> " << wire.slot;
}

// QObject::receivers() is protected; a pointer to it taken through a subclass is not.
struct Receivers : QObject {
    static int of(const QObject* sender, const QByteArray& signature)
    {
        return (sender->*(&Receivers::receivers))(signature.constData());
    }
};

class Wiring : public ::testing::TestWithParam<Wire> {
protected:
    kivtest::ScopedWorkDir wd;
    kivtest::ScriptedDialogs dialogs;
};

}  // namespace

TEST(WiringTable, HoldsEveryRowOnceInOrder)
{
    ASSERT_EQ(wires().size(), 44u);
    for (size_t i = 0; i < wires().size(); ++i) EXPECT_EQ(wires()[i].row, int(i) + 1);
}

TEST_P(Wiring, SignalReachesItsHandlerExactlyOnce)
{
    const Wire& wire = GetParam();
    const std::string what = std::to_string(wire.row) + ": " + wire.sender + " " + wire.signal + " -> " + wire.slot;
    if (!wire.cut) GTEST_SKIP() << "row " << what << " is not wired yet";

    // Qt's own widgets may listen to their signals themselves: the bare form shows how many.
    QWidget bareRoot;
    Ui_Kiv bare;
    bare.setupUi(&bareRoot);
    const int qtOwn = Receivers::of(wire.senderOf(bare), wire.signature);

    MyKiv w;
    QObject* sender = wire.senderOf(w);
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(Receivers::of(sender, wire.signature), qtOwn + 1) << "row " << what << ": not one connection of ours";
    // Cutting takes every connection to the handler; whatever still listens is something else.
    EXPECT_TRUE(wire.cut(sender, &w)) << "row " << what << ": not connected to that handler of this window";
    EXPECT_EQ(Receivers::of(sender, wire.signature), qtOwn) << "row " << what << ": something else listens too";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, Wiring, ::testing::ValuesIn(wires()),
                         [](const ::testing::TestParamInfo<Wire>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "Row%02d", info.param.row);
                             return std::string(name);
                         });
