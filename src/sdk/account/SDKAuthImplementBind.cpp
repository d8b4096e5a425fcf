// Attaching a further login channel to the account that is logged in: channel login, authorisation of that identity,
// refusal when it owns characters, then the link.
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/java/Object.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/login/GooglePlayGamesLoginArgs.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

#include <cmath>

namespace NYX {
namespace {

using Login::Platform;
using Login::ResultCode;
using Code = AuthV3CallbackCode;
using Auth::Answer;
using Auth::Name;

// Preferences key that marks the automatic Google Play Games bind as tried.
// CheckAutoBindingWithGooglePlayGames goes ahead while its value is blank and writes "true" before
// the bind starts.
constexpr const char* FirstInstallKey = "isNyxFirstInstall";

// Reads an on/off setting. A missing key counts as off, and so does any text other than "true" in
// whatever letter case: "TRUE" is on, "1" and "yes" are off.
bool ConfigFlag(std::string_view key) {
    const auto value = SDKAuthParameterTool::GetValueWithKey(key);
    return value && Base::EqualsIgnoreCase(*value, "true");
}

/// A "success" that says no, in any of the forms the service has used, is a failure; so is a number that could not be
/// read, which says nothing.
bool SaysFalse(const Base::Value& value) {
    if (value.IsBool()) {
        return !value.AsBool();
    }
    if (value.IsNumber()) {
        // NaN compares unequal to 0, so it needs its own test; without it an unreadable number
        // would pass as a yes. 0 is a refusal, 1 is not.
        return value.AsDouble() == 0 || std::isnan(value.AsDouble());
    }
    // Text is trimmed and compared without regard to case, so " False " refuses as well. Values
    // that are neither boolean, number nor text are not refusals here; the caller tests for a
    // missing or blank value itself.
    return value.IsText() && Base::EqualsIgnoreCase(Base::Trim(value.AsText()), "false");
}

} // namespace

// Entry for a bind that has to start the channel first. Once the start succeeds the steps follow
// one another through their callbacks: channel login, authorisation, character list, check of that
// list, link, reading of the link's reply. A step that fails answers the callback and ends the
// chain, so the later steps can rely on the earlier ones having succeeded.
void SDKAuthImplement::BindAccount(Platform platform, AuthCallBack callback, const std::string& extension) {
    NYX_LOG("Bind account in auth implement.{0} extension={1}", Name(platform), extension);
    // A channel bound without its own initialisation has empty settings, which its proxy refuses itself.
    if (!mInitializeed) {
        // An empty set is created so that the lookup and the insertion below have something to
        // work on.
        mInitializeed.emplace();
    }
    if (!mInitializeed->Find(platform)) {
        // Runs when the channel has no entry yet, so settings stored by an earlier initialisation
        // are kept and not replaced by this bare one.
        mInitializeed->Set(platform,
                           std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = platform}));
    }
    // Each step of a bind answers for the account logged in when it was asked: the identity is never linked to an
    // account that logged in since, nor after a logout.
    SDKLogin::Init(
        platform,
        Auth::InSession("The channel's start before a bind", callback,
                        [this, platform, callback](ResultCode code, const std::string& msg, const Base::Value& data) {
                            NYX_LOG("Finish init while bind account.{0} {1} {2} {3}", Name(platform),
                                    Reflect::EnumName(code), msg, DataText(data));
                            // Every code other than OK ends the bind here, a cancel included. The
                            // channel has not been logged out for the bind at this point.
                            if (code != ResultCode::OK) {
                                return Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_INIT_ERROR,
                                              Base::Format("{0} init error. code={1} message={2}", Name(platform),
                                                           Reflect::EnumName(code), msg),
                                              "");
                            }
                            // The extension has gone to the channel's start and is not handed on:
                            // the login step chooses its own text to pass along.
                            RespodnsBindAccountLogin(platform, callback);
                        }),
        extension);
}

// Entry for a caller that brings its own parameter. It goes straight to the channel login, without
// SDKLogin::Init and without storing the parameter in mInitializeed. The parameter is dereferenced
// at once, so it must not be null.
void SDKAuthImplement::BindAccountV3(const std::shared_ptr<SDKAuthInitparameter>& param, AuthCallBack callback) {
    NYX_LOG("BindAccountV3 with SDKAuthInit parameter.platform={0}", Name(param->Platform));
    _boundSns = param->Platform == Platform::Email ? param->BoundSns : std::string();
    RespodnsBindAccountLogin(param->Platform, std::move(callback));
}

