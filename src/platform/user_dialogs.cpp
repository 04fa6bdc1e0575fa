/*
 * Keeps message boxes, questions and pickers behind one replaceable object. The show functions ask
 * UserDialogs::current() anew on each call, so an install takes effect from the next box on; with
 * nothing installed the call goes to a QtDialogs object created at first use. The installed
 * pointer is plain shared state without locking or ownership, so its target must stay alive until
 * another pointer or nullptr replaces it.
 */
#include "platform/user_dialogs.h"

#include "platform/error.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kiv {
namespace {

class QtDialogs : public UserDialogs {
public:
    void message(QWidget* parent, Icon icon, const QString& title, const QString& text) override
    {
        QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, parent);
        box.exec();
    }

    bool askYesNo(QWidget* parent, Icon icon, const QString& title, const QString& text, bool defaultIsYes) override
    {
        QMessageBox box(toQt(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(defaultIsYes ? QMessageBox::Yes : QMessageBox::No);
        // Compared with Yes, so that any other result counts as a refusal.
        return box.exec() == QMessageBox::Yes;
    }

    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }

    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }

private:
    static QMessageBox::Icon toQt(Icon icon)
    {
        switch (icon) {
        case Icon::Information: return QMessageBox::Information;
        case Icon::Warning: return QMessageBox::Warning;
        case Icon::Critical: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        }
        // Reached only by a value outside the enumerators; without a default label the compiler
        // can point out a new enumerator left unhandled.
        return QMessageBox::NoIcon;
    }
};

QtDialogs& qtDialogs()
{
    static QtDialogs d;
    return d;
}

UserDialogs* installed = nullptr;

}  // namespace

std::optional<QString> UserDialogs::getItem(QWidget* parent, const QString& title, const QString& label,
                                            const QStringList& items, int current)
{
    bool ok = false;
    // After a cancel the call can still return an item's text, so only ok tells a choice from a
    // refusal.
    const QString item = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok) return std::nullopt;
    return item;
}

UserDialogs& UserDialogs::current()
{
    return installed ? *installed : qtDialogs();
}

void UserDialogs::install(UserDialogs* dialogs)
{
    installed = dialogs;
}

QString describeException(std::exception_ptr e)
{
    try {
        // Rethrowing is the way to reach the type behind the pointer, which must not be null. The
        // handlers are tried in order, so an Error gives its own message before what() is
        // considered.
        std::rethrow_exception(e);
    } catch (const Error& err) {
        return err.message();
    } catch (const std::exception& err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

void showInformation(QWidget* parent, const QString& title, const QString& text)
{
    UserDialogs::current().message(parent, UserDialogs::Icon::Information, title, text);
}

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    UserDialogs::current().message(parent, UserDialogs::Icon::Warning, title, text);
}

void showCritical(QWidget* parent, const QString& title, const QString& text)
{
    UserDialogs::current().message(parent, UserDialogs::Icon::Critical, title, text);
}

}  // namespace kiv
