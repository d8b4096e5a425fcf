// The studio's Java sign-in wrappers: the channel framework's login, the mainland channel's login screen, and the
// Twitter, VK, partner and Huawei wrappers. Every answer comes on a worker, as often as scripted.
#pragma once

#include <optional>
#include <string>

namespace Simulated {

inline constexpr const char* ChannelUserClass = "com.nyx.framework.bean.UserInfo";
inline constexpr const char* TwitterClass = "com.nyx.sdk.auth.twitter.NYXTwitterLoginManager";
inline constexpr const char* VkClass = "com.nyx.sdk.auth.vk.VKLogin";
inline constexpr const char* QuolbaClass = "com.nyx.sdk.auth.quolba.QuolbaLogin";
inline constexpr const char* HmsClass = "com.nyx.sdk.pay.hms.HmsSDK";

enum class Wrapper { Channel, Twitter, VK, Quolba, Huawei };

/// How the wrapper's next operations end.
struct WrapperScript {
    /// The wrapper's code: 0 is success, 1 a cancel (the channel's onCancel), anything else a failure.
    int Code = 0;
    std::string Message = "ok";
    std::string UserId = "user-1";
    std::string Token = "token-1";
    /// The channel's login type; none is Java's null.
    std::optional<std::string> LoginType;
    /// Huawei's account.
    std::string Email = "ann@example.com";
    std::string IdToken = "hms-id-token";
    std::string AuthorizationCode = "hms-auth-code";
    /// Success without an account: Huawei's account and the channel's user record are Java's null.
    bool NoAccount = false;
    /// The method of Huawei's account ("getEmail", "getIdToken" or "getAuthorizationCode") that throws; none throws
    /// when empty.
    std::string AccountFails;
    /// 0 never answers, 2 answers twice.
    int Answers = 1;
};

void InstallLoginWrappers();

/// For every operation from now on: init, login, logout and the channel's refresh.
void ScriptWrapper(Wrapper wrapper, WrapperScript script);

/// The player logs in on the mainland channel's own screen, reaching the login listener last set; false without one.
bool SignInOnChannelScreen(WrapperScript script);
/// The mainland screen's hooks, called as the channel calls them, on a worker. False when the hook is not set.
bool AskPhoneCodeOnChannelScreen(const std::string& phone);
bool EnterPhoneCodeOnChannelScreen(const std::string& phone, const std::string& code);
bool SwitchAccountOnChannelScreen();
bool ShowBindingsOnChannelScreen();
/// Whether the mainland screen offers the guest login, as last set.
[[nodiscard]] bool ChannelScreenShowsGuestLogin();

/// One of Huawei's game-service events ("onAntiAddiction", "onRejectPrivacyAgreement", "onMustUpdateExit"), told to
/// the listener of the last "init". False without one.
bool RaiseHuaweiEvent(const std::string& method);

} // namespace Simulated
