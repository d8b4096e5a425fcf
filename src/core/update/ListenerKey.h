#pragma once

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace KVN {

/// Names a registration: a text, compared by content, or an object, compared by address. It owns no object.
class ListenerKey {
public:
    ListenerKey() noexcept = default;
    ListenerKey(std::nullptr_t) noexcept {}
    ListenerKey(std::string name) noexcept : m_Key(std::move(name)) {}
    ListenerKey(std::string_view name) : m_Key(std::string(name)) {}
    ListenerKey(const char* name) : ListenerKey(name ? ListenerKey(std::string(name)) : ListenerKey()) {}

    template <class T>
        requires std::is_class_v<T>
    ListenerKey(const T* object) noexcept {
        // The whole object's address, so that it is one key through whichever base it is seen.
        if constexpr (std::is_polymorphic_v<T>) {
            m_Key = dynamic_cast<const void*>(object);
        } else {
            m_Key = static_cast<const void*>(object);
        }
    }
    template <class T>
    ListenerKey(const std::shared_ptr<T>& object) noexcept : ListenerKey(object.get()) {}

    [[nodiscard]] bool IsNull() const noexcept { return *this == ListenerKey(); }
    /// For log lines: the text, or the object's address.
    [[nodiscard]] std::string ToString() const {
        const std::string* name = std::get_if<std::string>(&m_Key);
        return name ? *name : fmt::format("{}", std::get<const void*>(m_Key));
    }

    friend bool operator==(const ListenerKey&, const ListenerKey&) = default;

    struct Hash {
        size_t operator()(const ListenerKey& key) const noexcept { return std::hash<Key>()(key.m_Key); }
    };

private:
    using Key = std::variant<const void*, std::string>;

    Key m_Key;
};

} // namespace KVN
