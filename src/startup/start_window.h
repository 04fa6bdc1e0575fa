#pragma once
// The animated splash: frameless, translucent, on top, 600 x 450, drawn wholly by
// paintSplash. Its timer turns the two angles every 30 ms.
#include <QSplashScreen>
#include <QString>

class QTimer;

class StartWindow : public QSplashScreen {
    Q_OBJECT

public:
    StartWindow();

    int angle = 0;
    int text_offset = 0;
    QString main_text;
    QTimer* timer = nullptr;

    // The typed-out prefix of the title, one more character every 150 ms; not painted.
    QString display_text;
    int char_index = 0;
    QTimer* type_timer = nullptr;

public Q_SLOTS:
    void update_animation();
    void update_typewriter();

protected:
    void paintEvent(QPaintEvent* event) override;
};
