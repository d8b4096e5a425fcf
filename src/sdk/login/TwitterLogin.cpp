#include "sdk/login/TwitterLogin.h"

#include "base/Exception.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

constexpr const char* ManagerClass = "com.nyx.sdk.auth.twitter.NYXTwitterLoginManager";
constexpr const char* ListenerInterface = "com.nyx.sdk.auth.twitter.NYXTwitterLoginListener";
constexpr const char* ByAccessToken = "AUTH_BY_ACCESS_TOKEN";

} // namespace

void TwitterLogin::BootstrapInit() {
    Login::Support::RegisterOnce<TwitterLogin>();
}

void TwitterLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Twitter Start Init...");
    const auto settings = Login::Support::Settings(mode);
    _clientId = settings->AppId;
    _clientSecret = settings->AppKey;
    _redirectURL = settings->RedirectURL;
    mInitCallBack.Keep(cb);
    const std::pair<const std::string*, const char*> required[] = {
        {&_clientId, "Twitter Init error:AppId (Client Id) is Null"},
        {&_clientSecret, "Twitter Init error:AppKey(Client Secret) is Null"},
        {&_redirectURL, "Twitter Init error:RedirectURL is Null"}};
    for (const auto& [value, text] : required) {
        if (value->empty()) {
            return Answer(mInitCallBack.Take(), ResultCode::Error, text, {});
        }
    }
    auto listener = std::make_shared<Java::Proxy>(ListenerInterface);
    listener->On("onInitResult", [this](bool success, const std::string& message, const std::string& data) {
        NYX_LOG("SDKAuthTwitter onInitResult:{0}", success);
        isInit = success;
        NyxThreadMgr::RunInMainThread([this, success, message, data] {
            if (mInitCallBack.Waiting()) {
                Answer(mInitCallBack.Take(), success ? ResultCode::OK : ResultCode::Error, message, data);
            }
        });
    });
    listener->On("onLoginResult", [this](bool success, const std::string& message, const std::string& token) {
        NyxThreadMgr::RunInMainThread([this, success, message, token] { OnLoginResult(success, message, token); });
    });
    try {
        Java::Class(ManagerClass)
            .CallStatic("Initialize", CommonUtil::GetAndroidCurrentActivity(), _clientId, _redirectURL, _clientSecret,
                        Java::Object(listener));
        mListener = listener;
    } catch (const std::exception& error) {
        Answer(mInitCallBack.Take(), ResultCode::Error, "Twitter Init error:" + Base::Describe(error), {});
    }
}

void TwitterLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("Twitter Start Login...");
    mLoginCallBack.Keep(std::move(cb));
    if (!mListener) {
        return Answer(mLoginCallBack.Take(), ResultCode::Error, "Twitter Login error:not initialised", "");
    }
    try {
        Java::Class(ManagerClass).CallStatic("Login");
    } catch (const std::exception& error) {
        Answer(mLoginCallBack.Take(), ResultCode::Error, "Twitter Login error:" + Base::Describe(error), "");
    }
}

void TwitterLogin::OnLoginResult(bool success, const std::string& message, const std::string& accessToken) {
    if (!mLoginCallBack.Waiting()) {
        NYX_LOG("SDKAuthTwitter onLoginResult dropped: no login is waiting");
        return;
    }
    if (success) {
        NYX_LOG("SDKAuthTwitter onLoginResult success");
        if (const auto proxy = P(Login::Platform::Twitter)) {
            proxy->mUserId = ByAccessToken;
            proxy->mToken = accessToken;
        }
    } else {
        NYX_LOG("SDKAuthTwitter onLoginResult Failed,message is : " + message);
    }
    Answer(mLoginCallBack.Take(), success ? ResultCode::OK : ResultCode::Error, message, "");
}

void TwitterLogin::Logout(Login::LoginCallBack cb) {
    Answer(cb, ResultCode::OK, "success", "");
}

void TwitterLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    Answer(cb, ResultCode::Error, "Not support refresh token.", "");
}

} // namespace NYX
