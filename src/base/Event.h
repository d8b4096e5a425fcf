#pragma once

#include "base/Delegate.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Base {

template <class Signature>
class Multicast;

/// An ordered list of handlers. Any thread may add, remove and raise. A raise walks the list as it stood when the
/// raise began, allocates nothing, and survives a handler that destroys the event. An exception ends the raise.
template <class R, class... Args>
class Multicast<R(Args...)> {
public:
    using Handler = Delegate<R(Args...)>;
    using HandlerList = std::shared_ptr<const std::vector<Handler>>;

    constexpr Multicast() noexcept = default;
    Multicast(const Multicast& other) : m_Handlers(other.Snapshot()) {}
    Multicast& operator=(const Multicast& other) {
        Exchange(other.Snapshot());
        return *this;
    }

    /// Appends the handler, also when it is there already. An empty one is ignored.
    void Add(Handler handler) {
        if (handler) {
            Edit([&](std::vector<Handler>& handlers) { handlers.push_back(std::move(handler)); });
        }
    }

    /// Removes the last handler equal to this one, if any.
    void Remove(const Handler& handler) {
        Edit([&](std::vector<Handler>& handlers) {
            if (const auto found = std::find(handlers.rbegin(), handlers.rend(), handler); found != handlers.rend()) {
                handlers.erase(std::next(found).base());
            }
        });
    }

    /// Remove, then Add: subscribing again does not double the handler.
    void AddOnce(Handler handler) {
        Remove(handler);
        Add(std::move(handler));
    }

    void Clear() { Exchange(nullptr); }

    [[nodiscard]] size_t Count() const {
        const HandlerList handlers = Snapshot();
        return handlers ? handlers->size() : 0;
    }
    [[nodiscard]] bool Empty() const { return Count() == 0; }

    /// The handlers as they stand, for callers that guard each call; null when there never were any.
    [[nodiscard]] HandlerList Snapshot() const {
        const std::lock_guard lock(m_Mutex);
        return m_Handlers;
    }

    /// Calls every handler in order and answers the last one's result (a default value when there is none).
    R Raise(Args... args) const {
        const HandlerList handlers = Snapshot();
        if constexpr (std::is_void_v<R>) {
            for (size_t i = 0; handlers && i < handlers->size(); ++i) {
                (*handlers)[i].CallUnpinned(args...);
            }
        } else {
            R result{};
            for (size_t i = 0; handlers && i < handlers->size(); ++i) {
                if (!(*handlers)[i].Expired()) {
                    result = (*handlers)[i].CallUnpinned(args...);
                }
            }
            return result;
        }
    }

private:
    // Returns the old list so that its handlers are destroyed outside the lock.
    HandlerList Exchange(HandlerList handlers) {
        const std::lock_guard lock(m_Mutex);
        m_Handlers.swap(handlers);
        return handlers;
    }

    template <class Change>
    void Edit(Change change) {
        HandlerList previous;
        const std::lock_guard lock(m_Mutex);
        auto handlers = m_Handlers ? *m_Handlers : std::vector<Handler>();
        std::erase_if(handlers, [](const Handler& handler) { return handler.Expired(); });
        change(handlers);
        previous = std::exchange(m_Handlers, std::make_shared<const std::vector<Handler>>(std::move(handlers)));
    }

    mutable std::mutex m_Mutex;
    HandlerList m_Handlers;
};

template <class... Args>
using Event = Multicast<void(Args...)>;

} // namespace Base
