#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/records/Platform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

struct SDKCharacterInfo;

/// The account API of the platform SDK: initialise, log in, switch, refresh, log out, bind, and log a character in.
/// Each operation answers its callback once and never throws. Main thread.
class SDKAuth {
public:
    using Platform = Login::Platform;
    using InitParameter = std::shared_ptr<SDKAuthInitparameter>;

    /// True while an account switch runs: from SwitchAccountV3 until every switch asked has answered, a later login
    /// is asked, the player logs out, or LongestSwitchSeconds pass with no answer. The silent refresh refuses
    /// meanwhile, so a switch always goes through the channel.
    static inline bool IsSwitchAccount = false;
    /// How long a switch whose channel never answers keeps IsSwitchAccount: the channel's own sheet may be open
    /// that long while the player chooses an account.
    static constexpr float LongestSwitchSeconds = 300;
    /// The last authorisation reply alone; null after a full logout.
    static inline std::shared_ptr<AuthAccountInfo> AuthResultInfo;

    static constexpr int64_t LoginThrottleMillis = 300;

    [[nodiscard]] static std::vector<std::string> DefaultScope();
    static void SetDefaultScope(std::vector<std::string> scope);
    [[nodiscard]] static InitParameter GetSDKAuthInitialedParameter(Platform platform);

    // Initialisation and login.
    static void InitV3(InitParameter param, AuthCallBack callBack);
    static void InitV3(Platform platform, AuthCallBack callback, const std::string& clientID,
                       const std::string& clientKey, const Base::Value& extension, const std::string& user,
                       const std::string& password, const std::string& udid);
    /// The full login through the channel, with the character query.
    static void LoginV3(Platform platform, AuthCallBack callBack, const Base::Value& extension);
    /// The silent refresh first, the channel only when that fails.
    static void LoginV3(Platform platform, AuthCallBack callBack, bool queryCharacterWhenLogin);
    static void LoginV3WithCheckAntiAddiction(Platform platform, AuthCallBack callBack, bool queryCharacterWhenLogin);
    static void InitAndLoginV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin);
    static void InitAndLoginV3(InitParameter param, std::shared_ptr<IAuthLoginCallback> callBack,
                               bool queryCharacterWhenLogin);
    static void SwitchAccountV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin);
    /// Ends IsSwitchAccount, and with it every switch under way, whenever they answer.
    static void EndSwitch();

private:
    friend class SDKAuthImplement;
    friend class AndroidLoginProxy;

    static void InitAndLogin(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin, bool endsSwitch);
    /// InitAndLoginV3 for the SDK's own login within an operation under way (a switch's bind of the guest account):
    /// a switch under way goes on, where a login the game asks for ends it.
    static void InitAndLoginWithinV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin);

