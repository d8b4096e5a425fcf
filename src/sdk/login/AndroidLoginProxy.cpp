#include "sdk/login/AndroidLoginProxy.h"

#include "base/Exception.h"
#include "base/reflect/Class.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/StoredLogin.h"

#include <atomic>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Java::Object;
using Login::Platform;
using Login::ResultCode;
using Login::Support::Answer;
using Login::Support::Post;

constexpr const char* ListenerPackage = "com.nyx.framework.listener.";
constexpr const char* InternalListenerPackage = "com.nyx.framework.channel.internal.listener.";
constexpr const char* InternalClass = "com.nyx.framework.channel.internal.InternalSDK";
constexpr const char* ByCode = "AUTH_BY_CODE";
constexpr const char* RetryLater = "登录失败，请稍后重试";
constexpr const char* WrongCode = "登录失败，请输入正确的验证码";

std::shared_ptr<AndroidLoginProxy> Instance() {
    return std::dynamic_pointer_cast<AndroidLoginProxy>(Login::Proxy::P(Platform::Android));
}

/// The Android entry of the account engine's last initialisations; null when there is none.
std::shared_ptr<SDKAuthInitparameter> AndroidEntry() {
    return SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Android);
}

std::string Name(Platform platform) {
    return Reflect::EnumName(platform);
}

bool ChannelSdkPresent() {
    try {
        return static_cast<bool>(Java::Class("com.nyx.framework.NyxSdk").CallStatic<Object>("getInstance"));
    } catch (const std::exception&) {
        return false;
    }
}

/// The channel's init, logout and refresh listeners: each hands its outcome to the main thread.
Object OutcomeListener(const char* interfaceName, const char* success, const Login::LoginCallBack& cb,
                       const char* successMessage, bool successCarriesData) {
    auto listener = std::make_shared<Java::Proxy>(std::string(ListenerPackage) + interfaceName);
    if (successCarriesData) {
        listener->On(success,
                     [cb, successMessage](const std::string& data) { Post(cb, ResultCode::OK, successMessage, data); });
    } else {
        listener->On(success, [cb, successMessage] { Post(cb, ResultCode::OK, successMessage, {}); });
    }
    listener->On("onFailed", [cb](const std::string& msg) { Post(cb, ResultCode::Error, msg, {}); });
    return listener;
}

/// The login listener: the user record is read on Java's thread, the login goes on on the main thread. The listener
/// of one login call takes the channel's first report only, so that a report made twice neither trades a code nor
/// starts a login twice; the listener that stays with the mainland channel's screen takes every login made on it.
/// `asked` is the session that the one login call was asked for; each login made on the screen is asked as it is made.
Object LoginListener(const Login::LoginCallBack& cb, bool firstReportOnly, std::optional<SessionTicket> asked) {
    auto listener = std::make_shared<Java::Proxy>(std::string(ListenerPackage) + "ILoginListener");
    const auto take = [firstReportOnly, first = FirstAnswer()] { return !firstReportOnly || first.Take(); };
    listener->On("onSuccess", [cb, take, asked](const Object& userInfo) {
        if (!take()) {
            return;
        }
        if (!userInfo) {
            // A success that names nobody gives no user id and no token to authorise with.
            return Post(cb, ResultCode::Error, "login fail message: the channel named no user", {});
        }
        AndroidLoginProxy::ChannelUser user;
        try {
            user.LoginType = userInfo.Call<std::optional<std::string>>("getLoginType");
        } catch (const std::exception& error) {
            NYX_WARNING("NyxLoginListener...onSuccess...getLoginType failed: " + Base::Describe(error));
        }
        // Without its user id and token the login cannot go on; the caller hears why instead of waiting.
        try {
            user.Uid = userInfo.Call<std::string>("getUid");
            user.Token = userInfo.Call<std::string>("getToken");
        } catch (const std::exception& error) {
            const std::string text = "Exception login android.e=" + Base::Describe(error);
            NYX_ERROR(text);
            return Post(cb, ResultCode::Error, text, {});
        }
        NyxThreadMgr::RunInMainThread([cb, user, asked] {
            if (const auto proxy = Instance()) {
                proxy->Dispatch(user, cb, asked.value_or(SessionTicket::Current()));
            }
        });
    });
    listener->On("onFailed", [cb, take](const std::string& message) {
        if (!take()) {
            return;
        }
        NyxThreadMgr::RunInMainThread([cb, message] {
            NYX_LOG("NyxLoginListener...onFailed.: " + message);
            Answer(cb, ResultCode::Error, "login fail message: " + message, "");
        });
    });
    listener->On("onCancel", [cb, take] {
        if (!take()) {
            return;
        }
        NyxThreadMgr::RunInMainThread([cb] {
            NYX_LOG("NyxLoginListener...onCancel.");
            Answer(cb, ResultCode::Cancel, "login cancel", "");
        });
    });
    return listener;
}

} // namespace

