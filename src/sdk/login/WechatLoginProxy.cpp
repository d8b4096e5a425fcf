#include "sdk/login/WechatLoginProxy.h"

#include "base/Exception.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/StoredLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Stored::Answer;
using Login::Stored::JsonText;
using Login::Support::IsWechatValue;
using Login::Support::ReadWechatTokens;

} // namespace

void WechatLoginProxy::BootstrapInit() {
    Login::Stored::RegisterOnce<WechatLoginProxy>();
}

Java::Object WechatLoginProxy::WechatSDK() {
    if (!_wechatSDK) {
        _wechatSDK = Java::Class(JavaClass);
    }
    return _wechatSDK;
}

Java::Object WechatLoginProxy::EngineActivity() {
    return _engineActivity.Get(&CommonUtil::GetAndroidCurrentActivity,
                               [](const std::string&) { NYX_WARNING("mEngineActivity error!"); });
}

Java::Object WechatLoginProxy::NewListener() {
    // The wrapper calls on a thread of its own: only the arguments are read there, the rest waits for the main thread.
    auto listener = std::make_shared<Java::Proxy>(ListenerInterface);
    listener->On("onInitCallBack", [weak = weak_from_this()](int code, const std::string& message) {
        NYX_LOG("WechatAuthListener onInitCallBack code: {0}, message: {1}", code, message);
        NyxThreadMgr::RunInMainThread([weak, code, message] {
            const auto self = weak.lock();
            const Login::LoginCallBack cb = self ? self->_initCallBack.Take() : nullptr;
            Answer(cb, code == SUCCESS ? ResultCode::OK : ResultCode::Error, message);
        });
    });
    listener->On("onLoginCallBack",
                 [weak = weak_from_this()](int code, const std::string& message, const std::string& data) {
                     // The data is the authorisation code, which is not logged.
                     NYX_LOG("WechatAuthListener onLoginCallBack code: {0}, message: {1}", code, message);
                     NyxThreadMgr::RunInMainThread([weak, code, message, data] {
                         const auto self = weak.lock();
                         if (!self) {
                             return;
                         }
                         Login::LoginCallBack cb = self->_loginCallBack.Take();
                         if (!cb) {
                             NYX_LOG("WechatAuthListener onLoginCallBack without a pending login, dropped.");
                         } else if (code == SUCCESS) {
                             self->TradeCode(data, std::move(cb));
                         } else {
                             cb(ResultCode::Error, message, data);
                         }
                     });
                 });
    return listener;
}

void WechatLoginProxy::Init(Login::LoginCallBack callBack, const std::string&, const std::string&, bool) {
    NYX_LOG("Wechat login Init");
    const auto param = SDKAuthImplement::Instance().GetPlatformInitParameter(Login::Platform::OpenWeixin);
    _appId = param ? param->AppId : std::string();
    if (!param) {
        // A binding may initialise the channel before the game configured it; the wrapper has nothing to start with.
        NYX_LOG("Wechat login Init...params not config");
        return Answer(callBack, ResultCode::Error, "Wechat login init, config is empty.");
    }
    _initCallBack.Keep(callBack);
    try {
        WechatSDK().CallStatic("initialize", EngineActivity(), _appId, NewListener());
    } catch (const std::exception& error) {
        (void)_initCallBack.Take();
        Answer(callBack, ResultCode::Error, "Exception call android native.e=" + Base::Describe(error));
    }
}

void WechatLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("Wechat login Login");
    _loginCallBack.Keep(cb);
    m_LoginAsked = SessionTicket::Current();
    try {
        WechatSDK().CallStatic("login");
    } catch (const std::exception& error) {
        (void)_loginCallBack.Take();
        Answer(cb, ResultCode::Error, Base::Describe(error));
    }
}

bool WechatLoginProxy::IsWechatAppInstalled() {
    return WechatSDK().CallStatic<bool>("isWechatAppInstalled");
}

