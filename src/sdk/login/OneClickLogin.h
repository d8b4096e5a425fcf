#pragma once

#include "platform/java/Object.h"
#include "sdk/core/login/NumberVerifier.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/OneClickLoginArgs.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// The login with the phone number of the SIM card: the mobile operator confirms the number through the studio's
/// number-authentication wrapper, and the account service trades the operator's token for the number's hash and a
/// verification token. From there it keeps its login as the phone login does, and the account service knows it under
/// the phone platform. It also answers the device queries of the operator SDK. Every answer comes through the
/// main-thread queue, never inside the call that caused it. Main thread.
class OneClickLogin final : public Login::Proxy,
                            public Login::NumberVerifier,
                            public std::enable_shared_from_this<OneClickLogin> {
public:
    static constexpr const char* PREFS_LAST_ONE_CLICK_ADDRESS = "one_click_login_last_key_address";
    static constexpr const char* PREFS_LAST_ONE_CLICK_PASSWORD = "one_click_login_last_key_password";
    static constexpr const char* JavaClass = "com.nyx.sdk.auth.ali.OneClickLogin";
    /// The wrapper's codes.
    static constexpr int Succeeded = 2000;
    static constexpr int Cancelled = 2003;

    /// (code, message, data) as the wrapper answers.
    using NativeCallback = std::function<void(int code, const std::string& msg, const std::string& data)>;

    /// A handle on the wrapper. Throws JavaException when the device lacks it.
    class AndroidOneClickLogin {
    public:
        AndroidOneClickLogin() : m_Java(Java::New(JavaClass)) {}
        [[nodiscard]] const Java::Object& Java() const noexcept { return m_Java; }

    private:
        Java::Object m_Java;
    };

    /// Registers the one instance for OneClickLogin, once.
    static void BootstrapInit();
    /// The operator SDK's device queries under the names that the account engine calls.
    static void RegisterType();

    OneClickLogin() : Proxy(Login::Platform::OneClickLogin) {}

    [[nodiscard]] const std::optional<SDKAuthChannelUserInfo>& UserInfo() const noexcept { return m_UserInfo; }
    [[nodiscard]] static std::shared_ptr<SDKAuthInitparameter> CurrentParam();

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;
    /// Keeps the password of an authorisation; an empty one changes nothing.
    void UpdateLoginPassword(const std::string& password) override;
    void SavePassword(const std::string& password);

    // The operator SDK's own operations. A failed Java call answers Error, false or nothing.
    void VerifySelfNumberToken(int timeout, Login::LoginCallBack cb) override;
    void HideLoginLoading();
    void CancelLogin(bool anim, Login::LoginCallBack cb) override;
    [[nodiscard]] bool IsInsertedSimCard();
    [[nodiscard]] std::optional<std::string> GetCurrentCarrierName();
    [[nodiscard]] bool IsDeviceCellularDataEnable();
    [[nodiscard]] std::optional<std::string> GetCurrentMobileNetworkName();

    [[nodiscard]] static std::string GetOneClickLoginAddressSaved(const std::string& defaultValue);
    [[nodiscard]] static bool IsOneClickLoginPasswordSaved();

    /// Posts cb(errorCode, msg, data) to the main-thread queue; nothing for an empty callback.
    static void notifyLoginCallbackOnUiThread(Login::ResultCode errorCode, const std::string& msg,
                                              const Base::Value& data, const Login::LoginCallBack& callback);

private:
    /// Made on first use and kept. Throws when the device lacks the wrapper.
    AndroidOneClickLogin& GetAndroidOneClickLogin();
    /// A Java callback that hands its first answer to `callback` on the main thread and drops any later one.
    static Java::Object CallbackProxy(NativeCallback callback);
    /// Calls a wrapper method that answers cb through a callback proxy, OK for code 2000; a failed call answers Error.
    template <class Argument>
    void CallAnswering(const char* method, const Argument& argument, const Login::LoginCallBack& cb);
    /// `asked` is the session in force when the login was asked.
    void OnOperatorAnswer(const Login::LoginCallBack& cb, const SessionTicket& asked, int code, std::string message,
                          const std::string& data);
    void OnVerified(const Login::LoginCallBack& cb, const std::string& operatorMessage, const std::string& message,
                    const std::string& data);
    void LoadStored();

    std::optional<AndroidOneClickLogin> m_Android;
    std::optional<SDKAuthChannelUserInfo> m_UserInfo;
};

} // namespace NYX
