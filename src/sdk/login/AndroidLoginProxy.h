#pragma once

#include "platform/java/Object.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/login/ChannelSupport.h"

namespace NYX {

/// The login of the store or publisher that an Android build was made for, through the studio's channel framework.
/// The channel decides which account system the player used: a WeChat code is exchanged at the account service, an
/// anonymous or phone-code login goes on through those channels, and any other leaves the channel's token and user id.
///
/// On the mainland publisher's own channel ("internal"), the refresh restores the channel's cached login and feeds
/// its login screen: phone codes, the account switch and the list of bound identities.
///
/// Main thread; the framework calls its listeners on its own threads, which only read what Java hands them.
class AndroidLoginProxy final : public Login::Proxy {
public:
    static constexpr const char* PREFS_WECHAT_APP_ID = "nyx_wechat_app_id";
    static constexpr const char* PREFS_LAST_WECHAT_REFRESH_TOKEN = "nyx_wechat_refresh_token";
    static constexpr const char* PREFS_LAST_ONE_CLICK_ADDRESS = "one_click_login_last_key_address";

    /// Registers the one instance for Android, once, with the operations that the account engine calls by name.
    static void BootstrapInit();

    AndroidLoginProxy() : Proxy(Login::Platform::Android) {}

    /// What the channel's configuration said at the last Init; false before.
    [[nodiscard]] static bool IsNeedCertification();
    [[nodiscard]] static bool IsNeedCheckPhone();
    [[nodiscard]] bool IsShowAnonymous() const noexcept { return _isShowAnonymous; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    /// Never answers: the channel offers no profile.
    void GetUserInfoWithThirdChannel(Login::LoginCallBack, const Base::Value&) override {}

    /// Trades a WeChat authorisation code for WeChat's tokens at the account service, kept only while the session that
    /// the login was asked for lasts.
    void GetWechatAccessToken(const std::string& code, Login::LoginCallBack loginCallBack,
                              SessionTicket asked = SessionTicket::Current());
    /// Renews the WeChat access token with the stored refresh token.
    void RefreshWechatAccessToken(Login::LoginCallBack cb);
    /// Tells the channel the NineGame user id of the account just authorised.
    void NotifyNineGameAuthorizeSucceed();
    void ConfigAuthParameterFormCode();

    // The mainland channel's login screen.
    void SetInternalTouristLoginVisible(bool visible);
    void SetInternalVerifyCodeListener();
    void SetInternalSwitchAccountListener(Login::LoginCallBack cb);
    void SetAccountBindListener();

    /// The channel's user record as its listener read it on the Java thread; nothing of a null record.
    struct ChannelUser {
        std::optional<std::string> LoginType;
        std::string Uid;
        std::string Token;
    };
    /// A login that the channel reported, on the main thread, for the session that it was asked for.
    void Dispatch(const ChannelUser& user, const Login::LoginCallBack& cb, const SessionTicket& asked);

private:
    /// Calls the framework, or answers Error when it is missing or fails; `what` names the call in the log. `cb` is
    /// the once-only callback that the call's listener holds too, so that a channel that answers and then throws
    /// reaches the caller once.
    void CallChannel(const std::string& what, const std::function<void()>& call, const Login::LoginCallBack& cb);
    void RestoreInternalLogin(const Login::LoginCallBack& cb);
    void SetInternal(const char* setter, const Java::Object& argument);
    void OneClick(Login::Platform platform, const std::string& token, const Login::LoginCallBack& cb,
                  const SessionTicket& asked);
    static void DoLogin(const std::shared_ptr<SDKAuthInitparameter>& parameter, const Login::LoginCallBack& cb,
                        const SessionTicket& asked);
    static void PrivatePhoneCodeLogin(const std::shared_ptr<SDKAuthInitparameter>& p);

    std::string _isNeedCertification;
    std::string _isCheckPhoneBind;
    bool _isShowAnonymous = false;
    /// The session that the login call under way was asked for; none while the screen logs in on its own.
    std::optional<SessionTicket> m_LoginAsked;
};

} // namespace NYX
