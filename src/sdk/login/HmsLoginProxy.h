#pragma once

#include "platform/java/Object.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/login/ChannelSupport.h"

namespace NYX {

/// The Huawei account, through the studio's Java wrapper, which also starts the store's game service and reports its
/// three exit events. The user is the account's e-mail, "_" and the app id, which the account service knows it by.
/// Main thread; the wrapper answers on a Java thread.
class HmsLoginProxy final : public Login::Proxy {
public:
    static constexpr int Success = 0;

    static void BootstrapInit();

    HmsLoginProxy() : Proxy(Login::Platform::HuaweiHms) {}

    /// Starts the game service, whose exit events reach `cb` on the main thread; a wrapper that fails answers Error.
    void InitSDK(Login::ExitCallBack cb) override;
    void Init(Login::LoginCallBack callBack, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack callBack, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack callBack) override;
    void RefreshAccessToken(Login::LoginCallBack callBack, bool force) override;
    /// Never answers: the wrapper offers no profile.
    void GetUserInfoWithThirdChannel(Login::LoginCallBack, const Base::Value&) override {}

private:
    /// Read once; a missing activity is logged and read again next time.
    Java::Object EngineActivity();
    Java::Object AuthListener();
    void Call(const char* method, Login::Support::Pending& pending);
    void OnLogin(int code, const std::string& message, const std::optional<std::string>& email,
                 const std::string& idToken, const std::string& authorizationCode, const Base::Value& account);

    Login::Support::Pending _initCallBack;
    Login::Support::Pending _loginCallBack;
    Login::Support::Pending _logoutCallBack;
    std::string _appId;
    KeptActivity _engineActivity;
    Java::Object mAuthListener;
};

} // namespace NYX
