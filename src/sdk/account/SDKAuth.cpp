/*
 * Gives the game its login, switch, bind and logout calls and hands the work to the one
 * SDKAuthImplement behind Engine(). A login runs in stages: the throttle and the start-up check,
 * the channel's start by InitV3, a token refresh, a full login if the refresh fails, and the
 * minor-protection check where the channel asks for it. Callbacks that wait between stages are
 * bound by InSession, so that a late answer cannot go on for a session that has gone. Switches
 * share a flag, a count, an era number and a timer, which EndSwitch resets together.
 */
#include "sdk/account/SDKAuth.h"

#include "sdk/account/AccountSteps.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

#include <array>
#include <memory>
#include <utility>

namespace NYX {
namespace {

using Login::Platform;
using Code = AuthV3CallbackCode;
using Auth::Answer;
using Auth::Name;
using Auth::ReportedPlatform;

SDKAuthImplement& Engine() {
    return SDKAuthImplement::Instance();
}

/// The channel parameters whose values are credentials, by member name and by parameter text.
constexpr std::array<std::string_view, 16> SecretParameters{
    "TwitterClientSecret",  "twitter_client_secret",   "VKClientSecret",       "vk_client_secret",
    "GoogleClientSecret",   "google_client_secret",    "FacebookClientSecret", "facebook_client_secret",
    "CatappultPublicKey",   "catappult_public_key",    "AliAuthAppKey",        "ali_auth_app_key",
    "VietnamRealNameToken", "vietnam_real_name_token", "QuolbaAppKey",         "quolba_app_key"};

/// An Android record may name the login it stands for.
void ConvertAndroidLoginType(SDKAuthInitparameter& param) {
    // Records for other platforms stay untouched. The callers run this after the throttle and
    // before they take the platform's name for the login, so the later stages see the converted
    // platform.
    if (param.Platform != Platform::Android) {
        return;
    }
    // A missing login_type, or one that is no text, is read as empty and matches neither name
    // below: the record then stays an Android login.
    const Base::Value* type = param.Args.Find("login_type");
    const std::string text = type && type->IsText() ? type->AsText() : std::string();
    // Any kind of value becomes text, so a verification code sent as the number 123456 is read
    // like the text "123456". A missing argument is empty.
    const auto arg = [&](std::string_view key) {
        const Base::Value* value = param.Args.Find(key);
        return value ? Auth::TextOf(*value) : std::string();
    };
    if (text == "Phone") {
        NYX_LOG("Platform.Android convert to Platform.Phone");
        param.Platform = Platform::Phone;
        param.Phone = arg("phone_number");
        param.Code = arg("verification_code");
    } else if (text == "Anonymous") {
        NYX_LOG("Platform.Android convert to Platform.Anonymous");
        param.Platform = Platform::Anonymous;
        param.Account = arg("account");
        param.Password = arg("password");
    }
}

// Logins and switches share one key per platform: a switch to Phone right after a login with Phone
// is held to the same interval, while one to Facebook is counted apart.
bool TooQuick(Platform platform) {
    return CommonUtil::IsApiInvokedTooQuick("InitAndLoginV3_" + Name(platform), SDKAuth::LoginThrottleMillis);
}

// Members that are absent read as empty, 0 or false, so a short reply still gives a model. A
// member that Convert cannot turn into its type throws, and the caller reports that as a failed
// login.
Model::AccountLoginModel ReadLoginModel(const Base::ValueMap& reply) {
    Model::AccountLoginModel model;
    const auto text = [&](std::string_view key) { return PlainJSON::SafeGetString(reply, key); };
    const auto number = [&](std::string_view key) {
        const Base::Value* value = reply.Find(key);
        return value ? Convert::ToInt64(*value) : 0;
    };
    // Takes the map to read from, as it serves both the reply and the nested minor-protection
    // object.
    const auto flag = [&](const Base::ValueMap& from, std::string_view key) {
        const Base::Value* value = from.Find(key);
        return value && Convert::ToBoolean(*value);
    };
    model.AccessToken = text("access_token");
    model.Jwt = text("jwt");
    model.IdToken = text("id_token");
    model.AccountIdStr = text("account_id_str");
    model.AccountId = number("account_id");
    model.AccountName = text("account_name");
    // A value that is no list leaves the scopes empty and does not fail the login. Elements that
    // are no text are kept in their text form.
    if (const Base::Value* scopes = reply.Find("allowed_scopes"); scopes && scopes->IsList()) {
        for (const Base::Value& scope : scopes->AsList()) {
            model.AllowedScopes.push_back(Auth::TextOf(scope));
        }
    }
    model.ExpireAt = number("expire_at");
    model.AccCreateAt = number("acc_create_at");
    model.IsCnPlayer = flag(reply, "is_cn_player");
    model.SessionId = text("session_id");
    // Without an object here the model keeps its default state, so a reply that lacks it cannot be
    // told from one by looking for an error.
    if (const Base::Value* anti = reply.Find("anti_addiction_info"); anti && anti->IsMap()) {
        const Base::ValueMap& info = anti->AsMap();
        const auto value = [&](std::string_view key) {
            const Base::Value* found = info.Find(key);
            return found ? Convert::ToInt64(*found) : 0;
        };
        model.AntiAddictionInfo = {.Status = static_cast<int32_t>(value("status")),
                                   .StatusLatest = static_cast<int32_t>(value("status_latest")),
                                   .IsAdult = flag(info, "is_adult"),
                                   .PlayLeftSeconds = value("play_left_seconds"),
                                   .PlayEndAt = value("play_end_at"),
                                   .FailCount = static_cast<int32_t>(value("fail_count")),
                                   .IsHoliday = flag(info, "is_holiday"),
                                   .IsPlayAllowTime = flag(info, "is_play_allow_time")};
    }
    model.IsBindPhoneNumber = flag(reply, "is_bind_phone_number");
    model.ExtInfo = text("ext_info");
    model.PhonePassword = text("phone_password");
    return model;
}

} // namespace

std::vector<std::string> SDKAuth::DefaultScope() {
    return Engine().DefaultScope;
}

void SDKAuth::SetDefaultScope(std::vector<std::string> scope) {
    Engine().DefaultScope = std::move(scope);
}

SDKAuth::InitParameter SDKAuth::GetSDKAuthInitialedParameter(Platform platform) {
    return Engine().GetSDKAuthInitialedParameter(platform);
}

void SDKAuth::InitV3(InitParameter param, AuthCallBack callBack) {
    Engine().InitV3(std::move(param), std::move(callBack));
}

void SDKAuth::InitV3(Platform platform, AuthCallBack callback, const std::string&, const std::string&,
                     const Base::Value& extension, const std::string& user, const std::string& password,
                     const std::string& udid) {
    // These three checks answer at once, before the channel is started. The order decides which
    // message the game hears when several values are missing: the udid first, then the user, then
    // the password.
    if (Base::IsBlank(udid)) {
        return Answer(callback, Code::AUTH_MISSING_PARAMTERS, "Missing parameter : udid", "");
    }
    Engine().Udid = udid;
    if (platform == Platform::Anonymous && Base::IsBlank(user)) {
        return Answer(callback, Code::AUTH_MISSING_PARAMTERS, "Missing parameter : user", "");
    }
    if (platform == Platform::Anonymous && Base::IsBlank(password)) {
        return Answer(callback, Code::AUTH_MISSING_PARAMTERS, "Missing parameter : password", "");
    }
    // Kept for later: LoginV3 without an extension argument reads it back from the engine, so a
    // start through this overload decides what that login sends.
    Engine().Extension = extension;
    auto param = std::make_shared<SDKAuthInitparameter>();
    param->Udid = udid;
    param->Platform = platform;
    // The one extension argument means different things by platform: the permissions for Facebook,
    // the app key for GooglePlusV3. The user and the password are passed on for Anonymous alone.
    if (platform == Platform::Facebook) {
        param->Permissions = DataText(extension);
    } else if (platform == Platform::GooglePlusV3) {
        param->AppKey = DataText(extension);
    } else if (platform == Platform::Anonymous) {
        param->Account = user;
        param->Password = password;
    }
    Engine().InitV3(std::move(param), std::move(callback));
}

// Goes straight to the engine's login, with the character query on and no attempt at a refresh.
// The overload below, which takes a flag, tries the refresh first.
void SDKAuth::LoginV3(Platform platform, AuthCallBack callBack, const Base::Value& extension) {
    Engine().LoginV3(platform, std::move(callBack), extension, true);
}

// Tries the saved token first and runs the engine's full login when that fails. The game hears one
// of the two outcomes, and a refresh that failed before a successful login shows in the log alone.
void SDKAuth::LoginV3(Platform platform, AuthCallBack callBack, bool queryCharacterWhenLogin) {
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} LoginV3", name);
    // A copy taken now: the refresh and the fallback use the same extension, even if another
    // InitV3 replaces the engine's while the refresh is under way.
    const Base::Value extension = Engine().Extension;
    Engine().RefreshTokenV3(
        platform,
        [platform, name, callBack, extension, queryCharacterWhenLogin](Code code, const std::string& message,
                                                                       const Base::Value& data) {
            // A session gone meanwhile is not logged in again behind the game's back.
            if ((code == Code::AUTH_PHONE_LOGIN_PASSWORD_INVALID && platform == Platform::Phone) ||
                Auth::SessionWentMeanwhile(message)) {
                // These failures go to the game as they are, without the fallback: a phone
                // password that was refused, or a session that ended during the refresh.
                Answer(callBack, code, message, data);
                return Auth::KeyStep("cp_init_and_login_callback",
                                     Base::Format("LoginV3 RefreshTokenV3Cb failed code: {0}, "
                                                  "message: {1}, data: {2}",
                                                  CodeName(code), message, DataText(data)),
                                     name);
            }
            if (code == Code::AUTH_SUCCESS) {
                NYX_LOG("Auth platform:{0} RefreshTokenV3 success", name);
                // A refresh that succeeds ends the login here. The engine's LoginV3 is not called,
                // so its character query flag plays no part on this path.
                Answer(callBack, Code::AUTH_SUCCESS, message, data);
                return Auth::KeyStep(
                    "cp_init_and_login_callback",
                    Base::Format("LoginV3 RefreshTokenV3Cb success code: {0}, message: {1}", CodeName(code), message),
                    name);
            }
            NYX_LOG("Auth platform:{0} RefreshTokenV3 callback failed, start AuthImplement LoginV3", name);
            // Any other failure of the refresh, whatever its cause, leads to the full login, which
            // then answers the callback itself.
            Engine().LoginV3(platform, callBack, extension, queryCharacterWhenLogin);
        },
        extension, true);
}