// Signs in the identity to bind through its channel, then sorts the outcome: a success goes on to
// RespondsBindAccountAuthorize, everything else is turned into a bind code for the callback. Both
// BindAccount and BindAccountV3 pass through here, which makes it the one place where the two
// entries check that an account is logged in. The order matters: account check, BeginBind, logout,
// login.
void SDKAuthImplement::RespodnsBindAccountLogin(Platform platform, AuthCallBack callback, const std::string&) {
    // A bind links an identity to the account logged in, and logs the channel out to sign the identity in: with no
    // account it could link nothing, and would only replace the channel's remembered login, also that of a login
    // still on its way.
    if (Base::IsBlank(SDKContext::Instance().AccountId())) {
        // Leaving here, ahead of BeginBind and the logout, keeps the channel's state as it was.
        NYX_LOG("Bind refused, no account is logged in. platform: {0}", Name(platform));
        return Answer(callback, Code::AUTH_MISSING_PARAMTERS, NoAccountToBind);
    }
    // Text given to the channel's login as its last argument. AndroidGlobal, IOSChannel and
    // OtherChannel get GlobalUtil::isBind, the other platforms get the text of Extension.
    std::string pers;
    if (platform == Platform::Android) {
        try {
            Java::Class("com.nyx.framework.channel.internal.InternalSDK")
                .CallStatic<Java::Object>("getInstance")
                .Call<void>("setBindAction", true);
        } catch (const std::exception&) {
            // The channel only shows its own bind wording; the bind works without it.
        }
    }
    // The channel's logout and login that follow sign in the identity to bind, not the player: what the channel
    // remembers for the next start stays the player's own until the link has landed.
    if (const auto proxy = Login::Proxy::P(platform)) {
        // Has to precede the logout and the login below, since those are the calls it prepares the
        // channel for. Its counterpart is BindLinked, which RespondsBindAccount calls once the
        // link has been confirmed.
        proxy->BeginBind();
    }
    // These two platforms go into the login without a logout before it. _bindPlatform is set in
    // both branches, so it names this bind's platform before the login can answer.
    if (platform == Platform::AndroidGlobal || platform == Platform::IOSChannel) {
        _bindPlatform = platform;
        pers = GlobalUtil::isBind;
    } else {
        NYX_LOG("RespodnsBindAccountLogin logout...platform: {0}", Name(platform));
        // No callback is passed: the bind does not wait for the logout's result and goes on to the
        // login directly.
        SDKLogin::Logout(platform, nullptr);
        _bindPlatform = platform;
        pers = platform == Platform::OtherChannel ? std::string(GlobalUtil::isBind) : DataText(Extension);
    }
    NYX_LOG("Start responseBindAccountLogin start...platform: {0}, pers: {1}", Name(platform), pers);
    Auth::Record("nyx_bind_auth", "ResponseBindAccountLogin", "Start respodnsBindAccountLogin. pers=" + pers,
                 Name(platform));
    SDKLogin::Login(
        platform,
        Auth::InSession(
            "The channel's login of a bind", callback,
            [this, platform, callback](ResultCode code, const std::string& msg, const Base::Value& data) {
                // The service's own error codes are looked for in this text further down, so it is
                // made once for the checks, the logs and the record.
                const std::string dataText = DataText(data);
                NYX_LOG("RespodnsBindAccountLogin...loginCode: {0}, loginMessage: {1}", Reflect::EnumName(code), msg);
                Auth::KeyStep("sdk_responds_bind_account_login",
                              Base::Format("c:{0},m:{1},d:{2}", Reflect::EnumName(code), msg, dataText),
                              Name(platform));
                // Platform named in the closing record. It starts as the platform asked for and is
                // replaced where a branch learns which channel was really used, as with Android,
                // which stands in front of several.
                Platform recorded = platform;
                if (code == ResultCode::Cancel) {
                    NYX_LOG("third account login failed while user cancel. message = {0} data = {1}", msg, dataText);
                    Answer(callback, Code::AUTH_USER_CANCEL,
                           "Fail response bind account while login cancel. loginMsg=" + msg, data);
                } else if (code == ResultCode::OK) {
                    // Set after a successful login and not before, so a cancelled or failed bind
                    // leaves the current platform alone.
                    CurrentPlatform = platform;
                    CurrentCcnPlatform = platform;
                    // The channels that bind through a platform of their own name it, as the facade reports it.
                    Platform chosen = SDKAuth::GetLastBindPlatform(platform);
                    // For Android the mapped platform replaces the one the facade gave, because
                    // the identity belongs to the channel chosen behind it.
                    if (platform == Platform::Android) {
                        chosen = MapCcnPlatform("RespodnsBindAccountLogin login ccn platform");
                    }
                    recorded = chosen;
                    // From here on the chosen platform counts, not the one asked for: its proxy
                    // supplies the user and token to authorise. The callback is wrapped so that
                    // the Discord invitation can follow a finished bind.
                    RespondsBindAccountAuthorize(chosen, [chosen, callback](Code bindCode, const std::string& message,
                                                                            const Base::Value& bindData) {
                        // The caller gets its answer first; opening the invitation is an extra
                        // that follows and does not change the result.
                        Answer(callback, bindCode, message, bindData);
                        // The invitation is for a Discord identity that has just been linked. A
                        // refused bind, or one of another platform, stops here.
                        if (bindCode != Code::AUTH_SUCCESS || chosen != Platform::Discord) {
                            return;
                        }
                        // A missing setting becomes an empty text, which fails the "http" test
                        // below, so without a configured address nothing is opened.
                        const std::string url =
                            SDKAuthParameterTool::GetValueWithKey("discord_invite_url").value_or("");
                        if (url.starts_with("http")) {
                            NYX_LOG("To open discord invite url after bind account succeed. url=" + url);
                            GlobalUtil::OpenURL(url);
                        }
                    });
                } else if (msg == "user canceled") {
                    // A cancel can also arrive as a message under another result code, and is
                    // answered with the same AUTH_USER_CANCEL as the branch for
                    // ResultCode::Cancel. The comparison is exact, so "User canceled" would not
                    // match and would fall through to the branches below.
                    NYX_LOG("Third account login failed while user canceled. message = {0} data = {1}", msg, dataText);
                    Answer(callback, Code::AUTH_USER_CANCEL,
                           "Fail response bind account while login user canceled. loginMsg=" + msg, data);
                } else if (IsErrorCodeMatched(dataText, {Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH})) {
                    // The mismatch is recognised by the code inside the data, not by the login's
                    // result code. It gets its own answer so that the caller can tell a wrong code
                    // from a general login failure.
                    NYX_LOG("third account login failed while code not match. message = {0} data = {1}", msg, dataText);
                    Answer(callback, Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH,
                           "Fail response bind account while login code not matched. loginMsg=" + msg, data);
                    // Changes nothing but the name in the record: for Android the channel behind
                    // it is asked for, with Unknown passed as the argument.
                    recorded = platform == Platform::Android ? NyxSdk::GetPlatformFromCcn(Platform::Unknown) : platform;
                } else if (IsErrorCodeMatched(dataText, {Code::AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST})) {
                    NYX_LOG("third account login failed while account not exist. message = {0} data = {1}", msg,
                            dataText);
                    // Kept apart from the general failure for the same reason as the mismatch
                    // above: the caller can tell the player that the account does not exist.
                    Answer(callback, Code::AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST,
                           "Fail response bind account while login account not exist. loginMsg=" + msg, data);
                    recorded = platform == Platform::Android ? NyxSdk::GetPlatformFromCcn(Platform::Unknown) : platform;
                } else {
                    NYX_LOG("third account login failed. message = {0} data = {1}", msg, dataText);
                    // Whatever no earlier branch recognised ends here, with the channel's message
                    // and data passed on for the caller to inspect.
                    Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_LOGIN_ERROR,
                           "Fail response bind account while login fail. loginMsg=" + msg, data);
                }
                // Reached after every branch. For a successful login it records the login alone:
                // the authorisation has been started by then, and its own outcome is recorded by
                // the later steps.
                Auth::Record("nyx_bind_auth", "RespodnsBindAccountLogin",
                             Base::Format("Finish RespodnsBindAccountLogin.loginCode={0} loginMsg={1} data={2}",
                                          Reflect::EnumName(code), msg, dataText),
                             Name(recorded));
            }),
        false, pers);
}

