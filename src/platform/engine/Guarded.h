#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace Engine {

/// A value that any thread may read or change, one at a time.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_Value(std::move(value)) {}

    /// A copy of what `select`, a member pointer or a function, picks from the value.
    template <class Select = std::identity>
    [[nodiscard]] auto Read(Select select = {}) const {
        const std::lock_guard lock(m_Mutex);
        return std::invoke(select, m_Value);
    }

    template <class Change>
    void Edit(Change change) {
        const std::lock_guard lock(m_Mutex);
        change(m_Value);
    }

    template <class Field>
    void Set(Field T::* field, Field value) {
        Edit([&](T& whole) { whole.*field = std::move(value); });
    }

    /// Replaces the whole value and answers the old one, which is thus destroyed outside the lock.
    T Set(T value) {
        const std::lock_guard lock(m_Mutex);
        return std::exchange(m_Value, std::move(value));
    }

private:
    mutable std::mutex m_Mutex;
    T m_Value;
};

} // namespace Engine
