#pragma once

#include <memory>
#include <utility>

namespace KVN {

/// A value that its holders share: copies of a RefValue read and write the same one, and compare equal.
template <class T>
class RefValue {
public:
    RefValue(T value = T()) : m_Value(std::make_shared<T>(std::move(value))) {}
    // Declared so that a move copies, and no holder is ever left without its value.
    RefValue(const RefValue&) = default;
    RefValue& operator=(const RefValue&) = default;

    [[nodiscard]] T& Value() const noexcept { return *m_Value; }
    void SetValue(T value) const { *m_Value = std::move(value); }
    operator T() const { return *m_Value; }

    friend bool operator==(const RefValue&, const RefValue&) = default;

private:
    std::shared_ptr<T> m_Value;
};

} // namespace KVN
