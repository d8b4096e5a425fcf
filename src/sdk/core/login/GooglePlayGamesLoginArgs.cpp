#include "sdk/core/login/GooglePlayGamesLoginArgs.h"

namespace NYX {

GooglePlayGamesLoginArgs& GooglePlayGamesLoginArgs::SetClientId(const std::optional<std::string>& clientId) {
    m_Entries.Set("id", clientId.value_or(""));
    return *this;
}

std::optional<std::string> GooglePlayGamesLoginArgs::GetClientId() const {
    const Base::Value* id = m_Entries.Find("id");
    return id && id->IsText() ? std::optional(id->AsText()) : std::nullopt;
}

} // namespace NYX
