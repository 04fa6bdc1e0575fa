/*
 * Runs an action inside a catch-all whose handler turns the current exception into a critical
 * message box.
 */
#pragma once
#include "platform/error.h"

#include <exception>

namespace kiv {

template <class F>
bool guarded(QWidget* parent, F&& action)
{
    try {
        action();
        return true;
    } catch (...) {
        showCritical(parent, QStringLiteral("错误"), describeException(std::current_exception()));
    }
    return false;
}

}  // namespace kiv
