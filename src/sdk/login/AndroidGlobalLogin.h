#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/session/SessionTicket.h"

#include <memory>
#include <optional>
#include <vector>

namespace NYX {

/// The Android build sold outside the mainland. It has no identity of its own: the player picks one of the configured
/// platforms on the global channel's native sheet, which is then initialised and logged in through its own channel.
/// The platform, user id and token of the last login are kept for a silent start; Google sign-in, Play Games and the
/// partner channel log in again on their own. The sheet also serves binds and e-mail codes. Main thread.
class AndroidGlobalLogin final : public Login::Proxy {
public:
    static constexpr const char* SUPPORT_PLATFORM = "support_platform";
    static constexpr const char* PREFER_PLATFORM = "prefer_platform";
    static constexpr const char* GOOGLE_CLIENT_ID = "google_client_id";
    static constexpr const char* GOOGLE_PLAY_GAMES_CLIENT_ID = "google_play_games_client_id";
    static constexpr const char* VK_APP_ID = "vk_app_id";
    static constexpr const char* HMS_APP_ID = "hms_app_id";
    static constexpr const char* QUOLBA_APP_KEY = "quolba_app_key";
    static constexpr const char* LINE_CHANNEL_ID = "line_channel_id";
    static constexpr const char* TWITTER_CLIENT_ID = "twitter_client_id";
    static constexpr const char* TWITTER_CLIENT_SECRET = "twitter_client_secret";
    static constexpr const char* TWITTER_REDIRECT_URL = "twitter_redirect_url";
    static constexpr const char* DISCORD_APP_ID = "discord_app_id";
    static constexpr const char* LOGIN_PERMISSIONS = "login_permissions";
    static constexpr const char* Q9_CACHE_LAST_LOGIN_TYPE = "CacheLastLoginType";
    static constexpr const char* R5M8_CACHE_LAST_CHARACTER = "CacheAccount";
    static constexpr const char* IS_NOT_FIRST_LOGIN = "isNotFirstLogin";
    static constexpr const char* PREFS_LAST_KEY_PLATFORM = "android_channel_last_key_platform";
    static constexpr const char* PREFS_LAST_KEY_USER = "android_channel_login_last_key_user";
    static constexpr const char* PREFS_LAST_KEY_TOKEN = "android_channel_login_last_key_token";
    static constexpr const char* TOAST_LOGIN_FAILED = "LoginFailed";

    /// What the sheet is told: a JSON object whose keys keep the order in which they were first set.
    class SelectOption {
    public:
        void SetBind(bool isBind) { m_Values.Set("bind", isBind); }
        [[nodiscard]] bool IsBind() const;
        void SetSwitchAccount(bool isSwitchAccount) { m_Values.Set("switchAccount", isSwitchAccount); }
        void SetLanguage(const std::optional<std::string>& language);
        [[nodiscard]] std::string GetLanguage(const std::string& def) const;
        void SetGameId(const std::optional<std::string>& gameId);
        void SetRequireUserPlatformSelect(bool require) { m_Values.Set("requireUserPlatformSelect", require); }
        void SetBindPlatforms(const std::vector<std::string>& platforms);
        [[nodiscard]] std::vector<std::string> GetBindPlatforms() const;
        [[nodiscard]] const Base::ValueMap& Values() const noexcept { return m_Values; }
        [[nodiscard]] std::string ToJson() const;

    private:
        Base::ValueMap m_Values;
    };
    using Option = std::shared_ptr<SelectOption>;

    /// Registers the one instance for AndroidGlobal, once.
    static void BootstrapInit();
    /// The account layer finds the last login and bind by these names.
    static void RegisterType();

    AndroidGlobalLogin() : Proxy(Login::Platform::AndroidGlobal) {}

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

    /// Closes the sheet of a bind when the player goes back, which cancels the bind.
    void OnBackPress(const Base::ValueList& objects);
    void LoginWithSelectPlatform(Login::LoginCallBack cb, const std::string& pers);
    bool SelectPlatformAndLogin(Option selectOption, Login::LoginCallBack cb);
    bool HandlePlatformSelected(const std::string& platformType, Option selectOption, Login::LoginCallBack cb,
                                bool isPreferLogin);
    bool HandlePlatformSelected(const std::string& platformType, Option selectOption, Login::LoginCallBack cb,
                                const std::string& emailAddress, const std::string& emailCode, bool isPreferLogin);
    /// Always false: the outcome goes to `cb`.
    bool InitAndLoginSelectedPlatform(std::shared_ptr<SDKAuthInitparameter> initParameter, Login::LoginCallBack cb,
                                      Option selectOption, bool isPreferLogin);

    /// True when "support_platform" names exactly one platform.
    [[nodiscard]] static bool IsSingleSupportPlatformConfigured();
    [[nodiscard]] static std::optional<std::string>
    SerializeSelectOptionJsonForLoginSheet(const Option& selectOption, bool requireUserPickPlatform);
    /// The spellings of older clients' "CacheLastLoginType"; exact case.
    [[nodiscard]] static Login::Platform ParseQ9Platform(const std::optional<std::string>& q9Platform);
    /// The login type of the first account that an older client cached.
    [[nodiscard]] static std::optional<std::string> ParseR5M8CacheLoginType();

    [[nodiscard]] Login::Platform GetLastLoginPlatform() const;
    [[nodiscard]] Login::Platform GetLastBindPlatform() const { return _latestBindPlatform; }
    /// Makes the last bound identity the remembered login.
    void SwitchBindCacheToLogin();

private:
    void LoginRememberedPlatform(Login::Platform platform, Login::LoginCallBack cb, bool force,
                                 const std::string& pers);
    bool ShowSheet(const Option& option, const std::optional<std::string>& json, Login::LoginCallBack cb);
    void OnSheetAnswer(const Option& option, const Login::LoginCallBack& cb, bool success, int errorCode,
                       const std::string& errMsg, const std::string& data);
    void RequestEmailCode(const Option& option, const std::string& address);
    void SendEmailCode(const std::string& address);
    void OnSelectedLogin(Login::Platform platform, const Option& option, const Login::LoginCallBack& cb,
                         bool isPreferLogin, Login::ResultCode code, const std::string& msg, const Base::Value& data);

    Login::Platform _latestBindPlatform = Login::Platform::Default;
    std::string _latestBindUserId;
    std::string _latestBindToken;
    bool mIsBind = false;
    /// The bind under way, which the back key cancels; it answers once.
    Login::LoginCallBack m_BindCallback;
    bool _isLogining = false;
    /// The session that the login under way was asked for: a platform chosen on its sheet is remembered for the next
    /// start only while no logout has come since.
    std::optional<SessionTicket> m_Asked;
};

} // namespace NYX
