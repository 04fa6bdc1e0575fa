#pragma once
// The warning that lists the rows an import leaves out.
#include <QString>
#include <QStringList>

namespace kiv {

// `intro`, a line break, the first `cap` messages one a line, then, when there are more,
// "\n...还有{k}个错误未显示！".
QString cappedWarningText(const QString& intro, const QStringList& messages, int cap);

}  // namespace kiv
