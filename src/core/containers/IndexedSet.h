#pragma once

#include <unordered_map>
#include <vector>

namespace KVN {

/// A set that is walked in the order of insertion. Any change invalidates its iterators.
template <class T>
class IndexedSet {
public:
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Items.size()); }
    [[nodiscard]] bool Contains(const T& item) const { return m_Indices.contains(item); }
    [[nodiscard]] auto begin() const noexcept { return m_Items.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_Items.end(); }

    /// Both say whether the set changed.
    bool AddUnique(const T& item) {
        const bool added = m_Indices.try_emplace(item, Count()).second;
        if (added) {
            m_Items.push_back(item);
        }
        return added;
    }

    bool Remove(const T& item) {
        const auto removed = m_Indices.extract(item);
        if (!removed) {
            return false;
        }
        for (auto later = m_Items.erase(m_Items.begin() + removed.mapped()); later != m_Items.end(); ++later) {
            --m_Indices.at(*later);
        }
        return true;
    }

private:
    std::vector<T> m_Items;
    std::unordered_map<T, int> m_Indices;
};

} // namespace KVN
