#include "sdk/login/HmsLoginProxy.h"

#include "base/Exception.h"
#include "platform/java/Proxy.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

constexpr const char* WrapperClass = "com.nyx.sdk.pay.hms.HmsSDK";
constexpr const char* ListenerInterface = "com.nyx.sdk.pay.hms.HmsListener";

ResultCode Outcome(int code) {
    return code == HmsLoginProxy::Success ? ResultCode::OK : ResultCode::Error;
}

} // namespace

void HmsLoginProxy::BootstrapInit() {
    Login::Support::RegisterOnce<HmsLoginProxy>();
}

void HmsLoginProxy::InitSDK(Login::ExitCallBack cb) {
    NYX_LOG("HMS...init");
    auto listener = std::make_shared<Java::Proxy>(ListenerInterface);
    const std::pair<const char*, ResultCode> events[] = {
        {"onAntiAddiction", ResultCode::AntiAddiction},
        {"onRejectPrivacyAgreement", ResultCode::RejectPrivacyProtocol},
        {"onMustUpdateExit", ResultCode::MustUpdate}};
    for (const auto& [event, code] : events) {
        listener->On(event, [cb, event = std::string(event), code] {
            NYX_LOG("HmsInitListener " + event);
            if (cb) {
                NyxThreadMgr::RunInMainThread([cb, event, code] { cb(code, event); });
            }
        });
    }
    try {
        Java::Class(WrapperClass).CallStatic("init", EngineActivity(), Java::Object(listener));
    } catch (const std::exception& error) {
        if (cb) {
            cb(ResultCode::Error, Base::Describe(error));
        }
    }
}

Java::Object HmsLoginProxy::EngineActivity() {
    return _engineActivity.Get(&CommonUtil::GetAndroidCurrentActivity,
                               [](const std::string&) { NYX_ERROR("mEngineActivity error!"); });
}

Java::Object HmsLoginProxy::AuthListener() {
    if (mAuthListener) {
        return mAuthListener;
    }
    auto listener = std::make_shared<Java::Proxy>(ListenerInterface);
    listener->On("onInitCallBack", [this](int code, const std::string& message) {
        NYX_LOG("HmsAuthListener onInitCallBack code: {0}, message: {1}", code, message);
        NyxThreadMgr::RunInMainThread([this, code, message] {
            if (_initCallBack.Waiting()) {
                Answer(_initCallBack.Take(), Outcome(code), message);
            }
        });
    });
    listener->On("onLogoutCallBack", [this](int code, const std::string& message) {
        NYX_LOG("HmsAuthListener onLogoutCallBack code: {0}, message: {1}", code, message);
        NyxThreadMgr::RunInMainThread([this, code, message] {
            if (_logoutCallBack.Waiting()) {
                Answer(_logoutCallBack.Take(), Outcome(code), message);
            }
        });
    });
    listener->On("onLoginCallBack", [this](int code, const std::string& message, const Java::Object& account) {
        // The account carries the tokens: it is read here, and never logged.
        NYX_LOG("HmsAuthListener onLoginCallBack code: {0}, message: {1}", code, message);
        std::optional<std::string> email;
        std::string idToken;
        std::string authorizationCode;
        std::optional<std::string> failure;
        if (code == Success && account) {
            // An account that cannot be read still ends the login, as the channel's listener ends its own.
            try {
                email = account.Call<std::string>("getEmail");
                idToken = account.Call<std::string>("getIdToken");
                authorizationCode = account.Call<std::string>("getAuthorizationCode");
            } catch (const std::exception& error) {
                failure = "Exception read HMS account.e=" + Base::Describe(error);
                NYX_ERROR(*failure);
            }
        }
        NyxThreadMgr::RunInMainThread(
            [this, code, message, email, idToken, authorizationCode, failure, data = Java::ToValue(account)] {
                if (failure) {
                    if (_loginCallBack.Waiting()) {
                        Answer(_loginCallBack.Take(), ResultCode::Error, *failure);
                    }
                    return;
                }
                OnLogin(code, message, email, idToken, authorizationCode, data);
            });
    });
    return mAuthListener = listener;
}

void HmsLoginProxy::Init(Login::LoginCallBack callBack, const std::string&, const std::string&, bool) {
    NYX_LOG("HMS Login...init.");
    _initCallBack.Keep(std::move(callBack));
    _appId = Login::Support::Settings(mode)->AppId;
    try {
        Java::Class(WrapperClass).CallStatic("initialize", EngineActivity(), "login", AuthListener());
    } catch (const std::exception& error) {
        Answer(_initCallBack.Take(), ResultCode::Error, Base::Describe(error));
    }
}

void HmsLoginProxy::Call(const char* method, Login::Support::Pending& pending) {
    try {
        Java::Class(WrapperClass).CallStatic(method);
    } catch (const std::exception& error) {
        Answer(pending.Take(), ResultCode::Error, Base::Describe(error));
    }
}

void HmsLoginProxy::Login(Login::LoginCallBack callBack, bool, const std::string&) {
    NYX_LOG("HMS Login...login.");
    _loginCallBack.Keep(std::move(callBack));
    Call("login", _loginCallBack);
}

void HmsLoginProxy::Logout(Login::LoginCallBack callBack) {
    NYX_LOG("HMS Login...logout.");
    _logoutCallBack.Keep(std::move(callBack));
    Call("signOut", _logoutCallBack);
}

void HmsLoginProxy::OnLogin(int code, const std::string& message, const std::optional<std::string>& email,
                            const std::string& idToken, const std::string& authorizationCode,
                            const Base::Value& account) {
    if (!_loginCallBack.Waiting()) {
        return;
    }
    if (code != Success) {
        return Answer(_loginCallBack.Take(), ResultCode::Error, message);
    }
    if (!email) {
        // Success without the account that would say who logged in.
        return Answer(_loginCallBack.Take(), ResultCode::Error, "HMS login error:no account. " + message);
    }
    mUserId = *email + "_" + _appId;
    mToken = PlainJSON::Serialize(Base::ValueMap{{"id_token", idToken}, {"authorization_code", authorizationCode}});
    Answer(_loginCallBack.Take(), ResultCode::OK, message, account);
}

void HmsLoginProxy::RefreshAccessToken(Login::LoginCallBack callBack, bool) {
    Answer(callBack, ResultCode::Error, "Not support refresh token.");
}

} // namespace NYX
