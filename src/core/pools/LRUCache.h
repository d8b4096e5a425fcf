#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"

#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KVN {

/// A map of limited size that makes room by evicting the least recently used key. Any thread.
template <class Key, class Value>
class LRUCache {
public:
    static constexpr int DefaultCapacity = 255;

    explicit LRUCache(int capacity = DefaultCapacity) : m_Capacity(capacity < 1 ? DefaultCapacity : capacity) {}

    /// Marks the key used. For an absent key `value` becomes the default value.
    bool TryGet(const Key& key, Value& value) {
        const std::lock_guard lock(m_Lock);
        const Entry* entry = Touch(key);
        value = entry ? entry->second : Value();
        return entry != nullptr;
    }

    void Set(const Key& key, Value value) {
        const std::lock_guard lock(m_Lock);
        if (Entry* entry = Touch(key)) {
            std::swap(entry->second, value);
        } else if (std::ssize(m_Entries) < m_Capacity) {
            m_Entries.emplace_front(key, std::move(value));
            m_Index.emplace(key, m_Entries.begin());
        } else {
            ReplaceOldest(key, value);
        }
    }

    void Clear() {
        const std::lock_guard lock(m_Lock);
        m_Index.clear();
        std::list<Entry>().swap(m_Entries);
    }

    /// Visits the entries that are there now, in no particular order, under the lock. The action may use the cache.
    void ForEach(const std::function<void(const Key&, const Value&)>& action) {
        if (!action) {
            throw Base::ArgumentNullException("action");
        }
        const std::lock_guard lock(m_Lock);
        for (const auto& [key, value] : std::vector<Entry>(m_Entries.begin(), m_Entries.end())) {
            action(key, value);
        }
    }

private:
    using Entry = std::pair<Key, Value>;

    Entry* Touch(const Key& key) {
        const auto found = m_Index.find(key);
        if (found == m_Index.end()) {
            return nullptr;
        }
        m_Entries.splice(m_Entries.begin(), m_Entries, found->second);
        return &m_Entries.front();
    }

    // Reuses both nodes of the evicted key, and leaves its value in `value`.
    void ReplaceOldest(const Key& key, Value& value) {
        m_Entries.splice(m_Entries.begin(), m_Entries, std::prev(m_Entries.end()));
        Entry& entry = m_Entries.front();
        auto node = m_Index.extract(entry.first);
        node.key() = entry.first = key;
        m_Index.insert(std::move(node));
        std::swap(entry.second, value);
    }

    std::recursive_mutex m_Lock;
    int m_Capacity;
    std::list<Entry> m_Entries; // Most recently used first.
    std::unordered_map<Key, typename std::list<Entry>::iterator, Base::KeyHash<Key>, std::equal_to<>> m_Index;
};

} // namespace KVN
