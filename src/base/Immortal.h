#pragma once

#include <new>
#include <utility>

namespace Base {

/// A function-local static that is never destroyed, so threads and other statics may still use it during exit.
///
///     State& Get() { static Immortal<State> s_State; return *s_State; }
template <class T>
class Immortal {
public:
    template <class... Args>
    explicit Immortal(Args&&... args) {
        new (m_Storage) T(std::forward<Args>(args)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    [[nodiscard]] T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(m_Storage)); }
    [[nodiscard]] T* operator->() noexcept { return &**this; }

private:
    alignas(T) unsigned char m_Storage[sizeof(T)];
};

} // namespace Base
