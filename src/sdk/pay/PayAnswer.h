#pragma once

#include "sdk/core/log/LogUtil.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace NYX {

/// Wraps a callback so that it runs at most once, whichever path answers first; a later answer is logged and
/// dropped. An empty callback stays silent. Any thread.
template <class... Args>
[[nodiscard]] std::function<void(Args...)> AnswerOnce(std::function<void(Args...)> callback, const char* what) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [callback = std::move(callback), answered, what](Args... args) {
        if (answered->exchange(true)) {
            NYX_WARNING(std::string("Dropped a second answer of ") + what);
            return;
        }
        if (callback) {
            callback(std::forward<Args>(args)...);
        }
    };
}

} // namespace NYX