// Logs in, then holds the answer back until the minor-protection check has passed, where the
// channel's CheckAntiAddiction parameter asks for it. Some answers of the check start the whole
// method again, so it may run several times for one callback.
void SDKAuth::LoginV3WithCheckAntiAddiction(Platform platform, AuthCallBack callBack, bool queryCharacterWhenLogin) {
    const std::string raw = GetChannelCustomParams("CheckAntiAddiction").value_or("");
    // "true" in any case turns the check on; a missing value or any other text, such as "1",
    // leaves it off.
    const bool check = Base::EqualsIgnoreCase(raw, "true");
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} LoginV3WithCheckAntiAddiction.needCheckAntiAddiction={1}", name, raw);
    LoginV3(
        platform,
        [=](Code code, const std::string& message, const Base::Value& data) {
            NYX_LOG("Finish auth platform:{0} LoginV3WithCheckAntiAddiction.needCheckAntiAddiction={1}", name, raw);
            // An account without a character has logged in too, so it goes through the same check
            // as any other.
            const bool loggedIn = code == Code::AUTH_SUCCESS || code == Code::AUTH_EMPTY_CHARACTER;
            if (!loggedIn) {
                Auth::KeyStep(
                    "SDK_Auth_Init_And_Login_V3_callback",
                    Base::Format("LoginV3WithCheckAntiAddiction:LoginV3 code:{0} msg:{1}", CodeName(code), message),
                    name);
                return Answer(callBack, code, message, data);
            }
            // With the check off the login's own code and data pass through unchanged,
            // AUTH_EMPTY_CHARACTER among them.
            if (!check) {
                return Answer(callBack, code, message, data);
            }
            // The requested platform may be a channel that stands for several logins, so the
            // engine is asked which one was really used. A channel login that turns out to be
            // Anonymous skips the check just as a direct one does.
            const Platform realPlatform = Engine().GetLoginRealPlatform(platform);
            if (realPlatform == Platform::Anonymous) {
                NYX_LOG("Not need check AntiAddiction while auth platform is platform={0} realPlatform={1}.", name,
                        Name(realPlatform));
                return Answer(callBack, code, message, data);
            }
            NYX_LOG("To CheckAuthedAntiAddiction.platform={0} realPlatform={1}.", name, Name(realPlatform));
            constexpr int Passed = 2000;
            constexpr int NoState = 2001;
            constexpr int Left = 2003;
            // Sorts the check's answer. (true, 2000) is a pass, 2003 sends the player out, false
            // or 2001 is a failure, and anything else, such as (true, 2009), logs in again. The
            // order matters: 2003 is tested before the flag, so it leads to the exit whether the
            // flag is true or false.
            const auto answer = [=](bool requestSucceed, int errorCode, const std::string& errMsg,
                                    const Base::Value& antiObj) {
                NYX_LOG("Finish CheckAuthedAntiAddiction platform:{0}.requestSucceed={1} errorCode={2} errMsg={3} "
                        "antiObj={4}",
                        name, requestSucceed, errorCode, errMsg, DataText(antiObj));
                if (errorCode == Passed && requestSucceed) {
                    // The code is AUTH_SUCCESS and the data the check's state, whatever the login
                    // had answered. A login that ended in AUTH_EMPTY_CHARACTER is therefore heard
                    // as AUTH_SUCCESS once the check has passed.
                    return Answer(callBack, Code::AUTH_SUCCESS, errMsg, antiObj);
                }
                if (errorCode == Left) {
                    // Copied before the call, so the function stays alive even if the game
                    // replaces its callback from inside it.
                    const Login::ExitCallBack exit = AntiAddictionManager::Instance().ExitCallBack;
                    NYX_LOG("User canceled CheckAuthedAntiAddiction UI.exitCallBack={0}", exit != nullptr);
                    if (exit) {
                        // The exit callback takes the place of the login's answer: `callBack` is
                        // not called on this path. Without an exit callback the game hears a
                        // failed login.
                        return exit(Login::ResultCode::ExitGame, errMsg);
                    }
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, errMsg, antiObj);
                }
                // Only a dialog's answer asks for another try; a missing state or a dialog that could not be shown
                // would fail again, for ever.
                if (!requestSucceed || errorCode == NoState) {
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, errMsg, antiObj);
                }
                // The new round reads the channel's parameter again and begins with a refresh, so
                // the player normally need not enter anything twice. The channel's start and the
                // throttle belong to InitAndLogin and are not repeated.
                LoginV3WithCheckAntiAddiction(platform, callBack, queryCharacterWhenLogin);
            };
            // The check is a function that may not be set. It is then answered as a missing state,
            // which ends in a failed login and not in a pass.
            if (!AccountSteps::CheckAuthedAntiAddiction) {
                return answer(false, NoState, "minor protection is not available", {});
            }
            // The check may wait for the player's answer to its dialogs: a session gone meanwhile hears no pass.
            AccountSteps::CheckAuthedAntiAddiction(Auth::InSession(
                "CheckAuthedAntiAddiction", callBack,
                [answer](bool requestSucceed, int errorCode, const std::string& errMsg, const Base::Value& antiObj) {
                    // The ticket for this answer is taken after the login has succeeded, so it
                    // belongs to the session which that login opened. Taken before, the login's
                    // own change of session could drop the answer.
                    answer(requestSucceed, errorCode, errMsg, antiObj);
                }));
        },
        queryCharacterWhenLogin);
}