void AndroidLoginProxy::BootstrapInit() {
    static const bool s_Registered = [] {
        Reflect::Class<AndroidLoginProxy>("NYX.AndroidLoginProxy")
            .Method("NotifyNineGameAuthorizeSucceed", &AndroidLoginProxy::NotifyNineGameAuthorizeSucceed)
            .Method("IsNeedCertification", &AndroidLoginProxy::IsNeedCertification)
            .Method("IsNeedCheckPhone", &AndroidLoginProxy::IsNeedCheckPhone);
        return true;
    }();
    (void)s_Registered;
    Login::Support::RegisterOnce<AndroidLoginProxy>();
}

bool AndroidLoginProxy::IsNeedCertification() {
    const auto proxy = Instance();
    return proxy && Base::ToLower(proxy->_isNeedCertification) == "true";
}

bool AndroidLoginProxy::IsNeedCheckPhone() {
    const auto proxy = Instance();
    return proxy && Base::ToLower(proxy->_isCheckPhoneBind) == "true";
}

void AndroidLoginProxy::ConfigAuthParameterFormCode() {
    if (const auto platforms = SDKAuthParameterTool::GetValue(AuthParameterKey::SupportPlatform);
        platforms && !platforms->empty()) {
        _isShowAnonymous = platforms->find("anonymous") != std::string::npos;
    }
    if (const auto value = SDKAuthParameterTool::GetValue(AuthParameterKey::CheckRealName); value && !value->empty()) {
        _isNeedCertification = *value;
    }
    if (const auto value = SDKAuthParameterTool::GetValue(AuthParameterKey::CheckPhoneBind); value && !value->empty()) {
        _isCheckPhoneBind = *value;
    }
}

void AndroidLoginProxy::CallChannel(const std::string& what, const std::function<void()>& call,
                                    const Login::LoginCallBack& cb) {
    try {
        if (!ChannelSdkPresent()) {
            throw Base::InvalidOperationException("the channel framework is missing");
        }
        call();
    } catch (const std::exception& error) {
        const std::string text = "Exception " + what + ".e=" + Base::Describe(error);
        NYX_ERROR(text);
        Answer(cb, ResultCode::Error, text, {});
    }
}

void AndroidLoginProxy::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("AndroidLoginProxy...Init");
    ConfigAuthParameterFormCode();
    cb = AnswerOnce(std::move(cb));
    CallChannel(
        "init android login",
        [&] {
            NyxSdk::Call(NyxSdk::Action::LoginInit,
                         OutcomeListener("ILoginInitListener", "onSuccess", cb, "Login init succeed.", false));
        },
        cb);
}

void AndroidLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string& pers) {
    NYX_LOG("AndroidLoginProxy...Login, pers: " + pers);
    cb = AnswerOnce(std::move(cb));
    m_LoginAsked = SessionTicket::Current();
    CallChannel(
        "login android", [&] { NyxSdk::Call(NyxSdk::Action::Login, LoginListener(cb, true, m_LoginAsked)); }, cb);
}

void AndroidLoginProxy::Logout(Login::LoginCallBack cb) {
    NYX_LOG("AndroidLoginProxy...Logout");
    cb = AnswerOnce(std::move(cb));
    CallChannel(
        "logout android",
        [&] {
            NyxSdk::Call(NyxSdk::Action::Logout,
                         OutcomeListener("ILogoutListener", "onSuccess", cb, "LoginOut succeed.", false));
        },
        cb);
}

void AndroidLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    if (NyxSdk::GetChannelClassName() == "internal") {
        return RestoreInternalLogin(cb);
    }
    cb = AnswerOnce(std::move(cb));
    CallChannel(
        "refresh android login access token",
        [&] {
            NyxSdk::Call(
                NyxSdk::Action::LoginRefreshToken,
                OutcomeListener("ILoginRefreshTokenListener", "onTokenRefreshed", cb, "Token refreshed.", true));
        },
        cb);
}

