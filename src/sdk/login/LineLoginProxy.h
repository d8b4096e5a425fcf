#pragma once

#include "sdk/login/ChannelSupport.h"

#include <atomic>

namespace NYX {

/// LINE through its SDK: the OpenID token is the credential, and the profile is kept for the game. Main thread; the
/// SDK answers on its own, and its answers are carried over.
class LineLoginProxy final : public Login::Proxy {
public:
    static void BootstrapInit();

    LineLoginProxy() : Proxy(Login::Platform::Line) {}

    /// The profile of the last LINE login.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;

private:
    std::atomic<bool> isInit = false;
    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