// The login that a game asks for: it ends a switch that is still running.
void SDKAuth::InitAndLoginV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin) {
    InitAndLogin(std::move(param), std::move(callBack), queryCharacterWhenLogin, true);
}

// Leaves a running switch marked as such, for a login that takes place as part of one. Through
// InitAndLoginV3 the mark would be cleared before the switch had answered.
void SDKAuth::InitAndLoginWithinV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin) {
    InitAndLogin(std::move(param), std::move(callBack), queryCharacterWhenLogin, false);
}

// The shared way of both entries: throttle, conversion of an Android record, start-up check, end
// of a switch, the channel's start, then the login. A call refused by the throttle or by the
// start-up check returns before the switch is ended, so a refused login leaves a running switch as
// it was.
void SDKAuth::InitAndLogin(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin, bool endsSwitch) {
    NYX_LOG("InitAndLoginV3  " + param->ToString());
    Auth::KeyStep("SDK_Auth_Init_And_Login_V3", "InitAndLoginV3 " + param->ToString());
    // Asked before the conversion, so the key comes from the platform as requested: an Android
    // record that stands for a phone login is counted under InitAndLoginV3_Android, not under
    // InitAndLoginV3_Phone.
    if (TooQuick(param->Platform)) {
        const std::string name = Name(param->Platform);
        NYX_LOG("Init and login v3 call frequently.Try again with some delay.{0}", name);
        Answer(callBack, Code::AUTH_UNKNOWN_ERROR, GlobalUtil::sApiRequestInProgress);
        Auth::Record("sdk_login_call_frequently", "AUTH_UNKNOWN_ERROR", GlobalUtil::sApiRequestInProgress, name);
        return Auth::KeyStep("SDK_Auth_Init_And_Login_V3",
                             "Init and login v3 call frequently.Try again with some delay.", name);
    }
    ConvertAndroidLoginType(*param);
    // Read after the conversion: from here on the name in the records and the platform of the
    // login are the converted ones.
    const Platform platform = param->Platform;
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} InitAndLoginV3", name);
    if (!SDKContext::Instance().isInit) {
        constexpr const char* NotStarted = "Fail InitAndLoginV3,None init?";
        NYX_LOG("Auth platform:{0} Fail InitAndLoginV3,None init?", name);
        Answer(callBack, Code::AUTH_UNKNOWN_ERROR, NotStarted);
        Auth::Record("cp_init_and_login_callback", "AUTH_UNKNOWN_ERROR", NotStarted, name);
        return Auth::KeyStep("SDK_Auth_Init_And_Login_V3", NotStarted, name);
    }
    // A login the game asks for after a switch is the player's own choice: the switch, answered or not, is over.
    if (endsSwitch) {
        EndSwitch();
    }
    Auth::Record("cp_init_and_login", "InitAndLoginV3",
                 Base::Format("InitAndLoginV3 before call init.queryCharacterWhenLogin={0} param={1}",
                              queryCharacterWhenLogin, param->ToString()),
                 name);
    // The start is kept whatever happens meanwhile; the login that follows it is for the session in force now.
    Engine().InitV3(
        param,
        Auth::InSession("The login after the channel's start", callBack,
                        [platform, name, callBack, queryCharacterWhenLogin](Code code, const std::string& message,
                                                                            const Base::Value& data) {
                            // An exception thrown while the login is being set off becomes an
                            // answer, so that the game does not wait for a login that was not
                            // begun. What the login does later, in its own callbacks, lies outside
                            // this try.
                            try {
                                Auth::Record("sdk_login_init_callback", CodeName(code),
                                             Base::Format("Code: {0}, message: {1}, data: {2}", CodeName(code), message,
                                                          DataText(data)),
                                             name);
                                NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 callback, code:{1}, message:{2}",
                                        name, CodeName(code), message);
                                if (code != Code::AUTH_SUCCESS) {
                                    NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 failed, code:{1}, message:{2}",
                                            name, CodeName(code), message);
                                    // A channel that did not start ends the login here, with the
                                    // code and data it gave; no refresh is tried.
                                    Answer(callBack, code, message, data);
                                    return Auth::KeyStep(
                                        "SDK_Auth_Init_And_Login_V3_callback",
                                        Base::Format("InitAndLoginV3...InitV3 failed, code:{0}, message:{1}",
                                                     CodeName(code), message),
                                        name);
                                }
                                NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 success, start LoginV3", name);
                                // The platform is captured by value, so a change that the game
                                // makes to its record after the call does not redirect the login.
                                LoginV3WithCheckAntiAddiction(platform, callBack, queryCharacterWhenLogin);
                            } catch (const std::exception& error) {
                                NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 exception, code:{1}, message:{2}",
                                        name, CodeName(code), error.what());
                                Answer(callBack, Code::AUTH_UNKNOWN_ERROR, std::string("exception:") + error.what());
                                Auth::KeyStep("SDK_Auth_Init_And_Login_V3_callback",
                                              Base::Format("InitAndLoginV3...InitV3 exception, code:{0}, message:{1}",
                                                           CodeName(code), error.what()));
                            }
                        }));
}