void AndroidLoginProxy::Dispatch(const ChannelUser& user, const Login::LoginCallBack& cb, const SessionTicket& asked) {
    // The channel's screen may report a login after a logout or another account's login: nothing it names is then
    // traded, verified or remembered.
    if (Login::Support::GoneSinceAsked(asked, "The android channel's login", cb)) {
        return;
    }
    Platform platform = Platform::Default;
    if (user.LoginType) {
        if (const auto parsed = Login::ParsePlatform(*user.LoginType)) {
            platform = *parsed;
        } else {
            NYX_WARNING("NyxLoginListener...onSuccess...unknown login type: " + *user.LoginType);
        }
    }
    if (platform == Platform::Default) {
        platform = NyxSdk::GetPlatformFromCcn(Platform::Unknown);
    }
    NYX_LOG("NyxLoginListener...onSuccess...platform: {0}", Name(platform));
    switch (platform) {
    case Platform::OpenWeixin:
        // The channel hands the WeChat app id in the uid, and the authorisation code in the token.
        Login::Stored::StoreId(PREFS_WECHAT_APP_ID, user.Uid);
        return GetWechatAccessToken(user.Token, cb, asked);
    case Platform::Anonymous: {
        const auto entry = AndroidEntry();
        if (!entry) {
            return Answer(cb, ResultCode::Error, "Android login parameters are missing; call InitV3 first.", "");
        }
        entry->Platform = Platform::Anonymous;
        return DoLogin(entry, cb, asked);
    }
    case Platform::Phone:
        NYX_LOG("phone login success");
        return Answer(cb, ResultCode::OK, "login success", user.Token);
    case Platform::OneClickLogin:
        return OneClick(platform, user.Token, cb, asked);
    default: {
        if (Base::IsBlank(user.Uid) && Base::IsBlank(user.Token)) {
            // Such a success would authorise "android:" with an empty password; spaces name nobody either.
            return Answer(cb, ResultCode::Error, "login fail message: the channel named no user id and no token", "");
        }
        auto proxy = P(platform);
        if (!proxy) {
            NYX_LOG("Proxies has no {0}", Name(platform));
            proxy = P(Platform::Android);
        }
        proxy->mToken = user.Token;
        proxy->mUserId = user.Uid;
        Answer(cb, ResultCode::OK, "login success", user.Token);
    }
    }
}

void AndroidLoginProxy::DoLogin(const std::shared_ptr<SDKAuthInitparameter>& parameter, const Login::LoginCallBack& cb,
                                const SessionTicket& asked) {
    SDKAuth::InitV3(parameter, [parameter, cb, asked](Code code, const std::string& msg, const Base::Value& data) {
        if (code != Code::AUTH_SUCCESS) {
            return Answer(cb, ResultCode::Error, msg, data);
        }
        if (Login::Support::GoneSinceAsked(asked, "The android channel's guest login", cb)) {
            return;
        }
        SDKLogin::Login(
            parameter->Platform,
            [parameter, cb](ResultCode result, const std::string& message, const Base::Value& reply) {
                if (result == ResultCode::Error) {
                    const bool codeMismatch =
                        (parameter->Platform == Platform::Phone || parameter->Platform == Platform::Email) &&
                        SDKAuthImplement::IsErrorCodeMatched(DataText(reply), {Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH});
                    InternalSDK::ShowToast(codeMismatch ? WrongCode : RetryLater);
                }
                Answer(cb, result, message, reply);
            },
            false, "");
    });
}

