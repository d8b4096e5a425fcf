#include "sdk/login/CodeWrapperLogin.h"

#include "base/Exception.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/login/StoredLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

constexpr int Success = 0;
constexpr int Cancelled = 1;

} // namespace

void CodeWrapperLogin::StartWrapper(Login::LoginCallBack cb, const std::optional<std::string>& key) {
    mInitCallback.Keep(std::move(cb));
    auto listener = std::make_shared<Java::Proxy>(m_Names.ListenerInterface);
    const std::string tag = m_Names.Tag;
    // Java's thread only logs; the answers, the fields and the cache belong to the main thread.
    listener->On("initCallback", [this, tag](int code, const std::string& message) {
        NYX_LOG(tag + " onInitResult:" + message);
        NyxThreadMgr::RunInMainThread([this, code, message] { Settle(mInitCallback, code, message, false); });
    });
    listener->On("loginCallback", [this, tag](int code, const std::string& message, const std::string& userId,
                                              const std::string& token) {
        NYX_LOG(tag + " onLoginResult:" + message);
        NyxThreadMgr::RunInMainThread([this, code, message, userId, token] {
            if (code == Success && mLoginCallback.Waiting()) {
                OnLoggedIn(userId, token);
            }
            Settle(mLoginCallback, code, message, true);
        });
    });
    listener->On(m_Names.LogoutCallback, [this, line = tag + " " + m_Names.LogoutCallback +
                                                       ":"](int code, const std::string& message) {
        NYX_LOG(line + message);
        NyxThreadMgr::RunInMainThread([this, code, message] { Settle(mLogoutCallback, code, message, false); });
    });
    try {
        const Java::Class wrapper(m_Names.JavaClass);
        const Java::Object activity = CommonUtil::GetAndroidCurrentActivity();
        key ? wrapper.CallStatic("initSDK", activity, *key, Java::Object(listener))
            : wrapper.CallStatic("initSDK", activity, Java::Object(listener));
        mListener = listener;
    } catch (const std::exception& error) {
        Answer(mInitCallback.Take(), ResultCode::Error, tag + " init error:" + Base::Describe(error));
    }
}

void CodeWrapperLogin::Settle(Login::Support::Pending& pending, int code, const std::string& message, bool canCancel) {
    if (!pending.Waiting()) {
        return;
    }
    const ResultCode result = code == Success                  ? ResultCode::OK
                              : canCancel && code == Cancelled ? ResultCode::Cancel
                                                               : ResultCode::Error;
    Answer(pending.Take(), result, message);
}

void CodeWrapperLogin::CallWrapper(const char* method, Login::Support::Pending& pending) {
    if (!mListener) {
        return Answer(pending.Take(), ResultCode::Error,
                      std::string(m_Names.Tag) + " " + method + " error:the wrapper is not initialised");
    }
    try {
        Java::Class(m_Names.JavaClass).CallStatic(method);
    } catch (const std::exception& error) {
        // The game hears the wrapper's own message, not our trace of it.
        Answer(pending.Take(), ResultCode::Error, error.what());
    }
}

void CodeWrapperLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    mLoginCallback.Keep(std::move(cb));
    CallWrapper("login", mLoginCallback);
}

void CodeWrapperLogin::Logout(Login::LoginCallBack cb) {
    mLogoutCallback.Keep(std::move(cb));
    OnLoggingOut();
    CallWrapper("logout", mLogoutCallback);
}

VKLogin::VKLogin()
    : CodeWrapperLogin(Login::Platform::VK, {"com.nyx.sdk.auth.vk.VKLogin", "com.nyx.sdk.auth.vk.VKLoginInterface",
                                             "logoutCallback", "SDKAuthVK"}) {}

void VKLogin::BootstrapInit() {
    Login::Support::RegisterOnce<VKLogin>();
}

void VKLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    const auto settings = Login::Support::Settings(mode);
    _clientId = settings->AppId;
    _clientSecret = settings->AppKey;
    StartWrapper(std::move(cb), std::nullopt);
}

void VKLogin::Store(const std::string& userId, const std::string& token) {
    Login::Stored::StoreSecret(PREFS_LAST_UserID, userId);
    Login::Stored::StoreSecret(PREFS_LAST_AccessToken, token);
}

void VKLogin::OnLoggedIn(const std::string& userId, const std::string& token) {
    mToken = token;
    mUserId = userId;
    Store(userId, token);
    NYX_LOG("vk login success cacheData, userId=" + userId);
}

void VKLogin::OnLoggingOut() {
    mToken.clear();
    mUserId.clear();
    Store("", "");
}

void VKLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    const std::string userId = Login::Stored::LoadSecret(PREFS_LAST_UserID);
    const std::string token = Login::Stored::LoadSecret(PREFS_LAST_AccessToken);
    if (userId.empty() || token.empty()) {
        return Answer(cb, ResultCode::Error, "vk refresh token failed.");
    }
    mToken = token;
    mUserId = userId;
    NYX_LOG("vk login hit cache, userId=" + userId);
    Answer(cb, ResultCode::OK, "vk refresh token success, hit cache.");
}

QuolbaLogin::QuolbaLogin()
    : CodeWrapperLogin(Login::Platform::Quolba,
                       {"com.nyx.sdk.auth.quolba.QuolbaLogin", "com.nyx.sdk.auth.quolba.QuolbaInterface",
                        "onLogoutResult", "SDKAuthQuolba"}) {}

void QuolbaLogin::BootstrapInit() {
    Login::Support::RegisterOnce<QuolbaLogin>();
}

void QuolbaLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    appKey = Login::Support::Settings(mode)->AppKey;
    if (appKey.empty()) {
        return Answer(cb, ResultCode::Error, "Quolba Init error:AppKey is Null", {});
    }
    StartWrapper(std::move(cb), appKey);
}

void QuolbaLogin::OnLoggedIn(const std::string& userId, const std::string& token) {
    if (const auto proxy = P(Login::Platform::Quolba)) {
        proxy->mUserId = userId;
        proxy->mToken = token;
    }
}

void QuolbaLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    Answer(cb, ResultCode::Error, "Not support refresh token.");
}

} // namespace NYX