void WechatLoginProxy::GetWechatAccessToken(const std::string& code) {
    TradeCode(code, _loginCallBack.Take());
}

void WechatLoginProxy::TradeCode(const std::string& code, Login::LoginCallBack cb) {
    // WeChat's app may answer after a logout or another account's login: its code is then not traded.
    const SessionTicket asked = m_LoginAsked.value_or(SessionTicket::Current());
    if (Login::Support::GoneSinceAsked(asked, "Wechat's login", cb)) {
        return;
    }
    SDKAuthImplement& engine = SDKAuthImplement::Instance();
    const auto param = engine.GetPlatformInitParameter(Login::Platform::OpenWeixin);
    engine.BindAuthorize(
        SDKAuthImplement::ClientID(), "AUTH_BY_CODE", code, param ? param->Udid : std::string(),
        Login::Platform::OpenWeixin,
        Login::Support::InSession(
            "Wechat GetWechatAccessToken", cb,
            [weak = weak_from_this(), cb](bool success, const std::string& message, const Base::Value& data) {
                // The reply carries WeChat's tokens, so only its outcome is logged.
                NYX_LOG("Wechat GetWechatAccessToken finished, success: {0}, message: {1}", success, message);
                const std::string text = DataText(data);
                const auto self = weak.lock();
                if (success && self && !text.empty()) {
                    const auto [accessToken, refreshToken, openId] = ReadWechatTokens(JsonText(text, "ext_info"));
                    // Only a usable reply replaces what is kept: a broken one must not overwrite a good refresh token.
                    if (IsWechatValue(openId) && IsWechatValue(accessToken)) {
                        self->SaveWechatData(accessToken, refreshToken, openId);
                        self->mToken = accessToken;
                        self->mUserId = openId;
                        return Answer(cb, ResultCode::OK, message, data);
                    }
                }
                Answer(cb, ResultCode::Error, message, data);
            },
            asked));
}

void WechatLoginProxy::SaveWechatData(const std::string& accessToken, const std::string& refreshToken,
                                      const std::string& openId) {
    Login::Stored::StoreSecret(NYX_WX_ACCESSOTKEN, accessToken);
    Login::Stored::StoreSecret(NYX_WX_REFRESHTOKEN, refreshToken);
    Login::Stored::StoreId(NYX_WX_OPENID, openId);
}

void WechatLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG("Wechat RefreshAccessToken");
    const std::string refreshToken = Login::Stored::LoadSecret(NYX_WX_REFRESHTOKEN);
    if (refreshToken.empty()) {
        return Answer(cb, ResultCode::Error, "refreshToken is empty");
    }
    SDKCore::Get(Login::Support::WechatRefreshUrl(_appId, refreshToken), Names::ServerName::Auth,
                 Login::Support::InSession(
                     "Wechat RefreshAccessToken", cb,
                     [weak = weak_from_this(), cb](bool success, const std::string& message,
                                                   const std::optional<std::string>& content) {
                         if (!success) {
                             return Answer(cb, ResultCode::Error, message, content.value_or(""));
                         }
                         const std::string text = content.value_or("");
                         const auto [accessToken, newRefreshToken, openId] = ReadWechatTokens(text);
                         const auto self = weak.lock();
                         if (!self || !IsWechatValue(accessToken) || !IsWechatValue(newRefreshToken)) {
                             return Answer(cb, ResultCode::Error, "", "");
                         }
                         self->SaveWechatData(accessToken, newRefreshToken, openId);
                         self->mUserId = openId;
                         self->mToken = accessToken;
                         Answer(cb, ResultCode::OK, "success");
                     },
                     SessionTicket::Current()));
}

void WechatLoginProxy::Logout(Login::LoginCallBack cb) {
    NYX_LOG("Wechat Logout");
    mToken.clear();
    mUserId.clear();
    SaveWechatData("", "", "");
    Answer(cb, ResultCode::OK, "success");
}

} // namespace NYX