void AndroidLoginProxy::OneClick(Platform platform, const std::string& token, const Login::LoginCallBack& cb,
                                 const SessionTicket& asked) {
    if (token.empty()) {
        Answer(cb, ResultCode::Error, "login fail message:oneclick token is empty", "");
        NYX_LOG("Android One click native login callback failed, token is empty");
        return;
    }
    NYX_LOG("One click native login callback success");
    SDKAuthImplement::Instance().VerifyOneClickLoginToken(
        token, Login::Support::InSession(
                   "VerifyOneClickLoginToken", cb,
                   [platform, cb](Code, const std::string& msg, const Base::Value& data) {
                       const std::string text = DataText(data);
                       const auto verified = Login::Stored::ReadVerifiedNumber(text);
                       if (!verified) {
                           Answer(cb, ResultCode::Error, Base::Format("login fail message: {0}", text), data);
                           NYX_LOG("One click login VerifyOneClickLoginToken failed. msg = {0}, data = {1}", msg, text);
                           return;
                       }
                       Login::Stored::StoreId(PREFS_LAST_ONE_CLICK_ADDRESS, verified->Hash);
                       if (const auto proxy = P(platform)) {
                           proxy->mToken = verified->Credential;
                           proxy->mUserId = verified->Hash;
                       }
                       Answer(cb, ResultCode::OK, "login success", verified->Credential);
                   },
                   asked));
}

void AndroidLoginProxy::GetWechatAccessToken(const std::string& code, Login::LoginCallBack loginCallBack,
                                             SessionTicket asked) {
    NYX_LOG("NyxLoginListener...onSuccess...GetWechatAccessToken");
    const auto entry = AndroidEntry();
    SDKAuthImplement::Instance().BindAuthorize(
        SDKAuthImplement::ClientID(), ByCode, code, entry ? entry->Udid : "", Platform::OpenWeixin,
        Login::Support::InSession(
            "AndroidLogin WechatAuth", loginCallBack,
            [cb = loginCallBack](bool success, const std::string& message, const Base::Value& data) {
                NYX_LOG("AndroidLogin WechatAuth BindAuthorize success: {0}, message: {1}", success, message);
                if (!success) {
                    return Answer(cb, ResultCode::Error, message, data);
                }
                const auto [accessToken, refreshToken, openId] =
                    Login::Support::ReadWechatTokens(Login::Support::JsonText(DataText(data), "ext_info"));
                // Only a usable reply replaces the stored refresh token and the WeChat login.
                if (!Login::Support::IsWechatValue(openId) || !Login::Support::IsWechatValue(accessToken)) {
                    return Answer(cb, ResultCode::Error, message, data);
                }
                Login::Stored::StoreSecret(PREFS_LAST_WECHAT_REFRESH_TOKEN, refreshToken);
                if (const auto wechat = P(Platform::OpenWeixin)) {
                    wechat->mUserId = openId;
                    wechat->mToken = accessToken;
                }
                Answer(cb, ResultCode::OK, message, data);
            },
            std::move(asked)));
}

void AndroidLoginProxy::NotifyNineGameAuthorizeSucceed() {
    NYX_LOG("AndroidLogin NotifyNineGameAuthorizeSucceed");
    const std::string prefix = Base::ToLower(Name(Platform::NineGame)) + ":";
    std::string uid;
    if (SDKAuth::AuthResultInfo && SDKAuth::AuthResultInfo->account_name.starts_with(prefix)) {
        uid = Base::Replace(SDKAuth::AuthResultInfo->account_name, prefix, "");
    }
    NYX_LOG("nine game uid: " + uid);
    NyxSdk::SetUserInfoUid(uid);
}

// The mainland channel.

void AndroidLoginProxy::SetInternal(const char* setter, const Object& argument) {
    try {
        Java::Class(InternalClass).CallStatic<Object>("getInstance").Call(setter, argument);
    } catch (const std::exception&) {
        // The screen then lacks this hook; it shows its own failure.
    }
}

void AndroidLoginProxy::SetInternalTouristLoginVisible(bool visible) {
    NYX_LOG("SetInternalTouristLoginVisible...visible: {0}", visible);
    try {
        Java::Class(InternalClass).CallStatic<Object>("getInstance").Call("setShowTouristLogin", visible);
    } catch (const std::exception&) {
    }
}

