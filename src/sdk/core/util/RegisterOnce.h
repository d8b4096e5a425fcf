#pragma once

#include <memory>

namespace NYX {

/// Registers the one instance of a channel with its family's registry, `Family::Register`, the first time only, so
/// that a second start of the SDK finds it there.
template <class Family, class T>
void RegisterOnce() {
    static const bool s_Registered = [] {
        Family::Register(std::make_shared<T>());
        return true;
    }();
    (void)s_Registered;
}

} // namespace NYX
