/*
 * Checks the splash animation on two levels: the numbers for single particles and title
 * characters, and whole frames painted into an image and judged by their pixels. A frame is
 * described by its inputs alone (size, two angles, title and time), so a moment of the animation
 * can be asked for directly, without waiting for a timer. The helpers build such a frame, paint it
 * over a solid colour and count pixels that look like the title or like a particle.
 */
#include "startup/splash_painting.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace kiv;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A time at which sin(5t + i) is 1: particle i at its largest.
double largestFor(int i) { return (kPi / 2 - i) / 5; }

QImage paint(const SplashFrame& frame, QColor before = QColor(255, 0, 0))
{
    QImage image(600, 450, QImage::Format_ARGB32_Premultiplied);
    image.fill(before);  // the frame before must not show through
    QPainter p(&image);
    paintSplash(p, frame);
    p.end();
    // In the premultiplied format the colour channels are scaled down by alpha. Converted back, a
    // pure green at alpha 150 reads as 255 again instead of 150, which the colour tests below rely
    // on.
    return image.convertToFormat(QImage::Format_ARGB32);
}

SplashFrame frameAt(int angle, int text_offset, double t, const QString& text = QStringLiteral("Kivaro"))
{
    SplashFrame f;
    f.size = QSize(600, 450);
    f.angle = angle;
    f.text_offset = text_offset;
    f.main_text = text;
    f.wall_clock = t;
    return f;
}

// The alpha limit of 200 shuts out the characters on the far side of the wave, which have an
// opacity of 100.
bool isTitleBlue(QRgb c) { return qAlpha(c) > 200 && qBlue(c) > 200 && qRed(c) < 60 && qBlue(c) > qGreen(c) + 60; }
bool isParticleGreen(QRgb c) { return qAlpha(c) > 150 && qGreen(c) > 200 && qRed(c) < 60 && qGreen(c) > qBlue(c); }

int countIn(const QImage& image, QRect area, bool (*match)(QRgb))
{
    int n = 0;
    // Clips the area to the image, since pixel() must not be called outside it. Both loops include
    // their end because bottom() and right() are the last row and column inside.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y))) ++n;
    return n;
}

}  // namespace

// Particles stand 45 degrees apart and turn by twice the angle: number 7 at angle 356 gives 315 +
// 712 = 1027, which is 307 after two full turns. The orbit has radius 200 round (300, 225). The
// expected sizes fit 4 * (1 + sin(5t + i)) cut to a whole number, with 2 as the least.
TEST(SplashParticles, PositionSizeAndAlphaAreTruncatedWholeNumbers)
{
    struct Case {
        int i, angle;
        double t;
        int particle_angle, x, y, size, alpha;
    };
    // Here 105 * sin(3t) is -0.42. Cut toward zero it leaves the alpha at 150, while rounding down
    // would give 149.
    const double alphaBarelyBelow = std::asin(-0.004) / 3;  // sin(3t) = -0.004
    const Case cases[] = {
        {0, 0, largestFor(0), 0, 500, 225, 8, 150 + int(105 * std::sin(3 * largestFor(0)))},
        {7, 356, 0, 307, 420, 65, 6, 150 + int(105 * std::sin(7.0))},  // 420.36, 65.27
        {1, 0, 0, 45, 441, 366, 7, 150 + int(105 * std::sin(1.0))},  // 441.42, 366.42
        {3, 0, 0, 135, 158, 366, 4, 164},                             // 158.58: down, not rounded up
        {0, 0, alphaBarelyBelow, 0, 500, 225, 3, 150},                // -0.42 truncates to 0
        {0, 0, -kPi / 10, 0, 500, 225, 2, 66},                        // size factor 0: never below 2
        {0, 0, -kPi / 6, 0, 500, 225, 2, 45},                         // sin = -1
        {0, 0, kPi / 6, 0, 500, 225, 6, 255},                         // sin = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "particle " << c.i << " angle " << c.angle << " t " << c.t);
        const SplashParticle p = splashParticle(c.i, c.angle, c.t, 300.0, 225.0);
        EXPECT_EQ(p.particle_angle, c.particle_angle);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.particle_size, c.size);
        EXPECT_EQ(p.alpha, c.alpha);
    }
}

