#pragma once
// The text of the tutorial page: rich text whose pictures lie in manual_img/ of the
// working folder.
#include <QString>

namespace kiv {

const QString& tutorialHtml();

}  // namespace kiv
