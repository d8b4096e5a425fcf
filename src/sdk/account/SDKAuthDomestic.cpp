/*
 * Logs a player in on the mainland road: start the channel, try to refresh its token, and fall
 * back to a full channel login when that fails. LoginDomestic waits for InitV3 and hands over to
 * SDKAuth::LoginV3Domestic, which asks the engine for the refresh first and for the channel login
 * second. On both roads an OK from the channel is only half a login, so both end in Authorize,
 * which fetches the account token and leaves the verdict to the engine's common result handling. A
 * message saying that the session went meanwhile ends the chain instead of starting another login.
 */
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"

#include "base/text/Format.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/SDKLogin.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Auth::Answer;
using Auth::Name;
using Login::Platform;
using Login::ResultCode;

// Both channel callbacks below treat a failure carrying exactly this text as a cancel, beside
// ResultCode::Cancel. The comparison is case-sensitive, so any other wording counts as a channel
// error.
constexpr const char* UserCanceled = "user canceled";

/// Trades the channel's fresh login for the account token, and answers as every login does.
void Authorize(SDKAuthImplement& engine, Platform platform, const AuthCallBack& callBack) {
    // The platform and the callback are copied because the reply can arrive after this function
    // has returned. HandleInnerAuthorizeResult then turns the plain success flag into a result
    // code: a failure goes through the error codes, a success through the character check.
    engine.PrivateAuthorize(
        platform, [&engine, platform, callBack](bool success, const std::string& message, const Base::Value& result) {
            engine.HandleInnerAuthorizeResult(platform, success, message, result, callBack);
        });
}

} // namespace

void SDKAuth::LoginDomestic(InitParameter param, AuthCallBack callBack) {
    // A null param does not end the login here: the platform becomes Default, and the null itself
    // is handed on to InitV3.
    const Platform platform = param ? param->Platform : Platform::Default;
    NYX_LOG("Auth platform:{0} LoginDomestic", Name(platform));
    if (!SDKContext::Instance().isInit) {
        NYX_LOG("Auth platform:{0} Fail LoginDomestic,None init?", Name(platform));
        return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, "Fail LoginDomestic,None init?");
    }
    // The start is kept whatever happens meanwhile; the login that follows it is for the session in force now.
    SDKAuthImplement::Instance().InitV3(
        param,
        Auth::InSession("The mainland login after the channel's start", callBack,
                        [param, platform, callBack](Code code, const std::string& message, const Base::Value& data) {
                            NYX_LOG("Auth platform:{0} LoginDomestic...InitV3 callback, code:{1}, message:{2}",
                                    Name(platform), code, message);
                            // A failed start is passed on with its own code, message and data, and
                            // neither the refresh nor the channel login is tried.
                            if (code != Code::AUTH_SUCCESS) {
                                NYX_LOG("Auth platform:{0} LoginDomestic...InitV3 failed, code:{1}, message:{2}",
                                        Name(platform), code, message);
                                return Answer(callBack, code, message, data);
                            }
                            NYX_LOG("Auth platform:{0} LoginDomestic...InitV3 success, start LoginV3Domestic",
                                    Name(platform));
                            LoginV3Domestic(platform, [param, platform, callBack](Code code, const std::string& message,
                                                                                  const Base::Value& data) {
                                NYX_LOG("Auth platform:{0} LoginV3Domestic...code: {1}, message: {2}, data: {3}",
                                        Name(platform), code, message, DataText(data));
                                // On this platform an account without characters is not reported
                                // to the game: the anonymous bind takes over the callback, and its
                                // answer becomes the login's answer. On other platforms
                                // AUTH_EMPTY_CHARACTER is handed on as it is. The platform was
                                // read from param, so param cannot be null in this branch.
                                if (code == Code::AUTH_EMPTY_CHARACTER && platform == Platform::HuaweiHms) {
                                    return BindAnonymousAccount(param, callBack);
                                }
                                Answer(callBack, code, message, data);
                            });
                        }));
}

void SDKAuth::BindAnonymousAccount(InitParameter param, AuthCallBack callBack) {
    NYX_LOG("BindAnonymousAccount");
    if (!param) {
        return Answer(callBack, Code::AUTH_MISSING_PARAMTERS, "Missing parameter : bind parameter");
    }
    // The record is shared, so the new platform shows to everyone who holds it. LoginDomestic goes
    // by the copy of the platform it took at the start, which stays as it was.
    param->Platform = Platform::Anonymous;
    BindAccountV3(std::move(param), std::move(callBack));
}