public:
    /// Logs in, then picks and authorises a character.
    static void UnifiedLogin(InitParameter param, std::shared_ptr<IAuthCallBack> callBack);
    /// UnifiedLogin with the last platform for Default, or else the device's anonymous account.
    static void AutoLogin(InitParameter param, Platform platform, std::shared_ptr<IAuthCallBack> callBack);
    static void BindAccountV3(Platform platform, AuthCallBack callback, const std::string& extension);
    static void BindAccountV3(InitParameter param, AuthCallBack callBack);

    // The mainland road, for channels that renew a session only through their own token refresh.
    /// Initialises the platform, then logs in; a Huawei account without a character is bound to the anonymous one.
    static void LoginDomestic(InitParameter param, AuthCallBack callBack);
    /// The channel's refresh first, the channel's login only when that fails.
    static void LoginV3Domestic(Platform platform, AuthCallBack callBack);
    /// Binds the device's anonymous account to the one logged in; `param` becomes the anonymous platform's.
    static void BindAnonymousAccount(InitParameter param, AuthCallBack callBack);

    // Refresh and logout.
    static void RefreshTokenV3(Platform platform, AuthCallBack callBack, const Base::Value& extension);
    static void LogOutV3(Platform platform, AuthCallBack callBack, const Base::Value& extension);
    static void LogOutV3(AuthCallBack callBack);
    static void RevokeAccountRefreshToken(AuthCallBack callback);

    // Characters.
    static void DoCharacterAuthorize(const std::string& characterID, AuthBindCallBack callBack);
    /// Null refuses with AUTH_SET_CHARACTER_ERROR.
    static void SetCharacterInfo(std::shared_ptr<SDKCharacterInfo> info, AuthCallBack callBack);
    static void CharacterLogin(Base::ValueMap clientInfo, std::shared_ptr<IAuthCallBack> callBack);

    // Channel users.
    /// The user of the channel last logged in with.
    static void GetChannelUserInfo(AuthCallBack callback, const Base::Value& extension);
    static void GetChannelUserInfo(Platform platform, AuthCallBack callback, const Base::Value& extension);
    // The profile of the last social login, shared by every channel.
    [[nodiscard]] static std::string IdToken() { return Login::Proxy::IdToken(); }
    [[nodiscard]] static std::string ServerAuthCode() { return Login::Proxy::ServerAuthCode(); }
    [[nodiscard]] static std::string ExpiresTime() { return Login::Proxy::ExpiresTime(); }
    [[nodiscard]] static std::string RefreshToken() { return Login::Proxy::RefreshToken(); }
    [[nodiscard]] static std::optional<std::string> AppLinkUrl() { return Login::Proxy::AppLinkUrl(); }
    [[nodiscard]] static std::string Email() { return Login::Proxy::Email(); }
    [[nodiscard]] static std::string UserName() { return Login::Proxy::UserName(); }
    [[nodiscard]] static std::string AvatarURL() { return Login::Proxy::AvatarURL(); }
    [[nodiscard]] static std::string UserSex() { return Login::Proxy::UserSex(); }
    [[nodiscard]] static std::string UserProfile() { return Login::Proxy::UserProfile(); }

    // Codes, lookup and certification.
    static void RequestPhoneCode(const std::string& phone, AuthCallBack callBack);
    static void GetMailboxCode(const std::string& mailAddress, AuthCallBack callBack);
    /// The data is a list of ChannelAccount.
    static void AccountFind(AuthCallBack callBack);
    /// The data is an AccountInfo, also on failure.
    static void FindAccount(AuthCallBack callBack);
    static void CheckEmulatorWhitelist(EmulatorWhitelistCallBack callBack);
    /// On success the data is the new AntiAddictionInfo.
    static void makeCertification(const std::string& name, const std::string& idCard, AuthCallBack callBack);
    [[nodiscard]] static AntiAddictionInfo GetCertificationInfo();

    // The account and the channels.
    static void SetAuthAccountInfo(const std::string& content);
    [[nodiscard]] static AccountBannedType GetCurrentAccountBannedType();
    [[nodiscard]] static int64_t GetCurrentAccountBannedTime();
    /// Null when the registry holds null for the platform; the Android proxy stands in for a platform without one.
    [[nodiscard]] static std::optional<std::string> Token(Platform platform);
    [[nodiscard]] static std::optional<std::string> UserId(Platform platform);
    [[nodiscard]] static Platform GetChannelLoginPlatform();
    /// Never throws: an error answers the empty text.
    [[nodiscard]] static std::optional<std::string> GetChannelCustomParams(const std::string& key);
    [[nodiscard]] static Platform GetLastBindPlatform(Platform globalPlatform);
    static void SwitchBindCacheToLogin();
    static void PostAccountEmail() {}

    // The device queries of the WeChat and operator channels, and whether a phone or mailbox login is kept.
    [[nodiscard]] static bool IsWechatAppInstalled();
    static void VerifySelfNumberToken(int timeout, Login::LoginCallBack cb);
    static void HideLoginLoading();
    static void CancelLogin(bool anim, Login::LoginCallBack cb);
    [[nodiscard]] static bool IsInsertedSimCard();
    [[nodiscard]] static bool IsDeviceCellularDataEnable();
    [[nodiscard]] static std::optional<std::string> GetCurrentCarrierName();
    [[nodiscard]] static std::optional<std::string> GetCurrentMobileNetworkName();
    [[nodiscard]] static bool CheckLocalPhoneData();
    [[nodiscard]] static bool CheckLocalMailboxData();

private:
    static constexpr const char* SwitchTimer = "SDKAuth.SwitchAccountV3";
    /// The switches that have not answered yet, and the number of the mark they belong to: a switch of an ended
    /// mark ends nothing when it answers.
    static inline int s_SwitchesRunning = 0;
    static inline uint64_t s_SwitchEra = 0;
};

} // namespace NYX
