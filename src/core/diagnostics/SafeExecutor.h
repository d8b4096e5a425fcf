#pragma once

#include "platform/engine/Log.h"

#include <type_traits>
#include <utility>

namespace KVN::SafeExecutor {

/// Skips an empty callback, and logs what one throws.
template <class Callback, class... Args>
void SafeInvoke(const Callback& callback, Args&&... args) noexcept {
    if constexpr (std::is_constructible_v<bool, const Callback&>) {
        if (!static_cast<bool>(callback)) {
            return;
        }
    }
    Engine::LogExceptions([&] { callback(std::forward<Args>(args)...); });
}

} // namespace KVN::SafeExecutor
