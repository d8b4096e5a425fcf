#pragma once

#include "platform/java/Object.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/login/WechatApp.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/login/ChannelSupport.h"

#include <string>

namespace NYX {

/// The login with a WeChat account, through the studio's WeChat wrapper. The WeChat app hands out an authorisation
/// code, which the account service trades with WeChat for an access token, a refresh token and the open id; those are
/// kept on the device, and the access token is later renewed at the WeChat OAuth service, whose address is the setting
/// WechatOAuthUrl. The account service then knows the player by the open id, with the access token as password.
/// Main thread; the wrapper answers on a thread of its own.
class WechatLoginProxy final : public Login::Proxy,
                               public Login::WechatApp,
                               public std::enable_shared_from_this<WechatLoginProxy> {
public:
    static constexpr const char* NYX_WX_ACCESSOTKEN = "NYX_WX_ACCESSOTKEN";
    static constexpr const char* NYX_WX_REFRESHTOKEN = "NYX_WX_REFRESHTOKEN";
    static constexpr const char* NYX_WX_OPENID = "NYX_WX_OPENID";
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.wechat.WechatSDK";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.wechat.WechatListener";
    /// The wrapper's code for success.
    static constexpr int SUCCESS = 0;

    /// Registers the one instance for OpenWeixin, once.
    static void BootstrapInit();

    WechatLoginProxy() : Proxy(Login::Platform::OpenWeixin) {}

    /// The pending initialisation and login each keep one callback: a new call takes over the answer of the last.
    void Init(Login::LoginCallBack callBack, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

    /// Throws when the wrapper is missing.
    [[nodiscard]] bool IsWechatAppInstalled() override;
    /// Trades the authorisation code at the account service and answers the pending login.
    void GetWechatAccessToken(const std::string& code);
    void SaveWechatData(const std::string& accessToken, const std::string& refreshToken, const std::string& openId);

    [[nodiscard]] const std::string& AppId() const noexcept { return _appId; }

private:
    [[nodiscard]] Java::Object WechatSDK();
    [[nodiscard]] Java::Object EngineActivity();
    [[nodiscard]] Java::Object NewListener();
    void TradeCode(const std::string& code, Login::LoginCallBack cb);

    std::string _appId;
    Java::Object _wechatSDK;
    KeptActivity _engineActivity;
    Login::Support::Pending _initCallBack;
    Login::Support::Pending _loginCallBack;
    /// The session that the login under way was asked for: WeChat's tokens are traded and kept only while it lasts.
    std::optional<SessionTicket> m_LoginAsked;
};

} // namespace NYX