TEST(SplashTitle, EachCharacterRidesTheWaveByItsPhase)
{
    struct Case {
        int i, n, offset;
        double char_angle;
        int font_size, opacity;
        double y_offset, scale;
    };
    // The angle is the character's share of the circle plus the offset: 5 of 6 at 355 gives 300 +
    // 355 = 655, hence 295. The scale is 500 / (500 + 80 * sin), and the font size is 50 times
    // that, cut to a whole number: 50 * 500 / 420 = 59.5 becomes 59.
    const Case cases[] = {
        {0, 4, 0, 0, 50, 255, 50, 1},                          // baseline 50 below the centre
        {1, 4, 0, 90, 43, 255, 0, 500.0 / 580},                // smallest
        {2, 4, 0, 180, 50, 100, -50, 1},                       // 180 is already the far side
        {3, 4, 0, 270, 59, 100, 0, 500.0 / 420},               // largest
        {5, 6, 355, 295, 58, 100, 50 * std::cos(295 * kPi / 180), 500 / (500 + 80 * std::sin(295 * kPi / 180))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "char " << c.i << " of " << c.n << " offset " << c.offset);
        const SplashGlyph g = splashGlyph(c.i, c.n, c.offset);
        EXPECT_NEAR(g.char_angle, c.char_angle, 1e-9);
        EXPECT_EQ(g.font_size, c.font_size);
        EXPECT_EQ(g.opacity, c.opacity);
        EXPECT_NEAR(g.y_offset, c.y_offset, 1e-9);
        EXPECT_NEAR(g.scale, c.scale, 1e-9);
    }
}

TEST(SplashTitle, SlotsTruncateTowardTheCentre)
{
    // The slot is (i - n / 2) times the width with a fractional half: (0 - 2.5) * 59 = -147.5.
    // Cutting moves slots left of the centre to the right and those right of it to the left.
    EXPECT_EQ(splashGlyphX(0, 5, 59), -147);  // -147.5
    EXPECT_EQ(splashGlyphX(3, 5, 59), 29);    // 29.5
    EXPECT_EQ(splashGlyphX(5, 6, 40), 80);
}

TEST(SplashFrame, ClearsEverythingOutsideTheDrawing)
{
    const QImage image = paint(frameAt(0, 0, 0));
    // The image starts out opaque red, so an alpha of 0 proves that the point was cleared. The
    // last point lies at the height of the centre but outside the orbit, which reaches no further
    // left than x = 100.
    for (QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 449), QPoint(599, 449), QPoint(20, 225)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

TEST(SplashFrame, NothingIsDrawnOnAnEmptyWindow)
{
    for (QSize size : {QSize(0, 450), QSize(600, 0)}) {
        SplashFrame f = frameAt(0, 0, 0);
        f.size = size;
        const QImage image = paint(f);
        // The image keeps its full size and only the frame is empty. The red must survive, so even
        // the clearing is skipped, and one side of zero is enough for that.
        EXPECT_EQ(image.pixel(300, 225), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    }
}

TEST(SplashFrame, TitleIsDrawnOnItsWave)
{
    // At offset 0 the first character stands on the baseline 50 below the centre; the fourth,
    // at 180 degrees, 50 above it and faint.
    const QImage image = paint(frameAt(0, 0, 0));
    const QRect firstSlot(300 - 3 * 60, 225, 60, 80);  // "K", left of the centre
    EXPECT_GT(countIn(image, firstSlot.adjusted(0, 0, 0, -30), isTitleBlue), 80);
    // Starts three pixels under the baseline at 275, leaving room for smoothed edges; a K has
    // nothing that hangs lower.
    EXPECT_EQ(countIn(image, QRect(firstSlot.left(), 225 + 50 + 3, 60, 40), isTitleBlue), 0)
        << "drawn below its baseline";
    // The fourth of six characters has the slot from x = 300 and its baseline at 175, so it lies
    // in this area but is too transparent to count.
    EXPECT_EQ(countIn(image, QRect(300, 100, 60, 80), isTitleBlue), 0) << "the far side is drawn faint";

    // Without a title no such blue appears anywhere, so the pixels counted above belong to the
    // letters and not to the arcs.
    const QImage untitled = paint(frameAt(0, 0, 0, QString()));
    EXPECT_EQ(countIn(untitled, untitled.rect(), isTitleBlue), 0);
}

TEST(SplashFrame, ParticlesOrbitWithTheAngle)
{
    // Particle 0 stands at three o'clock at angle 0, and twice the angle further on at angle 10.
    const double t = largestFor(0);
    const QImage at0 = paint(frameAt(0, 0, t));
    // Same time as the other frame, so the particle keeps its size and alpha and only its place
    // changes.
    const QImage at10 = paint(frameAt(10, 0, t));
    EXPECT_TRUE(isParticleGreen(at0.pixel(500, 225)));
    EXPECT_EQ(qAlpha(at10.pixel(500, 225)), 0);
    EXPECT_TRUE(isParticleGreen(at10.pixel(487, 293)));  // 20 degrees: (487.9, 293.4)
}

TEST(SplashFrame, EveryInputMovesThePicture)
{
    const QImage base = paint(frameAt(0, 0, 1.0));
    // Equal inputs must give equal pixels first; otherwise the differences below would prove
    // nothing, as two frames might differ by themselves.
    EXPECT_EQ(paint(frameAt(0, 0, 1.0)), base) << "a frame depends on its inputs alone";
    EXPECT_NE(paint(frameAt(4, 0, 1.0)), base);   // arcs and particles
    EXPECT_NE(paint(frameAt(0, 5, 1.0)), base);   // the title wave
    EXPECT_NE(paint(frameAt(0, 0, 1.2)), base);   // breathing and pulses
}
