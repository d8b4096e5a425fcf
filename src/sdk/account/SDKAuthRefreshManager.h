#pragma once

#include "base/Immortal.h"
#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// Keeps both tokens of a logged-in character fresh: every 30 minutes it renews the account token, then authorises the
/// character again for a new character token. A chain whose account or character changed on the way drops its result.
/// Main thread.
class SDKAuthRefreshManager {
public:
    static constexpr int refreshInterval = 1800;
    static constexpr const char* timerId = "TimerId_AuthRefreshManager";

    [[nodiscard]] static SDKAuthRefreshManager& Instance();

    /// Starts the period again, also when it runs already.
    void Init();
    void Stop();

    /// What an account token refresh answered: the new token and its end, each empty when the answer's member is
    /// blank; `Unreadable` when the end is there but no whole number. Nothing for an answer that is no object.
    struct RefreshedToken {
        std::string Jwt;
        std::optional<int64_t> ExpireAt;
        bool Unreadable = false;
    };
    [[nodiscard]] static std::optional<RefreshedToken> ReadRefreshedToken(std::string_view data);

private:
    friend class Base::Immortal<SDKAuthRefreshManager>;
    SDKAuthRefreshManager() = default;

    void RefreshAccountToken();
    void RefreshAccountTokenCallback(bool success, const std::string& message, const std::string& data);
    void RefreshCharacterToken();
    void RefreshCharacterTokenCallback(const std::string& reqCharacterId, bool success, const std::string& message,
                                       const std::string& data);

    bool isInit = false;
};

} // namespace NYX
