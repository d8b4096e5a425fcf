#pragma once

#include "base/Immortal.h"
#include "sdk/core/runtime/RunState.h"

#include <memory>
#include <mutex>
#include <utility>

namespace NYX {

namespace Detail {

/// The instance that RegisterOnce made for a family, null before it.
template <class T>
struct Registered {
    std::mutex Mutex;
    std::shared_ptr<T> Instance;
};

/// A family whose registry is run state says so with `static constexpr bool RenewedWithRun = true;`.
template <class Family>
concept RenewedWithRun = Family::RenewedWithRun;

template <class Family, class T>
Registered<T>& RegisteredOf() {
    if constexpr (RenewedWithRun<Family>) {
        static RunState<Registered<T>> s_Registered;
        return *s_Registered;
    } else {
        static Base::Immortal<Registered<T>> s_Registered;
        return *s_Registered;
    }
}

} // namespace Detail

/// Makes the one instance of a channel from `args` and registers it with its family's registry, `Family::Register`,
/// the first time only, so that a second start of the SDK finds it there. The instance is never destroyed while the
/// process exits, since the registry and the channel's own callbacks may still reach it then. A family whose registry
/// is run state (RenewedWithRun) has its channels made and registered afresh at the first call after ForgetRun, as the
/// first call of a new process would.
template <class Family, class T, class... Args>
T& RegisterOnce(Args&&... args) {
    Detail::Registered<T>& registered = Detail::RegisteredOf<Family, T>();
    const std::lock_guard lock(registered.Mutex);
    if (!registered.Instance) {
        auto channel = std::make_shared<T>(std::forward<Args>(args)...);
        Family::Register(channel);
        registered.Instance = std::move(channel);
    }
    return *registered.Instance;
}

/// The instance that RegisterOnce made, or null while it has made none. Any thread.
template <class Family, class T>
[[nodiscard]] T* RegisteredInstance() {
    Detail::Registered<T>& registered = Detail::RegisteredOf<Family, T>();
    const std::lock_guard lock(registered.Mutex);
    return registered.Instance.get();
}

} // namespace NYX
