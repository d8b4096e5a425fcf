#pragma once

#include "platform/java/Object.h"
#include "sdk/login/ChannelSupport.h"

#include <atomic>

namespace NYX {

/// Twitter through the studio's Java login manager. The account service resolves the access token itself, so the
/// user is the fixed text AUTH_BY_ACCESS_TOKEN. Main thread; the manager answers on a Java thread.
class TwitterLogin final : public Login::Proxy {
public:
    static void BootstrapInit();

    TwitterLogin() : Proxy(Login::Platform::Twitter) {}

    [[nodiscard]] bool IsInit() const noexcept { return isInit; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    /// Answers OK: the manager keeps no session to end.
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

private:
    void OnLoginResult(bool success, const std::string& message, const std::string& accessToken);

    std::string _clientId;
    std::string _clientSecret;
    std::string _redirectURL;
    Login::Support::Pending mInitCallBack;
    Login::Support::Pending mLoginCallBack;
    /// Set on the Java thread.
    std::atomic<bool> isInit = false;
    Java::Object mListener;
};

} // namespace NYX