void SDKAuth::InitAndLoginV3(InitParameter param, std::shared_ptr<IAuthLoginCallback> callBack,
                             bool queryCharacterWhenLogin) {
    // The record comes from this login's own authorisation reply: after a character query the answer's data is the
    // character list, and after the minor-protection check it is that check's state.
    Engine().LastAuthorizeReply.reset();
    // Taken before the record is moved into the login below, after which `param` is empty.
    const std::string name = Name(param->Platform);
    InitAndLoginV3(
        std::move(param),
        [callBack, name](Code code, const std::string& message, const Base::Value&) {
            if (!callBack) {
                return;
            }
            if (code != Code::AUTH_SUCCESS) {
                return callBack->OnFail(code, message);
            }
            // The reply was cleared before this login began, so one found here was stored since
            // then; a login that leaves none is reported as a failure and is not filled from an
            // older one.
            const std::optional<std::string>& data = Engine().LastAuthorizeReply;
            try {
                if (!data || Base::IsBlank(*data)) {
                    return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, "account login callback data is null");
                }
                const Base::Value reply = PlainJSON::Deserialize(*data);
                // An empty object counts as no reply, since a model read from it would have no
                // account at all.
                if (reply.IsNull() || (reply.IsMap() && reply.AsMap().empty())) {
                    return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR,
                                            "account login callback data is not a json string, data = " + *data);
                }
                if (!reply.IsMap()) {
                    // Valid JSON of another kind, such as a list or a number, joins the parse
                    // errors: the catch below gives one OnFail and one record for them all.
                    throw Base::FormatException("the reply is no JSON object");
                }
                // The presence of the member decides, not its value: {"error_code": 0} is a
                // failure too. A message that is missing or no text is passed on as empty.
                if (const Base::Value* errorCode = reply.Find("error_code")) {
                    (void)errorCode;
                    const Base::Value* errorMessage = reply.Find("error_msg");
                    return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR,
                                            errorMessage && errorMessage->IsText() ? errorMessage->AsText() : "");
                }
                callBack->OnSuccess(ReadLoginModel(reply.AsMap()));
            } catch (const std::exception& error) {
                NYX_LOG("InitAndLoginV3 parse account login callback data cause exception. e={0}", error.what());
                callBack->OnFail(Code::AUTH_UNKNOWN_ERROR,
                                 std::string("Parse InitAndLoginV3 callback data cause exception, e = ") +
                                     error.what());
                Auth::Record("cp_init_and_login", "AUTH_UNKNOWN_ERROR",
                             std::string("Parse account login callback data cause exception, e = ") + error.what(),
                             name);
            }
        },
        queryCharacterWhenLogin);
}

