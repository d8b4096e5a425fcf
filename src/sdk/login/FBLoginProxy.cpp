#include "sdk/login/FBLoginProxy.h"

#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "platform/vendors/Facebook.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/OAuthCodeFlow.h"

namespace NYX {
namespace {

using Login::LoginCallBack;
using Login::Platform;
using Login::ResultCode;
using Vendors::FacebookLogin;

constexpr const char* ProfileQuery = "/me?fields=first_name,last_name,email";
constexpr const char* DefaultPermissions = "public_profile;email";
/// Seconds from the start of the year 1 to the epoch.
constexpr int64_t EpochSeconds = 62135596800;

std::shared_ptr<FacebookLogin> Sdk() {
    return Vendors::Vendor<FacebookLogin>::Get();
}

std::shared_ptr<FBLoginProxy> Self() {
    return std::static_pointer_cast<FBLoginProxy>(Login::Proxy::P(Platform::Facebook));
}

/// What the game hears of a login: the SDK's result, whose token the log masks.
Base::Value ResultData(const FacebookLogin::LoginResult& result) {
    Base::ValueMap data{{"cancelled", result.Cancelled}, {"error", result.Error}};
    if (result.Token) {
        data["user_id"] = result.Token->UserId;
        data["access_token"] = result.Token->TokenString;
    }
    return PlainJSON::Serialize(Base::Value(std::move(data)));
}

/// Hands the SDK's answer to the main thread.
template <class Result>
std::function<void(const Result&)> OnMainThread(std::function<void(const Result&)> handle) {
    return [handle = std::move(handle)](const Result& result) {
        NyxThreadMgr::RunInMainThread([handle, result] { handle(result); });
    };
}

} // namespace

void FBLoginProxy::BootstrapInit() {
    Login::Support::RegisterOnce<FBLoginProxy>();
}

std::string FBLoginProxy::getFbCustomUserId(const std::string& userId) {
    NYX_LOG("gFCU");
    std::string result = userId;
    try {
        const std::vector<std::string> appIds = Sdk()->AppIds();
        if (appIds.size() >= 2) {
            result = userId + ":" + Base::Join("_", appIds);
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception get fb custom user id.e={0}", error.what());
        return userId;
    }
    NYX_LOG("gFCU ret:{0}", result);
    return result;
}

std::string FBLoginProxy::AvatarAddress(const std::string& facebookUserId, const std::string& token) {
    std::string base = SDKSettings::Current().FacebookGraphUrl;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    return base + facebookUserId + "/picture?access_token=" + token;
}

std::string FBLoginProxy::ExpiryText(int64_t unixSeconds) {
    // Outside the years 1 to 9999 no tick count names the time: such a lifetime says nothing of when the token ends.
    constexpr int64_t TicksPerSecond = 10'000'000;
    const int64_t last = Base::DateTime::MaxValue().Ticks() / TicksPerSecond - EpochSeconds;
    if (unixSeconds < -EpochSeconds || unixSeconds > last) {
        return {};
    }
    return std::to_string((unixSeconds + EpochSeconds) * TicksPerSecond);
}

void FBLoginProxy::TakeToken(const FacebookLogin::AccessToken& token) {
    mToken = token.TokenString;
    mUserId = getFbCustomUserId(token.UserId);
    mExpiresTime = token.ExpirationTime ? ExpiryText(*token.ExpirationTime) : std::string();
    mUserProfile.clear();
}

void FBLoginProxy::Init(LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Facebook Start Init!");
    cb = AnswerOnce(std::move(cb));
    if (const auto param = SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Facebook)) {
        mRedirectURL = param->RedirectURL;
        mClientSecret = param->AppKey;
        const Base::Value* scheme = param->Args.Find("UrlScheme");
        mUrlScheme = scheme && scheme->IsText() ? scheme->AsText() : std::string();
    }
    const auto sdk = Vendors::Vendor<Vendors::Facebook>::Find();
    const bool canLogIn = Vendors::Vendor<FacebookLogin>::Find() || !mRedirectURL.empty();
    if (!sdk || !canLogIn) {
        NYX_ERROR("Facebook Init: this build has no Facebook SDK");
        return cb(ResultCode::Error, "FB init, the Facebook SDK is missing", {});
    }
    if (sdk->IsInitialized()) {
        cb(ResultCode::OK, "", {});
    } else {
        NYX_LOG("Facebook FB Init!");
        sdk->Init([cb] {
            NyxThreadMgr::RunInMainThread([cb] {
                NYX_LOG("Facebook FB Init! Success! Start Init Callback");
                cb(ResultCode::OK, "", {});
            });
        });
    }
    NYX_LOG("Facebook End Init!");
}

void FBLoginProxy::Login(LoginCallBack cb, bool, const std::string& pers) {
    cb = AnswerOnce(std::move(cb));
    try {
        const auto param = SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Facebook);
        if (!param || !param->InitSuccess) {
            return cb(ResultCode::Error, "FB login,Parameter is empty", "");
        }
        if (!Vendors::Vendor<FacebookLogin>::Find() && !mRedirectURL.empty()) {
            return OAuthFacebook(cb);
        }
        if ((pers == GlobalUtil::isBind || SDKAuth::IsSwitchAccount) && Sdk()->IsLoggedIn()) {
            Sdk()->LogOut();
        }
        const std::string& listed = param->Permissions;
        NormalLogin(Base::Split(listed.empty() ? DefaultPermissions : listed, ';'), cb);
    } catch (const std::exception& error) {
        cb(ResultCode::Error, std::string("Exception login FB.e=") + error.what(), error.what());
    }
}

