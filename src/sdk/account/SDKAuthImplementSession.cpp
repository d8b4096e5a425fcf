// Initialising a channel, logging in through it, renewing the session and ending it.
#include "sdk/account/AccountSteps.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

namespace NYX {
namespace {

using Login::Platform;
using Login::ResultCode;
using Code = AuthV3CallbackCode;
using Auth::Answer;
using Auth::Name;
using Auth::ReportedPlatform;
using Auth::SavedByChannel;

constexpr const char* CertificationRefusedOnRefresh = "实名认证时选择切换登录方式，需要重新登录";
constexpr const char* CertificationRefusedOnLogin = "实名认证切换登录方式，需要重新登录";

/// The real-name check, which may wait for the player: answered after its session has gone, `callBack` hears a
/// failure instead of `answer`.
void CheckCertification(Platform platform, const AuthCallBack& callBack, std::function<void(bool allowed)> answer) {
    (void)SDKAuthImplement::Instance().CheckCertificationStatus(
        platform, Auth::InSession("The real-name check", callBack, std::move(answer)));
}

/// The account that an authorisation reply names; empty when it names none, or is no reply at all.
std::string NamedAccount(std::string_view reply) {
    const Base::Value parsed = PlainJSON::Deserialize(reply);
    return NYX::NamedAccount(PlainJSON::AsDictionary(parsed));
}

/// Whether a refresh of the session of account `before` was answered with a session of another account
/// (AnotherAccount).
bool NamesAnotherAccount(std::string_view before, std::string_view reply) {
    return AnotherAccount(before, NamedAccount(reply));
}

} // namespace

void SDKAuthImplement::InitV3(std::shared_ptr<SDKAuthInitparameter> param, AuthCallBack callBack) {
    const Platform platform = param->Platform;
    NYX_LOG("Auth InitV3, platform:{0}", Name(platform));
    Auth::KeyStep("sdk_login_init", param->ToString());
    if (platform == Platform::Phone && Base::IsBlank(param->Phone) &&
        !SavedByChannel("NYX.PhoneLoginProxy", "CheckPassWordIsSaved")) {
        return Answer(callBack, Code::AUTH_PHONE_LOGIN_NONE_CACHED_ERROR,
                      Base::Format("Init Platform:{0}.phone is empty and none saved phone", Name(platform)), "");
    }
    if (platform == Platform::Email && Base::IsBlank(param->MailAddress) &&
        !SavedByChannel("NYX.MailboxLoginProxy", "IsMailboxPasswordSaved")) {
        return Answer(callBack, Code::AUTH_MAILBOX_LOGIN_NONE_CACHED_ERROR,
                      Base::Format("Init Platform:{0}.mail is empty and none saved mail", Name(platform)), "");
    }
    if (!mInitializeed) {
        mInitializeed.emplace();
    }
    mInitializeed->Set(platform, param);
    Udid = param->Udid;
    if (platform == Platform::Facebook) {
        Extension = param->Permissions;
    } else if (platform == Platform::Android) {
        Extension = PlainJSON::Serialize(Base::Value(param->Args));
    } else {
        Extension = Base::IsBlank(param->AppKey) ? std::string() : param->AppKey;
    }
    NYX_LOG("Auth InitV3, start SDKLogin.Init");
    // A start writes no session, so it is kept whatever happened meanwhile; a login or bind that starts the channel
    // first holds its own session across the start.
    SDKLogin::Init(platform, [this, param, callBack](ResultCode code, const std::string& msg, const Base::Value& data) {
        if (code != ResultCode::OK) {
            return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, msg, data);
        }
        CurrentPlatform = param->Platform;
        param->InitSuccess = true;
        mInitializeed->Set(param->Platform, param);
        SilentRequestLogDataAsync();
        Answer(callBack, Code::AUTH_SUCCESS, msg, data);
    });
}

void SDKAuthImplement::InitV3(Platform platform, AuthCallBack callback, const Base::Value& extension) {
    SDKLogin::Init(
        platform,
        [this, platform, callback](ResultCode code, const std::string& msg, const Base::Value& data) {
            if (code != ResultCode::OK) {
                return Answer(callback, Code::AUTH_UNKNOWN_ERROR, msg, data);
            }
            CurrentPlatform = platform;
            SilentRequestLogDataAsync();
            Answer(callback, Code::AUTH_SUCCESS, msg, data);
        },
        extension.IsNull() ? std::string() : DataText(extension));
}