// Takes the signed-in identity from the channel's proxy and has the service authorise it.
// CheckAutoBindingAnonymous enters the chain here, skipping the channel login, so the proxy must
// already hold the user and token of the identity to bind.
void SDKAuthImplement::RespondsBindAccountAuthorize(Platform platform, AuthCallBack callback) {
    // A platform without a proxy yields empty texts and so ends in the same parameter error as a
    // proxy with nothing in it.
    const auto proxy = Login::Proxy::P(platform);
    const std::string user = proxy ? proxy->mUserId : std::string();
    const std::string password = proxy ? proxy->mToken : std::string();
    const auto mailEntry = GetPlatformInitParameter(Platform::Email);
    // Held in a member because RespondsBindAccount sends it with the link several steps later. It
    // is set anew for every authorisation and emptied for platforms other than Email, so one
    // bind's value does not reach the next channel's link.
    _boundSns = platform == Platform::Email && mailEntry ? mailEntry->BoundSns : std::string();
    // Shared ending of the log records below. The password is replaced by the mask here, which
    // keeps the real token out of each record built from this text.
    const std::string credentials =
        " bindUser=" + user + " bindPassword=" + std::string(SecretMask) + " boundSns=" + _boundSns;
    if (Base::IsBlank(user) || Base::IsBlank(password)) {
        // Lengths are logged in place of the values. -1 means there is no proxy, 0 means there is
        // one but its field is empty: "-1 length=-1" and "0 length=24" are different problems.
        NYX_WARNING("Error responds bind account while user id or password empty.{0} length={1} platform={2}",
                    proxy ? static_cast<int64_t>(user.size()) : -1, proxy ? static_cast<int64_t>(password.size()) : -1,
                    Name(platform));
        Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_PARAMETER_ERROR, "User id or password empty.",
               "");
        const std::string failure = "Fail respondsBindAccountAuthorize while user id or password empty." + credentials;
        Auth::Record("nyx_bind_auth", "RespondsBindAccountAuthorize", failure, Name(platform));
        Auth::KeyStep("nyx_bind_auth", failure, Name(platform));
        return;
    }
    const auto entry = GetPlatformInitParameter(platform);
    // The channel's own udid wins when it has one; a missing entry or a blank value falls back to
    // the common Udid.
    const std::string udid = entry && !Base::IsBlank(entry->Udid) ? entry->Udid : Udid;
    NYX_LOG("To bindAuthorize... platform:{0} _bindUser={1} _bindPassword={2} _boundSns={3} udid={4}", Name(platform),
            user, SecretMask, _boundSns, udid);
    Auth::Record("nyx_bind_auth", "RespondsBindAccountAuthorize",
                 "Start respondsBindAccountAuthorize. udid=" + udid + credentials, Name(platform));
    // No scope is passed, so BindAuthorize uses Scopes(). The user and password are captured by
    // value because the link needs them again after this function has returned.
    BindAuthorize(ClientID(), user, password, udid, platform,
                  Auth::InSession("The authorisation of the identity to bind", callback,
                                  [this, platform, user, password, credentials,
                                   callback](bool success, const std::string& message, const Base::Value& data) {
                                      NYX_LOG("BindAuthorize...success: {0}, platform:{1} message: {2}, data: {3}",
                                              success, Name(platform), message, DataText(data));
                                      if (success) {
                                          // The reply travels on as text and is parsed again by
                                          // the next step, which needs more of its fields than the
                                          // authorisation checked.
                                          return RespondsBindAccountGetCharacterList(platform, DataText(data), user,
                                                                                     password, callback);
                                      }
                                      Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_ERROR,
                                             "Fail bind authorize.message=" + message, data);
                                      const std::string failure = "Fail bind authorize." + credentials;
                                      Auth::Record("nyx_bind_auth", "RespondsBindAccountAuthorize", failure,
                                                   Name(platform));
                                      Auth::KeyStep("nyx_bind_auth", failure, Name(platform));
                                  }));
}

