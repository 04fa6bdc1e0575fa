#pragma once
// Deleting the selected rows of a table view together with their stored rows.
#include <QString>
#include <functional>

class QTableWidget;
class QWidget;

namespace kiv {

// Asks, then deletes the selected rows of `bgk` and, for each, the first equal stored row of
// `file` that no other selected row has taken. The file is written before the view changes;
// a read or write failure throws Error and leaves view and file as they were. When some
// selected rows had no stored equal, the message says how many were deleted and `reload`
// (when given) shows the file again. Boxes have `parent` as parent.
void drop_selected_row(QWidget* parent, QTableWidget* bgk, const QString& file,
                       const std::function<void()>& reload = {});

}  // namespace kiv
