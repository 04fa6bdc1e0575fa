#pragma once
// Pure pieces of the main window's run-time set-up, kept apart from the widgets so that
// they can be checked for any screen or file state.
#include <QRect>
#include <QString>

namespace kiv {

// Two thirds of the available area (each side cut to a whole number), centred in it.
QRect windowGeometryFor(const QRect& available);

// Header line: the 20 x 20 logo before the title when the logo file is there.
QString headerText(bool logoPresent);

// The two states of the version label; the second reveals CONTACT_TEXT.
QString versionText(bool withContact);

}  // namespace kiv
