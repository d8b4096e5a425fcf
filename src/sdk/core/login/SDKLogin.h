#pragma once

#include "sdk/core/login/Proxy.h"

namespace NYX {

/// The one way to a login channel. It logs each call, answers Error for a platform without a proxy, and reports errors
/// to the collector once the caller has heard of them. A callback may be empty, and runs on the proxy's thread.
class SDKLogin {
public:
    using LoginCallBack = Login::LoginCallBack;
    using ExitCallBack = Login::ExitCallBack;
    using LogoutRequestedCallback = std::function<void()>;

    /// Reports nothing to the collector.
    static void InitSDK(Login::Platform platform, ExitCallBack cb);
    static void Init(Login::Platform platform, LoginCallBack cb, const std::string& arg0 = {},
                     const std::string& arg1 = {});
    static void Login(Login::Platform platform, LoginCallBack cb, bool force = false, const std::string& pers = {});
    /// These two do not pass `extension` on.
    static void Logout(Login::Platform platform, LoginCallBack cb, const Base::Value& extension = {});
    static void RefreshAccessToken(Login::Platform platform, LoginCallBack cb, bool force = false,
                                   const Base::Value& extension = {});
    static void GetUserInfoWithThirdChannel(Login::Platform platform, LoginCallBack cb,
                                            const Base::Value& extension = {});

    [[nodiscard]] static std::string IdToken() { return Login::Proxy::IdToken(); }
    [[nodiscard]] static std::string ServerAuthCode() { return Login::Proxy::ServerAuthCode(); }
    [[nodiscard]] static std::string ExpiresTime() { return Login::Proxy::ExpiresTime(); }
    [[nodiscard]] static std::string RefreshToken() { return Login::Proxy::RefreshToken(); }
    [[nodiscard]] static std::optional<std::string> AppLinkUrl() { return Login::Proxy::AppLinkUrl(); }
    [[nodiscard]] static std::string Email() { return Login::Proxy::Email(); }
    [[nodiscard]] static std::string UserName() { return Login::Proxy::UserName(); }
    [[nodiscard]] static std::string AvatarURL() { return Login::Proxy::AvatarURL(); }
    [[nodiscard]] static std::string UserSex() { return Login::Proxy::UserSex(); }
    [[nodiscard]] static std::string UserProfile() { return Login::Proxy::UserProfile(); }
};

} // namespace NYX
