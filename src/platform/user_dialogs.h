#pragma once
// The one seam through which the program asks the user anything: message boxes, Yes/No
// questions, file dialogs, item choices. Tests install a scripted implementation
// (tests/support/scripted_dialogs.h) so that no test ever blocks on a modal box.
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class QWidget;

namespace kiv {

class UserDialogs {
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~UserDialogs() = default;

    // A modal message box with one OK button.
    virtual void message(QWidget* parent, Icon icon, const QString& title, const QString& text) = 0;
    // A modal box with the standard buttons Yes and No; true only for Yes (closing the box is No).
    virtual bool askYesNo(QWidget* parent, Icon icon, const QString& title, const QString& text,
                          bool defaultIsYes) = 0;
    // The chosen path, or the empty text when the user cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                    const QString& filter) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    // One item of a fixed, non-editable list, `current` preselected; no value when cancelled.
    virtual std::optional<QString> getItem(QWidget* parent, const QString& title, const QString& label,
                                           const QStringList& items, int current);

    // The implementation in force; Qt's own boxes unless a test installed another.
    static UserDialogs& current();
    // Takes no ownership; nullptr restores Qt's boxes.
    static void install(UserDialogs* dialogs);
};

// Shorthands for the common boxes.
void showInformation(QWidget* parent, const QString& title, const QString& text);
void showWarning(QWidget* parent, const QString& title, const QString& text);
void showCritical(QWidget* parent, const QString& title, const QString& text);

// The user-facing text of an exception: an Error's message, another exception's what().
QString describeException(std::exception_ptr e);

// Runs `action`; any exception that escapes it becomes a critical "错误" box, so that no
// exception ever leaves a Qt slot. Returns false when it caught one.
template <class F>
bool guarded(QWidget* parent, F&& action);

}  // namespace kiv

#include "platform/user_dialogs_impl.h"
