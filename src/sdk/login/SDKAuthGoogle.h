#pragma once

#include "platform/java/Object.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/login/ChannelSupport.h"

#include <atomic>
#include <optional>

namespace NYX {

/// The Google sign-in, through the studio's Java wrapper: the user is the Google account id, "@" and the OAuth client
/// id, and the token the id token. Google gives no refresh: a new sign-in replaces the pair. The wrapper answers on
/// its own threads; everything else here runs on the main thread, and each request is answered once.
class SDKAuthGoogle final : public Login::Proxy {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.auth.googlelogin.NYXGLoginInterface";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.auth.googlelogin.NYXGLoginListener";

    /// Registers the one instance for GooglePlusV3, once.
    static void BootstrapInit();

    SDKAuthGoogle() : Proxy(Login::Platform::GooglePlusV3) {}

    /// The profile of the last successful sign-in; none before one.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }
    [[nodiscard]] bool IsInit() const noexcept { return isInit; }

    /// `clientId` may be empty: the account engine's Extension then names it.
    void Init(Login::LoginCallBack cb, const std::string& clientId, const std::string& arg1, bool debugMode) override;
    /// "isBind" or an account switch under way asks the wrapper to let the player pick another account.
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;
    /// The sign-in of builds without the wrapper, in the system browser; it answers the pending login.
    void OAuthLogin();

    // What the wrapper reports, on its own thread.
    void onInitResult(bool success, const std::string& message, const std::string& data);
    void onLoginResult(int loginResult, const std::string& id, const std::string& idToken, const std::string& email,
                       const std::string& extension);
    void onLogoutResult(bool success, const std::string& data);

    std::string mClientId;
    // The browser sign-in's settings.
    std::string mRedirectURL;
    std::string mClientSecret;
    std::string mUrlScheme;

private:
    [[nodiscard]] Java::Object Activity();
    /// Answers the pending login and forgets it.
    void AnswerLogin(Login::ResultCode code, const std::string& message);

    Login::LoginCallBack mInitCallback;
    Login::Support::Pending mLoginCallback;
    Login::LoginCallBack mLogoutCallback;
    std::atomic<bool> isInit = false;
    /// This build has no wrapper, but a browser sign-in is configured.
    bool m_InBrowser = false;
    KeptActivity mEngineActivity;
    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
