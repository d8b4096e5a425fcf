#pragma once

#include "platform/engine/SceneObject.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/device/features/LoginGroupView.h"
#include "sdk/login/ChannelSupport.h"

#include <utility>
#include <vector>

namespace NYX {

/// The login of builds that draw their own login view instead of a channel's sheet: a button for each configured
/// platform (Google sign-in, Facebook, the device account), or straight to a preferred one. The chosen platform, user
/// id and token are kept for a silent start; for a bind the view marks the platforms the account already has, and the
/// bound identity waits in memory until the account layer switches to it. Main thread.
class OtherChannelLogin final : public Login::Proxy {
public:
    static constexpr const char* _configFileName = "nyxothercfg.xml";
    static constexpr const char* ViewTemplate = "Prefabs/NYXLoginView";
    static constexpr const char* PREFS_LAST_KEY_FIRST = "other_channel_last_key_first";
    static constexpr const char* PREFS_LAST_KEY_PLATFORM = "other_channel_last_key_platform";
    static constexpr const char* PREFS_LAST_KEY_USER = "other_channel_login_last_key_user";
    static constexpr const char* PREFS_LAST_KEY_TOKEN = "other_channel_login_last_key_token";

    /// Registers the one instance for OtherChannel, once.
    static void BootstrapInit();
    /// The account layer finds the last login and bind by these names.
    static void RegisterType();

    OtherChannelLogin() : Proxy(Login::Platform::OtherChannel) {}

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    /// Logs in with one platform text; what the view's buttons call.
    void Login(const std::string& platform, bool isPreferLogin);
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

    void ShowLoginView(bool isBind);
    void RequestBindPlatform();
    /// Closes and destroys the view.
    void LoginSuccess();
    void ConfigAuthParameterFormCode();
    void InitRedirectUrl();
    [[nodiscard]] std::pair<bool, std::string> CheckNyxConfig();

    /// The view while it exists.
    [[nodiscard]] Engine::Ref<OAuth::UI::LoginGroupView> View() const { return _loginGroupView; }
    [[nodiscard]] const std::vector<std::string>& BindedAccounts() const noexcept { return _bindedAccounts; }

    [[nodiscard]] static Login::Platform GetLastLoginPlatform();
    [[nodiscard]] static Login::Platform GetLastBindPlatform();
    static void SwitchBindCacheToLogin();
    /// "google", "facebook" and "anonymous"; anything else is Unknown.
    [[nodiscard]] static Login::Platform GetPlatformWith(const std::string& text);
    [[nodiscard]] static std::string GetStringWith(Login::Platform platform);
    [[nodiscard]] static std::string GetCustomParams(const std::string& key);

private:
    [[nodiscard]] static std::shared_ptr<OtherChannelLogin> Instance();
    /// Whether the session that the login was asked for has gone; then the view closes and the login ends gone.
    [[nodiscard]] bool EndsGone(const SessionTicket& asked, std::string_view what);
    void EndGone();

    Login::Support::Pending _loginCallBack;
    /// The session that the login under way was asked for.
    std::optional<SessionTicket> m_LoginAsked;
    Engine::Ref<OAuth::UI::LoginGroupView> _loginGroupView;
    std::string _supporPlatform;
    std::string _googleClientId;
    std::string _googleClientSecret;
    std::string _googleRedirectUrl;
    std::string _facebookRedirectUrl;
    std::string _facebookClientSecret;
    std::string _preferPlatform;
    std::string _urlScheme;
    bool _isBind = false;
    std::string _bindPlatform;
    std::string _bindUser;
    std::string _bindToken;
    std::vector<std::string> _bindedAccounts;
    bool _isLogining = false;
};

} // namespace NYX
