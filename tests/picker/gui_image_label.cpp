// The bill image view on the real widget: where the image is shown, what a press reports,
// where the markers are painted.
#include "picker/image_label.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a shown ImageLabel with mouse presses and reads back its scale, offset and pixmaps. View
// couples the label with a spy on its clicked signal, and press() turns one press and release into
// the reported image position or nothing. The images are plain white, so a painted marker shows by
// its colour. Presses are in view pixels, reports and marker places in image pixels, and
// current_pixmap in scaled pixels without the offset.
QPixmap plain(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::white);
    return p;
}

struct View {
    ImageLabel label;
    QSignalSpy spy{&label, &ImageLabel::clicked};

    View(int w, int h)
    {
        label.resize(w, h);
        label.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&label));
        // Showing a window can change its size, and the expected scales hold only for the exact
        // one.
        label.resize(w, h);
    }
    // The position a press reports, or none.
    std::optional<QPoint> press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        spy.clear();
        QTest::mousePress(&label, button, Qt::NoModifier, at);
        QTest::mouseRelease(&label, button, Qt::NoModifier, at);
        if (spy.isEmpty()) return std::nullopt;
        // The release must not report a second time.
        EXPECT_EQ(spy.size(), 1);
        return QPoint(spy[0][0].toInt(), spy[0][1].toInt());
    }
};

}  // namespace

TEST(ImageView, ScalesToFitCentredAndMapsPressesToImagePixels)
{
    struct Press {
        QPoint at;
        std::optional<QPoint> reported;
    };
    struct Case {
        QSize image, view;
        double scale;
        QPoint offset;
        QVector<Press> presses;
    };
    // The smaller ratio wins: min(800/1000, 300/500) = 0.6 shows 600 x 300, with (800 - 600) / 2 =
    // 100 free on each side. A press at x 699 gives 599 / 0.6 = 998.3, cut to 998; x 700 is
    // already past the image. In the second case 5 / 2.0 = 2.5 gives 2, so positions are cut, not
    // rounded.
    const Case cases[] = {
        {{1000, 500}, {800, 300}, 0.6, {100, 0},
         {{{100, 0}, QPoint(0, 0)}, {{699, 299}, QPoint(998, 498)}, {{99, 150}, std::nullopt}, {{700, 150}, std::nullopt}}},
        {{400, 200}, {800, 600}, 2.0, {0, 100}, {{{5, 105}, QPoint(2, 2)}, {{5, 50}, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.width());
        View v(c.view.width(), c.view.height());
        v.label.setPixmap(plain(c.image.width(), c.image.height()));
        EXPECT_DOUBLE_EQ(v.label.scale_factor, c.scale);
        EXPECT_EQ(v.label.offset, c.offset);
        for (const Press& p : c.presses) {
            SCOPED_TRACE(p.at.x());
            EXPECT_EQ(v.press(p.at), p.reported);
        }
    }
}

TEST(ImageView, OnlyALeftPressOnAnImageCounts)
{
    View v(800, 300);
    EXPECT_EQ(v.press({400, 150}), std::nullopt) << "no image yet";
    v.label.setPixmap(plain(1000, 500));
    EXPECT_EQ(v.press({400, 150}, Qt::RightButton), std::nullopt);
    EXPECT_EQ(v.press({400, 150}, Qt::MiddleButton), std::nullopt);
    EXPECT_EQ(v.press({400, 150}), QPoint(500, 250));
}

TEST(ImageView, MarkersArePaintedBesideTheirPointAndFollowAResize)
{
    View v(800, 300);
    v.label.setPixmap(plain(1000, 500));
    v.label.add_coord(QStringLiteral("temp_100_50"), 100, 50);
    const QImage shown = v.label.current_pixmap.toImage();
    EXPECT_EQ(shown.size(), QSize(600, 300));
    // 100 * 0.6 + 2 = 62 and 50 * 0.6 + 2 = 32.
    EXPECT_EQ(shown.pixelColor(62, 32), QColor(Qt::red)) << "the dot sits two pixels right of and below the point";
    EXPECT_NE(shown.pixelColor(60, 30), QColor(Qt::red)) << "not on the point itself";
    int redInText = 0;
    for (int x = 65; x < 110; ++x)
        for (int y = 35; y <= 45; ++y) redInText += shown.pixelColor(x, y).red() > 200 && shown.pixelColor(x, y).green() < 150;
    EXPECT_GT(redInText, 10) << "the text 100,50 stands on the baseline at (65, 45)";
    EXPECT_TRUE(v.label.original_pixmap.toImage().pixelColor(62, 32) == QColor(Qt::white)) << "the original stays clean";

    v.label.resize(500, 400);
    // min(500/1000, 400/500) = 0.5 shows 500 x 250, so (400 - 250) / 2 = 75 is free above. The
    // marked point moves to (50, 25) and its dot to (52, 27).
    EXPECT_DOUBLE_EQ(v.label.scale_factor, 0.5);
    EXPECT_EQ(v.label.offset, QPoint(0, 75));
    EXPECT_EQ(v.label.current_pixmap.toImage().pixelColor(52, 27), QColor(Qt::red));
    EXPECT_EQ(v.press({50, 100}), QPoint(100, 50));

    v.label.clear_coords();
    EXPECT_TRUE(v.label.coords.isEmpty());
    EXPECT_EQ(v.label.current_pixmap.toImage().pixelColor(52, 27), QColor(Qt::white));
}
