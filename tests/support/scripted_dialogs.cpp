/*
 * Each dialog call fills a ShownBox, appends it to shown, runs onShow if one is set, and only then
 * takes any reply from a queue. Nothing here waits for input, so a call returns as soon as the
 * hook does. Save and open dialogs draw on the same fileAnswers queue, so a script must list its
 * paths in the order the two kinds appear.
 */
#include "scripted_dialogs.h"

namespace kivtest {

void ScriptedDialogs::message(QWidget* parent, Icon icon, const QString& title, const QString& text)
{
    ShownBox b;
    b.parent = parent;
    b.icon = icon;
    b.title = title;
    b.text = text;
    b.kind = QStringLiteral("message");
    shown << b;
    // The hook gets the local b, not the element in shown, so its reference stays valid if it
    // opens another box and the list grows.
    if (onShow) onShow(b);
}

bool ScriptedDialogs::askYesNo(QWidget* parent, Icon icon, const QString& title, const QString& text, bool defaultIsYes)
{
    ShownBox b;
    b.parent = parent;
    b.icon = icon;
    b.title = title;
    b.text = text;
    b.question = true;
    b.defaultIsYes = defaultIsYes;
    b.kind = QStringLiteral("question");
    shown << b;
    if (onShow) onShow(b);
    // Read after onShow, so the hook can still enqueue the reply; defaultIsYes is recorded but
    // does not affect it.
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
}

QString ScriptedDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                         const QString& filter)
{
    ShownBox b;
    b.parent = parent;
    b.icon = Icon::Question;
    b.kind = QStringLiteral("save");
    b.caption = caption;
    b.proposed = proposed;
    b.filter = filter;
    shown << b;
    if (onShow) onShow(b);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    ShownBox b;
    b.parent = parent;
    b.icon = Icon::Question;
    b.kind = QStringLiteral("open");
    b.caption = caption;
    b.proposed = dir;
    b.filter = filter;
    shown << b;
    if (onShow) onShow(b);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

std::optional<QString> ScriptedDialogs::getItem(QWidget* parent, const QString& title, const QString& label,
                                                const QStringList& items, int current)
{
    ShownBox b;
    b.parent = parent;
    b.icon = Icon::Question;
    b.kind = QStringLiteral("item");
    b.title = title;
    b.text = label;
    b.items = items;
    b.current = current;
    shown << b;
    if (onShow) onShow(b);
    const QString answer = itemAnswers.isEmpty() ? QString() : itemAnswers.dequeue();
    // The reply is not checked against items, so a script can return a text the list did not
    // offer.
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    // Selects by kind, because questions and item choices fill text too.
    for (const ShownBox& b : shown)
        if (b.kind == QLatin1String("message")) out << b.text;
    return out;
}

}  // namespace kivtest
