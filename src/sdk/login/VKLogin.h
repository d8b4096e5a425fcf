#pragma once

#include "sdk/login/CodeWrapperLogin.h"

namespace NYX {

/// VK through the studio's Java wrapper. The user id and token are kept on the device, so that a later start logs in
/// without VK.
class VKLogin final : public CodeWrapperLogin {
public:
    static constexpr const char* PREFS_LAST_UserID = "login_vk_last_userId";
    static constexpr const char* PREFS_LAST_AccessToken = "login_vk_last_accessToken";

    static void BootstrapInit();
    VKLogin();

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

protected:
    void OnLoggedIn(const std::string& userId, const std::string& token) override;
    void OnLoggingOut() override;

private:
    static void Store(const std::string& userId, const std::string& token);

    std::string _clientId;
    std::string _clientSecret;
};

} // namespace NYX
