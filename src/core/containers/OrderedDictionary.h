#pragma once

#include "base/OrderedMap.h"

#include <algorithm>
#include <ranges>
#include <unordered_map>
#include <vector>

namespace KVN {

/// A dictionary whose keys have an order that can be read by position and rearranged. A position out of range reads as
/// the default value.
template <class K, class V>
class OrderedDictionary {
public:
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_list.size()); }
    /// Both are live views. The values are in no particular order.
    [[nodiscard]] const std::vector<K>& Keys() const noexcept { return m_list; }
    [[nodiscard]] auto Values() const { return std::views::values(m_dictionary); }

    /// Throws KeyNotFoundException.
    [[nodiscard]] const V& operator[](const K& key) const {
        const auto found = m_dictionary.find(key);
        if (found == m_dictionary.end()) {
            throw Base::KeyNotFoundException("The given key was not present in the dictionary.");
        }
        return found->second;
    }

    /// A present key keeps its place; a new one goes last.
    void Set(const K& key, V value) {
        if (m_dictionary.insert_or_assign(key, std::move(value)).second) {
            m_list.push_back(key);
        }
    }

    /// Throws ArgumentException, and changes nothing, when the key is present.
    void Add(const K& key, V value) {
        if (Contains(key)) {
            throw Base::ArgumentException("An item with the same key has already been added.");
        }
        Set(key, std::move(value));
    }

    /// Both exchange the key with the one at that end; the keys between stay where they are.
    bool PutLast(const K& key) { return SwapWith(key, Count() - 1); }
    bool PutFirst(const K& key) { return SwapWith(key, 0); }

    void Clear() {
        m_dictionary.clear();
        m_list.clear();
    }

    bool Remove(const K& key) {
        const int index = IndexOf(key);
        const bool present = InRange(index);
        RemoveByIndex(index);
        return present;
    }

    void RemoveByIndex(int index) {
        if (InRange(index)) {
            const K key = std::move(m_list[index]);
            m_list.erase(m_list.begin() + index);
            m_dictionary.erase(key);
        }
    }

    bool TryGetValue(const K& key, V& value) const {
        const auto found = m_dictionary.find(key);
        value = found != m_dictionary.end() ? found->second : V();
        return found != m_dictionary.end();
    }

    [[nodiscard]] bool Contains(const K& key) const { return m_dictionary.contains(key); }
    [[nodiscard]] K GetKeyByIndex(int index) const { return InRange(index) ? m_list[index] : K(); }
    [[nodiscard]] V GetValueByIndex(int index) const { return InRange(index) ? (*this)[m_list[index]] : V(); }
    [[nodiscard]] K GetFirstKey() const { return GetKeyByIndex(0); }
    [[nodiscard]] K GetLastKey() const { return GetKeyByIndex(Count() - 1); }
    [[nodiscard]] V GetLastValue() const { return GetValueByIndex(Count() - 1); }

private:
    bool InRange(int index) const noexcept { return index >= 0 && index < Count(); }
    int IndexOf(const K& key) const { return static_cast<int>(std::ranges::find(m_list, key) - m_list.begin()); }

    bool SwapWith(const K& key, int end) {
        const int index = IndexOf(key);
        if (InRange(index) && index != end) {
            std::swap(m_list[index], m_list[end]);
        }
        return InRange(index);
    }

    std::unordered_map<K, V> m_dictionary;
    std::vector<K> m_list;
};

} // namespace KVN
