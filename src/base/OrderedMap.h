#pragma once

#include "base/Exception.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Base {

/// Hashes a key; text keys can be looked up by string_view without a copy.
template <class K>
struct KeyHash : std::hash<K> {};

template <>
struct KeyHash<std::string> {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>()(key); }
};

/// An unordered map with text keys that takes a string_view for lookups.
template <class V>
using StringMap = std::unordered_map<std::string, V, KeyHash<std::string>, std::equal_to<>>;

/// A map that iterates in insertion order. Lookup and insertion take constant time, removal linear time.
/// Entries lie in one array, so any insertion or removal invalidates references and iterators. Never change a key.
template <class K, class V, class Hash = KeyHash<K>, class Equal = std::equal_to<>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using key_type = K;
    using mapped_type = V;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const value_type& entry : entries) {
            Set(entry.first, entry.second);
        }
    }

    [[nodiscard]] size_t size() const noexcept { return m_Entries.size(); }
    [[nodiscard]] bool empty() const noexcept { return m_Entries.empty(); }
    [[nodiscard]] iterator begin() noexcept { return m_Entries.begin(); }
    [[nodiscard]] iterator end() noexcept { return m_Entries.end(); }
    [[nodiscard]] const_iterator begin() const noexcept { return m_Entries.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return m_Entries.end(); }

    /// The entry, with the key as it was stored, or end().
    template <class Q>
    [[nodiscard]] iterator FindEntry(const Q& key) {
        return begin() + static_cast<ptrdiff_t>(IndexOf(key));
    }
    template <class Q>
    [[nodiscard]] const_iterator FindEntry(const Q& key) const {
        return begin() + static_cast<ptrdiff_t>(IndexOf(key));
    }

    /// The value, or null.
    template <class Q>
    [[nodiscard]] const V* Find(const Q& key) const {
        const size_t index = IndexOf(key);
        return index < size() ? &m_Entries[index].second : nullptr;
    }
    template <class Q>
    [[nodiscard]] V* Find(const Q& key) {
        return const_cast<V*>(std::as_const(*this).Find(key));
    }

    /// The hash under which the map files the key. A caller that knows which keys come next can hand each one's hash
    /// to PrefetchHashed ahead of its turn and then to TryAdd or Add, so that it waits on the index for several keys
    /// at once and hashes each once.
    template <class Q>
    [[nodiscard]] size_t HashOf(const Q& key) const noexcept(noexcept(Hash()(key))) {
        return Hash()(key);
    }

    /// Starts loading the first of the index that a lookup of the key reads, for a caller with other work meanwhile.
    template <class Q>
    void Prefetch(const Q& key) const noexcept {
        if (!m_Slots.empty()) {
            PrefetchHashed(HashOf(key));
        }
    }
    void PrefetchHashed(size_t hash) const noexcept {
        if (!m_Slots.empty()) {
            __builtin_prefetch(&m_Slots[Spread(hash).slot]);
        }
    }

    template <class Q>
    [[nodiscard]] bool Contains(const Q& key) const {
        return IndexOf(key) < size();
    }

    /// Throws KeyNotFoundException for an absent key.
    template <class Q>
    [[nodiscard]] const V& At(const Q& key) const {
        if (const V* value = Find(key)) {
            return *value;
        }
        throw KeyNotFoundException("The given key was not present in the dictionary.");
    }
    template <class Q>
    [[nodiscard]] V& At(const Q& key) {
        return const_cast<V&>(std::as_const(*this).At(key));
    }

    /// The value under the key, appended as a default one when absent.
    V& operator[](const K& key) {
        const Place place = Locate(key);
        return place.index < size() ? m_Entries[place.index].second : Append(K(key), V(), place);
    }

    /// Replaces the value in its place, or appends a new entry.
    V& Set(K key, V value) {
        const Place place = Locate(key);
        return place.index < size() ? (m_Entries[place.index].second = std::move(value))
                                    : Append(std::move(key), std::move(value), place);
    }

    bool TryAdd(K key, V value) { return Insert(std::move(key), std::move(value), Locate(key)); }
    /// With the key's HashOf.
    bool TryAdd(K key, V value, size_t hash) { return Insert(std::move(key), std::move(value), Locate(key, hash)); }

    /// Throws ArgumentException when the key is present.
    void Add(K key, V value) {
        if (!TryAdd(std::move(key), std::move(value))) {
            ThrowPresent();
        }
    }
    /// With the key's HashOf.
    void Add(K key, V value, size_t hash) {
        if (!TryAdd(std::move(key), std::move(value), hash)) {
            ThrowPresent();
        }
    }

    template <class Q>
    bool Remove(const Q& key) {
        const auto entry = FindEntry(key);
        if (entry == end()) {
            return false;
        }
        // Outlives the repair of the table, in case its destructor looks at this map.
        [[maybe_unused]] const value_type removed = std::move(*entry);
        m_Entries.erase(entry);
        Reindex();
        return true;
    }

    /// Removes, in one pass, the entries for which `predicate(entry)` holds.
    template <class Predicate>
    size_t RemoveIf(Predicate predicate) {
        const size_t removed = std::erase_if(m_Entries, predicate);
        if (removed != 0) {
            Reindex();
        }
        return removed;
    }

    void Clear() noexcept {
        m_Slots.clear();
        m_Entries.clear();
    }

    /// Room for `count` entries, and an index for as many, so that adding them moves and rehashes nothing.
    void Reserve(size_t count) {
        m_Entries.reserve(count);
        if (count > ScanLimit && count * 2 > m_Slots.size()) {
            m_Slots.assign(std::bit_ceil(count * 3), 0);
            for (size_t index = 0; index < size(); ++index) {
                Index(index);
            }
        }
    }

    /// Equal entries in the same order.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.m_Entries == b.m_Entries; }