// Clears the mark for all running switches at once. The era moves on so that their late answers no
// longer match: with two switches running in era 4, this sets the count to 0 and the era to 5, and
// an answer from era 4 then leaves the count alone where it would have made it -1.
void SDKAuth::EndSwitch() {
    IsSwitchAccount = false;
    s_SwitchesRunning = 0;
    ++s_SwitchEra;
    TimerManager::Instance().UnregisterTimer(SwitchTimer);
}

void SDKAuth::SwitchAccountV3(InitParameter param, AuthCallBack callBack, bool queryCharacterWhenLogin) {
    // A switch runs until it answers, whatever it answers, or until a later login, a logout or its time ends it: a
    // channel that never answers must not keep the silent refresh refused for the rest of the run. Each switch ends
    // once, though its channel answers twice, and one that answers after its mark has ended ends nothing.
    IsSwitchAccount = true;
    // Counted, as a second switch may begin before the first has answered; the mark must hold
    // until both are done.
    ++s_SwitchesRunning;
    TimerManager::Instance().RegisterTimer(
        SwitchTimer, LongestSwitchSeconds,
        [] {
            NYX_LOG("SwitchAccountV3 not answered in {0} s: the silent refresh is free again", LongestSwitchSeconds);
            EndSwitch();
        },
        1);
    // Wrapped before the checks below, so that a switch refused by the throttle or the start-up
    // check ends its mark as well. The era is the one at the time of the call, and the flag is
    // shared because the callback may be copied on its way through the engine.
    callBack = [callBack = std::move(callBack), era = s_SwitchEra,
                ended = std::make_shared<bool>(false)](Code code, const std::string& message, const Base::Value& data) {
        // The order of the tests counts, as each stops the next: the decrement comes last and runs
        // once per switch. With two switches in one era the count is 2; the first answer makes it
        // 1 and the mark stays, a repeated answer stops at the flag, and the second switch's
        // answer makes it 0 and ends the mark.
        if (!std::exchange(*ended, true) && era == s_SwitchEra && --s_SwitchesRunning == 0) {
            EndSwitch();
        }
        // Passed on after the bookkeeping, so a game that looks at the mark or starts a login from
        // inside its callback finds the switch already over if it was the last one.
        Answer(callBack, code, message, data);
    };
    NYX_LOG("SwitchAccountV3  " + param->ToString());
    const std::string requested = Name(param->Platform);
    Auth::KeyStep("sdk_switch_account", param->ToString(), requested);
    Auth::Record("sdk_switch_account", "SwitchAccountV3",
                 Base::Format("queryCharacterWhenLogin={0} param={1}", queryCharacterWhenLogin, param->ToString()),
                 requested);
    // Same keys as InitAndLogin, again from the platform as requested. The refusal goes through
    // the wrapped callback and so takes this switch off the count.
    if (TooQuick(param->Platform)) {
        NYX_LOG("Init and login v3 call frequently.Try again with some delay.{0}", requested);
        Answer(callBack, Code::AUTH_UNKNOWN_ERROR, GlobalUtil::sApiRequestInProgress);
        return Auth::Record("sdk_login_call_frequently", "AUTH_UNKNOWN_ERROR", GlobalUtil::sApiRequestInProgress,
                            requested);
    }
    ConvertAndroidLoginType(*param);
    // Two names are in use from here: `requested` is the platform the game asked for, `name` the
    // one after the conversion.
    const Platform platform = param->Platform;
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} InitAndLoginV3", name);
    if (!SDKContext::Instance().isInit) {
        constexpr const char* NotStarted = "Fail InitAndLoginV3,None init?";
        NYX_LOG("Auth platform:{0} Fail InitAndLoginV3,None init?", name);
        Answer(callBack, Code::AUTH_UNKNOWN_ERROR, NotStarted);
        return Auth::KeyStep("sdk_switch_account", NotStarted, name);
    }
    // While nobody is logged in, a login asked before the switch is under way for no session yet: the switch takes
    // its place, as a logout would end it. Landing first, it would write its own account over the switch's, which the
    // channel already remembers, and the game would hear it succeed for a session that the switch replaced.
    if (Base::IsBlank(SDKContext::Instance().AccountId())) {
        // Must come before InSession below takes its ticket: taken earlier, the ticket would
        // belong to the sessions ended here, and the switch's own login would be dropped with the
        // others. With an account in force nothing is ended, and that session lasts while the
        // switch is under way.
        SessionTicket::EndSessions();
    }
    // The start is kept whatever happens meanwhile; the login that follows it is for the session in force now.
    Engine().InitV3(
        param,
        Auth::InSession("The switch's login after the channel's start", callBack,
                        [platform, name, callBack, queryCharacterWhenLogin](Code code, const std::string& message,
                                                                            const Base::Value& data) {
                            const std::string text = Base::Format("Code: {0}, message: {1}, data: {2}", CodeName(code),
                                                                  message, DataText(data));
                            Auth::KeyStep("sdk_login_init_callback", "initCb " + text, name);
                            Auth::Record("sdk_login_init_callback", CodeName(code), text, name);
                            NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 callback, code:{1}, message:{2}", name,
                                    CodeName(code), message);
                            if (code != Code::AUTH_SUCCESS) {
                                NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 failed, code:{1}, message:{2}", name,
                                        CodeName(code), message);
                                // A failed start answers the switch, which also takes it off the
                                // count.
                                return Answer(callBack, code, message, data);
                            }
                            NYX_LOG("Auth platform:{0} InitAndLoginV3...InitV3 success, start LoginV3", name);
                            // Joins the login path after the channel's start, past InitAndLoginV3,
                            // which would end this switch and meet the throttle that was passed a
                            // moment ago.
                            LoginV3WithCheckAntiAddiction(platform, callBack, queryCharacterWhenLogin);
                        }));
}

