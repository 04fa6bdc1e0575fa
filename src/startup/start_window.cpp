/*
 * Runs the splash animation: one timer advances two angles, a second reveals the title character
 * by character into a member. The slots keep their progress in members and request repaints, and
 * paintEvent copies the angles, the title and the current time into a frame for paintSplash.
 */
#include "startup/start_window.h"

#include "startup/splash_painting.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// The base class wants a pixmap; it is never drawn.
QPixmap blankPixmap()
{
    QWidget blank;
    return blank.grab();
}

double unixSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

}  // namespace

StartWindow::StartWindow() : QSplashScreen(blankPixmap())
{
    setFixedSize(600, 450);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    angle = 0;
    text_offset = 0;
    main_text = QStringLiteral("Kivaro");

    type_timer = new QTimer(this);
    connect(type_timer, &QTimer::timeout, this, &StartWindow::update_typewriter);
    type_timer->start(150);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &StartWindow::update_animation);
    timer->start(30);
}

void StartWindow::update_animation()
{
    // A full turn takes 90 ticks, about 2.7 s; the title wave needs 72.
    angle = (angle + 4) % 360;
    text_offset = (text_offset + 5) % 360;
    update();
}

void StartWindow::update_typewriter()
{
    // Counted in code points, so a surrogate pair is never cut. For `Kivaro` the sixth tick, at
    // about 900 ms, completes the prefix and the seventh stops the timer.
    const QVector<uint> chars = main_text.toUcs4();
    if (char_index < chars.size()) {
        display_text = QString::fromUcs4(chars.constData(), char_index + 1);
        ++char_index;
        update();
    } else {
        type_timer->stop();
    }
}

void StartWindow::paintEvent(QPaintEvent*)
{
    if (width() == 0 || height() == 0) return;
    QPainter painter(this);
    kiv::SplashFrame frame;
    frame.size = size();
    frame.angle = angle;
    frame.text_offset = text_offset;
    frame.main_text = main_text;
    frame.wall_clock = unixSeconds();
    kiv::paintSplash(painter, frame);
}
