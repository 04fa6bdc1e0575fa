#pragma once
#include "tables/error.h"

#include <exception>

namespace kiv {

template <class F>
bool guarded(QWidget* parent, F&& action)
{
    try {
        action();
        return true;
    } catch (const Error& e) {
        showCritical(parent, QStringLiteral("错误"), e.message());
    } catch (const std::exception& e) {
        showCritical(parent, QStringLiteral("错误"), QString::fromUtf8(e.what()));
    } catch (...) {
        showCritical(parent, QStringLiteral("错误"), QStringLiteral("未知错误"));
    }
    return false;
}

}  // namespace kiv
