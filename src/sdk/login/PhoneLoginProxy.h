#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"

#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// The login with a phone number of the SDK's own account system. The first login of a device proves the number with
/// a texted code; the account service answers with the number's hash, which stands for the number from then on, and a
/// verification token for the authorisation that follows. That authorisation hands over a password, which is kept on
/// the device beside the hash, so that later logins need no code. A value counts as absent when it is empty. Main
/// thread.
class PhoneLoginProxy final : public Login::Proxy, public std::enable_shared_from_this<PhoneLoginProxy> {
public:
    static constexpr const char* PREFS_LAST_Phone_Number = "phone_login_last_key_number";
    static constexpr const char* PREFS_LAST_Phone_Password = "phone_login_last_key_password";

    /// Registers the one instance for Phone, once.
    static void BootstrapInit();
    /// Lets the account engine ask for the stored login by name, as it does of channels that a build may lack.
    static void RegisterType();

    PhoneLoginProxy() : Proxy(Login::Platform::Phone) {}

    /// The stored login, as the last refresh read it; nothing after logout.
    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }
    /// The Phone parameters of the account engine; null before its initialisation.
    [[nodiscard]] static std::shared_ptr<SDKAuthInitparameter> CurrentParam();

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    void GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value& extension) override;
    /// Keeps the password of an authorisation; an empty one changes nothing.
    void UpdateLoginPassword(const std::string& password) override;

    void SavePassWord(const std::string& password);

    [[nodiscard]] static std::string GetLastPhoneNumberSaved(const std::string& defaultValue);
    [[nodiscard]] static bool CheckPassWordIsSaved();

private:
    void LoadStored();
    void OnVerified(const Login::LoginCallBack& cb, const std::string& message, const std::string& data);

    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
