#pragma once

#include "base/OrderedMap.h"
#include "base/TypeName.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KVN::Cfg {

template <class CfgType, class KeyType>
class CfgBase;

enum class CfgTableStatus : int32_t {
    /// Used since the recycler's last pass.
    InUse = 0,
    /// Dropped by the next pass unless it is used before.
    NotInUse = 1,
    DontRelease = 2
};

namespace Detail {

/// Moves on whenever a table goes or is marked idle. A row class may keep a plain pointer to its table, and trust it
/// without looking at the table again, for as long as this has not moved since it looked. It starts above 0, so that
/// 0 never matches.
extern std::atomic<uint64_t> TablesChanged;

inline void NoteTablesChanged() noexcept {
    TablesChanged.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Detail

/// A table as the recycler sees it.
class ICfgStatus {
public:
    virtual ~ICfgStatus() = default;

    [[nodiscard]] virtual CfgTableStatus Status() const noexcept = 0;
    virtual void SetStatus(CfgTableStatus status) noexcept = 0;
    [[nodiscard]] virtual const std::string& TableName() const = 0;
};

/// The rows of one class that have been decoded, in the order they were. A row may outlive its table.
template <class TKey, class TValue>
class CfgTable final : public Base::OrderedMap<TKey, std::shared_ptr<TValue>>, public ICfgStatus {
public:
    ~CfgTable() override { Detail::NoteTablesChanged(); }

    [[nodiscard]] CfgTableStatus Status() const noexcept override { return m_Status; }
    void SetStatus(CfgTableStatus status) noexcept override {
        if (std::exchange(m_Status, status) != status && status == CfgTableStatus::NotInUse) {
            Detail::NoteTablesChanged();
        }
    }
    /// The row class's full name.
    [[nodiscard]] const std::string& TableName() const override { return m_TableName; }

    /// As Find, but first tries the one slot where the key's row is remembered. Ids mostly run in sequence, so their
    /// low bits seldom clash, and the slot holds the row itself: a lookup that hits waits on memory only for the slot
    /// and then for the row. The result is valid until the next lookup or change of the table.
    [[nodiscard]] const std::shared_ptr<TValue>* Lookup(const TKey& key) {
        const std::shared_ptr<TValue>* remembered = Remembered(key);
        return remembered ? remembered : SearchAndRemember(key);
    }

    /// Replaces the row in its place, or appends it.
    std::shared_ptr<TValue>& Set(TKey key, std::shared_ptr<TValue> row) {
        if (!m_Hints.empty()) {
            if (Hint& hint = HintFor(key); hint.Key == key) {
                hint.Row = nullptr;
            }
        }
        return Map::Set(std::move(key), std::move(row));
    }

private:
    template <class, class>
    friend class CfgBase;

    using Map = Base::OrderedMap<TKey, std::shared_ptr<TValue>>;

    /// A key and its row, as a lookup last found them.
    struct Hint {
        TKey Key{};
        std::shared_ptr<TValue> Row;
    };

    // Rows are never removed, and replaced only through Set, which keeps the hints true.
    using Map::Clear;
    using Map::operator[];
    using Map::Remove;
    using Map::RemoveIf;

    Hint& HintFor(const TKey& key) { return m_Hints[Base::KeyHash<TKey>()(key) & (m_Hints.size() - 1)]; }

    /// The row in the key's hint, or null. Looks at nothing else.
    [[nodiscard]] const std::shared_ptr<TValue>* Remembered(const TKey& key) {
        if (!m_Hints.empty()) {
            const Hint& hint = HintFor(key);
            if (hint.Row && hint.Key == key) {
                return &hint.Row;
            }
        }
        return nullptr;
    }

    [[gnu::noinline]] const std::shared_ptr<TValue>* SearchAndRemember(const TKey& key) {
        const auto entry = this->FindEntry(key);
        if (entry == this->end()) {
            return nullptr;
        }
        // A hint that a smaller table left elsewhere stays true for its key, and only misses for the others.
        m_Hints.resize(std::bit_ceil(this->size()));
        Hint& hint = HintFor(key);
        hint = {key, entry->second};
        return &hint.Row;
    }

    std::vector<Hint> m_Hints;
    CfgTableStatus m_Status = CfgTableStatus::InUse;
    std::string m_TableName = Base::FullTypeName(typeid(TValue));
};

} // namespace KVN::Cfg