// Asks the authorisation service who an identity is and answers with a plain yes or no plus the
// raw reply. It changes no member, so the result is used solely through the callback.
void SDKAuthImplement::BindAuthorize(const std::string& clientID, const std::string& user, const std::string& password,
                                     const std::string& udid, Platform platform, AuthLoginCallBack callBack,
                                     const std::optional<std::string>& scope) {
    // An absent scope is replaced by the default. One that is given but blank is not replaced, and
    // is refused by the loop below.
    const std::string scopes = scope.value_or(Scopes());
    const std::string clientKey = ClientKey();
    // Every value the form depends on is checked before anything is sent; a single blank one
    // answers "param error" without a request. The list holds pointers to avoid copying the texts,
    // and all of them outlive the loop.
    for (const std::string* field : std::initializer_list<const std::string*>{
             &clientID, &user, &password, &scopes, &GlobalUtil::sDeviceId, &udid, &clientKey}) {
        if (Base::IsBlank(*field)) {
            return Answer(callBack, false, "param error", "");
        }
    }
    // A guest identity has its own path; the other platforms share one and are told apart by the
    // prefix in the user field.
    const std::string url =
        AuthorizeUrl(platform == Platform::Anonymous ? "/authorize/anonymous" : "/authorize", clientID);
    // The user is sent as lower-case platform name, colon, id: a platform named Facebook with user
    // 123 gives "facebook:123". A guest's id goes without a prefix.
    const TextMap form{{"client_id", clientID},
                       {"user", platform == Platform::Anonymous ? user : Base::ToLower(Name(platform)) + ":" + user},
                       {"password", password},
                       {"scope", scopes},
                       {"device_id", GlobalUtil::sDeviceId},
                       {"udid", udid},
                       {"client_key", clientKey}};
    SDKCore::Post(
        url, Names::ServerName::Auth, form,
        [platform, callBack](bool success, const std::string& msg, const std::optional<std::string>& content) {
            // Absent content becomes an empty text, so the failure answer and the parsing below
            // both have something to work with.
            const std::string text = content.value_or("");
            if (!success) {
                return Answer(callBack, false, Base::Format("{0} Authorize error, {1}", Name(platform), msg), text);
            }
            const Base::Value reply = PlainJSON::Deserialize(text);
            // A request that went through is not yet an authorised identity: the reply must also
            // name an account. A body that holds just an error therefore answers false with "auth
            // error", and the body is passed along.
            const bool known = !PlainJSON::SafeGetString(PlainJSON::AsDictionary(reply), "account_id").empty();
            Answer(callBack, known, known ? "success" : "auth error", text);
        });
}