// Logs in to the account and then to a character, answering through an object with separate calls
// for success, cancel and failure.
void SDKAuth::UnifiedLogin(InitParameter param, std::shared_ptr<IAuthCallBack> callBack) {
    // Copied out before the record is moved into the login: the second step needs it when the
    // record is no longer at hand.
    std::optional<Base::ValueMap> clientInfo = param->ClientInfo;
    InitAndLoginV3(
        std::move(param),
        [callBack, clientInfo](Code code, const std::string& message, const Base::Value& data) {
            NYX_LOG("InitAndLoginV3...loginCode: {0}, loginMessage: {1}, loginData: {2}", CodeName(code), message,
                    DataText(data));
            if (!callBack) {
                return;
            }
            // The player's own cancel is kept apart from the failures, which carry a code and a
            // message.
            if (code == Code::AUTH_USER_CANCEL) {
                return callBack->OnCancel();
            }
            if (code != Code::AUTH_SUCCESS) {
                return callBack->OnFail(code, message);
            }
            // Without client info the character login gets an empty map. It answers the same
            // object, so success is reported from there and not from here.
            CharacterLogin(clientInfo.value_or(Base::ValueMap()), callBack);
        },
        false);
}

void SDKAuth::AutoLogin(InitParameter param, Platform platform, std::shared_ptr<IAuthCallBack> callBack) {
    // Written into the caller's own record, as the parameter is shared: the game sees the platform
    // chosen here, and the account and password filled in below.
    param->Platform = platform;
    if (platform == Platform::Default) {
        // Default means the login used last. Without a stored one the player gets an anonymous
        // account tied to the device.
        if (const auto last = SdkUserTable::Ins().GetLastInfo()) {
            param->Platform = static_cast<Platform>(last->LoginType);
        } else {
            param->Platform = Platform::Anonymous;
            // An account that the game supplied is kept. Otherwise it is built from the device and
            // the game: the device id "abc" and the game id "77" give "abc@77", and without app
            // info it is "abc@".
            if (Base::IsBlank(param->Account)) {
                const auto& app = SDKContext::Instance().appInfo;
                param->Account = Foundation::GetUDID() + "@" + (app ? app->GameId : std::string());
            }
            // Filled in separately from the account, so a game may give either one and leave the
            // other to the default.
            if (Base::IsBlank(param->Password.value_or(""))) {
                param->Password = SDKSettings::Current().DefaultAnonymousPassword;
            }
        }
    }
    UnifiedLogin(std::move(param), std::move(callBack));
}

void SDKAuth::BindAccountV3(Platform platform, AuthCallBack callback, const std::string& extension) {
    Engine().BindAccount(platform, std::move(callback), extension);
}

// Binds another identity to the account in force, in two steps: the channel is started with that
// identity's parameters, then the engine binds it.
void SDKAuth::BindAccountV3(InitParameter param, AuthCallBack callBack) {
    // Before the channel starts with the identity's parameters, which replace those of the login in force.
    if (Base::IsBlank(SDKContext::Instance().AccountId())) {
        return Answer(callBack, Code::AUTH_MISSING_PARAMTERS, SDKAuthImplement::NoAccountToBind);
    }
    // The start is kept whatever happens meanwhile; the bind that follows it is for the session in force now.
    InitV3(param, Auth::InSession("The bind after the channel's start", callBack,
                                  [param, callBack](Code code, const std::string& message, const Base::Value& data) {
                                      if (code != Code::AUTH_SUCCESS) {
                                          return Answer(callBack, code, message, data);
                                      }
                                      // Uses the same shared record as the start, including what
                                      // the start may have written into it.
                                      Engine().BindAccountV3(param, callBack);
                                  }));
}

