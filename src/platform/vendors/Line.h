#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vendors {

/// The LINE SDK's sign-in. Its answers come on threads of its own.
class Line {
public:
    struct AccessToken {
        std::string Token;
        int64_t ExpiresIn = 0;
        /// The OpenID token: its raw text, or a JSON object that holds it under "rawString".
        std::string IdToken;
        std::string RefreshToken;
    };

    struct Profile {
        std::string UserId;
        std::string DisplayName;
        std::string PictureUrl;
    };

    struct Error {
        int Code = 0;
        std::string Message;
    };

    /// Either a login or the error that prevented it.
    struct LoginAnswer {
        std::optional<AccessToken> Token;
        Profile User;
        Error Failure;
    };

    virtual ~Line() = default;

    virtual void SetupSDK(const std::string& channelId, const std::string& universalLink) = 0;
    virtual void Login(const std::vector<std::string>& scopes, std::function<void(const LoginAnswer&)> handler) = 0;
    /// A null error means success.
    virtual void Logout(std::function<void(const std::optional<Error>&)> handler) = 0;
};

} // namespace Vendors