void FBLoginProxy::NormalLogin(const std::vector<std::string>& permissions, LoginCallBack cb) {
    NYX_LOG("NyxLog...FB...NormalLogin");
    cb = AnswerOnce(std::move(cb));
    Sdk()->LogInWithReadPermissions(
        permissions, OnMainThread<FacebookLogin::LoginResult>([cb](const FacebookLogin::LoginResult& result) {
            const auto self = Self();
            const std::string& error = result.Error;
            const Base::Value data = ResultData(result);
            const auto sdk = Vendors::Vendor<FacebookLogin>::Find();
            if (sdk && sdk->IsLoggedIn() && result.Token) {
                NYX_LOG("FB normal already login ,Error={0}", error);
                if (self) {
                    self->TakeToken(*result.Token);
                }
                NYX_LOG("FB normal already login callback ,Error={0}", error);
                return cb(ResultCode::OK, "FB normal login while already login,Error=" + error, data);
            }
            if (result.Cancelled) {
                NYX_LOG("FB normal login,User canceled.Error:{0}", error);
                return cb(ResultCode::Error, "user canceled", data);
            }
            // A result that holds no token cannot log anybody in, whatever else it says.
            if (!error.empty() || !result.Token) {
                NYX_LOG("FB normal login, Unknown error={0}", error);
                return cb(ResultCode::Error, "FB normal login, Unknown error=" + error, data);
            }
            NYX_LOG("FB normal login OK,Error={0}", error);
            if (self) {
                self->TakeToken(*result.Token);
            }
            cb(ResultCode::OK, "FB normal login,Error=" + error, data);
        }));
}

void FBLoginProxy::OAuthFacebook(LoginCallBack cb) {
    cb = AnswerOnce(std::move(cb));
    const SDKDeployment settings = SDKSettings::Current();
    std::string appId;
    if (const auto sdk = Vendors::Vendor<FacebookLogin>::Find(); sdk && !sdk->AppIds().empty()) {
        appId = sdk->AppIds().front();
    } else if (const auto events = Vendors::Vendor<Vendors::Facebook>::Find()) {
        appId = events->AppId();
    }
    Login::OAuthCodeFlow::Run(
        {.AuthorizeUrl = settings.FacebookOAuthAuthorizeUrl,
         .TokenUrl = settings.FacebookOAuthTokenUrl,
         .UserInfoUrl = settings.FacebookOAuthUserInfoUrl,
         .ClientId = appId,
         .ClientSecret = mClientSecret,
         .Scope = "public_profile email",
         .RedirectUrl = mRedirectURL,
         .UrlScheme = mUrlScheme},
        [cb](const std::string& error, const Login::OAuthCodeFlow::Result& result) {
            const auto self = Self();
            if (!error.empty() || !self) {
                return cb(ResultCode::Error, "FB OAuth login failed,error is " + error, "");
            }
            const std::string id = PlainJSON::SafeGetString(&result.UserInfo, "id");
            if (id.empty()) {
                return cb(ResultCode::Error, "OAuthFacebook login failed,get userInfo error.", "");
            }
            self->mToken = result.AccessToken;
            self->mUserId = getFbCustomUserId(id);
            mExpiresTime = result.ExpiresAt ? ExpiryText(*result.ExpiresAt) : std::string();
            mUserProfile.clear();
            // The picture belongs to the Facebook user, whatever the account service calls them.
            mAvatarURL = AvatarAddress(id, self->mToken);
            SDKAuthChannelUserInfo user{
                .LoginType = static_cast<int32_t>(Platform::Facebook), .Token = self->mToken, .UserId = self->mUserId};
            user.AvatarURL = mAvatarURL;
            user.FirstName = PlainJSON::SafeGetString(&result.UserInfo, "first_name");
            user.LastName = PlainJSON::SafeGetString(&result.UserInfo, "last_name");
            user.Email = PlainJSON::SafeGetString(&result.UserInfo, "email");
            user.UserName = mUserName;
            self->m_UserInfo = std::move(user);
            cb(ResultCode::OK, "FB OAuth login success", "");
        });
}