private:
    // Up to this size a scan beats hashing, and the map costs one allocation.
    static constexpr size_t ScanLimit = 16;

    // Where a key is: its entry's position, or size() and the free slot that ends its probe (NoSlot without an index)
    // with the tag that the key's slot will hold.
    struct Place {
        size_t index;
        size_t slot;
        uint32_t tag = 0;
    };
    static constexpr size_t NoSlot = SIZE_MAX;

    [[noreturn]] static void ThrowPresent() {
        throw ArgumentException("An item with the same key has already been added.");
    }

    // By reference, so that the key is still there to look up while the arguments are made.
    bool Insert(K&& key, V&& value, Place place) {
        if (place.index < size()) {
            return false;
        }
        Append(std::move(key), std::move(value), place);
        return true;
    }

    // Up to ScanLimit entries the map has no index, and so no use for a hash.
    template <class Q>
    Place Locate(const Q& key) const {
        return m_Slots.empty() ? Scan(key) : Probe(key, HashOf(key));
    }
    template <class Q>
    Place Locate(const Q& key, size_t hash) const {
        return m_Slots.empty() ? Scan(key) : Probe(key, hash);
    }

    template <class Q>
    Place Scan(const Q& key) const {
        const auto found = std::ranges::find_if(m_Entries, [&](const auto& e) { return Equal()(e.first, key); });
        return {static_cast<size_t>(found - m_Entries.begin()), NoSlot};
    }

    template <class Q>
    Place Probe(const Q& key, size_t hash) const {
        const auto [first, tag] = Spread(hash);
        const uint32_t positions = PositionMask();
        size_t slot = first;
        for (; m_Slots[slot] != 0; slot = NextSlot(slot)) {
            const uint32_t held = m_Slots[slot];
            if ((held & ~positions) == tag && Equal()(m_Entries[(held & positions) - 1].first, key)) {
                return {(held & positions) - 1, NoSlot};
            }
        }
        return {size(), slot, tag};
    }

    template <class Q>
    size_t IndexOf(const Q& key) const {
        return Locate(key).index;
    }

    // A slot holds its entry's position plus one in the bits that number the slots, which that never fills since at
    // most half the slots are used, and the key's tag above them: other bits of its hash, so that a probe passes
    // most other keys without reading their entries.
    struct Spot {
        size_t slot;
        uint32_t tag;
    };

    // The multiplication spreads keys whose hashes differ only in their high bits, such as addresses.
    Spot Spread(size_t hash) const noexcept {
        const auto high = static_cast<uint32_t>((uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32);
        return {high & (m_Slots.size() - 1), high & ~PositionMask()};
    }
    uint32_t PositionMask() const noexcept {
        return static_cast<uint32_t>(std::min<size_t>(m_Slots.size() - 1, UINT32_MAX));
    }
    size_t NextSlot(size_t slot) const noexcept { return (slot + 1) & (m_Slots.size() - 1); }

    // By reference, so that each entry is moved into place once. `place` is where Locate found the key missing, so
    // that adding hashes and probes once.
    V& Append(K&& key, V&& value, const Place& place) {
        m_Entries.emplace_back(std::move(key), std::move(value));
        if (size() * 2 <= m_Slots.size()) {
            m_Slots[place.slot] = static_cast<uint32_t>(size()) | place.tag;
        } else if (size() > ScanLimit) {
            Reindex();
        }
        return m_Entries.back().second;
    }

    void Index(size_t index) {
        const auto [first, tag] = Spread(HashOf(m_Entries[index].first));
        size_t slot = first;
        while (m_Slots[slot] != 0) {
            slot = NextSlot(slot);
        }
        m_Slots[slot] = static_cast<uint32_t>(index + 1) | tag;
    }

    void Reindex() {
        m_Slots.assign(size() > ScanLimit ? std::bit_ceil(size() * 3) : 0, 0);
        for (size_t index = 0; !m_Slots.empty() && index < size(); ++index) {
            Index(index);
        }
    }

    std::vector<value_type> m_Entries;
    std::vector<uint32_t> m_Slots; // Open addressing; an entry's position plus one and its tag, 0 for a free slot.
};

} // namespace Base
