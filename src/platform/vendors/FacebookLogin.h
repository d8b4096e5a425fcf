#pragma once

#include "base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vendors {

/// The Facebook SDK's login and Graph API, beside its app events (Facebook.h). Answers may come on any thread, and a
/// faulty SDK may answer twice or not at all.
class FacebookLogin {
public:
    struct AccessToken {
        std::string TokenString;
        std::string UserId;
        /// Seconds since the epoch; none when the token does not expire.
        std::optional<int64_t> ExpirationTime;
    };

    /// A login or token refresh.
    struct LoginResult {
        std::optional<AccessToken> Token;
        bool Cancelled = false;
        /// Empty unless it failed.
        std::string Error;
    };

    struct GraphResult {
        /// Empty unless the request failed.
        std::string Error;
        Base::ValueMap Result;
    };

    virtual ~FacebookLogin() = default;

    /// Every app id of the SDK's settings, in their order.
    [[nodiscard]] virtual std::vector<std::string> AppIds() const = 0;
    [[nodiscard]] virtual bool IsLoggedIn() const = 0;
    /// None while logged out.
    [[nodiscard]] virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
    virtual void LogOut() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const LoginResult&)> onResult) = 0;
    virtual void RefreshCurrentAccessToken(std::function<void(const LoginResult&)> onResult) = 0;
    /// A GET of the Graph API with the current token, such as "/me?fields=email".
    virtual void Api(const std::string& query, std::function<void(const GraphResult&)> onResult) = 0;
    /// The address of the link that opened the app; empty when there is none.
    virtual void GetAppLink(std::function<void(const std::string& url)> onResult) = 0;
};

} // namespace Vendors