void SDKAuth::RefreshTokenV3(Platform platform, AuthCallBack callBack, const Base::Value& extension) {
    Engine().RefreshTokenV3(platform, std::move(callBack), extension);
}

// The platform and the extension make no difference: the engine logs out the account in force.
void SDKAuth::LogOutV3(Platform, AuthCallBack callBack, const Base::Value&) {
    Engine().LogOutV3(std::move(callBack));
}

void SDKAuth::LogOutV3(AuthCallBack callBack) {
    Engine().LogOutV3(std::move(callBack));
}

// Asks the account service to revoke the refresh tokens. The body of the reply decides the
// outcome, not the request's own flag, which is left unnamed below.
void SDKAuth::RevokeAccountRefreshToken(AuthCallBack callback) {
    // Answered after a logout or another account's login, it revoked the tokens of an account no longer in force.
    SDKCore::NYXAccountRequest(
        Names::ServerName::Auth, "/account/refresh/token/all/revoke", HttpMethod::Post, {},
        Auth::InSession("The revocation of the refresh tokens", callback,
                        [callback](bool, const std::string& message, const std::optional<std::string>& content) {
                            const Base::Value reply = PlainJSON::Deserialize(content.value_or(""));
                            // A body that is no JSON object, be it a list, a bare text or null,
                            // cannot say that the tokens were revoked, so it is a failure.
                            if (!reply.IsMap()) {
                                return Answer(callback, Code::AUTH_UNKNOWN_ERROR,
                                              "RevokeAccountRefreshToken response data is null");
                            }
                            const Base::Value* success = reply.Find("success");
                            bool granted = false;
                            // The conversion throws for a value it cannot read as a boolean. Such
                            // a reply counts as not granted, so the callback still gets its
                            // answer.
                            try {
                                granted = success && Convert::ToBoolean(*success);
                            } catch (const std::exception&) {
                                granted = false;
                            }
                            if (granted) {
                                return Answer(callback, Code::AUTH_SUCCESS, message, *content);
                            }
                            // An error code takes precedence over the request's message: with 1005
                            // the game reads "errorCode:1005". In either case the raw body goes
                            // along as the data.
                            const Base::Value* errorCode = reply.Find("error_code");
                            Answer(callback, Code::AUTH_UNKNOWN_ERROR,
                                   errorCode ? "errorCode:" + Auth::TextOf(*errorCode) : message, *content);
                        }));
}

void SDKAuth::SetAuthAccountInfo(const std::string& content) {
    // Filled first and put in place afterwards: if reading the content throws, the former record
    // stays, and whoever holds that record does not see it change.
    auto record = std::make_shared<AuthAccountInfo>();
    record->SetAuthAccountInfo(content);
    AuthResultInfo = std::move(record);
}

// Reads the type from the record's text: "0" is a ban for a time, "1" a permanent one. Blank, any
// other text or no record at all means no ban.
AccountBannedType SDKAuth::GetCurrentAccountBannedType() {
    if (!AuthResultInfo || Base::IsBlank(AuthResultInfo->forbid_type)) {
        return AccountBannedType::AccountBannedTypeNone;
    }
    if (AuthResultInfo->forbid_type == "0") {
        return AccountBannedType::AccountBannedTypeTime;
    }
    return AuthResultInfo->forbid_type == "1" ? AccountBannedType::AccountBannedTypePermanent
                                              : AccountBannedType::AccountBannedTypeNone;
}

// Packs three cases into one number. For a forbid_until other than 0, type "0" gives that moment
// itself, say 1700000000, type "1" gives -1, and any other type gives 0. Callers must test for -1
// before they compare the result with a clock.
int64_t SDKAuth::GetCurrentAccountBannedTime() {
    if (!AuthResultInfo || AuthResultInfo->forbid_until == 0) {
        return 0;
    }
    switch (GetCurrentAccountBannedType()) {
    case AccountBannedType::AccountBannedTypePermanent:
        return -1;
    case AccountBannedType::AccountBannedTypeTime:
        return AuthResultInfo->forbid_until;
    default:
        return 0;
    }
}

// A platform without an entry of its own is answered by the Android proxy, which stands in for the
// channel's login. Nothing is returned when that one is missing too, or when the platform's entry
// is empty.
std::optional<std::string> SDKAuth::Token(Platform platform) {
    const auto* entry = Login::Proxy::Proxies().Find(platform);
    const auto proxy = entry ? *entry : Login::Proxy::P(Platform::Android);
    return proxy ? std::optional(proxy->Token()) : std::nullopt;
}

// The same choice of proxy as in Token, so the two describe the same login when asked for the same
// platform.
std::optional<std::string> SDKAuth::UserId(Platform platform) {
    const auto* entry = Login::Proxy::Proxies().Find(platform);
    const auto proxy = entry ? *entry : Login::Proxy::P(Platform::Android);
    return proxy ? std::optional(proxy->UserId()) : std::nullopt;
}

Platform SDKAuth::GetChannelLoginPlatform() {
    // Mainland channels are told apart by their class name, and each but the internal one stands
    // for one platform. The others are asked through the AndroidGlobal proxy, as that channel
    // offers several logins.
    if (NyxSdk::IsDomesticChannel()) {
        const std::string channel = NyxSdk::GetChannelClassName();
        if (channel == "internal") {
            // The channel's cached login type; anything that names no platform is Unknown.
            return Login::ParsePlatform(InternalSDK::GetInternalCacheLoginType()).value_or(Platform::Unknown);
        }
        if (channel == "huawei") {
            return Platform::HuaweiHms;
        }
        if (channel == "mi") {
            return Platform::XiaoMi;
        }
        if (channel == "oppo") {
            return Platform::Oppo;
        }
        // The last name tested; a channel added to the build gives Unknown until it has a line
        // here.
        return channel == "jiuyou" ? Platform::NineGame : Platform::Unknown;
    }
    const Base::Value reported = ReflectionUtils::Instance().ExecuteReflection(
        Login::Proxy::Proxies(), Platform::AndroidGlobal, "NYX.AndroidGlobalLogin", "GetLastLoginPlatform");
    // The reflected result may be of any kind: a value that is no integer, as when the proxy could
    // not be asked, becomes Unknown.
    const Platform platform = ReportedPlatform(reported);
    NYX_LOG("Get channel login platform from AndroidGlobalLogin.{0}", Name(platform));
    return platform;
}