// Reads the identity's token and account from the authorisation reply and asks for the characters
// of that account. The answer decides whether the identity may be linked at all.
void SDKAuthImplement::RespondsBindAccountGetCharacterList(Platform platform, const std::string& data,
                                                           const std::string& bindUser, const std::string& bindPassword,
                                                           AuthCallBack callback) {
    const Base::Value reply = PlainJSON::Deserialize(data);
    const Base::ValueMap* dict = PlainJSON::AsDictionary(reply);
    // An unreadable reply and an empty object are treated alike, with a code of their own that
    // sets them apart from a reply lacking a single field.
    if (!dict || dict->empty()) {
        return Answer(callback, Code::AUTHBIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_JSON_ERROR, "Characters dict data empty",
                      data);
    }
    const std::string jwt = PlainJSON::SafeGetString(dict, "jwt");
    // This is a different field from the "account_id" that BindAuthorize tested, so it can be
    // missing although the authorisation succeeded, and is checked separately.
    const std::string accountId = PlainJSON::SafeGetString(dict, "account_id_str");
    if (Base::IsBlank(jwt)) {
        return Answer(callback, Code::AUTHBIND_ACCOUNT_THIRD_CHANNEL_JWT_ERROR, "JWT token is empty", data);
    }
    if (Base::IsBlank(accountId)) {
        return Answer(callback, Code::AUTHBIND_ACCOUNT_THIRD_CHANNEL_JWT_ERROR, "Bind account id empty", data);
    }
    // The name the link will be asked with. Facebook keeps the id its channel gave, which
    // RespondsBindAccount shapes itself; the others use the account name from the reply, which is
    // sent as it stands.
    const std::string user = platform == Platform::Facebook ? bindUser : PlainJSON::SafeGetString(dict, "account_name");
    if (Base::IsBlank(user)) {
        return Answer(callback, Code::AUTHBIND_ACCOUNT_THIRD_CHANNEL_JWT_ERROR, "Bind user id empty", data);
    }
    // The request carries the token of the identity to bind in its Authorization header, not that
    // of the player's account, because it is the identity's characters that matter.
    SDKCore::NYXRequest(
        Names::ServerName::GateWay, "/characters", HttpMethod::Post, Base::ValueMap{{"account_id", accountId}},
        Auth::InSession(
            "The characters of the identity to bind", callback,
            [this, platform, user, bindPassword, callback](bool success, const std::string& message,
                                                           const std::optional<std::string>& content) {
                // Without a list it is unknown whether the identity owns characters, so the bind
                // stops instead of going on to the link.
                if (!success) {
                    NYX_ERROR("Fail response bind account get character list while get character list failed.{0} "
                              "message={1} result={2}",
                              Name(platform), message, content.value_or(""));
                    return Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_GET_CHARACTER_LIST_ERROR,
                                  "Response fail. message=" + message, content.value_or(""));
                }
                NYX_LOG("To response bind account check character list after get character list succeed.{0}",
                        Name(platform));
                // Absent content is passed as an empty text, which the next step has to parse like
                // any other reply.
                RespondsBindAccountCheckCharacterList(platform, content.value_or(""), user, bindPassword, callback);
            }),
        Base::ValueMap{{"Authorization", SDKCore::CreateJWTToken(jwt)}});
}