Platform SDKAuthImplement::MapCcnPlatform(std::string_view logLine) {
    const Platform mapped = NyxSdk::GetPlatformFromCcn(Platform::Android);
    NYX_LOG("{0}: {1}", logLine, Name(mapped));
    if (mapped != CurrentCcnPlatform) {
        if (const auto entry = GetPlatformInitParameter(CurrentCcnPlatform)) {
            mInitializeed->Set(mapped, entry);
        }
    }
    return mapped;
}

/// Which platform authorises after a channel answered for `platform`. `what` names the flow in the log, and
/// `ccnLine` the mapping of the mainland channel.
static Platform ChooseAuthorizePlatform(SDKAuthImplement& engine, Platform platform, std::string_view what,
                                        std::string_view ccnLine) {
    switch (platform) {
    case Platform::OtherChannel: {
        const Platform last = ReportedPlatform(ReflectionUtils::Instance().ExecuteReflection(
            Base::AnyObject(), "NYX.OtherChannelLogin", "GetLastLoginPlatform"));
        return last == Platform::Unknown ? platform : last;
    }
    case Platform::AndroidGlobal: {
        const Platform reported = ReportedPlatform(ReflectionUtils::Instance().ExecuteReflection(
            Login::Proxy::Proxies(), Platform::AndroidGlobal, "NYX.AndroidGlobalLogin", "GetLastLoginPlatform"));
        const Platform chosen = reported == Platform::Unknown ? Platform::AndroidGlobal : reported;
        NYX_LOG("{0}.{1} {2}", what, Name(reported), Name(chosen));
        return chosen;
    }
    case Platform::Android:
        return engine.MapCcnPlatform(ccnLine);
    default:
        return platform;
    }
}

