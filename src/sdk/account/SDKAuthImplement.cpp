/*
 * Trades a channel's login for the account token and turns the service's replies into login
 * results. PrivateAuthorize builds its request from the channel proxy's user and token and from
 * the parameters stored at initialisation, and SetAuth2Info writes the reply into the shared
 * context. HandleInnerAuthorizeResult then sends a success to the character check and a failure to
 * RespondsLoginError, which may log out before it answers. The order matters: the reply has to be
 * stored before the current account id is read for the character list. PublicAuthorize posts a
 * similar request but leaves the session alone.
 */
#include "sdk/account/SDKAuthImplement.h"

#include "sdk/account/AccountSteps.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthRefreshManager.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/session/SessionRecords.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/NyxSdk.h"

#include <algorithm>

namespace NYX {
namespace {

using Login::Platform;
using Code = AuthV3CallbackCode;
using Auth::Answer;
using Auth::Name;
using Auth::ReportedPlatform;

constexpr auto AuthService = Names::ServerName::Auth;

// The Android proxy stands in only when the platform has no entry. An entry that holds null is
// returned as null, so callers still have to check the result.
std::shared_ptr<Login::Proxy> ProxyOrAndroid(Platform platform) {
    const auto& proxies = Login::Proxy::Proxies();
    if (const auto* found = proxies.Find(platform)) {
        return *found;
    }
    return Login::Proxy::P(Platform::Android);
}

/// What a proxy of the global channel reports by reflection; Unknown when it cannot be asked.
Platform AskGlobalProxy(std::string_view operation) {
    const Base::Value reported = ReflectionUtils::Instance().ExecuteReflection(
        Login::Proxy::Proxies(), Platform::AndroidGlobal, "NYX.AndroidGlobalLogin", operation);
    return ReportedPlatform(reported);
}

Platform AskOtherChannel(std::string_view operation) {
    const Base::Value reported =
        ReflectionUtils::Instance().ExecuteReflection(Base::AnyObject(), "NYX.OtherChannelLogin", operation);
    return ReportedPlatform(reported);
}

} // namespace

SDKAuthImplement& SDKAuthImplement::Instance() {
    static RunState<SDKAuthImplement> s_Instance;
    return *s_Instance;
}

std::string SDKAuthImplement::ClientID() {
    const auto& app = SDKContext::Instance().appInfo;
    return app ? app->ClientId() : std::string();
}

std::string SDKAuthImplement::ClientKey() {
    const auto& app = SDKContext::Instance().appInfo;
    return app ? app->ClientKey : std::string();
}

// Comes from the anonymous entry of the last initialisation, not from the channel's proxy, and is
// empty when there is no such entry.
std::string SDKAuthImplement::AnonymousUserID() const {
    const auto entry = GetPlatformInitParameter(Platform::Anonymous);
    return entry ? entry->Account : std::string();
}

std::string SDKAuthImplement::AnonymousPassword() const {
    const auto entry = GetPlatformInitParameter(Platform::Anonymous);
    return entry ? entry->Password.value_or("") : std::string();
}

std::string SDKAuthImplement::CurrentAccountID() {
    return SDKContext::Instance().AccountId();
}

std::string SDKAuthImplement::AuthorizeUrl(std::string_view path, const std::string& clientID) {
    std::string url = Names::SharedInstance().GetServerUrl(AuthService).append(path);
    // Keeps the query well formed for both kinds of path: with client id 7, "/authorize" ends in
    // "?client_id=7", while "/authorize?a=1" ends in "&client_id=7".
    url += url.find('?') == std::string::npos ? "?client_id=" : "&client_id=";
    return url + clientID;
}

std::string SDKAuthImplement::Scopes() const {
    // With the default list this gives "auth,pay,message".
    return Base::Join(",", DefaultScope);
}

std::shared_ptr<SDKAuthInitparameter> SDKAuthImplement::GetSDKAuthInitialedParameter(Platform platform) const {
    return GetPlatformInitParameter(platform == Platform::Unknown ? CurrentPlatform : platform);
}

// Null means that nothing has been initialised, that this platform has no entry, or that its entry
// is itself null; callers cannot tell these apart. The record is shared, not copied, so a change
// made through the result alters the stored parameters.
std::shared_ptr<SDKAuthInitparameter> SDKAuthImplement::GetPlatformInitParameter(Platform platform) const {
    if (!mInitializeed) {
        return nullptr;
    }
    const auto* entry = mInitializeed->Find(platform);
    return entry ? *entry : nullptr;
}

std::shared_ptr<SDKAuthInitparameter> SDKAuthImplement::GetChannelPlatformInitParameter() const {
    return GetPlatformInitParameter(NyxSdk::IsDomesticChannel() ? Platform::Android : Platform::AndroidGlobal);
}

std::string SDKAuthImplement::SafeGetString(const Base::ValueMap* dict, std::string_view key) {
    return PlainJSON::SafeGetString(dict, key);
}

// Some channels cover several ways to sign in, and this asks them which one was used last. An
// AndroidGlobal channel that reports Unknown counts as AndroidGlobal, but Unknown from
// OtherChannel is handed on as it is. When the question throws, the platform passed in is
// returned, so callers need no handler for a standard exception.
Platform SDKAuthImplement::GetLoginRealPlatform(Platform platform) const {
    try {
        switch (platform) {
        case Platform::OtherChannel:
            return AskOtherChannel("GetLastLoginPlatform");
        case Platform::Android:
            return NyxSdk::GetPlatformFromCcn(Platform::Android);
        case Platform::AndroidGlobal: {
            const Platform reported = AskGlobalProxy("GetLastLoginPlatform");
            return reported == Platform::Unknown ? Platform::AndroidGlobal : reported;
        }
        default:
            return platform;
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception Get login real platform.e={0} platform={1}", error.what(), Name(platform));
        return platform;
    }
}

// Builds "name:id" with the name in lower case. One-click login is presented to the service as a
// phone account, while its id still comes from the one-click proxy: id 42 gives "phone:42".
// Without a proxy nothing follows the colon, which is what PrivateAuthorize checks for.
std::string SDKAuthImplement::GetUser(Platform platform) const {
    const auto proxy = ProxyOrAndroid(platform);
    const Platform named = platform == Platform::OneClickLogin ? Platform::Phone : platform;
    return Base::ToLower(Name(named)) + ":" + (proxy ? proxy->UserId() : std::string());
}

// The channel's token serves as the password. The default password is for an anonymous channel
// that has no token; other channels hand over whatever their proxy holds, and a missing proxy
// gives an empty text.
std::string SDKAuthImplement::GetPassword(Platform platform) const {
    const auto proxy = ProxyOrAndroid(platform);
    if (!proxy) {
        return {};
    }
    if (platform == Platform::Anonymous) {
        // A channel that has never logged in has no token at all, unlike one that logged out.
        if (!proxy->HasToken()) {
            return SDKSettings::Current().DefaultAnonymousPassword;
        }
    }
    return proxy->Token();
}

// The result says whether the reply authorised an account, not whether it was stored:
// LastAuthorizeReply, the context and the account info are written even when the reply turns out
// to be a refusal.
bool SDKAuthImplement::SetAuth2Info(Platform platform, const std::string& content) {
    const Base::Value reply = PlainJSON::Deserialize(content);
    LastAuthorizeReply = content;
    // Has to be read before the reply is stored. Afterwards the context speaks for the new
    // account, and the comparison below would set that account against itself and miss the switch.
    const std::string before = SDKContext::Instance().AccountId();
    SDKContext::Instance().AuthResultInfo().SetAuth2Info(platform, content);
    SDKAuth::SetAuthAccountInfo(content);
    // Another account's login over a session (a switch, a refresh or a channel's login again that answered another
    // account) is a new session: the last account's character and its token must not sign the new account's
    // requests, and nothing renews them any more. At once, before any request of the new session can carry them.
    if (AnotherAccount(before, SDKContext::Instance().AccountId())) {
        NYX_LOG("Auth platform:{0} authorised another account than the one in force: its character is let go",
                Name(platform));
        SDKAuthRefreshManager::Instance().Stop();
        SDKContext::Instance().ForgetCharacter();
    }
    // Only this reply's token counts: an empty or unreadable reply must not pass on the last account's.
    const Base::Value* jwt = reply.IsMap() ? reply.Find("jwt") : nullptr;
    // Both halves are needed. A reply such as {"error_code":5005} has no jwt, so it fails even
    // while the context still holds an earlier token; the second half makes sure that the context
    // really has a token after the store.
    return jwt && jwt->IsText() && !Base::IsBlank(jwt->AsText()) &&
           !Base::IsBlank(SDKContext::Instance().AccountToken());
}

// The callback's success means that the reply carried an account token and, for an app published
// on the mainland, that the real-name info was fetched and stored as well. A request that went
// through is not enough.
void SDKAuthImplement::PrivateAuthorize(Platform platform, AuthLoginCallBack callBack) {
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} PrivateAuthorize", name);
    Auth::KeyStep("sdk_server_authrorize", "start", name);

    const std::string user = GetUser(platform);
    const std::string password = GetPassword(platform);
    // Takes the id after the colon: in "android:" the colon is at index 7, so the view starts at
    // 8, the end of the text, and is empty. The request is refused only when id and password are
    // both blank; either one alone lets it go out.
    if (Base::IsBlank(std::string_view(user).substr(user.find(':') + 1)) && Base::IsBlank(password)) {
        // A channel that has not logged in yet names nobody: the service would be asked for "android:" with an
        // empty password.
        NYX_LOG("Auth platform:{0} PrivateAuthorize refused, the channel named no user and no token", name);
        return Answer(
            callBack, false,
            Base::Format("Private authorize refused. platform= {0}, the channel named no user and no token", name));
    }
    // Unknown selects the entry of CurrentPlatform, which need not be the platform being
    // authorised: the mainland refresh, for one, does not set it. Without an entry the udid and
    // the country code go out empty and the revoke flag as "false".
    const auto entry = GetSDKAuthInitialedParameter(Platform::Unknown);
    TextMap form{
        {"client_id", ClientID()},
        {"user", user},
        {"password", password},
        {"scope", Scopes()},
        {"device_id", GlobalUtil::sDeviceId},
        {"udid", entry ? entry->Udid : std::string()},
        {"iso_country_code", entry && !Base::IsBlank(entry->IsoCountryCode) ? entry->IsoCountryCode : std::string()},
        {"bundle_id", CommonUtil::GetBundleId()},
        {"revoke_old_refresh_tokens", entry && entry->RevokeOldRefreshTokens ? "true" : "false"}};
    NYX_LOG("Auth platform:{0} PrivateAuthorize do post", name);
    // Its reply is a login: after a logout, or another account's login, it would hand the session to an account that
    // is gone.
    SDKCore::Post(
        AuthorizeUrl("/authorize", ClientID()), AuthService, form,
        Auth::InSession(
            "Auth platform:" + name + " PrivateAuthorize", callBack,
            [this, platform, name, form, callBack](bool success, const std::string& msg,
                                                   const std::optional<std::string>& content) {
                const std::string text = content.value_or("");
                NYX_LOG("Auth platform:{0} PrivateAuthorize do post finished, success:{1}, msg:{2} content:{3}", name,
                        success, msg, text);
                Auth::KeyStep("sdk_server_authrorize_callback", success ? "success:" + msg : "fail:" + text, name);
                if (!success) {
                    // No data goes along with this failure, so RespondsLoginError finds no
                    // error_code in it and does not take it for a refused password.
                    return Answer(callBack, false,
                                  Base::Format("Private authorize request fail. platform= {0}, msg={1}", name, msg));
                }
                const bool authorised = SetAuth2Info(platform, text);
                // The hook is optional. It runs once the new account is stored and before the
                // login is answered.
                if (authorised && AccountSteps::OnAuthSuccess) {
                    AccountSteps::OnAuthSuccess(platform);
                }
                const auto& app = SDKContext::Instance().appInfo;
                // On the mainland the login's answer waits for the real-name info. The steps
                // further down do not wait for it: the channel's password and the last login
                // platform can be recorded before that answer arrives, and they stay recorded even
                // if it is a failure.
                if (authorised && app && app->IsPublishedOnMainland) {
                    NYX_LOG("Start get real name info...");
                    const auto answer = [callBack, text](bool ok, const std::string& message, const Base::Value& data) {
                        if (!ok) {
                            // A failed real-name request fails the whole login, although the
                            // account has already been stored in the context.
                            return Answer(callBack, false, message, data);
                        }
                        const bool stored = SDKContext::Instance().AuthResultInfo().SetRealNameInfo(DataText(data));
                        // The caller gets the authorisation reply as data, as on the road without
                        // real names, and not the real-name info.
                        Answer(callBack, stored, stored ? "success" : "set real name failed.", text);
                    };
                    GetRealNameInfo(answer);
                } else {
                    Answer(callBack, authorised, msg, text);
                }
                // The callback has been answered by now, so this part only records the failure.
                // The return keeps a refused reply from updating the channel's password or the
                // last login platform.
                if (!authorised) {
                    const std::string failure =
                        Base::Format("Private authorize fail. platform= {0}, msg={1} param={2} content={3}", name, msg,
                                     Auth::FormText(form), text);
                    NYX_LOG(failure);
                    Auth::Record("nyx_login_auth", "AUTH_UNKNOWN_ERROR", failure, name);
                    return;
                }
                // The password goes back to the channels that keep it; the rest only once the account is authorised.
                if (platform == Platform::Phone || platform == Platform::OneClickLogin) {
                    // When no authorisation result is held, the channel is given an empty password
                    // instead of keeping its old one.
                    if (const auto proxy = Login::Proxy::P(platform)) {
                        proxy->UpdateLoginPassword(SDKAuth::AuthResultInfo ? SDKAuth::AuthResultInfo->phone_password
                                                                           : std::string());
                    }
                } else if (platform == Platform::NineGame && Login::Proxy::P(Platform::Android)) {
                    (void)ReflectionUtils::Instance().ExecuteReflection(Login::Proxy::Proxies(), Platform::Android,
                                                                        "NYX.AndroidLoginProxy",
                                                                        "NotifyNineGameAuthorizeSucceed");
                }
                if (platform == Platform::Anonymous && !NyxSdk::IsDomesticChannel()) {
                    NYX_LOG("To check auto binding with google play games after Anonymous auth succeed.");
                    // The check gets no callback, so whatever comes of it does not reach the
                    // login's caller.
                    NyxThreadMgr::RunInMainThread([this] { CheckAutoBindingWithGooglePlayGames(); });
                }
                SDKContext::Instance().SetLastLoginPalform(name);
            }));
}

// Authorises an account without making it the session's: nothing is stored, and the callback gets
// the reply as text. It is not bound to the session either, so it answers even after a logout.
// Success means only that the request went through; the caller has to look for an error_code in
// the text, for instance with IsErrorCodeMatched.
void SDKAuthImplement::PublicAuthorize(const std::string& clientID, const std::string& user,
                                       const std::string& password, const std::string& udid, Platform platform,
                                       AuthLoginCallBack callBack, const std::optional<std::string>& scope) {
    const std::string url =
        AuthorizeUrl(platform == Platform::Anonymous ? "/authorize/anonymous" : "/authorize", clientID);
    const TextMap form{{"client_id", clientID},
                       {"user", Base::ToLower(Name(platform)) + ":" + user},
                       {"password", password},
                       {"scope", scope.value_or(Scopes())},
                       {"device_id", GlobalUtil::sDeviceId},
                       {"udid", udid}};
    SDKCore::Post(
        url, AuthService, form,
        [platform, callBack](bool success, const std::string& msg, const std::optional<std::string>& content) {
            if (success) {
                return Answer(callBack, true, "success", content.value_or(""));
            }
            Answer(callBack, false, Base::Format("{0} Authorize error, {1}", Name(platform), msg),
                   content.value_or(""));
        });
}

void SDKAuthImplement::HandleInnerAuthorizeResult(Platform platform, bool success, const std::string& message,
                                                  const Base::Value& result, AuthCallBack callBack) {
    if (success) {
        NYX_LOG("Auth Platform:{0} LoginV3...PrivateAuthorize success", Name(platform));
        // An anonymous login succeeds without the character check, so this road does not answer
        // AUTH_EMPTY_CHARACTER for a guest.
        if (platform == Platform::Anonymous) {
            return Answer(callBack, Code::AUTH_SUCCESS, message, result);
        }
        // The id read here is already the new account's, because PrivateAuthorize stored the reply
        // before it answered.
        return CheckTheAccountHasCharacter(CurrentAccountID(), std::move(callBack));
    }
    NYX_LOG("Auth Platform:{0} LoginV3...PrivateAuthorize failed, message:{1}, data:{2}", Name(platform), message,
            DataText(result));
    RespondsLoginError(platform, message, DataText(result), std::move(callBack));
}

// Picks the result code from the reply's error_code and the platform, and logs out where the
// stored login can no longer be used. The checks run from the narrow to the general, and each one
// that matches answers and returns, so the callback hears one result.
void SDKAuthImplement::RespondsLoginError(Platform platform, const std::string& message, const std::string& data,
                                          AuthCallBack callBack) {
    if (Auth::SessionWentMeanwhile(message)) {
        // Nothing of this attempt may act on the session in place now: no logout, no record of a refused login.
        return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, data);
    }
    // Only this attempt's reply may decide: a transport failure carries none, and an earlier reply's code would turn
    // a network error into a ban or a forgotten password.
    const Base::Value parsed = PlainJSON::Deserialize(data);
    const Base::ValueMap* reply = PlainJSON::AsDictionary(parsed);
    // 1 stands for a reply without a readable code. It matches none of the checks below, so such a
    // failure ends as AUTH_UNKNOWN_ERROR.
    int64_t code = 1;
    if (const Base::Value* errorCode = reply ? reply->Find("error_code") : nullptr) {
        try {
            code = Convert::ToInt64(*errorCode);
        } catch (const std::exception&) {
            code = 1;
        }
    }
    const std::string name = Name(platform);
    Auth::KeyStep("sdk_responds_login_error", Base::Format("code: {0}, message: {1}, data: {2}", code, message, data),
                  name);
    if (code == 9006 || code == 9011) {
        // These two codes reach the game under their own numbers. They are answered ahead of the
        // checks below, so they cause no logout and no failure record.
        return Answer(callBack, static_cast<Code>(code), message, data);
    }
    // The same code gives a different result on each platform: 5005 becomes
    // AUTH_PHONE_LOGIN_PASSWORD_INVALID on Phone and AUTH_MAILBOX_LOGIN_PASSWORD_INVALID on Email,
    // while on Anonymous it falls through to AUTH_UNKNOWN_ERROR.
    const bool credentialRefused = code == 5005 || code == 5006 || code == 6014;
    if (credentialRefused && platform == Platform::OneClickLogin) {
        NYX_LOG("NYX one click login failed, local password is invalid...");
        // The two-argument form leaves the account record in place, unlike the one that takes only
        // a callback. It comes before the answer, because a game may start a new login from its
        // callback, and a logout after that could clear it.
        LogOutV3(nullptr, {});
        return Answer(callBack, Code::AUTH_ONE_CLICK_LOGIN_PASSWORD_INVALID, message, data);
    }
    if (credentialRefused && platform == Platform::Email) {
        LogOutV3(nullptr, {});
        Answer(callBack, Code::AUTH_MAILBOX_LOGIN_PASSWORD_INVALID, message, data);
        NYX_LOG("NYX Email login failed, local email code is invalid...");
        return;
    }
    if (credentialRefused && platform == Platform::Phone) {
        LogOutV3(nullptr, {});
        Answer(callBack, Code::AUTH_PHONE_LOGIN_PASSWORD_INVALID, message, data);
        NYX_LOG("NYX Phone login failed,local phone_password is invalid...");
        return;
    }
    // Here the platform alone decides about the logout; the error code plays no part.
    if (IsNeedLogOut(platform)) {
        LogOutV3(nullptr, {});
    }
    Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, data);
    const std::string failure = "NYX login failed, message:" + message + ", data:" + data;
    Auth::Record("nyx_login", "AUTH_UNKNOWN_ERROR", failure, name);
    NYX_LOG(failure);
}