// Last gate before the link. The identity may be attached only if the list it is given shows no
// characters.
void SDKAuthImplement::RespondsBindAccountCheckCharacterList(Platform platform, const std::string& data,
                                                             const std::string& bindUser,
                                                             const std::string& bindPassword, AuthCallBack callback) {
    NYX_LOG("RespondsBindAccountCheckCharacterList platform = {0} data = {1}", Name(platform), data);
    const Base::Value reply = PlainJSON::Deserialize(data);
    const Base::ValueMap* dict = PlainJSON::AsDictionary(reply);
    // An error can come inside a request that succeeded, so the body is checked for one before the
    // list is read.
    const std::string errorCode = PlainJSON::SafeGetString(dict, "error_code");
    if (!dict || !errorCode.empty()) {
        return Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_GET_CHARACTER_LIST_ERROR,
                      "Error code. errorCode=" + errorCode, data);
    }
    const Base::Value* characters = dict->Find("characters");
    // One entry is enough to refuse: {"characters": []} goes on to the link, a list with a single
    // character does not. The list itself is returned as data, so the caller can show what was
    // found.
    if (characters && characters->IsList() && !characters->AsList().empty()) {
        NYX_LOG("this third channel {0} has characters.", Name(platform));
        return Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_HAS_CHARACTERS, "Has characters.", data);
    }
    RespondsBindAccount(platform, bindUser, bindPassword, std::move(callback));
}

// Sends the link itself, the first request of the chain made for the logged-in account and not for
// the identity. Its reply is judged by RespondsBindAccountResult.
void SDKAuthImplement::RespondsBindAccount(Platform platform, const std::string& bindUser,
                                           const std::string& bindPassword, AuthCallBack callback) {
    // For Facebook everything from the first colon on is dropped and the prefix added: "123:abc"
    // becomes "facebook:123". Without a colon find returns npos and substr keeps the whole id, so
    // "123" gives the same result.
    const std::string user = platform == Platform::Facebook
                                 ? Base::ToLower(Name(platform)) + ":" + bindUser.substr(0, bindUser.find(':'))
                                 : bindUser;
    // "me" stands for the account the request is made with, while "user" and "password" describe
    // the identity to attach. _boundSns is read here from the member that
    // RespondsBindAccountAuthorize set.
    SDKCore::NYXAccountRequest(
        Names::ServerName::Auth, "/account_link", HttpMethod::Post,
        Base::ValueMap{{"for_user", "me"}, {"user", user}, {"bound_sns", _boundSns}, {"password", bindPassword}},
        Auth::InSession(
            "The link of a bind", callback,
            [platform, callback](bool success, const std::string& message, const std::optional<std::string>& content) {
                const std::string data = content.value_or("");
                NYX_LOG("SDKCore.NYXAccountRequest(Names.ServerName.Auth...success: {0}, message:{1}, data: {2}",
                        success, message, data);
                // Success here says that the request went through. Whether the link was made
                // stands in the body, so the reply has to be read before anything is reported.
                if (success) {
                    return RespondsBindAccountResult(
                        data, [platform, callback](Code code, const std::string& result, const Base::Value& reply) {
                            // Linked: the identity now logs in to the player's account, and may be remembered.
                            if (const auto proxy = Login::Proxy::P(platform); proxy && code == Code::AUTH_SUCCESS) {
                                // Runs before the callback is answered, so code reacting to the
                                // success finds the channel already told about the link. A refused
                                // link skips it, even though the request succeeded.
                                proxy->BindLinked();
                            }
                            Answer(callback, code, result, reply);
                        });
                }
                NYX_LOG("bind account error. message = " + message + " data = " + data);
                Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR,
                       "Response account request fail.message=" + message, data);
            }));
}