// Looks in the common parameters first and goes to the channel's own when nothing or a blank is
// found there. A blank value therefore cannot hide one that the channel supplies.
std::optional<std::string> SDKAuth::GetChannelCustomParams(const std::string& key) {
    try {
        const std::optional<std::string> value = SDKAuthParameterTool::GetValueWithKey(key);
        const bool blank = !value || Base::IsBlank(*value);
        // Affects the log line and nothing else: the caller gets the real value. A new credential
        // parameter must be added to SecretParameters in each spelling it is asked by, as the
        // comparison is exact.
        const bool secret = std::ranges::find(SecretParameters, key) != SecretParameters.end();
        NYX_LOG("Get channel custom params from SDKAuthParameterTool.isEmpty={0} key={1} value={2}", blank, key,
                secret && !blank ? std::string(SecretMask) : value.value_or(""));
        if (!blank) {
            return value;
        }
        return NyxSdk::IsDomesticChannel() ? NyxSdk::GetCustomParams(key) : SDKAuthParameterTool::GetCustomParams(key);
    } catch (const std::exception& error) {
        NYX_LOG("Exception get channel custom params.e=" + std::string(error.what()) + " key=" + key);
        // An error gives an empty text, not nothing; callers that treat the two alike, as the
        // minor-protection check does, see a parameter that is not set.
        return std::string();
    }
}

// Two platforms stand for a group of logins, and their channel is asked which one was bound last.
// When it cannot say, the group's own platform is returned, so the caller still has one to bind
// with; any other platform is returned as it came.
Platform SDKAuth::GetLastBindPlatform(Platform globalPlatform) {
    if (globalPlatform == Platform::OtherChannel) {
        const Base::Value last = ReflectionUtils::Instance().ExecuteReflection(
            Base::AnyObject(), "NYX.OtherChannelLogin", "GetLastBindPlatform");
        const Platform platform = ReportedPlatform(last);
        // Here Unknown means that the channel gave no usable answer, so OtherChannel itself is the
        // result.
        return platform == Platform::Unknown ? Platform::OtherChannel : platform;
    }
    if (globalPlatform == Platform::AndroidGlobal) {
        const Base::Value reported = ReflectionUtils::Instance().ExecuteReflection(
            Login::Proxy::Proxies(), Platform::AndroidGlobal, "NYX.AndroidGlobalLogin", "GetLastBindPlatform");
        const Platform platform = ReportedPlatform(reported);
        const Platform result = platform == Platform::Unknown ? Platform::AndroidGlobal : platform;
        NYX_LOG("To response android global bind auth.{0} {1}", Name(platform), Name(result));
        return result;
    }
    return globalPlatform;
}

// Asked by reflection, so this code needs no link to the channel's class. The result is dropped,
// and the caller does not learn whether the call was carried out.
void SDKAuth::SwitchBindCacheToLogin() {
    (void)ReflectionUtils::Instance().ExecuteReflection(Login::Proxy::Proxies(), Platform::AndroidGlobal,
                                                        "NYX.AndroidGlobalLogin", "SwitchBindCacheToLogin");
}

void SDKAuth::GetChannelUserInfo(AuthCallBack callback, const Base::Value& extension) {
    // The platform comes from the channel's last login. Unknown is passed on like any other, which
    // leaves it to the engine to answer the callback.
    const Platform platform = GetChannelLoginPlatform();
    NYX_LOG("To get latest login channel user info.{0}", Name(platform));
    GetChannelUserInfo(platform, std::move(callback), extension);
}

// For a caller that knows the platform; the channel is not asked which login was last.
void SDKAuth::GetChannelUserInfo(Platform platform, AuthCallBack callback, const Base::Value& extension) {
    Engine().GetUserInfoWithThirdChannel(platform, std::move(callback), extension);
}

void SDKAuth::RequestPhoneCode(const std::string& phone, AuthCallBack callBack) {
    Engine().RequestPhoneCode(phone, std::move(callBack));
}

void SDKAuth::GetMailboxCode(const std::string& mailAddress, AuthCallBack callBack) {
    Engine().GetMailboxCode(mailAddress, std::move(callBack));
}

void SDKAuth::AccountFind(AuthCallBack callBack) {
    Engine().AccountFind(std::move(callBack));
}

void SDKAuth::FindAccount(AuthCallBack callBack) {
    Engine().FindAccount(std::move(callBack));
}

void SDKAuth::CheckEmulatorWhitelist(EmulatorWhitelistCallBack callBack) {
    Engine().CheckEmulatorWhitelist(std::move(callBack));
}

void SDKAuth::makeCertification(const std::string& name, const std::string& idCard, AuthCallBack callBack) {
    Engine().MakeCertification(name, idCard, std::move(callBack));
}

AntiAddictionInfo SDKAuth::GetCertificationInfo() {
    return SDKAuthImplement::GetCertificationInfo();
}

} // namespace NYX