void AndroidLoginProxy::SetInternalVerifyCodeListener() {
    auto listener = std::make_shared<Java::Proxy>(std::string(InternalListenerPackage) + "IVerifyCodeListener");
    // The screen calls on its own thread; the account requests start on the main thread.
    listener->On("getVerifyCode", [](const std::string& phoneNo) {
        NyxThreadMgr::RunInMainThread([phoneNo] {
            NYX_LOG("getVerifyCode pn: " + phoneNo);
            SDKAuth::RequestPhoneCode(phoneNo, [](Code code, const std::string&, const Base::Value& data) {
                if (code == Code::AUTH_SUCCESS) {
                    NYX_LOG("获取验证码成功");
                    return InternalSDK::NotifyGetPhoneCodeResult(true, "获取验证码成功");
                }
                NYX_LOG("获取验证码失败，{0}", DataText(data));
                InternalSDK::NotifyGetPhoneCodeResult(false, code == Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT
                                                                 ? "获取验证码已达上限，请稍后重试"
                                                                 : "获取验证码失败，请稍后重试");
            });
        });
    });
    listener->On("phoneCodeVerify", [](const std::string& phone, const std::string& code) {
        NyxThreadMgr::RunInMainThread([phone, code] {
            NYX_LOG("phoneCodeVerify p: " + phone);
            const auto entry = AndroidEntry();
            if (!entry) {
                InternalSDK::NotifyPhoneCodeLoginFailed();
                return InternalSDK::ShowToast(RetryLater);
            }
            // A code entered on a screen that a logout or another account's login outlived proves nothing for it.
            const auto proxy = Instance();
            if (proxy && proxy->m_LoginAsked && proxy->m_LoginAsked->Drops("The android channel's phone code")) {
                InternalSDK::NotifyPhoneCodeLoginFailed();
                return InternalSDK::ShowToast(RetryLater);
            }
            entry->Phone = phone;
            entry->Code = code;
            entry->Platform = Platform::Phone;
            PrivatePhoneCodeLogin(entry);
        });
    });
    SetInternal("setVerifyCodeListener", listener);
}

void AndroidLoginProxy::PrivatePhoneCodeLogin(const std::shared_ptr<SDKAuthInitparameter>& p) {
    // The start is kept whatever happens meanwhile; the login that follows it is for the session it was asked in.
    const SessionTicket asked = SessionTicket::Current();
    SDKAuth::InitV3(p, [p, asked](Code code, const std::string&, const Base::Value&) {
        if (code != Code::AUTH_SUCCESS || asked.Drops("The phone code login after the channel's start")) {
            InternalSDK::NotifyPhoneCodeLoginFailed();
            return InternalSDK::ShowToast("登录失败，请稍后重试~");
        }
        SDKLogin::Login(
            p->Platform,
            [p](ResultCode result, const std::string&, const Base::Value& data) {
                if (result != ResultCode::Error) {
                    return InternalSDK::NotifyPhoneCodeLoginSuccess(data.IsNull() ? "" : Base::ToText(data));
                }
                InternalSDK::NotifyPhoneCodeLoginFailed();
                const bool codeMismatch =
                    p->Platform == Platform::Phone &&
                    SDKAuthImplement::IsErrorCodeMatched(DataText(data), {Code::AUTH_PHONE_LOGIN_CODE_NOT_MATCH});
                InternalSDK::ShowToast(codeMismatch ? WrongCode : RetryLater);
            },
            false, "");
    });
}

void AndroidLoginProxy::SetInternalSwitchAccountListener(Login::LoginCallBack cb) {
    auto listener = std::make_shared<Java::Proxy>(std::string(InternalListenerPackage) + "ISwitchAccountListener");
    listener->On("onSwitchAccount", [cb] {
        NyxThreadMgr::RunInMainThread([cb] {
            const auto entry = AndroidEntry();
            if (!entry) {
                return;
            }
            entry->Platform = Platform::Android;
            SDKAuth::InitAndLoginWithinV3(
                entry,
                [cb](Code code, const std::string&, const Base::Value& data) {
                    if (code == Code::AUTH_SUCCESS) {
                        Answer(cb, ResultCode::OK, "login success", data);
                    }
                },
                true);
        });
    });
    SetInternal("setSwitchAccountListener", listener);
}

void AndroidLoginProxy::SetAccountBindListener() {
    auto listener = std::make_shared<Java::Proxy>(std::string(InternalListenerPackage) + "IAccountBindListener");
    listener->On("requestAccountBindRelation", [] {
        NyxThreadMgr::RunInMainThread([] {
            NYX_LOG("requestAccountBindRelation");
            SDKAuth::FindAccount([](Code code, const std::string&, const Base::Value& data) {
                std::vector<std::string> names;
                if (const AccountInfo* info = data.ObjectAs<AccountInfo>(); code == Code::AUTH_SUCCESS && info) {
                    for (const ChannelAccount& account : info->Accounts) {
                        names.push_back(Name(account.UserType));
                    }
                }
                InternalSDK::NotifyAccountBindRelation(names);
            });
        });
    });
    SetInternal("setAccountBindListener", listener);
}

