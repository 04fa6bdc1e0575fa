/*
 * Builds an import warning of limited length: 12 messages with a cap of 10 leave 2 reported as not
 * shown.
 */
#include "reference/import_messages.h"

namespace kiv {

QString cappedWarningText(const QString& intro, const QStringList& messages, int cap)
{
    QString text = intro + QLatin1Char('\n') + messages.mid(0, cap).join(QLatin1Char('\n'));
    if (messages.size() > cap) text += QStringLiteral("\n...还有%1个错误未显示！").arg(messages.size() - cap);
    return text;
}

}  // namespace kiv
