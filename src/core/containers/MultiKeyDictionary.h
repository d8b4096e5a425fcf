#pragma once

#include <unordered_map>

namespace KVN {

/// A dictionary addressed by two keys: `map[key1][key2] = value`. Indexing adds the inner map when it is missing.
template <class T1, class T2, class T3>
class MultiKeyDictionary : public std::unordered_map<T1, std::unordered_map<T2, T3>> {
public:
    [[nodiscard]] bool ContainsKey(const T1& key1, const T2& key2) const { return Find(key1, key2) != nullptr; }

    bool TryGetValue(const T1& key1, const T2& key2, T3& val) const {
        const T3* found = Find(key1, key2);
        val = found ? *found : T3();
        return found != nullptr;
    }

    /// An inner map goes with its last entry.
    bool Remove(const T1& key1, const T2& key2) {
        const auto inner = this->find(key1);
        if (inner == this->end()) {
            return false;
        }
        // Outlives the removal, in case its destructor comes back to this map.
        const auto removed = inner->second.extract(key2);
        if (removed && inner->second.empty()) {
            this->erase(inner);
        }
        return !removed.empty();
    }

private:
    const T3* Find(const T1& key1, const T2& key2) const {
        const auto inner = this->find(key1);
        if (inner == this->end()) {
            return nullptr;
        }
        const auto found = inner->second.find(key2);
        return found != inner->second.end() ? &found->second : nullptr;
    }
};

} // namespace KVN
