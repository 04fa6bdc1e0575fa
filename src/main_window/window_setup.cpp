/*
 * Computes the window's start rectangle and builds the header and version texts from plain
 * arguments, touching no widget.
 */
#include "main_window/window_setup.h"

#include "tables/kiv_w.h"

namespace kiv {

QRect windowGeometryFor(const QRect& available)
{
    // An available area of 1920 x 1040 gives 1280 x 693, because the cast drops the fraction of
    // 693.33.
    const int width = static_cast<int>(2.0 * available.width() / 3.0);
    const int height = static_cast<int>(2.0 * available.height() / 3.0);
    QRect window(0, 0, width, height);
    // QRect centres, as a top-level widget's move() expects for its own rect().
    window.moveTopLeft(available.center() - window.center());
    return window;
}

QString headerText(bool logoPresent)
{
    // Without a logo a single blank stands in its place before the title.
    return (logoPresent ? QStringLiteral("<img src='ico/png.png' width='20' height='20'/>") : QStringLiteral(" ")) +
           QStringLiteral("Kivaro");
}

QString versionText(bool withContact)
{
    if (withContact)
        return QStringLiteral("★mereth:") + CONTACT_TEXT + QStringLiteral("☆version:Z") + BBH + QStringLiteral("★");
    return QStringLiteral("★mereth☆version:Z") + BBH + QStringLiteral("★");
}

}  // namespace kiv
