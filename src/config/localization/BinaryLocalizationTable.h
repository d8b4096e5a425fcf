#pragma once

#include "base/OrderedMap.h"
#include "base/io/Stream.h"
#include "config/localization/ILocalizationTable.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace KVN::Localization {

/// A language file, as docs/config.md describes it. Only the hashes and offsets are held in memory; a text is read when
/// it is first asked for. Main thread only.
class BinaryLocalizationTable final : public ILocalizationTable {
public:
    /// Compares the stored key on every lookup. Otherwise a hash that occurs once is taken at its word, so an absent
    /// key may be answered with another's text.
    static inline bool preciseSearch = false;

    /// Null for no stream, and for a damaged header, which is logged.
    [[nodiscard]] static std::shared_ptr<BinaryLocalizationTable> Load(std::unique_ptr<Base::Stream> stream);
    /// Over the UTF-16 units of the text.
    [[nodiscard]] static int32_t CalculateHash(std::string_view input);

    bool LoadFromStream(std::unique_ptr<Base::Stream> stream);

    bool TryGetValue(std::string_view key, std::string_view& value) override;
    void AddLocalization(const std::string& name, std::shared_ptr<ILocalizationTable> part) override;
    void Dispose() override;

    /// Looks in this file alone, past patches and cache. A damaged entry is logged and counts as absent.
    bool TryReadKey(std::string_view key, std::string& value);
    /// In the order of their hashes. Throws for a damaged entry.
    [[nodiscard]] std::vector<std::string> GetAllLocaleKeys();

private:
    // Not noexcept, which has the map store each hash instead of reading a neighbour's key to work it out again.
    struct StoredHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };

    void ReadHeader();
    bool SearchFile(std::string_view key, std::string& value);
    /// Leaves the stream at the entry's key.
    std::string ReadValueAt(int32_t offset);

    std::vector<int32_t> m_Ids;
    std::vector<int32_t> m_Offsets;
    std::unique_ptr<Base::Stream> m_Stream;
    Base::OrderedMap<std::string, std::shared_ptr<ILocalizationTable>> m_PatchedLocalizations;
    std::unordered_map<std::string, std::string, StoredHash, std::equal_to<>> m_Cache;
};

} // namespace KVN::Localization