void SDKAuth::LoginV3Domestic(Platform platform, AuthCallBack callBack) {
    NYX_LOG("Auth platform:{0} LoginV3Domestic", Name(platform));
    SDKAuthImplement& engine = SDKAuthImplement::Instance();
    engine.RefreshTokenV3Domestic(
        platform,
        [&engine, platform, callBack](Code code, const std::string& message, const Base::Value& data) {
            // A session gone meanwhile is not logged in again behind the game's back.
            if ((code == Code::AUTH_PHONE_LOGIN_PASSWORD_INVALID && platform == Platform::Phone) ||
                Auth::SessionWentMeanwhile(message)) {
                // A refused phone password ends the login here. For example, error_code 5005 on
                // Phone has already led RespondsLoginError to log out and to choose this code, and
                // going on would open the channel's login unasked.
                return Answer(callBack, code, message, data);
            }
            if (code == Code::AUTH_SUCCESS) {
                NYX_LOG("Auth platform:{0} RefreshTokenV3Domestic success", Name(platform));
                return Answer(callBack, code, message, data);
            }
            NYX_LOG("Auth platform:{0} RefreshTokenV3 failed, start AuthImplement LoginV3", Name(platform));
            // Whatever was neither a success nor stopped above arrives here, a cancelled refresh
            // and AUTH_EMPTY_CHARACTER included. The empty extension loses nothing, since the
            // engine's login ignores that argument and reads its own Extension member.
            engine.LoginV3Domestic(platform, callBack, {});
        },
        engine.Extension);
}

void SDKAuthImplement::RefreshTokenV3Domestic(Platform platform, AuthCallBack callBack, const Base::Value& extension) {
    NYX_LOG("Auth platform:{0} RefreshTokenV3", Name(platform));
    SDKLogin::RefreshAccessToken(
        platform,
        Auth::InSession(
            "The channel's login again", callBack,
            [this, platform, callBack](ResultCode code, const std::string& msg, const Base::Value& data) {
                if (code == ResultCode::Cancel) {
                    NYX_LOG("Auth platform:{0} RefreshTokenV3 canceled, code:{1}, message:{2}, data:{3}",
                            Name(platform), code, msg, DataText(data));
                    return Answer(callBack, Code::AUTH_USER_CANCEL, msg, data);
                }
                if (code == ResultCode::OK) {
                    NYX_LOG("Auth platform:{0} RefreshTokenV3 Success, start PrivateAuthorize", Name(platform));
                    // The refreshed channel token is not yet an account token. PrivateAuthorize
                    // reads the user and the token back from the channel's proxy, so it can run
                    // only after the channel has answered OK.
                    return Authorize(*this, platform, callBack);
                }
                NYX_LOG("Auth platform:{0} RefreshTokenV3 failed, code:{1}, message:{2}, data:{3}", Name(platform),
                        code, msg, DataText(data));
                Answer(callBack, msg == UserCanceled ? Code::AUTH_USER_CANCEL : Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR,
                       msg, data);
            }),
        false, extension);
}

void SDKAuthImplement::LoginV3Domestic(Platform platform, AuthCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("Auth Platform:{0} LoginV3Domestic", Name(platform));
    // Asked through AskLogin rather than InSession, so that RenewLogin can move this pending login
    // to the session of a guest whom the channel signs in on its way.
    SDKLogin::Login(
        platform,
        AskLogin(platform, callBack,
                 [this, platform, callBack](ResultCode code, const std::string& msg, const Base::Value& data) {
                     if (code == ResultCode::Cancel) {
                         NYX_LOG("Auth Platform:{0} LoginV3Domestic canceled, code:{1}, msg:{2}", Name(platform), code,
                                 msg);
                         return Answer(callBack, Code::AUTH_USER_CANCEL, msg, data);
                     }
                     if (code == ResultCode::OK) {
                         // Must be set before Authorize: PrivateAuthorize looks up its parameters
                         // under CurrentPlatform, and would otherwise send the udid, country code
                         // and revoke flag of the platform used before.
                         CurrentPlatform = platform;
                         NYX_LOG("Auth Platform:{0} LoginV3Domestic success, start PrivateAuthorize", Name(platform));
                         return Authorize(*this, platform, callBack);
                     }
                     NYX_LOG("Auth Platform:{0} LoginV3Domestic failed, code:{1}, msg:{2}", Name(platform), code, msg);
                     if (msg == UserCanceled) {
                         return Answer(callBack, Code::AUTH_USER_CANCEL, msg, data);
                     }
                     if (Auth::SessionWentMeanwhile(msg)) {
                         // The channel dropped its answer: its reply must not overwrite the record of the session in
                         // place now.
                         return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, msg, data);
                     }
                     // The anonymous channel's failure data is read as a reply of the account
                     // service, so its error_code can still choose the result. Null data becomes
                     // an empty text, which carries no code and ends as AUTH_UNKNOWN_ERROR.
                     if (platform == Platform::Anonymous) {
                         const std::string reply = data.IsNull() ? "" : DataText(data);
                         SDKAuth::SetAuthAccountInfo(reply);
                         return RespondsLoginError(Platform::Anonymous, msg, reply, callBack);
                     }
                     Answer(callBack, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, msg, data);
                 }),
        false, Extension.IsNull() ? std::string() : DataText(Extension));
}

} // namespace NYX
