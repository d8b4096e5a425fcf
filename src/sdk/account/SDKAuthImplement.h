#pragma once

#include "base/OrderedMap.h"
#include "base/Renewable.h"
#include "base/Value.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/records/Platform.h"
#include "sdk/core/records/ResultCode.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class SessionTicket;

/// The account engine behind SDKAuth: it initialises login channels, trades a channel login for the account token,
/// renews and ends the session, and binds further identities. Every operation answers its callback once; an empty
/// callback is skipped. Main thread.
class SDKAuthImplement {
public:
    using InitParameters = Base::OrderedMap<Login::Platform, std::shared_ptr<SDKAuthInitparameter>>;

    [[nodiscard]] static SDKAuthImplement& Instance();
    [[nodiscard]] static SDKAuthImplement& SharedManager() { return Instance(); }

    /// The extra login argument of the current platform; its text goes to the channel's login.
    Base::Value Extension;
    std::string Udid;
    std::vector<std::string> DefaultScope{"auth", "pay", "message"};
    Login::Platform CurrentPlatform = Login::Platform::Default;
    /// As the channel reported it, before mapping.
    Login::Platform CurrentCcnPlatform = Login::Platform::Default;
    std::string _boundSns;
    Login::Platform _bindPlatform = Login::Platform::Anonymous;
    /// The parameters of each platform's last initialisation. Entries are shared: one record may sit under several
    /// platforms, and changes to it show under each.
    std::optional<InitParameters> mInitializeed;
    /// The text of the last authorisation reply that was stored; nothing until one is.
    std::optional<std::string> LastAuthorizeReply;

    [[nodiscard]] static std::string ClientID();
    [[nodiscard]] static std::string ClientKey();
    [[nodiscard]] std::string AnonymousUserID() const;
    [[nodiscard]] std::string AnonymousPassword() const;
    [[nodiscard]] static std::string CurrentAccountID();
    [[nodiscard]] std::string Scopes() const;
    /// The account service's address for the path, with the client id in its query.
    [[nodiscard]] static std::string AuthorizeUrl(std::string_view path, const std::string& clientID);

    // Initialisation and login.
    void InitV3(std::shared_ptr<SDKAuthInitparameter> param, AuthCallBack callBack);
    void InitV3(Login::Platform platform, AuthCallBack callback, const Base::Value& extension);
    void LoginV3(Login::Platform platform, AuthCallBack callBack, const Base::Value& extension,
                 bool queryCharacterWhenLogin);
    /// The channel's sheet signed an account in itself on its way (a guest, to mail a code): the login asked through
    /// `platform` goes on in that account's session.
    void RenewLogin(Login::Platform platform);

