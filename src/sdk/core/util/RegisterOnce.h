#pragma once

#include "base/Immortal.h"

#include <atomic>
#include <memory>
#include <utility>

namespace NYX {

namespace Detail {
/// The instance that RegisterOnce made for a family, null before it.
template <class Family, class T>
inline constinit std::atomic<T*> s_Registered{nullptr};
} // namespace Detail

/// Makes the one instance of a channel from `args` and registers it with its family's registry, `Family::Register`,
/// the first time only, so that a second start of the SDK finds it there. The instance lives until the process ends,
/// since the registry and the channel's own callbacks may still reach it while the process exits.
template <class Family, class T, class... Args>
T& RegisterOnce(Args&&... args) {
    static Base::Immortal<std::shared_ptr<T>> s_Channel([&] {
        auto channel = std::make_shared<T>(std::forward<Args>(args)...);
        Family::Register(channel);
        Detail::s_Registered<Family, T>.store(channel.get(), std::memory_order_release);
        return channel;
    }());
    return **s_Channel;
}

/// The instance that RegisterOnce made, or null while it has made none. Any thread.
template <class Family, class T>
[[nodiscard]] T* RegisteredInstance() noexcept {
    return Detail::s_Registered<Family, T>.load(std::memory_order_acquire);
}

} // namespace NYX