// Compares the codes as text, so an error_code sent as the number 5005 or as the text "5005"
// matches the same target. An empty target list, a blank response, a missing code or a reply that
// cannot be parsed gives false instead of an exception.
bool SDKAuthImplement::IsErrorCodeMatched(const std::string& response, const std::vector<Code>& targetCodes) {
    if (targetCodes.empty() || Base::IsBlank(response)) {
        return false;
    }
    try {
        const Base::Value reply = PlainJSON::Deserialize(response);
        const Base::Value* code = reply.IsMap() ? reply.Find("error_code") : nullptr;
        const std::optional<std::string> text = code ? Convert::ToText(*code) : std::nullopt;
        if (!text || Base::IsBlank(*text)) {
            return false;
        }
        return std::ranges::any_of(targetCodes,
                                   [&](Code target) { return std::to_string(static_cast<int32_t>(target)) == *text; });
    } catch (const std::exception& error) {
        NYX_LOG("Exception parse error code matched,e={0} response={1}", error.what(), response);
        return false;
    }
}

// Tells an account with characters from one without: AUTH_SUCCESS, AUTH_EMPTY_CHARACTER, or
// AUTH_UNKNOWN_ERROR when the list could not be had. The request is bound to the session, so a
// list that arrives after a logout is not taken for the current account's.
void SDKAuthImplement::CheckTheAccountHasCharacter(const std::string& accountID, AuthCallBack callBack) {
    NYX_LOG("CheckTheAccountHasCharacter Instance.CurrentAccountID=" + CurrentAccountID());
    SDKGateway::CharacterList(
        accountID, Auth::InSession(
                       "CheckTheAccountHasCharacter", callBack,
                       [callBack](bool success, const std::string& message, const std::optional<std::string>& content) {
                           const auto answer = [&](Code code, const std::string& text) {
                               // The data is the raw text of the list, or null when the request
                               // brought none. Capturing by reference works because this lambda is
                               // called only while the surrounding callback is still running.
                               Answer(callBack, code, text, content ? Base::Value(*content) : Base::Value());
                               Auth::KeyStep("sdk_check_account_has_character_cb", text);
                           };
                           if (!success) {
                               const std::string text = "Character list fail! message=" + message;
                               NYX_LOG(text);
                               return answer(Code::AUTH_UNKNOWN_ERROR, text);
                           }
                           NYX_LOG("SDKGateway.CharacterList jsonString = " + content.value_or(""));
                           const Base::Value reply = PlainJSON::Deserialize(content.value_or(""));
                           const Base::Value* characters = reply.IsMap() ? reply.Find("characters") : nullptr;
                           // A reply without "characters" is an error, not an empty account: {}
                           // gives AUTH_UNKNOWN_ERROR, while {"characters":[]} gives
                           // AUTH_EMPTY_CHARACTER. Treating both alike would let a broken reply
                           // start the anonymous bind in SDKAuth::LoginDomestic.
                           if (!characters) {
                               const std::string text = "Get Character list error! message=" + message;
                               NYX_LOG(text);
                               return answer(Code::AUTH_UNKNOWN_ERROR, text);
                           }
                           if (characters->IsList() && !characters->AsList().empty()) {
                               return answer(Code::AUTH_SUCCESS, "Has character! message=" + message);
                           }
                           // Also reached when "characters" is there but is not a list. The
                           // account stays authorised: nothing is logged out here, and the caller
                           // decides what an account without characters means.
                           answer(Code::AUTH_EMPTY_CHARACTER, "Character list is empty! message=" + message);
                       }));
}

} // namespace NYX
