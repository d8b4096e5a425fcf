#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// The login with an e-mail address of the SDK's own account system. The first login of a device proves the address
/// with a mailed code, which the account service answers with a password; address and password are then kept on the
/// device, so that later logins need no code. A value counts as absent when it is blank. Main thread.
class MailboxLoginProxy final : public Login::Proxy, public std::enable_shared_from_this<MailboxLoginProxy> {
public:
    static constexpr const char* PREFS_LAST_Mailbox_Address = "mailbox_login_last_key_address";
    static constexpr const char* PREFS_LAST_Mailbox_PASSWORD = "mailbox_login_last_key_password";

    /// Registers the one instance for Email, once.
    static void BootstrapInit();
    /// Lets the account engine ask for the stored login by name, as it does of channels that a build may lack.
    static void RegisterType();

    MailboxLoginProxy() : Proxy(Login::Platform::Email) {}

    /// The stored login, as the last refresh read it; nothing after logout.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }
    /// The Email parameters of the account engine; null before its initialisation.
    [[nodiscard]] static std::shared_ptr<SDKAuthInitparameter> CurrentParam();

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;

    /// Keeps the address and the password; nothing when either is blank.
    void SaveMailboxInfo(const std::string& address, const std::string& password);

    /// Word characters on both sides of one "@", runs of them joined by single "-", "+" or "." before it and by "-" or
    /// "." after it, with at least one "." after it. Word characters are letters and digits of any script, and "_".
    [[nodiscard]] static bool IsMailAddressValid(std::string_view address);
    [[nodiscard]] static std::string GetMailboxAddressSaved(const std::string& defaultValue);
    [[nodiscard]] static bool IsMailboxPasswordSaved();

private:
    void LoadStored();
    void OnVerified(const Login::LoginCallBack& cb, const std::string& address, const std::string& message,
                    const std::string& data);

    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
