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

/// A static of a type with a constexpr constructor that is made before any dynamic initialisation and never
/// destroyed, for a class's static members that threads may still use during exit.
///
///     static constinit inline Lasting<State> s_State;
template <class T>
class Lasting {
public:
    constexpr Lasting() : m_Value() {}
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;
    ~Lasting() {} // NOLINT(modernize-use-equals-default): a defaulted one would destroy the value.

    [[nodiscard]] constexpr T& operator*() noexcept { return m_Value; }
    [[nodiscard]] constexpr T* operator->() noexcept { return &m_Value; }

private:
    union {
        T m_Value;
    };
};

} // namespace Base
