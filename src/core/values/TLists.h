#pragma once

#include "core/log/D.h"
#include "core/values/StoredColumns.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace KVN {

/// A small map held, and stored in assets, as two parallel lists: `{"Keys": [..], "Values": [..]}`.
template <class TKey, class TValue>
class TLists {
public:
    /// Walks the live lists, which it must not outlive, to the end of the shorter one.
    class Enumerater {
    public:
        Enumerater(const std::vector<TKey>& keys, const std::vector<TValue>& values) noexcept
            : m_Keys(&keys), m_Values(&values) {}

        bool MoveNext() {
            ++m_Index;
            if (OnPair()) {
                m_Current = {(*m_Keys)[m_Index], (*m_Values)[m_Index]};
            }
            return OnPair();
        }

        /// The pair reached last.
        [[nodiscard]] const std::pair<TKey, TValue>& Current() const noexcept { return m_Current; }

        /// As Current, but throws InvalidOperationException before the first pair and after the last.
        [[nodiscard]] const std::pair<TKey, TValue>& CheckedCurrent() const {
            if (!OnPair()) {
                throw Base::InvalidOperationException("Enumeration has either not started or has already finished.");
            }
            return m_Current;
        }

        void Reset() noexcept { m_Index = -1; }

    private:
        bool OnPair() const noexcept {
            return m_Index >= 0 && m_Index < std::ssize(*m_Keys) && m_Index < std::ssize(*m_Values);
        }

        int m_Index = -1;
        const std::vector<TKey>* m_Keys;
        const std::vector<TValue>* m_Values;
        std::pair<TKey, TValue> m_Current{};
    };

    /// A key that is present logs an error and keeps its value.
    void Add(TKey key, TValue value) {
        if (std::ranges::find(Keys, key) != Keys.end()) {
            return D::Error("Key already exists: {0}", key);
        }
        Keys.push_back(std::move(key));
        Values.push_back(std::move(value));
    }

    void Remove(const TKey& key) {
        const ptrdiff_t index = std::ranges::find(Keys, key) - Keys.begin();
        if (index == std::ssize(Keys)) {
            return;
        }
        Keys.erase(Keys.begin() + index);
        // Loaded lists may differ in length.
        if (index < std::ssize(Values)) {
            Values.erase(Values.begin() + index);
        }
    }

    void Clear() noexcept {
        Keys.clear();
        Values.clear();
    }

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(Keys.size()); }
    [[nodiscard]] Enumerater GetEnumerator() const noexcept { return {Keys, Values}; }

    std::vector<TKey> Keys;
    std::vector<TValue> Values;
};

} // namespace KVN

template <class TKey, class TValue>
struct Reflect::Converter<KVN::TLists<TKey, TValue>> {
    static constexpr KVN::Detail::StoredColumns Columns{"Keys", "Values"};

    static Base::Value Save(const KVN::TLists<TKey, TValue>& lists) { return Columns.Save(lists.Keys, lists.Values); }
    static void Load(const Base::Value& value, KVN::TLists<TKey, TValue>& lists) {
        Columns.Load(value, lists.Keys, lists.Values);
    }
};