// Turns the link's reply into a bind code. It sends nothing and touches no member; each path
// answers the callback exactly once, before returning.
void SDKAuthImplement::RespondsBindAccountResult(const std::string& data, AuthCallBack callback) {
    NYX_LOG("RespondsBindAccountResult data = " + data);
    // The value of "success" is appended to this text on a refusal. If the reply cannot be read as
    // an object, nothing follows the equals sign.
    constexpr const char* Refused = "Responds bind account without success result.result=";
    const Base::Value reply = PlainJSON::Deserialize(data);
    const Base::ValueMap* dict = PlainJSON::AsDictionary(reply);
    if (!dict) {
        return Answer(callback, Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR, Refused, data);
    }
    const Base::Value* success = dict->Find("success");
    // A missing field gives an empty text, which counts as a refusal in the test below, just like
    // a blank one.
    const std::string successText = success ? Auth::TextOf(*success) : std::string();
    // A link that says no, as false, "false" or 0, has not happened.
    if (success && !Base::IsBlank(successText) && !SaysFalse(*success)) {
        NYX_LOG("Invoke respondsBindAccountResult data = {0} {1}", data, callback != nullptr);
        return Answer(callback, Code::AUTH_SUCCESS, "BIND_SUCCESS!", data);
    }
    // Consulted once "success" has failed to confirm the link. {"success": false, "error_code":
    // "5000"} answers that the platform is already bound; any other or missing code gives the
    // general bind error.
    const Code code = PlainJSON::SafeGetString(dict, "error_code") == "5000"
                          ? Code::AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM
                          : Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR;
    Answer(callback, code, Refused + successText, data);
}

// Logs in a guest account and attaches the given platform to it. The bind starts at the
// authorisation, since the identity is taken from the platform's proxy as it stands, and then
// passes the same character check and link as any other bind.
void SDKAuthImplement::CheckAutoBindingAnonymous(Platform platform, AuthCallBack callBack) {
    const bool enabled = ConfigFlag("AutoBinding");
    NYX_LOG("Check auto binding third platform with Anonymous.config={0} platform={1}", enabled, Name(platform));
    if (!enabled) {
        return Answer(callBack, Code::AUTH_NOT_SUPPORT_ERROR, "Not config");
    }
    NYX_LOG("Now, auto to bind Anonymous with the third platform which none character." + Name(platform));
    const auto channel = GetChannelPlatformInitParameter();
    // A fresh parameter instead of the channel's own, because the platform differs. Account,
    // password and udid are taken over from the channel, and each is empty when there is no
    // channel entry.
    auto anonymous = std::make_shared<SDKAuthInitparameter>();
    anonymous->Platform = Platform::Anonymous;
    anonymous->Account = channel ? channel->Account : std::string();
    anonymous->Password = channel ? channel->Password.value_or("") : std::string();
    anonymous->Udid = channel ? channel->Udid : std::string();
    NYX_LOG("To login Anonymous at first before bind third platform which none character." + Name(platform));
    // The guest login has to finish first: the link is made for whichever account holds the
    // session, and that must be the guest.
    SDKAuth::InitAndLoginWithinV3(
        anonymous,
        [this, platform, callBack](Code code, const std::string& message, const Base::Value& data) {
            NYX_LOG("Finish login Anonymous at first before bind third platform which none character.{0} {1} {2}",
                    CodeName(code), message, DataText(data));
            // The bind goes on whatever the guest login answered, but only for the session it was asked in: its link
            // would otherwise be asked with whichever account holds the session by now.
            if (Auth::SessionWentMeanwhile(message)) {
                // The guest login's own code and message are passed on unchanged, so the caller
                // sees why the bind did not take place.
                return Answer(callBack, code, message, data);
            }
            RespondsBindAccountAuthorize(
                platform, [callBack](Code bindCode, const std::string& bindMessage, const Base::Value& bindData) {
                    NYX_LOG("Finish auto to bind Anonymous with the third platform which none character.{0} {1} {2}",
                            CodeName(bindCode), bindMessage, DataText(bindData));
                    Answer(callBack, bindCode, bindMessage, bindData);
                });
        },
        true);
}

