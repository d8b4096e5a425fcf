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

    /// As Find, but first tries where the key was found last time. Ids mostly run in sequence, so their low bits seldom
    /// clash, and that one probe is far quicker than a search.
    [[nodiscard]] const std::shared_ptr<TValue>* Lookup(const TKey& key) {
        if (!m_Hints.empty()) {
            const auto& [hintedKey, row] = this->begin()[HintFor(key)];
            if (hintedKey == key) {
                return &row;
            }
        }
        return SearchAndRemember(key);
    }

private:
    using Map = Base::OrderedMap<TKey, std::shared_ptr<TValue>>;

    // Rows are never removed, so a position stays inside the table.
    using Map::Clear;
    using Map::Remove;
    using Map::RemoveIf;

    int32_t& HintFor(const TKey& key) { return m_Hints[Base::KeyHash<TKey>()(key) & (m_Hints.size() - 1)]; }

    [[gnu::noinline]] const std::shared_ptr<TValue>* SearchAndRemember(const TKey& key) {
        const auto entry = this->FindEntry(key);
        if (entry == this->end()) {
            return nullptr;
        }
        m_Hints.resize(std::bit_ceil(this->size()));
        HintFor(key) = static_cast<int32_t>(entry - this->begin());
        return &entry->second;
    }

    std::vector<int32_t> m_Hints;
    CfgTableStatus m_Status = CfgTableStatus::InUse;
    std::string m_TableName = Base::FullTypeName(typeid(TValue));
};

} // namespace KVN::Cfg
