#pragma once
// The splash picture: a breathing glow, two turning arcs, eight orbiting particles and the
// title on a wave. Each frame is computed afresh from its inputs alone, so a frame can be
// painted onto an image and checked.
#include <QSize>
#include <QString>

class QPainter;

namespace kiv {

struct SplashFrame {
    QSize size;          // the window's, 600 x 450
    int angle = 0;       // degrees 0-359: turn of the arcs, orbit of the particles
    int text_offset = 0; // degrees 0-359: phase of the title wave
    QString main_text;
    double wall_clock = 0;  // Unix time in seconds: breathing and particle pulses
};

struct SplashParticle {
    int particle_angle = 0;  // whole degrees
    int x = 0;
    int y = 0;
    int particle_size = 0;
    int alpha = 0;
};

struct SplashGlyph {
    double char_angle = 0;
    double scale = 1;
    double y_offset = 0;
    int font_size = 0;
    int opacity = 0;
};

// Particle i (0-7) around the centre (cx, cy).
SplashParticle splashParticle(int i, int angle, double current_time, double cx, double cy);
// Character i of a title of n characters.
SplashGlyph splashGlyph(int i, int n, int text_offset);
// Where character i starts, left of the centre for the first half: truncated toward zero.
int splashGlyphX(int i, int n, int char_width);
// The family that stands in for "Microsoft YaHei" here.
QString splashFontFamily();

// Paints one whole frame on an open painter over the frame's size; nothing for an empty size.
void paintSplash(QPainter& painter, const SplashFrame& frame);

}  // namespace kiv
