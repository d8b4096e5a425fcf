#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace NYX {

/// A callback that passes on only its first answer, for outside SDKs and Java listeners that may answer a request
/// twice. Copies share the one answer. Any thread.
template <class... Args>
[[nodiscard]] std::function<void(Args...)> Once(std::function<void(Args...)> cb) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [cb = std::move(cb), answered](Args... args) {
        if (!answered->exchange(true) && cb) {
            cb(std::forward<Args>(args)...);
        }
    };
}

} // namespace NYX