void FBLoginProxy::RefreshAccessToken(LoginCallBack cb, bool) {
    NYX_LOG("NyxLog...FB...RefreshAccessToken");
    cb = AnswerOnce(std::move(cb));
    try {
        Sdk()->RefreshCurrentAccessToken(
            OnMainThread<FacebookLogin::LoginResult>([cb](const FacebookLogin::LoginResult& result) {
                const auto sdk = Vendors::Vendor<FacebookLogin>::Find();
                if (sdk && sdk->IsLoggedIn() && result.Token) {
                    NYX_LOG("NyxLog...FB...RefreshAccessToken if");
                    if (const auto self = Self()) {
                        self->TakeToken(*result.Token);
                    }
                    return cb(ResultCode::OK, "FB refresh token while already login,Error=" + result.Error,
                              ResultData(result));
                }
                NYX_LOG("NyxLog...FB...RefreshAccessToken else");
                cb(ResultCode::Error, "FB refresh token with Unknown platform,Error=" + result.Error,
                   ResultData(result));
            }));
    } catch (const std::exception& error) {
        cb(ResultCode::Error, std::string("FB refresh token with Unknown platform,Error=") + error.what(), "");
    }
}

void FBLoginProxy::GetUserInfoWithThirdChannel(LoginCallBack cb, const Base::Value&) {
    NYX_LOG("NyxLog...FB...GetNormalUserInfo");
    cb = AnswerOnce(std::move(cb));
    try {
        Sdk()->Api(
            ProfileQuery, OnMainThread<FacebookLogin::GraphResult>([cb](const FacebookLogin::GraphResult& result) {
                if (!result.Error.empty()) {
                    NYX_LOG("NyxLog...FB...GetNormalUserInfo error");
                    return cb(ResultCode::Error, "Fail get normal fb user info.Error=" + result.Error, {});
                }
                try {
                    const auto token = Sdk()->CurrentAccessToken();
                    const auto self = Self();
                    if (!token || !self) {
                        throw Base::InvalidOperationException("There is no current access token.");
                    }
                    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(&result.Result, key); };
                    SDKAuthChannelUserInfo user{.LoginType = static_cast<int32_t>(Platform::Facebook),
                                                .Token = token->TokenString,
                                                .UserId = token->UserId};
                    user.AvatarURL = AvatarAddress(token->UserId, token->TokenString);
                    mAvatarURL = user.AvatarURL;
                    user.FirstName = text("first_name");
                    user.LastName = text("last_name");
                    user.Email = text("email");
                    mEmail = user.Email;
                    user.UserName = user.FirstName + ":" + user.LastName;
                    mUserName = user.UserName;
                    user.JsonString = PlainJSON::Serialize(Base::Value(result.Result));
                    mUserProfile = user.JsonString;
                    self->m_UserInfo = user;
                    NYX_LOG("NyxLog...FB...GetNormalUserInfo success");
                    cb(ResultCode::OK, "success", Base::Value(std::make_shared<SDKAuthChannelUserInfo>(user)));
                } catch (const std::exception& error) {
                    NYX_LOG("NyxLog...FB...GetNormalUserInfo e:{0}", error.what());
                    cb(ResultCode::Error, std::string("Exception get normal fb user info.e=") + error.what(), {});
                }
            }));
    } catch (const std::exception& error) {
        NYX_LOG("NyxLog...FB...call API exception:{0}", error.what());
        cb(ResultCode::Error, std::string("FB call API exception = ") + error.what(), {});
    }
}

void FBLoginProxy::Logout(LoginCallBack cb) {
    if (const auto sdk = Vendors::Vendor<FacebookLogin>::Find(); sdk && sdk->IsLoggedIn()) {
        sdk->LogOut();
    }
    if (cb) {
        cb(ResultCode::OK, "", "");
    }
}

void FBLoginProxy::FBGetAPPLinkUrl() {
    if (const auto sdk = Vendors::Vendor<FacebookLogin>::Find()) {
        sdk->GetAppLink([](const std::string& url) { NyxThreadMgr::RunInMainThread([url] { mAppLinkUrl = url; }); });
    }
}

} // namespace NYX