void SDKAuthImplement::LoginV3(Platform platform, AuthCallBack callBack, const Base::Value& extension,
                               bool queryCharacterWhenLogin) {
    const std::string name = Name(platform);
    NYX_LOG("Auth Platform:{0} LoginV3", name);
    Auth::KeyStep("sdk_login", "LoginV3 " + DataText(extension), name);
    // A logout, or another account's login, while the channel's sheet is open ends this login; an account that the
    // sheet itself signs in on its way (a guest, to send a mail code) does not (RenewLogin).
    SDKLogin::Login(
        platform,
        AskLogin(
            platform, callBack,
            [this, platform, name, callBack, queryCharacterWhenLogin](ResultCode code, const std::string& msg,
                                                                      const Base::Value& data) {
                const std::string dataText = DataText(data);
                // A channel that answers a bare text hands over its credential, which has no name to be masked by.
                const bool bare = !dataText.empty() && PlainJSON::Deserialize(dataText).IsNull();
                Auth::KeyStep("sdk_login_callback",
                              Base::Format("code={0},message={1}, data: {2}", Reflect::EnumName(code), msg,
                                           bare ? std::string(SecretMask) : dataText),
                              name);
                if (code == ResultCode::Cancel) {
                    NYX_LOG("Auth Platform:{0} LoginV3 canceled, code:{1}, msg:{2}", name, Reflect::EnumName(code),
                            msg);
                    return Answer(callBack, Code::AUTH_USER_CANCEL, msg, data);
                }
                if (code != ResultCode::OK) {
                    NYX_LOG("Auth Platform:{0} LoginV3 failed, code:{1}, msg:{2}", name, Reflect::EnumName(code), msg);
                    if (Auth::SessionWentMeanwhile(msg)) {
                        // The channel dropped its answer: nothing of this attempt acts on the session in place now.
                        return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, msg, data);
                    }
                    if (msg == "user canceled") {
                        return Answer(callBack, Code::AUTH_USER_CANCEL, msg, data);
                    }
                    if (platform == Platform::Anonymous) {
                        SDKAuth::SetAuthAccountInfo(dataText);
                        return RespondsLoginError(Platform::Anonymous, msg, dataText, callBack);
                    }
                    if (IsErrorCodeMatched(dataText, {Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH})) {
                        return Answer(callBack, Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH, msg, data);
                    }
                    if (IsErrorCodeMatched(dataText, {Code::AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST})) {
                        return Answer(callBack, Code::AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST, msg, data);
                    }
                    return Answer(callBack, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, msg, data);
                }
                NYX_LOG("Auth Platform:{0} LoginV3 success, start PrivateAuthorize", name);
                CurrentPlatform = platform;
                CurrentCcnPlatform = platform;
                const Platform chosen = ChooseAuthorizePlatform(*this, platform, "To private authorize android global",
                                                                "login ccn platform");
                PrivateAuthorize(chosen, [this, platform, chosen, callBack, queryCharacterWhenLogin](
                                             bool success, const std::string& message, const Base::Value& result) {
                    Auth::KeyStep(
                        "sdk_server_authrorize_callback",
                        Base::Format("success: {0}, message: {1}, data: {2}", success, message, DataText(result)),
                        Name(chosen));
                    if (!success) {
                        NYX_LOG("Auth Platform:{0} LoginV3...PrivateAuthorize failed, message:{1}, data:{2}",
                                Name(platform), message, DataText(result));
                        return RespondsLoginError(chosen, message, DataText(result), callBack);
                    }
                    NYX_LOG("Auth Platform:{0} LoginV3...PrivateAuthorize success", Name(platform));
                    if (InternalCheckPhoneBind(platform, chosen, callBack, message, result)) {
                        return;
                    }
                    CheckCertification(
                        platform, callBack,
                        [this, platform, chosen, callBack, queryCharacterWhenLogin, message, result](bool allowed) {
                            if (!allowed) {
                                return Answer(callBack, Code::AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE,
                                              CertificationRefusedOnLogin, "");
                            }
                            if (!queryCharacterWhenLogin) {
                                return Answer(callBack, Code::AUTH_SUCCESS, message, result);
                            }
                            CheckTheAccountHasCharacter(CurrentAccountID(), [this, platform, chosen, callBack](
                                                                                Code code, const std::string& text,
                                                                                const Base::Value& data) {
                                Auth::KeyStep("sdk_check_account_has_character_cb",
                                              Base::Format("LoginV3 PrivateAuthorize c:{0},m:{1},d:{2}", CodeName(code),
                                                           text, DataText(data)),
                                              Name(platform));
                                const bool autoBinds = chosen == Platform::Facebook ||
                                                       chosen == Platform::GooglePlayGames ||
                                                       chosen == Platform::GooglePlusV3;
                                if (code != Code::AUTH_EMPTY_CHARACTER || !autoBinds) {
                                    return Answer(callBack, code, text, data);
                                }
                                NyxThreadMgr::RunInMainThread([this, chosen, callBack, code, text, data] {
                                    CheckAutoBindingAnonymous(chosen, [callBack, code, text, data](
                                                                          Code bindCode, const std::string& bindMessage,
                                                                          const Base::Value& bindData) {
                                        if (bindCode == Code::AUTH_NOT_SUPPORT_ERROR) {
                                            return Answer(callBack, code, text, data);
                                        }
                                        Answer(callBack, bindCode, bindMessage, bindData);
                                    });
                                });
                            });
                        });
                });
            }),
        false, DataText(Extension));
}

Login::LoginCallBack SDKAuthImplement::AskLogin(Platform platform, AuthCallBack callBack, Login::LoginCallBack answer) {
    auto asked = std::make_shared<SessionTicket>(SessionTicket::Current());
    m_LoginsAsked->insert_or_assign(platform, asked);
    return [run = std::weak_ptr<LoginsAsked>(m_LoginsAsked), platform, asked,
            bound = Auth::InSession("The channel's login", std::move(callBack), std::move(answer), asked)](
               ResultCode code, const std::string& message, const Base::Value& data) {
        // A channel's answer to a run that has ended reaches no one: the game and the session it was asked for went
        // with that run, and the next run's are not its to change.
        const std::shared_ptr<LoginsAsked> logins = run.lock();
        if (!logins) {
            NYX_LOG("Auth Platform:{0} the channel's login answered after the run that asked for it ended: dropped",
                    Name(platform));
            return;
        }
        // Answered: nothing renews it any more, and a later login through the channel has a ticket of its own.
        if (const auto entry = logins->find(platform); entry != logins->end() && entry->second == asked) {
            logins->erase(entry);
        }
        bound(code, message, data);
    };
}