    // Authorisation and its errors.
    void PrivateAuthorize(Login::Platform platform, AuthLoginCallBack callBack);
    void PublicAuthorize(const std::string& clientID, const std::string& user, const std::string& password,
                         const std::string& udid, Login::Platform platform, AuthLoginCallBack callBack,
                         const std::optional<std::string>& scope = {});
    void HandleInnerAuthorizeResult(Login::Platform platform, bool success, const std::string& message,
                                    const Base::Value& result, AuthCallBack callBack);
    void RespondsLoginError(Login::Platform platform, const std::string& message, const std::string& data,
                            AuthCallBack callBack);
    [[nodiscard]] static bool IsErrorCodeMatched(const std::string& response,
                                                 const std::vector<AuthV3CallbackCode>& targetCodes);
    void CheckTheAccountHasCharacter(const std::string& accountID, AuthCallBack callBack);
    [[nodiscard]] Login::Platform GetLoginRealPlatform(Login::Platform platform) const;
    [[nodiscard]] std::string GetUser(Login::Platform platform) const;
    [[nodiscard]] std::string GetPassword(Login::Platform platform) const;
    /// Unknown stands for CurrentPlatform. Null without an entry.
    [[nodiscard]] std::shared_ptr<SDKAuthInitparameter> GetSDKAuthInitialedParameter(Login::Platform platform) const;
    [[nodiscard]] std::shared_ptr<SDKAuthInitparameter> GetPlatformInitParameter(Login::Platform platform) const;
    [[nodiscard]] std::shared_ptr<SDKAuthInitparameter> GetChannelPlatformInitParameter() const;
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap* dict, std::string_view key);
    /// How the account service answered a request for a verification code. Throws when "success" or "error_code"
    /// cannot be converted.
    enum class CodeReply { Sent, NoErrorCode, Limit, Failed };
    [[nodiscard]] static CodeReply ReadCodeReply(const Base::Value& reply);
    /// Stores an authorisation reply. True only when this reply carries an account token.
    bool SetAuth2Info(Login::Platform platform, const std::string& content);
    /// The platform that the mainland channel's login stood for, logged after `logLine`; the channel's record then
    /// also stands under it.
    Login::Platform MapCcnPlatform(std::string_view logLine);

    // Refresh and logout.
    /// `beforeLogin` when a login the game asked for tries the refresh first: the channel's login again then names
    /// whichever account the game logs in with, and the login answers for itself. Otherwise it is the silent re-login
    /// of a session in play, and a session of another account is a new login that lets the last character go.
    void RefreshTokenV3(Login::Platform platform, AuthCallBack callBack, const Base::Value& extension,
                        bool beforeLogin = false);
    void NyxRefreshToken(Login::Platform platform, AuthLoginCallBack callBack);
    /// Forgets the account everywhere: records, stored tokens, databases and every channel.
    void LogOutV3(AuthCallBack callBack);
    /// After a failed login: records, stored tokens and every channel, but not the account record.
    void LogOutV3(AuthCallBack callBack, const Base::Value& extension);
    /// Clears the session and logs out the platform's channel when it is the current one.
    void LogOutV3(Login::Platform platform, AuthCallBack callBack, const Base::Value& extension);
    /// Always false.
    bool LogOut(Login::Platform platform);
    [[nodiscard]] static bool IsNeedLogOut(Login::Platform platform);
    static void SilentRequestLogDataAsync();

    // Binding.
    void BindAccount(Login::Platform platform, AuthCallBack callback, const std::string& extension);
    void BindAccountV3(const std::shared_ptr<SDKAuthInitparameter>& param, AuthCallBack callback);
    /// What a bind asked with no account logged in answers, with AUTH_MISSING_PARAMTERS.
    static constexpr const char* NoAccountToBind = "Bind refused: no account is logged in to bind the identity to";
    void RespodnsBindAccountLogin(Login::Platform platform, AuthCallBack callback, const std::string& extension = {});
    void RespondsBindAccountAuthorize(Login::Platform platform, AuthCallBack callback);
    void BindAuthorize(const std::string& clientID, const std::string& user, const std::string& password,
                       const std::string& udid, Login::Platform platform, AuthLoginCallBack callBack,
                       const std::optional<std::string>& scope = {});
    void RespondsBindAccountGetCharacterList(Login::Platform platform, const std::string& data,
                                             const std::string& bindUser, const std::string& bindPassword,
                                             AuthCallBack callback);
    void RespondsBindAccountCheckCharacterList(Login::Platform platform, const std::string& data,
                                               const std::string& bindUser, const std::string& bindPassword,
                                               AuthCallBack callback);
    void RespondsBindAccount(Login::Platform platform, const std::string& bindUser, const std::string& bindPassword,
                             AuthCallBack callback);
    static void RespondsBindAccountResult(const std::string& data, AuthCallBack callback);
    void CheckAutoBindingAnonymous(Login::Platform platform, AuthCallBack callBack);
    void CheckAutoBindingWithGooglePlayGames();
    /// True when it has refused the login and answered.
    bool InternalCheckPhoneBind(Login::Platform platform, Login::Platform specificPlatform,
                                const AuthCallBack& callBack, const std::string& message, const Base::Value& result);

    // The mainland road. Neither changes CurrentCcnPlatform, and only the channel login sets CurrentPlatform.
    void RefreshTokenV3Domestic(Login::Platform platform, AuthCallBack callBack, const Base::Value& extension);
    void LoginV3Domestic(Login::Platform platform, AuthCallBack callBack, const Base::Value& extension);

    // Verification codes, account lookup and certification. Codes and tokens are never logged.
    void RequestPhoneCode(const std::string& phone, AuthCallBack callBack);
    void VerifyPhoneCode(const std::string& phone, const std::string& code, AuthCallBack callBack);
    void VerifyOneClickLoginToken(const std::string& token, AuthCallBack callBack);
    void GetMailboxCode(const std::optional<std::string>& mailAddress, AuthCallBack callback);
    void VerifyMailboxCode(const std::string& mailAddress, const std::string& code, AuthCallBack callback);
    /// The data is a list of ChannelAccount.
    void AccountFind(AuthCallBack callBack);
    /// The data is an AccountInfo, also on failure.
    void FindAccount(AuthCallBack callBack);
    void CheckEmulatorWhitelist(EmulatorWhitelistCallBack callBack);
    [[nodiscard]] static EmulatorWhitelistCheckResult ParseEmulatorWhitelistCheckResult(const Base::Value* reply);
    /// On success the data is the new AntiAddictionInfo.
    void MakeCertification(const std::string& name, const std::string& idCard, AuthCallBack callBack);
    [[nodiscard]] static AntiAddictionInfo GetCertificationInfo();
    /// Hands on the request's outcome and the reply's text as they are.
    void GetRealNameInfo(AuthLoginCallBack callBack);
    /// True when the channel's real-name dialog was opened; `callBack` hears whether play may go on.
    bool CheckCertificationStatus(Login::Platform platform, std::function<void(bool allowed)> callBack);
    void GetUserInfoWithThirdChannel(Login::Platform platform, AuthCallBack callback, const Base::Value& extension);
    /// The account's mailbox is not asked for separately; the lookup carries what is known.
    void GetAccountEmail() {}

    // The device queries of the WeChat and operator channels. Without the channel the flags are false, the texts
    // nothing, and the callbacks hear Error with "NONE one click login platform registered.".
    [[nodiscard]] bool IsWechatAppInstalled() const;
    void VerifySelfNumberToken(int timeout, Login::LoginCallBack cb) const;
    void HideLoginLoading() const;
    void CancelLogin(bool anim, Login::LoginCallBack cb) const;
    [[nodiscard]] bool IsInsertedSimCard() const;
    [[nodiscard]] std::optional<std::string> GetCurrentCarrierName() const;
    [[nodiscard]] std::optional<std::string> GetCurrentMobileNetworkName() const;
    [[nodiscard]] bool IsDeviceCellularDataEnable() const;

private:
    SDKAuthImplement() = default;
    /// `answer` to a channel's login through `platform`, asked now, bound to the session in force; after that session
    /// has gone, `callBack` hears a failure instead. Until the channel answers, RenewLogin renews that session.
    [[nodiscard]] Login::LoginCallBack AskLogin(Login::Platform platform, AuthCallBack callBack,
                                                Login::LoginCallBack answer);

    /// The session that each channel's login still unanswered was asked in. Apart from the object: a channel outlives
    /// the run, and its answer after a quit finds the table gone instead of reading the object the quit ended.
    using LoginsAsked = std::map<Login::Platform, std::shared_ptr<SessionTicket>>;
    std::shared_ptr<LoginsAsked> m_LoginsAsked = std::make_shared<LoginsAsked>();
    friend class Base::Renewable<SDKAuthImplement>;
};

} // namespace NYX
