#pragma once

#include "base/Value.h"

#include <optional>
#include <string>

namespace NYX {

/// The Play Games wrapper's start arguments, of which the client id is the one named. The account engine writes them
/// for its automatic binding, the Play Games login reads them.
class GooglePlayGamesLoginArgs {
public:
    GooglePlayGamesLoginArgs() = default;
    explicit GooglePlayGamesLoginArgs(Base::ValueMap entries) : m_Entries(std::move(entries)) {}

    GooglePlayGamesLoginArgs& SetClientId(const std::optional<std::string>& clientId);
    /// Nothing when absent.
    [[nodiscard]] std::optional<std::string> GetClientId() const;
    [[nodiscard]] const Base::ValueMap& Entries() const noexcept { return m_Entries; }

private:
    Base::ValueMap m_Entries;
};

} // namespace NYX
