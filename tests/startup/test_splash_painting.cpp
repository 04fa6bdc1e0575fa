/*
 * Checks the splash picture at three levels: the whole-number arithmetic of particles and title
 * characters, coarse properties of painted frames, and single pixels compared with a second model
 * of the picture. The painting tests share one canvas of 600 by 450, so the centre is at (300,
 * 225) and the pixel coordinates in the tests depend on that size. The time is passed in with each
 * frame, which makes the frames repeatable. The model at the end builds the layers from constants
 * of its own, stacks them in painting order and predicts a pixel's colour, so a change to the
 * picture has to be made in both places.
 */
#include "startup/splash_painting.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace kiv;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A time at which sin(5t + i) is 1: particle i at its largest.
double largestFor(int i) { return (kPi / 2 - i) / 5; }

// Paints one frame over an opaque background and returns it unpremultiplied, so that the colour
// tests below read plain channel values even where the picture is translucent.
QImage paint(const SplashFrame& frame, QColor before = QColor(255, 0, 0))
{
    QImage image(600, 450, QImage::Format_ARGB32_Premultiplied);
    image.fill(before);  // the frame before must not show through
    QPainter p(&image);
    paintSplash(p, frame);
    // Painting has to be finished before the image is read for the conversion.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The size must stay equal to that of the image in paint(), or the centre moves and the fixed
// pixel positions no longer fit.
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

// The alpha limit keeps the far half of the title out: its characters are drawn with opacity 100,
// the near ones with 255.
bool isTitleBlue(QRgb c) { return qAlpha(c) > 200 && qBlue(c) > 200 && qRed(c) < 60 && qBlue(c) > qGreen(c) + 60; }
// The solid arc's colour (0, 255, 150) passes this test as well, so it only tells a particle at
// places the arc doesn't reach.
bool isParticleGreen(QRgb c) { return qAlpha(c) > 150 && qGreen(c) > 200 && qRed(c) < 60 && qGreen(c) > qBlue(c); }

// The area is clipped first, because a pixel outside the image can't be read. An area wholly
// outside becomes empty and counts 0. QRect's bottom() and right() are the last row and column
// inside, hence the <= in the loops.
int countIn(const QImage& image, QRect area, bool (*match)(QRgb))
{
    int n = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y))) ++n;
    return n;
}

}  // namespace

// The expected values pin truncation toward zero, which differs from rounding for 158.58 and from
// rounding down for negative numbers.
TEST(SplashParticles, PositionSizeAndAlphaAreTruncatedWholeNumbers)
{
    struct Case {
        int i, angle;
        double t;
        int particle_angle, x, y, size, alpha;
    };
    // 105 times -0.004 is -0.42. Truncated that is 0 and the alpha stays 150; rounding down would
    // give 149.
    const double alphaBarelyBelow = std::asin(-0.004) / 3;  // sin(3t) = -0.004
    // The angle is (2 * angle + 45 * i) % 360: particle 7 at angle 356 gives 712 + 315 = 1027, so
    // 307. The sizes fit 8 * (1 + sin(5t + i)) / 2, cut to a whole number and never below 2: for
    // particle 7 at time 0 the sine is 0.657, which gives 6.63 and so 6.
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

// A character's angle decides its height, size and opacity together. The angle is the offset plus
// the character's share of 360 degrees, wrapped: character 5 of 6 at offset 355 stands at 355 +
// 300 = 655, so at 295.
TEST(SplashTitle, EachCharacterRidesTheWaveByItsPhase)
{
    struct Case {
        int i, n, offset;
        double char_angle;
        int font_size, opacity;
        double y_offset, scale;
    };
    // The scale is 500 / (500 + 80 * sin(angle)) and the font size is 50 times that, truncated: at
    // 90 degrees 500 / 580 gives 43.1 and so 43, at 270 degrees 500 / 420 gives 59.5 and so 59.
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
        // Angle, height and scale are computed in floating point and get a tolerance; font size
        // and opacity are whole numbers and must match exactly.
        EXPECT_NEAR(g.char_angle, c.char_angle, 1e-9);
        EXPECT_EQ(g.font_size, c.font_size);
        EXPECT_EQ(g.opacity, c.opacity);
        EXPECT_NEAR(g.y_offset, c.y_offset, 1e-9);
        EXPECT_NEAR(g.scale, c.scale, 1e-9);
    }
}

