#pragma once

#include "base/OrderedMap.h"
#include "base/text/Strings.h"
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace KVN::ResourceManagement {

template <class V>
using IgnoreCaseMap = Base::OrderedMap<std::string, V, Base::IgnoreCaseHash, Base::IgnoreCaseEqual>;

/// Stores every pair of `from` in `to`, replacing the value of a key that is there.
template <class Map>
void MergeDictionaryByKey(const Map& from, Map& to) {
    for (const auto& [key, value] : from) {
        to.Set(key, value);
    }
}

enum class KeyComparison { Exact, IgnoreCase };

/// A Base::OrderedMap with text keys whose comparison is chosen when it is made.
template <class V>
class TextMap {
public:
    using Entries = Base::OrderedMap<std::string, V>;
    using key_type = std::string;
    using const_iterator = typename Entries::const_iterator;

    explicit TextMap(KeyComparison comparison = KeyComparison::Exact) {
        if (comparison == KeyComparison::IgnoreCase) {
            m_Map = IgnoreCaseMap<V>();
        }
    }

    [[nodiscard]] KeyComparison Comparison() const noexcept {
        return std::holds_alternative<Entries>(m_Map) ? KeyComparison::Exact : KeyComparison::IgnoreCase;
    }
    [[nodiscard]] size_t size() const { return static_cast<size_t>(end() - begin()); }
    [[nodiscard]] bool empty() const { return begin() == end(); }
    [[nodiscard]] const_iterator begin() const {
        return std::visit([](auto& map) { return map.begin(); }, m_Map);
    }
    [[nodiscard]] const_iterator end() const {
        return std::visit([](auto& map) { return map.end(); }, m_Map);
    }
    [[nodiscard]] const V* Find(std::string_view key) const {
        return std::visit([&](auto& map) { return map.Find(key); }, m_Map);
    }

    void Set(std::string key, V value) {
        std::visit([&](auto& map) { map.Set(std::move(key), std::move(value)); }, m_Map);
    }
    /// Throws ArgumentException when the key is present.
    void Add(std::string key, V value) {
        std::visit([&](auto& map) { map.Add(std::move(key), std::move(value)); }, m_Map);
    }
    bool Remove(std::string_view key) {
        return std::visit([&](auto& map) { return map.Remove(key); }, m_Map);
    }
    void Clear() {
        std::visit([](auto& map) { map.Clear(); }, m_Map);
    }

private:
    std::variant<Entries, IgnoreCaseMap<V>> m_Map;
};

/// Asset paths by address.
class AddressableNames : public TextMap<std::string> {
public:
    using TextMap::TextMap;

    /// The other map's paths win.
    void Merge(const AddressableNames* other);
};

/// Groups of addresses by key. A group that this map creates compares its addresses as the map does its keys.
class Address : public TextMap<std::shared_ptr<AddressableNames>> {
public:
    using TextMap::Add;
    using TextMap::TextMap;

    [[nodiscard]] std::optional<std::string> Get(std::string_view key, std::string_view address) const;
    void Add(std::string_view key, std::string address, std::string path);
    void Merge(const Address* other);

private:
    AddressableNames& GetOrCreateGroup(std::string_view key);
};

} // namespace KVN::ResourceManagement
