#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/session/SessionTicket.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace NYX {

/// The login without an outside identity: the device's account name and password, which the account service
/// authorises itself. The pair is kept between starts, the password in protected storage, so that a later start
/// restores the login without a request. Main thread.
class AMLoginProxy final : public Login::Proxy {
public:
    static constexpr const char* PREFS_LAST_KEY_USER = "login_last_key_user";
    static constexpr const char* PREFS_LAST_KEY_TOKEN = "login_last_key_token";

    /// Registers the one instance for Anonymous, once.
    static void BootstrapInit();

    AMLoginProxy() : Proxy(Login::Platform::Anonymous) {}

    /// The user of the last login or refresh; nothing after logout.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }
    /// The parameters registered for Anonymous in the account engine; null before its initialisation.
    [[nodiscard]] static std::shared_ptr<SDKAuthInitparameter> CurrentParam();
    /// False until a login, a refresh or a logout has given the channel a token, even an empty one.
    [[nodiscard]] bool HasToken() const noexcept override { return m_HasToken; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    /// `forBind`: the login signs in an identity to bind, which is remembered only once it is linked.
    void LoginInternal(Login::LoginCallBack cb, const SessionTicket& asked, bool forBind = false);
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;
    void BeginBind() override { m_BindsNext = true; }
    void BindLinked() override;

private:
    void SetCredentials(std::string userId, std::string token);

    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
    bool m_HasToken = false;
    /// Set by BeginBind until the bind's login has started; the bind's logout then leaves the stored pair as it was.
    bool m_BindsNext = false;
    /// The account and password of the last bind's login, stored once the bind has linked them.
    std::optional<std::pair<std::string, std::string>> m_Unlinked;
};

} // namespace NYX
