#pragma once
// A UserDialogs that records every box and answers from a script, so tests can check
// titles and texts and never block on a modal box.
#include "platform/user_dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

namespace kivtest {

struct ShownBox {
    kiv::UserDialogs::Icon icon = kiv::UserDialogs::Icon::Information;
    QString title;
    QString text;
    bool question = false;
    bool defaultIsYes = false;
    QString caption;  // file dialogs
    QStringList items;  // item choices
    int current = -1;
    QString proposed;
    QString filter;
    QString kind;  // "message", "question", "save", "open", "item"
    QWidget* parent = nullptr;  // the window the box or dialog was given
};

class ScriptedDialogs : public kiv::UserDialogs {
public:
    ScriptedDialogs() { kiv::UserDialogs::install(this); }
    ~ScriptedDialogs() override { kiv::UserDialogs::install(nullptr); }

    // Answers are taken in order; a question without a scripted answer is answered No,
    // a file dialog without one is cancelled.
    QQueue<bool> yesNoAnswers;
    QQueue<QString> fileAnswers;
    // Item choices; an empty text cancels, and so does a choice without a scripted answer.
    QQueue<QString> itemAnswers;
    // Called while a box is "open" (for checks of what the window shows meanwhile).
    std::function<void(const ShownBox&)> onShow;

    QList<ShownBox> shown;

    void message(QWidget*, Icon icon, const QString& title, const QString& text) override;
    bool askYesNo(QWidget*, Icon icon, const QString& title, const QString& text, bool defaultIsYes) override;
    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposed, const QString& filter) override;
    QString getOpenFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    std::optional<QString> getItem(QWidget*, const QString& title, const QString& label, const QStringList& items,
                                   int current) override;

    // Texts of the message boxes (not questions or file dialogs), in order.
    QStringList messageTexts() const;
    const ShownBox& last() const { return shown.last(); }
};

}  // namespace kivtest