void SDKAuthImplement::RenewLogin(Platform platform) {
    if (const auto asked = m_LoginsAsked->find(platform); asked != m_LoginsAsked->end()) {
        asked->second->Renew();
    }
}

void SDKAuthImplement::NyxRefreshToken(Platform platform, AuthLoginCallBack callBack) {
    const std::optional<std::string> disabled = SDKAuthParameterTool::GetValueWithKey("disable_nyx_refresh_token");
    if (disabled && Base::EqualsIgnoreCase(*disabled, "true")) {
        return Answer(callBack, false, "Not need NyxRefreshToken,nyxcfg's key `disable_nyx_refresh_token` is true");
    }
    if (NyxSdk::IsDomesticChannel()) {
        return Answer(callBack, false, "NyxRefreshToken not support domestic channel");
    }
    SDKContext& hub = SDKContext::Instance();
    const std::string refreshToken = hub.RefreshToken();
    if (Base::IsBlank(refreshToken)) {
        return Answer(callBack, false, "RefreshToken is null");
    }
    if (Name(GetLoginRealPlatform(platform)) != hub.LastLoginPalform()) {
        return Answer(callBack, false,
                      "Auth NyxRefreshToken failed, last login platform not same with current platform " +
                          Name(platform));
    }
    NYX_LOG("Auth NyxRefreshToken Start");
    const auto entry = GetPlatformInitParameter(platform);
    const TextMap form{
        {"client_id", ClientID()},
        {"refresh_token", refreshToken},
        {"scope", Scopes()},
        {"device_id", GlobalUtil::sDeviceId},
        {"udid", entry ? entry->Udid : std::string()},
        {"iso_country_code", entry && !Base::IsBlank(entry->IsoCountryCode) ? entry->IsoCountryCode : std::string()},
        {"bundle_id", Foundation::BundleIdentifier()},
        {"revoke_old_refresh_tokens", entry && entry->RevokeOldRefreshTokens ? "true" : "false"}};
    // The account whose session this refresh token renews.
    const std::string account = hub.AccountId();
    // A logout, or a login of another account, while the reply is on its way: it renews a session that is gone, and
    // must not bring it back over the one in place.
    SDKCore::Post(
        AuthorizeUrl("/authorize", ClientID()), Names::ServerName::Auth, form,
        Auth::InSession(
            "Auth NyxRefreshToken", callBack,
            [this, platform, form, account, callBack](bool success, const std::string& msg,
                                                      const std::optional<std::string>& content) {
                const std::string name = Name(platform);
                if (!success) {
                    return Answer(callBack, false,
                                  Base::Format("Auth NyxRefreshToken fail. platform= {0}, msg={1}", name, msg));
                }
                const std::string text = content.value_or("");
                const Base::Value reply = PlainJSON::Deserialize(text);
                bool authorised = false;
                if (Base::IsBlank(PlainJSON::SafeGetString(PlainJSON::AsDictionary(reply), "jwt"))) {
                    // A refusal must not end the session: only its own code, 6018, may do that.
                    SDKAuth::SetAuthAccountInfo(text);
                } else if (NamedAccount(text).empty()) {
                    // A token for nobody can be told neither from a renewal nor from another account's session: it
                    // renews nothing, and the session stays as it was.
                    NYX_LOG("Auth NyxRefreshToken answered a token that names no account: no renewal");
                } else {
                    authorised = SetAuth2Info(platform, text);
                }
                const auto& app = SDKContext::Instance().appInfo;
                if (authorised && app && app->IsPublishedOnMainland) {
                    NYX_LOG("Start get real name info...");
                    return SDKAuthImplement::Instance().GetRealNameInfo(
                        [callBack, text](bool ok, const std::string& message, const Base::Value& data) {
                            if (!ok) {
                                return Answer(callBack, false, message, data);
                            }
                            const bool stored = SDKContext::Instance().AuthResultInfo().SetRealNameInfo(DataText(data));
                            Answer(callBack, stored, stored ? "success" : "set real name failed.", text);
                        });
                }
                NYX_LOG("Auth NyxRefreshToken End,result:{0}", authorised);
                Answer(callBack, authorised, msg, text);
                if (!authorised) {
                    const std::string failure =
                        Base::Format("Auth NyxRefreshToken fail. platform = {0}, msg = {1} param={2} content={3}", name,
                                     msg, Auth::FormText(form), text);
                    NYX_LOG(failure);
                    Auth::Record("nyx_login_auth", "AUTH_UNKNOWN_ERROR", failure, name);
                }
            }));
}

