#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace KVN::Localization {

/// The texts of one language, by key.
class ILocalizationTable {
public:
    virtual ~ILocalizationTable() = default;

    /// The value is empty for an absent key. It stays good until the table or patch that holds it is disposed.
    virtual bool TryGetValue(std::string_view key, std::string_view& value) = 0;
    /// Adds a table that is asked before this one. An earlier patch of that name is disposed.
    virtual void AddLocalization(const std::string& name, std::shared_ptr<ILocalizationTable> part) = 0;
    /// Closes the file and the patches.
    virtual void Dispose() = 0;
};

} // namespace KVN::Localization