// Attempts one silent bind to Google Play Games. It reports to nobody: every outcome goes to the
// log and the game carries on as before.
void SDKAuthImplement::CheckAutoBindingWithGooglePlayGames() {
    const std::string mark = Engine::Preferences::GetString(FirstInstallKey);
    const bool enabled = ConfigFlag("AutoBindingWithGooglePlayGames");
    const bool hasProxy = Login::Proxy::P(Platform::GooglePlayGames) != nullptr;
    NYX_LOG("Check auto binding with GooglePlayGames.value={0} config={1} existGooglePlayGames={2}", mark, enabled,
            hasProxy);
    // The mark is written after this test, so a start with the setting off or without the
    // channel's proxy does not use up the attempt; a later start can still make it.
    if (!enabled || !hasProxy || !Base::IsBlank(mark)) {
        return;
    }
    // Once per installation, even when the bind fails.
    Engine::Preferences::SetString(FirstInstallKey, "true");
    // Saved before the bind begins, so the mark does not depend on how, or whether, the bind
    // answers.
    Engine::LogExceptions(Engine::Preferences::Save);
    const std::string clientId = SDKAuthParameterTool::GetValueWithKey("google_play_games_client_id").value_or("");
    NYX_LOG("To auto bind GooglePlayGames while handle Anonymous auth result." + clientId);
    // A copy: the channel's record starts every later login through it.
    const auto channel = GetChannelPlatformInitParameter();
    // The copy keeps the channel's other settings for this bind; without a channel entry it starts
    // from defaults. Changing the platform and arguments on the shared record would alter later
    // logins.
    auto param = channel ? std::make_shared<SDKAuthInitparameter>(*channel) : std::make_shared<SDKAuthInitparameter>();
    param->Platform = Platform::GooglePlayGames;
    // The arguments are built from the copy's own and then given the client id, so Args is
    // replaced on the copy alone.
    param->Args = GooglePlayGamesLoginArgs(param->Args).SetClientId(clientId).Entries();
    SDKAuth::BindAccountV3(param, [](Code code, const std::string& message, const Base::Value& data) {
        NYX_LOG("Finish auto bind GooglePlayGames while handle Anonymous auth result.{0} {1} {2}", CodeName(code),
                message, DataText(data));
    });
}

// Holds back an Android login that still needs a phone number. True means the callback has been
// answered here and the caller must not answer it again; false means it was left untouched and the
// caller goes on.
bool SDKAuthImplement::InternalCheckPhoneBind(Platform platform, Platform specificPlatform,
                                              const AuthCallBack& callBack, const std::string& message,
                                              const Base::Value& result) {
    // The check concerns Android logins made through OpenWeixin or as a guest. An account whose
    // phone is already bound passes, and so does every other platform.
    if (platform != Platform::Android || SDKContext::Instance().AuthResultInfo().IsBindPhone ||
        (specificPlatform != Platform::OpenWeixin && specificPlatform != Platform::Anonymous)) {
        return false;
    }
    // Asked last, after the plain comparisons have ruled out most cases, because it calls the
    // channel's proxy by name. A result that is not a boolean counts as no check needed, so the
    // login is not blocked by it.
    const Base::Value needed = ReflectionUtils::Instance().ExecuteReflection(
        Login::Proxy::Proxies(), Platform::Android, "NYX.AndroidLoginProxy", "IsNeedCheckPhone");
    if (!needed.IsBool() || !needed.AsBool()) {
        return false;
    }
    // The channel is logged out before the answer, without waiting for a result. The login's
    // message and data are passed on as they came; the code alone tells the caller that a phone is
    // missing.
    SDKLogin::Logout(Platform::Android, nullptr);
    Answer(callBack, Code::AUTH_ACCOUNT_UNBOUND_PHONE, message, result);
    return true;
}

} // namespace NYX