void SDKAuthImplement::RefreshTokenV3(Platform platform, AuthCallBack callBack, const Base::Value& extension,
                                      bool beforeLogin) {
    const std::string name = Name(platform);
    NYX_LOG("Auth platform:{0} RefreshTokenV3", name);
    Auth::KeyStep("sdk_refresh_token", DataText(extension), name);
    if (SDKAuth::IsSwitchAccount) {
        return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, "Not need RefreshAccessToken when SwitchAccount", "");
    }
    // The account whose session is renewed: a reply that names another one is a new login.
    const std::string account = CurrentAccountID();
    NyxRefreshToken(platform, [this, platform, name, account, beforeLogin, callBack,
                               extension](bool success, const std::string& message, const Base::Value& data) {
        if (!success && Auth::SessionWentMeanwhile(message)) {
            // The session ended or was replaced meanwhile: the channel does not log in again behind the game's back.
            return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, "");
        }
        const std::string dataText = DataText(data);
        Auth::KeyStep("sdk_refresh_token_callback",
                      success ? std::string("nyxRefreshToken success")
                              : Base::Format("nyxRefreshToken fail:{0},{1}", message, dataText));
        if (success) {
            // A new login of another account is answered as a switch of account is: with that account's characters.
            // A login that tried the refresh first answers for itself.
            const bool anotherAccount = !beforeLogin && NamesAnotherAccount(account, dataText);
            const auto answer = [this, callBack, message, data, anotherAccount] {
                if (anotherAccount) {
                    return CheckTheAccountHasCharacter(CurrentAccountID(), callBack);
                }
                Answer(callBack, Code::AUTH_SUCCESS, message, data);
            };
            if (GetLoginRealPlatform(platform) == Platform::Anonymous) {
                return answer();
            }
            return CheckCertification(platform, callBack, [callBack, answer](bool allowed) {
                if (allowed) {
                    return answer();
                }
                Answer(callBack, Code::AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE, CertificationRefusedOnRefresh, "");
            });
        }
        const Base::Value reply = PlainJSON::Deserialize(dataText);
        const Base::Value* errorCode = reply.IsMap() ? reply.Find("error_code") : nullptr;
        if (errorCode && Auth::TextOf(*errorCode) == "6018") {
            LogOutV3(nullptr);
            return Answer(callBack, Code::AUTH_REFRESH_TOKEN_REVOKED, message, data);
        }
        SDKLogin::RefreshAccessToken(
            platform,
            Auth::InSession(
                "The channel's login again", callBack,
                [this, platform, name, callBack](ResultCode code, const std::string& msg,
                                                 const Base::Value& channelData) {
                    Auth::KeyStep("sdk_refresh_token_callback",
                                  Base::Format("SDKRefreshAccessToken:{0},msg:{1}", Reflect::EnumName(code), msg));
                    if (code == ResultCode::Cancel) {
                        NYX_LOG("Auth platform:{0} RefreshTokenV3 canceled, code:{1}, message:{2}, data:{3}", name,
                                Reflect::EnumName(code), msg, DataText(channelData));
                        return Answer(callBack, Code::AUTH_USER_CANCEL, msg, channelData);
                    }
                    if (code != ResultCode::OK) {
                        NYX_LOG("Auth platform:{0} RefreshTokenV3 failed, code:{1}, message:{2}, data:{3}", name,
                                Reflect::EnumName(code), msg, DataText(channelData));
                        return Answer(callBack,
                                      msg == "user canceled" ? Code::AUTH_USER_CANCEL
                                                             : Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR,
                                      msg, channelData);
                    }
                    NYX_LOG("Auth platform:{0} RefreshTokenV3 Success, start PrivateAuthorize", name);
                    CurrentPlatform = platform;
                    CurrentCcnPlatform = platform;
                    const Platform chosen = ChooseAuthorizePlatform(
                        *this, platform, "To refresh android global auth token", "refreshAccessToken ccn platform");
                    PrivateAuthorize(chosen, [this, platform, chosen, callBack](
                                                 bool success, const std::string& message, const Base::Value& result) {
                        // The channel's own login stored another account's session, and its authorisation let the last
                        // character go, also when what follows it (the real-name lookup) refuses. This path answers
                        // with the new account's characters already.
                        if (!success) {
                            NYX_LOG("Auth platform:{0} RefreshTokenV3...PrivateAuthorize callback failed, message:{1}, "
                                    "data:{2}",
                                    Name(platform), message, DataText(result));
                            return RespondsLoginError(chosen, message, DataText(result), callBack);
                        }
                        NYX_LOG("Auth platform:{0} RefreshTokenV3...PrivateAuthorize callback success", Name(platform));
                        if (InternalCheckPhoneBind(platform, chosen, callBack, message, result)) {
                            return;
                        }
                        CheckCertification(platform, callBack, [this, callBack](bool allowed) {
                            if (!allowed) {
                                return Answer(callBack, Code::AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE,
                                              CertificationRefusedOnRefresh, "");
                            }
                            CheckTheAccountHasCharacter(CurrentAccountID(), callBack);
                        });
                    });
                }),
            false, extension);
    });
}

