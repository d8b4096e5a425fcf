/*
 * Starts the Java wrapper behind CodeWrapperLogin once an app key is configured, and keeps the
 * user id and token of a login on the registered Quolba proxy.
 */
#include "sdk/login/QuolbaLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

} // namespace

QuolbaLogin::QuolbaLogin()
    : CodeWrapperLogin(Login::Platform::Quolba,
                       {"com.nyx.sdk.auth.quolba.QuolbaLogin", "com.nyx.sdk.auth.quolba.QuolbaInterface",
                        "onLogoutResult", "SDKAuthQuolba"}) {}

void QuolbaLogin::BootstrapInit() {
    Login::Support::RegisterOnce<QuolbaLogin>();
}

void QuolbaLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    appKey = Login::Support::Settings(mode)->AppKey;
    // Without a key the wrapper is not started and the caller gets the error at once.
    if (appKey.empty()) {
        return Answer(cb, ResultCode::Error, "Quolba Init error:AppKey is Null", {});
    }
    StartWrapper(std::move(cb), appKey);
}

void QuolbaLogin::OnLoggedIn(const std::string& userId, const std::string& token) {
    // With no proxy registered the result is dropped.
    if (const auto proxy = P(Login::Platform::Quolba)) {
        proxy->mUserId = userId;
        proxy->mToken = token;
    }
}

void QuolbaLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    Answer(cb, ResultCode::Error, "Not support refresh token.");
}

} // namespace NYX
