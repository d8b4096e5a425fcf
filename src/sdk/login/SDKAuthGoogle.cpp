/*
 * Signs in with Google by one of two routes, which Init picks: the Java wrapper, or an OAuth code
 * flow in the browser when that class cannot be loaded and a redirect URL is set. The wrapper
 * reports through a listener that finds the registered instance, whose result methods post their
 * work to the main thread; the browser flow reports to the callback in OAuthLogin. Both routes
 * fill the user id, token and user record and end in AnswerLogin, which answers the callback kept
 * by Login. Init must come first, since the user id contains the client id it settles.
 */
#include "sdk/login/SDKAuthGoogle.h"

#include "platform/java/Proxy.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/PlayServices.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/OAuthCodeFlow.h"

namespace NYX {
namespace {

using Login::LoginCallBack;
using Login::Platform;
using Login::ResultCode;

// Result numbers of the wrapper's onLoginResult. Other numbers count as failures: 2, for instance,
// is answered as an error with the extension text as its message.
constexpr int SignedIn = 0;
constexpr int Cancelled = 1;

// The cast is unchecked and relies on BootstrapInit having registered this type for GooglePlusV3.
// With nothing registered the result is null, which the callers test.
std::shared_ptr<SDKAuthGoogle> Self() {
    return std::static_pointer_cast<SDKAuthGoogle>(Login::Proxy::P(Platform::GooglePlusV3));
}

/// The wrapper's listener. It holds no state: every report goes to the registered instance.
class NYXGLoginListener final : public Java::Proxy {
public:
    NYXGLoginListener() : Proxy(SDKAuthGoogle::ListenerInterface) {
        On("onInitResult", [](bool success, const std::string& message, const std::string& data) {
            if (const auto self = Self()) {
                self->onInitResult(success, message, data);
            }
        });
        On("onLoginResult", [](int result, const std::string& id, const std::string& idToken, const std::string& email,
                               const std::string& extension) {
            if (const auto self = Self()) {
                self->onLoginResult(result, id, idToken, email, extension);
            }
        });
        On("onLogoutResult", [](bool success, const std::string& data) {
            if (const auto self = Self()) {
                self->onLogoutResult(success, data);
            }
        });
    }
};

// A missing key and a null value both read as empty text.
std::string ArgText(const Base::ValueMap& args, const char* key) {
    const Base::Value* value = args.Find(key);
    return value && !value->IsNull() ? value->AsText() : std::string();
}

} // namespace

void SDKAuthGoogle::BootstrapInit() {
    Login::Support::RegisterOnce<SDKAuthGoogle>();
}

Java::Object SDKAuthGoogle::Activity() {
    return mEngineActivity.Get(&Java::CurrentActivity, [](const std::string& error) {
        if (!error.empty()) {
            NYX_ERROR("mEngineActivity error: {0}", error);
        }
    });
}

void SDKAuthGoogle::Init(LoginCallBack cb, const std::string& clientId, const std::string&, bool) {
    NYX_LOG("Google Login init.");
    mClientId = clientId;
    // Both onInitResult and the catch at the end of this method can reach this callback, so it
    // goes through AnswerOnce.
    mInitCallback = AnswerOnce(std::move(cb));
    // Answers through a copy: the caller may start again from its answer, which replaces the kept callback.
    const LoginCallBack answer = mInitCallback;
    auto& engine = SDKAuthImplement::Instance();
    // Without parameters the secret, scheme and redirect URL keep the values they had before.
    if (const auto param = engine.GetPlatformInitParameter(Platform::GooglePlusV3)) {
        mClientSecret = ArgText(param->Args, "ClientSecret");
        mUrlScheme = ArgText(param->Args, "UrlScheme");
        mRedirectURL = param->RedirectURL;
    }
    if (mClientId.empty()) {
        // The game hands the Extension over as any value; its text form names the client.
        mClientId = DataText(engine.Extension);
    }
    if (mClientId.empty()) {
        // Without a client id the user id could not name the app, and the account service would refuse it.
        NYX_ERROR("Google Auth NativeInit error.e=no client id");
        return answer(ResultCode::Error, "Google login init, client id is empty.", "");
    }
    NYX_LOG("SDKAuthGoogle Init");
    // Creating the class object only tests whether the wrapper can be loaded. If that throws and
    // no redirect URL is set, control falls through to the next block, where the same failure is
    // caught again and answered as an error.
    try {
        (void)Java::Class(JavaClass);
    } catch (const std::exception&) {
        if (!mRedirectURL.empty()) {
            NYX_LOG("SDKAuthGoogle Init: no wrapper, the sign-in runs in the browser");
            m_InBrowser = true;
            isInit = true;
            return answer(ResultCode::OK, "Google browser sign-in ready.", "");
        }
    }
    // A call that goes through is not answered here: the listener's onInitResult does that and
    // sets isInit.
    try {
        Java::Class(JavaClass).CallStatic("Initialize", Activity(), mClientId,
                                          Java::Object(std::make_shared<NYXGLoginListener>()));
    } catch (const std::exception& error) {
        NYX_ERROR("Google Auth NativeInit error.e={0}", error.what());
        answer(ResultCode::Error, std::string("Google Auth NativeInit error.e=") + error.what(), "");
    }
}

void SDKAuthGoogle::Login(LoginCallBack cb, bool force, const std::string& pers) {
    NYX_LOG("Google Login start.");
    mLoginCallback.Keep(std::move(cb));
    const bool switchAccount = pers == GlobalUtil::isBind || SDKAuth::IsSwitchAccount;
    NYX_LOG("SDKAuthGoogle Login");
    // Tested before Play services, which the browser route does not ask for; force and
    // switchAccount have no effect on it.
    if (m_InBrowser) {
        return OAuthLogin();
    }
    try {
        if (!CommonUtil::isGooglePlayServicesAvailable(Activity())) {
            return AnswerLogin(ResultCode::Error, "Google Service Not Available");
        }
        // A bind or an account switch takes precedence over force, which only the plain login
        // passes on.
        if (switchAccount) {
            Java::Class(JavaClass).CallStatic("SwitchAccount");
        } else {
            Java::Class(JavaClass).CallStatic("Login", force);
        }
    } catch (const std::exception& error) {
        NYX_ERROR("Google Auth NativeLogin error: {0}", error.what());
        AnswerLogin(ResultCode::Error, std::string("Google Auth NativeLogin error: ") + error.what());
    }
}

// The callback is taken out of its slot before it is called, so a second result finds nothing to
// answer and the caller may start a new login from inside its answer.
void SDKAuthGoogle::AnswerLogin(ResultCode code, const std::string& message) {
    if (const LoginCallBack pending = mLoginCallback.Take()) {
        pending(code, message, "");
    }
}

void SDKAuthGoogle::Logout(LoginCallBack cb) {
    NYX_LOG("Google Logout.");
    cb = AnswerOnce(std::move(cb));
    if (!isInit) {
        return cb(ResultCode::OK, "None initialed.", "");
    }
    // Kept for onLogoutResult, while the catch below uses its own copy. The pair is cleared before
    // the wrapper is asked, so it is gone even when the sign-out fails.
    mLogoutCallback = cb;
    mToken.clear();
    mUserId.clear();
    if (m_InBrowser) {
        // A browser sign-in keeps nothing at the provider to sign out of: forgetting the pair is the whole logout.
        return cb(ResultCode::OK, "success", "");
    }
    NYX_LOG("SDKAuthGoogle Logout");
    try {
        Java::Class(JavaClass).CallStatic("Logout");
    } catch (const std::exception& error) {
        NYX_ERROR("Google Auth NativeLogout error: {0}", error.what());
        cb(ResultCode::Error, std::string("Google Auth NativeLogout error: ") + error.what(), "");
    }
}

void SDKAuthGoogle::OAuthLogin() {
    const SDKDeployment settings = SDKSettings::Current();
    Login::OAuthCodeFlow::Run(
        {.AuthorizeUrl = settings.GoogleOAuthAuthorizeUrl,
         .TokenUrl = settings.GoogleOAuthTokenUrl,
         .UserInfoUrl = settings.GoogleOAuthUserInfoUrl,
         .ClientId = mClientId,
         .ClientSecret = mClientSecret,
         .Scope = "openid email profile",
         .RedirectUrl = mRedirectURL,
         .UrlScheme = mUrlScheme},
        [](const std::string& error, const Login::OAuthCodeFlow::Result& result) {
            // The browser may return much later, so the instance is looked up again instead of
            // being captured.
            const auto self = Self();
            if (!self) {
                return;
            }
            const Base::ValueMap& info = result.UserInfo;
            // The account id comes from "sub", its OpenID Connect name, or from "id" when that
            // yields nothing.
            std::string id = PlainJSON::SafeGetString(&info, "sub");
            if (id.empty()) {
                id = PlainJSON::SafeGetString(&info, "id");
            }
            // This message is for a flow that reported no error yet lacks a field; a reported
            // error is passed on by the next test with its own text.
            if (error.empty() && (id.empty() || result.IdToken.empty())) {
                return self->AnswerLogin(ResultCode::Error,
                                         "Google OAuth Login error the reply has no user or id token");
            }
            if (!error.empty()) {
                return self->AnswerLogin(ResultCode::Error, "Google OAuth Login error " + error);
            }
            NYX_LOG("SDKAuthGoogle onLoginResult success");
            // Id 123 and client id abc give "123@abc", the same form that onLoginResult builds for
            // the wrapper route.
            self->mUserId = id + "@" + self->mClientId;
            self->mToken = result.IdToken;
            mEmail = PlainJSON::SafeGetString(&info, "email");
            self->m_UserInfo = SDKAuthChannelUserInfo{.LoginType = static_cast<int32_t>(Platform::GooglePlusV3),
                                                      .Token = self->mToken,
                                                      .UserId = self->mUserId,
                                                      .Email = mEmail,
                                                      .UserName = PlainJSON::SafeGetString(&info, "name"),
                                                      .AvatarURL = PlainJSON::SafeGetString(&info, "picture")};
            self->AnswerLogin(ResultCode::OK, "success");
        });
}

void SDKAuthGoogle::RefreshAccessToken(LoginCallBack cb, bool) {
    if (cb) {
        cb(ResultCode::Error, "Not support refresh token.", "");
    }
}

// Hands out a copy, so a later login does not change a record the caller still holds. Before the
// first login the value is empty, yet the code is OK.
void SDKAuthGoogle::GetUserInfoWithThirdChannel(LoginCallBack cb, const Base::Value&) {
    if (cb) {
        cb(ResultCode::OK, "success",
           m_UserInfo ? Base::Value(std::make_shared<SDKAuthChannelUserInfo>(*m_UserInfo)) : Base::Value());
    }
}

void SDKAuthGoogle::onInitResult(bool success, const std::string& message, const std::string& data) {
    NYX_LOG("SDKAuthGoogle onInitResult:{0}", success ? "True" : "False");
    // Set before the answer is posted, so a caller who logs out from inside its answer already
    // gets past the isInit test.
    isInit = success;
    NyxThreadMgr::RunInMainThread([this, success, message, data] {
        if (const LoginCallBack answer = mInitCallback) {
            answer(success ? ResultCode::OK : ResultCode::Error, message, data);
        }
    });
}

void SDKAuthGoogle::onLoginResult(int loginResult, const std::string& id, const std::string& idToken,
                                  const std::string& email, const std::string& extension) {
    // The tests and writes all run inside the posted task, so the kept callback and the identity
    // are touched on the main thread.
    NyxThreadMgr::RunInMainThread([this, loginResult, id, idToken, email, extension] {
        if (!mLoginCallback.Waiting()) {
            return; // a second answer to one sign-in
        }
        if (loginResult == Cancelled) {
            return AnswerLogin(ResultCode::Error, "user canceled");
        }
        if (loginResult != SignedIn) {
            return AnswerLogin(ResultCode::Error, extension);
        }
        if (id.empty() || idToken.empty()) {
            // The account service could not check a sign-in without both; the last good pair stays.
            return AnswerLogin(ResultCode::Error, "Google login result has no account id or id token.");
        }
        NYX_LOG("SDKAuthGoogle onLoginResult success");
        mUserId = id + "@" + mClientId;
        mToken = idToken;
        mEmail = email;
        SDKAuthChannelUserInfo user{.LoginType = static_cast<int32_t>(Platform::GooglePlusV3),
                                    .Token = mToken,
                                    .UserId = mUserId,
                                    .Email = email,
                                    .JsonString = extension};
        // The sign-in does not depend on the profile: if the extension does not parse to a
        // dictionary, the names and picture stay empty while JsonString keeps the raw text.
        const Base::Value parsed = PlainJSON::Deserialize(extension);
        if (const Base::ValueMap* profile = PlainJSON::AsDictionary(parsed)) {
            user.UserName = PlainJSON::SafeGetString(profile, "displayName");
            mUserName = user.UserName;
            user.FirstName = PlainJSON::SafeGetString(profile, "givenName");
            user.LastName = PlainJSON::SafeGetString(profile, "familyName");
            user.AvatarURL = PlainJSON::SafeGetString(profile, "photoUrl");
            user.ServerAuthCode = PlainJSON::SafeGetString(profile, "phoserverAuthCodetoUrl");
        }
        // Stored before the answer, so the caller can ask for the user info from inside its
        // callback.
        m_UserInfo = std::move(user);
        AnswerLogin(ResultCode::OK, extension);
    });
}

// Logout has already cleared the pair, and a failed result does not bring it back; it only changes
// the code the caller gets.
void SDKAuthGoogle::onLogoutResult(bool success, const std::string& data) {
    NYX_LOG("SDKAuthGoogle onLogoutResult:{0}", success ? "True" : "False");
    NyxThreadMgr::RunInMainThread([this, success, data] {
        if (const LoginCallBack answer = mLogoutCallback) {
            answer(success ? ResultCode::OK : ResultCode::Error, data, "");
        }
    });
}

} // namespace NYX
