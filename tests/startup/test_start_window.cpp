/*
 * Checks the splash window by calling its update methods directly and reading its members after
 * each call. No event loop runs in these tests, so the window's timers never fire in between and
 * the number of steps is exactly the number of calls.
 */
#include "startup/start_window.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

// Equal minimum and maximum sizes are what make the window fixed. The flags are compared as a
// whole, so one flag too many fails as well.
TEST(StartWindow, IsAFixedFramelessTranslucentWindowOnTop)
{
    StartWindow w;
    EXPECT_EQ(w.size(), QSize(600, 450));
    EXPECT_EQ(w.minimumSize(), QSize(600, 450));
    EXPECT_EQ(w.maximumSize(), QSize(600, 450));
    EXPECT_EQ(w.windowFlags(), Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_FALSE(w.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(w.main_text, QStringLiteral("Kivaro"));
    EXPECT_EQ(w.angle, 0);
    EXPECT_EQ(w.text_offset, 0);
    for (QTimer* t : {w.timer, w.type_timer}) {
        ASSERT_NE(t, nullptr);
        // The window as parent means that the timers are deleted with it.
        EXPECT_EQ(t->parent(), &w);
        EXPECT_TRUE(t->isActive());
    }
    EXPECT_EQ(w.timer->interval(), 30);
    EXPECT_EQ(w.type_timer->interval(), 150);
}

TEST(StartWindow, AnimationStepsTurnBothAnglesModulo360)
{
    struct Case {
        int steps, angle, text_offset;
    };
    // A step adds 4 to angle and 5 to text_offset, both modulo 360. After 451 steps that is 1804 -
    // 5 * 360 = 4 and 2255 - 6 * 360 = 95; after 90 steps angle is back at 0 while text_offset
    // stands at 450 - 360 = 90.
    for (const Case& c : {Case{1, 4, 5}, Case{72, 288, 0}, Case{90, 0, 90}, Case{360, 0, 0}, Case{451, 4, 95}}) {
        StartWindow w;
        for (int i = 0; i < c.steps; ++i) {
            w.update_animation();
            ASSERT_LT(w.angle, 360);
            ASSERT_LT(w.text_offset, 360);
        }
        EXPECT_EQ(w.angle, c.angle) << c.steps << " steps";
        EXPECT_EQ(w.text_offset, c.text_offset) << c.steps << " steps";
    }
}

TEST(StartWindow, TypewriterTypesTheTitleThenStops)
{
    StartWindow w;
    w.update_typewriter();
    w.update_typewriter();
    EXPECT_EQ(w.display_text, QStringLiteral("Ki"));
    // Four more calls after the first two complete the six letters.
    for (int i = 2; i < 6; ++i) w.update_typewriter();
    EXPECT_EQ(w.display_text, QStringLiteral("Kivaro"));
    EXPECT_EQ(w.char_index, 6);
    EXPECT_TRUE(w.type_timer->isActive());
    // The timer is still running once the last letter is typed; it takes this seventh call, which
    // finds nothing left to type, to stop it.
    w.update_typewriter();
    EXPECT_FALSE(w.type_timer->isActive());
    EXPECT_EQ(w.display_text, QStringLiteral("Kivaro"));
}

TEST(StartWindow, PaintsItsOwnPictureOnATransparentGround)
{
    StartWindow w;
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A grab is measured in device pixels, so this size holds at a pixel ratio of 1.
    ASSERT_EQ(image.size(), QSize(600, 450));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(599, 449)), 0);
    EXPECT_GT(qAlpha(image.pixel(300, 225)), 0) << "the glow is drawn";
}