void AndroidLoginProxy::RestoreInternalLogin(const Login::LoginCallBack& cb) {
    try {
        NYX_LOG("AndroidLogin...RefreshAccessToken");
        const auto entry = AndroidEntry();
        NYX_LOG("AndroidLogin...RefreshAccessToken  " + (entry ? entry->ToString() : std::string("null")));
        // The screen now stays for logins of its own, each asked as the player makes it.
        m_LoginAsked.reset();
        SetInternalTouristLoginVisible(_isShowAnonymous);
        SetInternalVerifyCodeListener();
        SetInternalSwitchAccountListener(cb);
        SetAccountBindListener();
        const std::string loginType = InternalSDK::GetInternalCacheLoginType();
        if (Base::IsBlank(loginType)) {
            NYX_LOG("internal has no login cache");
            return Post(cb, ResultCode::Error, "internal has no login cache", {});
        }
        NYX_LOG("RefreshAccessToken...loginType: " + loginType);
        const std::optional<Platform> platform = Login::ParsePlatform(loginType);
        if (!platform) {
            throw Base::ArgumentException("Requested value '" + loginType + "' was not found.");
        }
        const bool restorable =
            *platform == Platform::Anonymous || *platform == Platform::Phone || *platform == Platform::OneClickLogin;
        if (restorable || *platform == Platform::OpenWeixin) {
            NyxSdk::Call(NyxSdk::Action::SetLoginExtraInfo,
                         PlainJSON::Serialize(Base::ValueMap{{"login_type", Name(*platform)}}));
        }
        NyxSdk::CallWithOutActivity(NyxSdk::Action::setLoginListener, LoginListener(cb, false, std::nullopt));
        if (restorable) {
            if (!entry) {
                throw Base::InvalidOperationException("There are no Android login parameters.");
            }
            SDKAuthImplement::Instance().mInitializeed->Set(*platform, entry);
            return SDKLogin::RefreshAccessToken(*platform, cb, false);
        }
        if (*platform == Platform::OpenWeixin) {
            return RefreshWechatAccessToken(cb);
        }
        Post(cb, ResultCode::Error, Base::Format("RefreshAccessToken don't support {0}", Name(*platform)), {});
    } catch (const std::exception& error) {
        NYX_LOG("AndroidLogin...RefreshAccessToken...exception: {0}", Base::Describe(error));
        Post(cb, ResultCode::Error, "has no getLastAccountInfo", {});
    }
}

void AndroidLoginProxy::RefreshWechatAccessToken(Login::LoginCallBack cb) {
    const std::string appId = Login::Stored::LoadId(PREFS_WECHAT_APP_ID);
    const std::string refreshToken = Login::Stored::LoadSecret(PREFS_LAST_WECHAT_REFRESH_TOKEN);
    if (refreshToken.empty()) {
        return Answer(cb, ResultCode::Error, "refreshToken is empty", "");
    }
    SDKCore::Get(Login::Support::WechatRefreshUrl(appId, refreshToken), Names::ServerName::Auth,
                 Login::Support::InSession(
                     "AndroidLogin RefreshWechatAccessToken", cb,
                     [cb](bool success, const std::string& message, const std::optional<std::string>& content) {
                         const std::string text = content.value_or("");
                         if (!success) {
                             return Answer(cb, ResultCode::Error, message, text);
                         }
                         const auto [accessToken, newRefreshToken, openId] = Login::Support::ReadWechatTokens(text);
                         if (!Login::Support::IsWechatValue(accessToken) ||
                             !Login::Support::IsWechatValue(newRefreshToken)) {
                             return Answer(cb, ResultCode::Error, "", "");
                         }
                         Login::Stored::StoreSecret(PREFS_LAST_WECHAT_REFRESH_TOKEN, newRefreshToken);
                         if (const auto wechat = P(Platform::OpenWeixin)) {
                             wechat->mUserId = openId;
                             wechat->mToken = accessToken;
                         }
                         Answer(cb, ResultCode::OK, "success", text);
                     },
                     SessionTicket::Current()));
}

} // namespace NYX
