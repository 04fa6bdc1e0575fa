/*
 * Draws one splash frame from the angle, text offset and clock it is given, so no animation state
 * is kept between frames. `paintSplash` wipes the window, then layers glow, arcs, particles and
 * title, taking positions, sizes and opacities from the helper functions.
 */
#include "startup/splash_painting.h"

#include "platform/printing_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRadialGradient>
#include <QVector>

#include <cmath>

namespace kiv {

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

SplashParticle splashParticle(int i, int angle, double current_time, double cx, double cy)
{
    SplashParticle p;
    // 45 degrees apart, eight particles fill the circle, and they turn twice as fast as `angle`.
    // For i = 7 and angle = 100: 200 + 315 = 515, which wraps to 155.
    p.particle_angle = (2 * angle + 45 * i) % 360;
    const double a = radians(p.particle_angle);
    p.x = static_cast<int>(cx + std::cos(a) * 200);
    p.y = static_cast<int>(cy + std::sin(a) * 200);
    const double size_factor = 0.5 + 0.5 * std::sin(5 * current_time + i);
    // The factor swings between 0 and 1, giving 0 to 8 pixels; the floor of 2 keeps a particle
    // from vanishing.
    p.particle_size = std::max(2, static_cast<int>(8 * size_factor));
    // Stays within 45 to 255, so it is a valid alpha value.
    p.alpha = 150 + static_cast<int>(105 * std::sin(3 * current_time + i));
    return p;
}

SplashGlyph splashGlyph(int i, int n, int text_offset)
{
    constexpr double perspective = 500;
    SplashGlyph g;
    // n must not be 0; paintSplash returns early for an empty title.
    const double angle_per_char = 360.0 / n;
    g.char_angle = std::fmod(text_offset + i * angle_per_char, 360.0);
    // Depth from -80 to 80. At 90 degrees the scale is 500 / 580 = 0.86 and the font size 43; at
    // 270 degrees it is 500 / 420 = 1.19 and 59.
    const double z = std::sin(radians(g.char_angle)) * 80;
    g.scale = perspective / (perspective + z);
    g.y_offset = std::cos(radians(g.char_angle)) * 50;
    g.font_size = static_cast<int>(50 * g.scale);
    g.opacity = g.char_angle < 180 ? 255 : 100;
    return g;
}

int splashGlyphX(int i, int n, int char_width)
{
    // Relative to the centre: five characters 40 wide start at -100, -60, -20, 20 and 60, and so
    // cover -100 to 100.
    const double x = -n * char_width / 2.0 + i * char_width;
    return static_cast<int>(x);
}

QString splashFontFamily()
{
    // Looked up once and kept, because painting asks for it for each character of each frame.
    static const QString family = installedFamilyFor(QStringLiteral("Microsoft YaHei"));
    return family;
}

void paintSplash(QPainter& painter, const SplashFrame& frame)
{
    const int width = frame.size.width();
    const int height = frame.size.height();
    if (width <= 0 || height <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Whatever the frame before left must not show through the translucent window.
    const QRect rect(0, 0, width, height);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, Qt::transparent);
    // Must be restored, or the shapes below would erase instead of paint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const double center_x = width / 2.0;
    const double center_y = height / 2.0;

    // Glow.
    const double breath = 0.9 + 0.1 * std::sin(3 * frame.wall_clock);
    // breath runs from 0.8 to 1.0, so the radius runs from 160 to 200.
    const int glow_radius = static_cast<int>(200 * breath);
    QRadialGradient gradient(center_x, center_y, glow_radius);
    gradient.setColorAt(0.0, QColor(30, 30, 30, 150));
    gradient.setColorAt(0.5, QColor(10, 10, 10, 100));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    const int ellipse_width = static_cast<int>(400 * breath);
    const int ellipse_height = static_cast<int>(300 * breath);
    painter.drawEllipse(QRect(static_cast<int>(center_x - ellipse_width / 2.0),
                              static_cast<int>(center_y - ellipse_height / 2.0), ellipse_width, ellipse_height));

    // Arcs; their rectangles are off the rotation centre on purpose, so they swing as they turn.
    painter.save();
    painter.translate(center_x, center_y);
    painter.rotate(frame.angle);
    painter.setPen(QPen(QColor(0, 255, 150), 12, Qt::SolidLine));
    // drawArc counts in sixteenths of a degree: 4320 is 270 degrees, and the 1440 below is 90.
    painter.drawArc(QRect(-160, -120, 240, 180), 0, 4320);
    painter.setPen(QPen(QColor(116, 104, 38, 200), 6, Qt::DashLine));
    // Negative angles run clockwise, like the painter's rotation, so the dashed arc's start moves
    // ahead of the solid one.
    painter.drawArc(QRect(-200, -149, 300, 224), -16 * frame.angle, 1440);
    painter.restore();

    // Particles, in window coordinates.
    painter.save();
    painter.setPen(Qt::NoPen);
    const double current_time = frame.wall_clock;
    for (int i = 0; i < 8; ++i) {
        const SplashParticle p = splashParticle(i, frame.angle, current_time, center_x, center_y);
        painter.setBrush(QColor(0, 255, 150, p.alpha));
        painter.drawEllipse(QRect(p.x - p.particle_size / 2, p.y - p.particle_size / 2, p.particle_size,
                                  p.particle_size));
    }
    painter.restore();

    // Title.
    const QVector<uint> chars = frame.main_text.toUcs4();
    // Counts code points, so a character stored as a surrogate pair is one glyph.
    const int n = chars.size();
    if (n == 0) return;
    painter.save();
    painter.translate(center_x, center_y);
    for (int i = 0; i < n; ++i) {
        const SplashGlyph g = splashGlyph(i, n, frame.text_offset);
        painter.save();
        painter.translate(0, g.y_offset);
        painter.scale(g.scale, g.scale);
        painter.setPen(QColor(0, 150, 255, g.opacity));
        QFont font(splashFontFamily());
        font.setPointSize(g.font_size);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        const QString ch = QString::fromUcs4(&chars[i], 1);
        // Measured after setFont, since the width depends on this glyph's font size.
        const int char_width = painter.fontMetrics().horizontalAdvance(ch);
        painter.drawText(splashGlyphX(i, n, char_width), 0, ch);
        painter.restore();
    }
    painter.restore();
}

}  // namespace kiv
