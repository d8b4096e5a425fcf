#pragma once

#include "sdk/core/log/LogUtil.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace NYX {

/// The first answer to one request, whichever path gives it: Take is true once, on any thread, for every copy.
class FirstAnswer {
public:
    [[nodiscard]] bool Take() const noexcept { return !m_Taken->exchange(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_Taken = std::make_shared<std::atomic<bool>>(false);
};

/// Wraps a callback so that it runs at most once, whichever path answers first; copies share the one answer. A later
/// answer is dropped, and logged when `what` names the request. An empty callback stays silent. Any thread.
template <class... Args>
[[nodiscard]] std::function<void(Args...)> AnswerOnce(std::function<void(Args...)> callback,
                                                      const char* what = nullptr) {
    return [callback = std::move(callback), first = FirstAnswer(), what](Args... args) {
        if (!first.Take()) {
            if (what) {
                NYX_WARNING(std::string("Dropped a second answer of ") + what);
            }
            return;
        }
        if (callback) {
            callback(std::forward<Args>(args)...);
        }
    };
}

} // namespace NYX
