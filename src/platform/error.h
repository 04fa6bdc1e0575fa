#pragma once
// The one error type of the cores: it carries the text the user is shown.
#include <QString>
#include <stdexcept>

namespace kiv {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace kiv