/// Every way out ends the character's session too: its token would sign heartbeats and payments, and the play-time
/// check would go on against nobody. A switch under way is over as well: the player left its session.
static void EndCharacterSession() {
    SDKAuth::EndSwitch();
    GlobalUtil::SetCharacterJwtToken({});
    if (AccountSteps::StopCheckTimer) {
        (void)AccountSteps::StopCheckTimer();
    }
}

static void LogOutEveryChannel() {
    for (const auto& [platform, proxy] : Login::Proxy::Proxies()) {
        SDKLogin::Logout(platform, [](ResultCode, const std::string&, const Base::Value&) {});
    }
}

void SDKAuthImplement::LogOutV3(AuthCallBack callBack) {
    SDKContext::Instance().Logout();
    SDKAuth::AuthResultInfo = nullptr;
    RealmManager::Instance().CloseAllRealms();
    EndCharacterSession();
    LogOutEveryChannel();
    Answer(callBack, Code::AUTH_SUCCESS, "success", "");
}

void SDKAuthImplement::LogOutV3(AuthCallBack callBack, const Base::Value& /*extension*/) {
    SDKContext::Instance().Logout();
    EndCharacterSession();
    LogOutEveryChannel();
    Answer(callBack, Code::AUTH_SUCCESS, "success", "");
}

void SDKAuthImplement::LogOutV3(Platform platform, AuthCallBack callBack, const Base::Value& extension) {
    SDKContext::Instance().Logout();
    EndCharacterSession();
    if (platform != CurrentPlatform) {
        return Answer(callBack, Code::AUTH_SUCCESS, "success", "");
    }
    SDKLogin::Logout(
        platform,
        [callBack](ResultCode code, const std::string& msg, const Base::Value& data) {
            Answer(callBack, code == ResultCode::OK ? Code::AUTH_SUCCESS : Code::AUTH_UNKNOWN_ERROR, msg, data);
        },
        extension);
}

bool SDKAuthImplement::LogOut(Platform platform) {
    SDKContext::Instance().Logout();
    SDKAuth::AuthResultInfo = nullptr;
    if (platform == CurrentPlatform) {
        SDKLogin::Logout(platform, [](ResultCode, const std::string&, const Base::Value&) {});
    }
    LogOutEveryChannel();
    EndCharacterSession();
    return false;
}

bool SDKAuthImplement::IsNeedLogOut(Platform platform) {
    return platform == Platform::GooglePlusV3 || platform == Platform::VK;
}

void SDKAuthImplement::SilentRequestLogDataAsync() {
    (void)Foundation::RequestGoogleAdvertisingIDAsync([](const std::string&) {});
    (void)Foundation::RequestFireBaseInstanceIDAsync([](const std::string&) {});
}

} // namespace NYX
