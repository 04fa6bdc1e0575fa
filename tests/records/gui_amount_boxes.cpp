// The records page's two amount boxes under a system that writes "1.234,50": they take and
// show amounts as the stored texts have them, "1,234.50".
#include "main_window/mykiv.h"
#include "scripted_dialogs.h"
#include "test_paths.h"

#include "records/record_view.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class AmountBoxesUnderAGermanSystem : public ::testing::Test {
protected:
    // Before the window is made: its boxes take the default locale when they are made.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        work.makeDataFolder();
    }
    void TearDown() override { QLocale::setDefault(previous); }

    const QLocale previous;
    kivtest::ScopedWorkDir work;
    kivtest::ScriptedDialogs dialogs;
};

TEST_F(AmountBoxesUnderAGermanSystem, TypedAndSetAmountsReadAsStored)
{
    MyKiv w;
    const struct {
        const char* typed;
        const char* shown;
        double value;
    } cases[] = {
        {"9999999999999.99", "9,999,999,999,999.99", 9999999999999.99},
        {"1234.5", "1,234.50", 1234.5},
        {"0.1", "0.10", 0.1},
        {"12", "12.00", 12},
    };
    for (QDoubleSpinBox* box : {w.t1_kk_je, w.t1_kk_je1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        for (const auto& c : cases) {
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, c.typed);
            EXPECT_EQ(kiv::shownAmount(box).toStdString(), c.shown) << c.typed;
            EXPECT_EQ(box->text().toStdString(), c.shown) << c.typed;
            EXPECT_DOUBLE_EQ(box->value(), c.value) << c.typed;
        }
        box->setValue(1234567.5);
        EXPECT_EQ(box->text().toStdString(), "1,234,567.50");
    }
}

}  // namespace
