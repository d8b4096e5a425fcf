#pragma once

#include "base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace NYX::Login {

/// An OAuth 2.0 authorisation-code sign-in in the system browser: it opens the provider's page, waits for the
/// redirect that the system hands back to the application with the code, checks that it carries this sign-in's
/// `state`, trades the code for tokens and reads the user's profile. A redirect of another sign-in, or one whose
/// `state` was never issued, is ignored. Main thread; the answer comes once, also when the player never returns: the
/// sign-in then fails after `SDKSettings::OAuthSignInTimeoutSeconds`.
class OAuthCodeFlow {
public:
    struct Settings {
        std::string AuthorizeUrl;
        std::string TokenUrl;
        std::string UserInfoUrl;
        std::string ClientId;
        std::string ClientSecret;
        std::string Scope;
        /// Where the provider sends the player back; the application's URL scheme must reach it.
        std::string RedirectUrl;
        /// The application's URL scheme, where the redirect address is a web page that sends the browser on to the
        /// application; the answer may then come on this scheme instead of on the redirect address.
        std::string UrlScheme;
    };

    struct Result {
        std::string AccessToken;
        std::string IdToken;
        /// Seconds since the epoch; none when the reply gives no lifetime.
        std::optional<int64_t> ExpiresAt;
        Base::ValueMap UserInfo;
    };

    /// An empty error means success.
    using Done = std::function<void(const std::string& error, const Result& result)>;

    static void Run(Settings settings, Done done);

    /// Longer lifetimes than this are read as none.
    static constexpr double MaxLifetimeSeconds = 1e15;
    /// The token endpoint's reply at the second `now`; nothing without an access token.
    [[nodiscard]] static std::optional<Result> ReadTokens(const std::optional<std::string>& content, int64_t now);
};

} // namespace NYX::Login
