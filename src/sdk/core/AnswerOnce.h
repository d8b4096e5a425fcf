#pragma once

#include "sdk/core/log/LogUtil.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace NYX {

/// Calls `callback` with the arguments when there is one: a request may come without a callback.
template <class Callback, class... Args>
void AnswerIfAny(const Callback& callback, Args&&... args) {
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
}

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
        AnswerIfAny(callback, std::forward<Args>(args)...);
    };
}

/// The callback of the one request of its kind under way, which a new request takes over. A wrapper that answers
/// twice reaches the caller once: taking the callback ends the wait, and a later answer finds nobody waiting. Not
/// locked: its owner keeps it on one thread, or under its own lock.
template <class Callback>
class PendingAnswer {
public:
    void Keep(Callback callback) {
        m_Callback = std::move(callback);
        m_Waiting = true;
    }
    [[nodiscard]] bool Waiting() const noexcept { return m_Waiting; }
    /// The kept callback, once; empty when nobody waits or the request came without one.
    [[nodiscard]] Callback Take() {
        m_Waiting = false;
        return std::exchange(m_Callback, nullptr);
    }

private:
    Callback m_Callback;
    bool m_Waiting = false;
};

} // namespace NYX
