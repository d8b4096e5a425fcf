#include "sdk/login/VKLogin.h"

#include "sdk/core/log/LogUtil.h"
#include "sdk/login/StoredLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

} // namespace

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

} // namespace NYX
