#pragma once

#include "platform/vendors/FacebookLogin.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"

#include <optional>
#include <vector>

namespace NYX {

/// The Facebook login: the SDK's access token is the credential and the Facebook user id, joined with the app ids
/// where a build has several, the user. It also reads the player's profile from the Graph API. The SDK answers on any
/// thread; everything here runs on the main thread, and each request is answered once.
class FBLoginProxy final : public Login::Proxy {
public:
    /// Registers the one instance for Facebook, once.
    static void BootstrapInit();

    FBLoginProxy() : Proxy(Login::Platform::Facebook) {}

    /// The profile of the last profile read or desktop login; none before one.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void NormalLogin(const std::vector<std::string>& permissions, Login::LoginCallBack cb);
    /// The login of builds without the SDK: an authorisation code through the system browser.
    void OAuthFacebook(Login::LoginCallBack cb);
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;
    static void FBGetAPPLinkUrl();

    /// The user id, then ":" and the app ids joined by "_" when the SDK's settings list two or more.
    [[nodiscard]] static std::string getFbCustomUserId(const std::string& userId);
    /// The picture of a Facebook user: it carries the access token, so it is never logged.
    [[nodiscard]] static std::string AvatarAddress(const std::string& facebookUserId, const std::string& token);
    /// A time as ticks of 100 ns since the start of the year 1, in decimal; empty outside the years 1 to 9999.
    [[nodiscard]] static std::string ExpiryText(int64_t unixSeconds);

    // The browser login's settings, from the Facebook parameters of the account engine's initialisation.
    std::string mRedirectURL;
    std::string mClientSecret;
    std::string mUrlScheme;

private:
    void TakeToken(const Vendors::FacebookLogin::AccessToken& token);

    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