// A slot starts at i * width - n * width / 2 from the centre. With five characters of width 59 the
// first starts at -147.5, which must become -147 and not -148.
TEST(SplashTitle, SlotsTruncateTowardTheCentre)
{
    EXPECT_EQ(splashGlyphX(0, 5, 59), -147);  // -147.5
    EXPECT_EQ(splashGlyphX(3, 5, 59), 29);    // 29.5
    EXPECT_EQ(splashGlyphX(5, 6, 40), 80);
}

// paint() starts from opaque red, so alpha 0 at these places means the frame cleared them. The
// last point is at mid-height but left of everything drawn, as the dashed arc begins near x = 97
// and the leftmost particle is centred on x = 100.
TEST(SplashFrame, ClearsEverythingOutsideTheDrawing)
{
    const QImage image = paint(frameAt(0, 0, 0));
    for (QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 449), QPoint(599, 449), QPoint(20, 225)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

// With a width or height of 0 the painter must leave the surface as it was, not even clearing it.
// Only the frame's size is empty; the image keeps its full size, so untouched red can be checked.
TEST(SplashFrame, NothingIsDrawnOnAnEmptyWindow)
{
    for (QSize size : {QSize(0, 450), QSize(600, 0)}) {
        SplashFrame f = frameAt(0, 0, 0);
        f.size = size;
        const QImage image = paint(f);
        EXPECT_EQ(image.pixel(300, 225), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    }
}

TEST(SplashFrame, TitleIsDrawnOnItsWave)
{
    // At offset 0 the first character stands on the baseline 50 below the centre; the fourth,
    // at 180 degrees, 50 above it and faint.
    const QImage image = paint(frameAt(0, 0, 0));
    // Six characters in slots of about 60 pixels start three slots left of the centre, at x = 120.
    // The baseline lies at 225 + 50 = 275.
    const QRect firstSlot(300 - 3 * 60, 225, 60, 80);  // "K", left of the centre
    // Taking 30 rows off the bottom ends the area at row 274, just above the baseline, where the
    // letter's ink must be.
    EXPECT_GT(countIn(image, firstSlot.adjusted(0, 0, 0, -30), isTitleBlue), 80);
    EXPECT_EQ(countIn(image, QRect(firstSlot.left(), 225 + 50 + 3, 60, 40), isTitleBlue), 0)
        << "drawn below its baseline";
    EXPECT_EQ(countIn(image, QRect(300, 100, 60, 80), isTitleBlue), 0) << "the far side is drawn faint";

    // Without a title no pixel may count as title blue. That shows the counts above come from the
    // letters and not from another layer.
    const QImage untitled = paint(frameAt(0, 0, 0, QString()));
    EXPECT_EQ(countIn(untitled, untitled.rect(), isTitleBlue), 0);
}

TEST(SplashFrame, ParticlesOrbitWithTheAngle)
{
    // Particle 0 stands at three o'clock at angle 0, and twice the angle further on at angle 10.
    const double t = largestFor(0);
    // At this time particle 0 has its full size of 8. The glow ends near x = 496, so (500, 225) is
    // empty once the particle has moved on.
    const QImage at0 = paint(frameAt(0, 0, t));
    const QImage at10 = paint(frameAt(10, 0, t));
    EXPECT_TRUE(isParticleGreen(at0.pixel(500, 225)));
    EXPECT_EQ(qAlpha(at10.pixel(500, 225)), 0);
    EXPECT_TRUE(isParticleGreen(at10.pixel(487, 293)));  // 20 degrees: (487.9, 293.4)
}

TEST(SplashFrame, EveryInputMovesThePicture)
{
    const QImage base = paint(frameAt(0, 0, 1.0));
    // Two separate paintings of the same inputs must be identical, which rules out a clock read or
    // state kept while painting.
    EXPECT_EQ(paint(frameAt(0, 0, 1.0)), base) << "a frame depends on its inputs alone";
    EXPECT_NE(paint(frameAt(4, 0, 1.0)), base);   // arcs and particles
    EXPECT_NE(paint(frameAt(0, 5, 1.0)), base);   // the title wave
    EXPECT_NE(paint(frameAt(0, 0, 1.2)), base);   // breathing and pulses
}

namespace {

// The picture worked out from its constants alone, to compare a few pixels of a painted frame
// with. Colours are premultiplied, 0-255.
struct Rgba {
    // Doubles, so that stacking several layers adds no rounding of its own to the predicted
    // colour.
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba premultiplied(int r, int g, int b, int a) { return {r * a / 255.0, g * a / 255.0, b * a / 255.0, double(a)}; }

// Source over.
Rgba over(const Rgba& src, const Rgba& dst)
{
    // The share of the lower layer that shows through. The source is added as it is because it is
    // already multiplied by its alpha. Far title green over the solid arc: 150 * 100 / 255 = 58.8,
    // plus 255 * 155 / 255 = 155, gives 213.8.
    const double keep = 1 - src.a / 255.0;
    return {src.r + dst.r * keep, src.g + dst.g * keep, src.b + dst.b * keep, src.a + dst.a * keep};
}

// The constants of the picture.
const Rgba kGlowStops[] = {premultiplied(30, 30, 30, 150), premultiplied(10, 10, 10, 100), premultiplied(0, 0, 0, 0)};
// The radius belongs to the colour gradient, which is a circle; width and height belong to the
// ellipse that is filled with it. All three are multiplied by the breath.
constexpr double kGlowRadius = 200, kGlowWidth = 400, kGlowHeight = 300;
// The breath is 0.9 + 0.1 * sin(3t), so it stays between 0.8 and 1.0.
constexpr double kBreathMiddle = 0.9, kBreathDepth = 0.1, kBreathPace = 3;
// Both arc rectangles are relative to the window's centre. This one covers x from 140 to 380 and y
// from 105 to 285 before it is turned, and the pen adds 6 on each side.
const QRect kSolidArcRect(-160, -120, 240, 180);
constexpr double kSolidArcSpan = 270, kSolidArcPen = 12;
const Rgba kSolidArcColour = premultiplied(0, 255, 150, 255);
const QRect kDashedArcRect(-200, -149, 300, 224);
constexpr double kDashedArcSpan = 90, kDashedArcPen = 6;
const Rgba kDashedArcColour = premultiplied(116, 104, 38, 200);
// With the pen of 6 a dash is 24 long and a gap 12, so a new dash starts every 36. The caps
// lengthen each dash by 3 at both ends, which leaves 6 of the gap open.
constexpr double kDash = 4, kDashGap = 2;  // in pen widths
constexpr double kPerspective = 500, kDepth = 80, kRise = 50, kFontSize = 50;
constexpr int kTitleRed = 0, kTitleGreen = 150, kTitleBlue = 255, kNearOpacity = 255, kFarOpacity = 100;
// A title of two full blocks: the ink of each is its whole cell, so its edges follow from the
// font's size and the scale alone.
const QString kBlocks = QStringLiteral("\u2588\u2588");

double rad(double degrees) { return degrees * kPi / 180; }

// A stroke as polylines, one a dash (or the whole arc), each lengthened at both ends by half
// the pen width: the square caps of Qt's pens.
struct Stroke {
    // Each polyline has at least two points, and its first and last already include the caps.
    std::vector<std::vector<QPointF>> dashes;
    double half = 0;
    // A point is covered when it lies within half a pen width of a piece of some dash.
    bool contains(QPointF p) const
    {
        for (const std::vector<QPointF>& line : dashes)
            for (std::size_t k = 1; k < line.size(); ++k) {
                const QPointF d = line[k] - line[k - 1];
                const double len = std::hypot(d.x(), d.y());
                // A piece without length has no direction, and dividing by it would spoil the
                // projection.
                if (len == 0) continue;
                const QPointF v = p - line[k - 1];
                const double along = (v.x() * d.x() + v.y() * d.y()) / len;
                // The ends are square; between pieces the bend is smooth.
                if ((k == 1 && along < 0) || (k + 1 == line.size() && along > len)) continue;
                // At inner joints the clamp moves the point nearest to p onto the joint, so the
                // small wedge outside a bend still counts as covered.
                const QPointF nearest = line[k - 1] + d * (std::clamp(along, 0.0, len) / len);
                if (std::hypot(p.x() - nearest.x(), p.y() - nearest.y()) <= half) return true;
            }
        return false;
    }
};

// An arc of the ellipse in `rect` (Qt's angles: degrees, counter-clockwise on the screen, on
// the circle the ellipse is stretched from), turned by `turn` degrees clockwise about `centre`.
Stroke arcStroke(QRectF rect, double start, double span, double pen, double dash, double gap, int turn, QPointF centre)
{
    // Screen y grows downwards, so the minus before the sine makes the angle run
    // counter-clockwise, while the turn below runs clockwise. The solid arc starts at (80, -30)
    // from the centre, in the window at (380, 195); turned by 90 degrees it starts at (30, 80), so
    // at (330, 305).
    auto at = [&](double deg) {
        const QPointF e(rect.center().x() + rect.width() / 2 * std::cos(rad(deg)),
                        rect.center().y() - rect.height() / 2 * std::sin(rad(deg)));
        const double t = rad(turn);
        return QPointF(centre.x() + e.x() * std::cos(t) - e.y() * std::sin(t),
                       centre.y() + e.x() * std::sin(t) + e.y() * std::cos(t));
    };
    const int steps = int(std::ceil(span * 2));  // half degrees: chords within 0.01 pixel
    std::vector<QPointF> points;
    // The length of the curve up to each point, one entry per point. Dashes are measured along the
    // curve and not in degrees, which on an ellipse would give uneven dashes.
    std::vector<double> along{0};
    for (int k = 0; k <= steps; ++k) {
        points.push_back(at(start + span * k / steps));
        if (k) along.push_back(along.back() + std::hypot(points[k].x() - points[k - 1].x(), points[k].y() - points[k - 1].y()));
    }
    // Finds the point at length s by interpolating within its chord. The search stops at the last
    // chord, so s equal to the total length is still valid.
    auto pointAt = [&](double s) {
        std::size_t k = 1;
        while (k + 1 < points.size() && along[k] < s) ++k;
        const double f = (s - along[k - 1]) / (along[k] - along[k - 1]);
        return points[k - 1] + (points[k] - points[k - 1]) * f;
    };
    Stroke stroke;
    stroke.half = pen / 2;
    const double total = along.back();
    // Without dashes the period is longer than the arc, so the loop runs once and gives the whole
    // arc as a single dash.
    const double period = dash > 0 ? (dash + gap) * pen : total + 1;
    for (double from = 0; from < total; from += period) {
        // The last dash is cut where the arc ends.
        const double to = dash > 0 ? std::min(total, from + dash * pen) : total;
        std::vector<QPointF> line{pointAt(from)};
        // Strictly between the ends, because pointAt() has already supplied those. A repeated
        // point would make a piece of length 0, and unit() would divide by it.
        for (std::size_t k = 0; k < points.size(); ++k)
            if (along[k] > from && along[k] < to) line.push_back(points[k]);
        line.push_back(pointAt(to));
        auto unit = [](QPointF d) { return d / std::hypot(d.x(), d.y()); };
        // The caps go on after the curve points are in, so that they follow the direction of the
        // first and last piece.
        line.insert(line.begin(), line.front() - unit(line[1] - line[0]) * stroke.half);
        line.push_back(line.back() + unit(line[line.size() - 1] - line[line.size() - 2]) * stroke.half);
        stroke.dashes.push_back(line);
    }
    return stroke;
}

// covers() is asked about points within a pixel, colour() about a whole pixel. The colour is
// premultiplied and doesn't yet contain the layers below.
struct Layer {
    const char* name;
    std::function<bool(QPointF)> covers;
    std::function<Rgba(QPoint pixel)> colour;
};

// Every layer of one frame, from the constants above; the particles are left out (the rows
// keep away from them).
struct ModelFrame {
    SplashFrame frame;
    // In painting order, bottom first: glow, solid arc, dashed arc, title. colourAt() stacks them
    // in this order, and the expected names in the rows follow it.
    std::vector<Layer> layers;
    std::vector<QRect> particles;

    // The device matters for the title: its font size is in points, so the measured widths depend
    // on the device's resolution. It must match that of the image painted on.
    explicit ModelFrame(const SplashFrame& f, QPaintDevice* device) : frame(f)
    {
        const double cx = f.size.width() / 2.0, cy = f.size.height() / 2.0;
        const QPointF centre(cx, cy);

        const double breath = kBreathMiddle + kBreathDepth * std::sin(kBreathPace * f.wall_clock);
        // Truncated to whole pixels. At time 0 the breath is 0.9, which gives radius 180 and an
        // ellipse of 360 by 270 from (120, 90); at 0.35 it is 0.987, which gives 197 and 394 by
        // 296.
        const int radius = int(kGlowRadius * breath);
        const int ew = int(kGlowWidth * breath), eh = int(kGlowHeight * breath);
        const QRectF glow(int(cx - ew / 2.0), int(cy - eh / 2.0), ew, eh);
        layers.push_back({"glow",
                          [glow](QPointF p) {
                              const double x = (p.x() - glow.center().x()) / (glow.width() / 2);
                              const double y = (p.y() - glow.center().y()) / (glow.height() / 2);
                              return x * x + y * y <= 1;
                          },
                          [=](QPoint px) {
                              // Measured from the pixel's centre and in a circle, although the
                              // shape is an ellipse. The glow is therefore still visible at its
                              // top edge: at (300, 90) the distance is 134.5 of 180, which gives
                              // an alpha of about 51.
                              const double t = std::min(1.0, std::hypot(px.x() + 0.5 - cx, px.y() + 0.5 - cy) / radius);
                              // The three stops lie at 0, 0.5 and 1. k picks the pair around t and
                              // u runs from 0 to 1 between them; t is capped at 1, so k + 1 stays
                              // inside the array.
                              const int k = t < 0.5 ? 0 : 1;
                              const double u = (t - 0.5 * k) / 0.5;
                              const Rgba& a = kGlowStops[k];
                              const Rgba& b = kGlowStops[k + 1];
                              return Rgba{a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
                                          a.a + (b.a - a.a) * u};
                          }});

        const Stroke solid = arcStroke(kSolidArcRect, 0, kSolidArcSpan, kSolidArcPen, 0, 0, f.angle, centre);
        layers.push_back({"solid arc", [solid](QPointF p) { return solid.contains(p); },
                          [](QPoint) { return kSolidArcColour; }});
        // The angle goes in twice, as a start running back and as a turn running forward. The two
        // don't cancel, since the start moves along the ellipse while the turn moves the ellipse
        // itself. At angle 90 the arc starts at its bottom, (-50, 75) from the centre, and the
        // turn brings that to (-75, -50), in the window (225, 175).
        const Stroke dashed =
            arcStroke(kDashedArcRect, -f.angle, kDashedArcSpan, kDashedArcPen, kDash, kDashGap, f.angle, centre);
        layers.push_back({"dashed arc", [dashed](QPointF p) { return dashed.contains(p); },
                          [](QPoint) { return kDashedArcColour; }});

        for (int i = 0; i < 8; ++i) {
            const double a = rad((2 * f.angle + 45 * i) % 360);
            // The same angle and truncation as in the particle test above, with a box of 9 by 9
            // around the centre.
            const QPoint at(int(cx + std::cos(a) * 200), int(cy + std::sin(a) * 200));
            particles.push_back(QRect(at - QPoint(4, 4), QSize(9, 9)));
        }

        // Code points and not UTF-16 units, so that a character outside the basic plane takes one
        // slot. An empty title skips the loop, and with it the division by n.
        const QVector<uint> chars = f.main_text.toUcs4();
        const int n = chars.size();
        QFont big(splashFontFamily());
        // The ink is measured at a large size, where rounding hardly counts, and then brought down
        // to the real cell by toCell.
        big.setPixelSize(1000);
        big.setWeight(QFont::Bold);
        for (int i = 0; i < n; ++i) {
            const QString ch = QString::fromUcs4(&chars[i], 1);
            const double char_angle = std::fmod(f.text_offset + i * 360.0 / n, 360.0);
            const double scale = kPerspective / (kPerspective + std::sin(rad(char_angle)) * kDepth);
            const double rise = std::cos(rad(char_angle)) * kRise;
            QFont font(splashFontFamily());
            font.setPointSize(int(kFontSize * scale));
            font.setWeight(QFont::Bold);
            // Taken at the truncated font size and in whole pixels; the slot positions build on
            // this rounded width.
            const int cw = QFontMetrics(font, device).horizontalAdvance(ch);
            const int x0 = int(-n * cw / 2.0 + i * cw);
            const QFontMetricsF bigMetrics(big, device);
            const QRectF inkPerCell = bigMetrics.tightBoundingRect(ch);
            const double toCell = cw / bigMetrics.horizontalAdvance(ch);
            // The scale works twice: it has already set the font size behind cw, and here it
            // scales the cell and its distance from the centre once more. The rise is added
            // unscaled.
            const QRectF ink(cx + scale * (x0 + inkPerCell.left() * toCell), cy + rise + scale * inkPerCell.top() * toCell,
                             scale * inkPerCell.width() * toCell, scale * inkPerCell.height() * toCell);
            const int opacity = char_angle < 180 ? kNearOpacity : kFarOpacity;
            // There are names for two characters only, which fits the title kBlocks. In a longer
            // title every character after the first would be called "title 2".
            layers.push_back({i == 0 ? "title 1" : "title 2", [ink](QPointF p) { return ink.contains(p); },
                              [opacity](QPoint) { return premultiplied(kTitleRed, kTitleGreen, kTitleBlue, opacity); }});
        }
    }

    // The pixel's colour over a transparent window, and the layers that cover it wholly. A
    // pixel that a layer covers in part is no good place to look: its row is refused.
    Rgba colourAt(QPoint px, QStringList* seen) const
    {
        Rgba c;
        for (const Layer& layer : layers) {
            int inside = 0;
            constexpr int kSub = 8;
            // Tests 64 points spread over the pixel. Only 0 and 64 are accepted, because at an
            // edge the colour depends on the painter's smoothing, which the model doesn't
            // reproduce.
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    if (layer.covers(QPointF(px.x() + (sx + 0.5) / kSub, px.y() + (sy + 0.5) / kSub))) ++inside;
            if (inside == 0) continue;
            if (inside != kSub * kSub) {
                ADD_FAILURE() << layer.name << " covers " << inside << "/" << kSub * kSub << " of " << px.x() << ","
                              << px.y();
                continue;
            }
            *seen << QString::fromLatin1(layer.name);
            // Later layers go over what has been gathered so far, starting from full transparency.
            c = over(layer.colour(px), c);
        }
        // The particles aren't modelled, so a row within 3 pixels of a particle's box is refused
        // rather than compared with a wrong colour.
        for (const QRect& p : particles)
            if (p.adjusted(-3, -3, 3, 3).contains(px)) ADD_FAILURE() << "a particle is near " << px.x() << "," << px.y();
        return c;
    }
};

}  // namespace

// A few pixels of two frames, each where one constant of the picture shows: just inside and
// just outside an edge, or where layers lie over each other. What each should hold is worked
// out from the constants, so any one of them changed moves a pixel.
TEST(SplashFrame, PixelsAtKnownPlacesFollowFromThePicturesConstants)
{
    const SplashFrame a = frameAt(0, 0, 0, kBlocks);        // arcs unturned, glow at 0.9
    // At offset 270 the first character is far, faint and at its largest, while the second, at 270
    // + 180 - 360 = 90, is near and at its smallest. Both then stand on the middle line, as the
    // cosine is 0.
    const SplashFrame b = frameAt(90, 270, 0.35, kBlocks);  // a quarter turned, the title 270 degrees on
    // Used for its font metrics only, never painted on. It has the size and format of the painted
    // images.
    QImage device(600, 450, QImage::Format_ARGB32_Premultiplied);
    const ModelFrame frames[] = {ModelFrame(a, &device), ModelFrame(b, &device)};
    QImage painted[2];
    for (int f = 0; f < 2; ++f) {
        painted[f] = QImage(600, 450, QImage::Format_ARGB32_Premultiplied);
        painted[f].fill(QColor(255, 0, 0));  // the frame before must not show through
        QPainter p(&painted[f]);
        paintSplash(p, frames[f].frame);
    }

    // seen lists the layers that must cover the pixel wholly, bottom first. It is compared as well
    // as the colour, so a row can't pass on a like colour from the wrong layers.
    struct Row {
        int frame;
        QPoint pixel;
        QStringList seen;
        const char* why;
    };
    const QStringList glow{"glow"};
    const QStringList none;
    // Many rows come in pairs on both sides of an edge. The solid arc's top is at 225 - 120 = 105
    // and its pen reaches 6 further up, so (260, 99) is covered and (260, 98) isn't. The row at
    // 222 along the dashed arc would lie in the next dash, which starts at 216, if the arc were
    // longer than its 90 degrees.
    const Row rows[] = {
        {0, {301, 225}, glow, "glow's first stop, at the centre"},
        {0, {300, 315}, glow, "glow half way out"},
        {0, {300, 90}, glow, "top edge of the glow's ellipse"},
        {0, {300, 89}, none, "above the glow"},
        {0, {380, 105}, glow, "the glow's ellipse, towards its side"},
        {0, {386, 105}, none, "outside it"},
        {0, {260, 99}, {"glow", "solid arc"}, "solid arc's top, its pen's outer edge"},
        {0, {260, 98}, glow, "just above the solid arc's pen"},
        {0, {134, 195}, {"glow", "solid arc"}, "solid arc's left"},
        {0, {133, 195}, glow, "just left of it"},
        {0, {259, 290}, {"glow", "solid arc"}, "solid arc's bottom"},
        {0, {259, 291}, glow, "just below it"},
        {0, {265, 287}, {"glow", "solid arc"}, "the cap where the solid arc ends"},
        {0, {266, 287}, glow, "just past its end"},
        {0, {385, 195}, {"glow", "solid arc"}, "solid arc's right, where it starts"},
        {0, {386, 195}, glow, "just right of it"},
        {0, {380, 200}, {"glow", "solid arc"}, "the cap where the solid arc starts"},
        {0, {380, 201}, glow, "just before its start"},
        {0, {401, 186}, {"glow", "dashed arc"}, "dashed arc's right, where it starts"},
        {0, {404, 186}, glow, "right of it"},
        {0, {400, 189}, {"glow", "dashed arc"}, "the cap where the first dash starts"},
        {0, {400, 192}, glow, "before its start"},
        {0, {394, 158}, glow, "the first gap between dashes, 30 along"},
        {0, {252, 74}, {"dashed arc"}, "dashed arc's top, outside the glow"},
        {0, {252, 71}, none, "above it"},
        {0, {261, 76}, {"dashed arc"}, "the last dash, 195 along"},
        {0, {234, 76}, none, "past the dashed arc's end, 222 along"},
        {0, {231, 250}, {"glow", "title 1"}, "left edge of the first character, near"},
        {0, {230, 250}, glow, "just left of it"},
        {0, {290, 282}, {"glow", "title 1"}, "bottom of the first character, on its low point"},
        {0, {290, 284}, glow, "just below it"},
        {0, {340, 150}, {"glow", "title 2"}, "the second character, far and faint"},
        {0, {345, 116}, {"glow", "title 2"}, "top of the second character"},
        {0, {345, 113}, glow, "just above it"},
        {0, {368, 180}, {"glow", "title 2"}, "right edge of the second character"},
        {0, {369, 180}, glow, "just right of it"},

        {1, {200, 99}, glow, "the glow's ellipse, breathing out"},
        {1, {200, 95}, none, "outside it"},
        {1, {425, 185}, {"glow", "solid arc"}, "solid arc's top, turned to the right"},
        {1, {426, 185}, glow, "just right of it"},
        {1, {330, 59}, {"solid arc"}, "solid arc's left, turned to the top, outside the glow"},
        {1, {330, 58}, none, "just above it"},
        {1, {240, 185}, {"glow", "solid arc", "title 1"}, "the faint first character over the solid arc"},
        {1, {325, 306}, {"glow", "solid arc"}, "the cap where the turned solid arc starts"},
        {1, {323, 306}, glow, "just before its start"},
        {1, {227, 178}, {"glow", "dashed arc", "title 1"}, "the faint first character over the dashed arc's start"},
        {1, {335, 326}, {"glow", "dashed arc"}, "the turned dashed arc's end"},
        {1, {335, 329}, glow, "below it"},
        {1, {204, 200}, {"glow", "title 1"}, "left edge of the first character, far and large"},
        {1, {201, 200}, glow, "just left of it"},
        {1, {215, 141}, {"glow", "title 1"}, "top of the first character"},
        {1, {215, 137}, glow, "just above it"},
        {1, {350, 200}, {"glow", "title 2"}, "right edge of the second character, near and small"},
        {1, {353, 200}, glow, "just right of it"},
        {1, {330, 181}, {"glow", "title 2"}, "top of the second character"},
        {1, {330, 178}, glow, "just above it"},
        {1, {330, 230}, {"glow", "title 2"}, "bottom of the second character"},
        {1, {330, 232}, glow, "just below it"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "frame " << r.frame << " at " << r.pixel.x() << "," << r.pixel.y() << ": " << r.why);
        QStringList seen;
        const Rgba want = frames[r.frame].colourAt(r.pixel, &seen);
        EXPECT_EQ(seen, r.seen);
        // Reads the stored value directly. QImage::pixel() would undo the premultiplication, and
        // the model's colours are premultiplied.
        const QRgb got = reinterpret_cast<const QRgb*>(painted[r.frame].constScanLine(r.pixel.y()))[r.pixel.x()];
        const double diff = std::max({std::abs(qRed(got) - want.r), std::abs(qGreen(got) - want.g),
                                      std::abs(qBlue(got) - want.b), std::abs(qAlpha(got) - want.a)});
        // Leaves room for the rounding to whole channel values in each painted layer, which the
        // model's doubles don't have.
        EXPECT_LE(diff, 4) << "painted " << qRed(got) << "," << qGreen(got) << "," << qBlue(got) << "," << qAlpha(got)
                           << " want " << want.r << "," << want.g << "," << want.b << "," << want.a;
    }
}
