#include "sdk/login/AMLoginProxy.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "sdk/account/AccountSyncHookImpl.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/StoredLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;

using Login::Stored::Answer;
using Login::Stored::Refuse;

} // namespace

void AMLoginProxy::BootstrapInit() {
    Login::Support::RegisterOnce<AMLoginProxy>();
}

std::shared_ptr<SDKAuthInitparameter> AMLoginProxy::CurrentParam() {
    return SDKAuthImplement::Instance().GetPlatformInitParameter(Login::Platform::Anonymous);
}

void AMLoginProxy::SetCredentials(std::string userId, std::string token) {
    mUserId = std::move(userId);
    mToken = std::move(token);
    m_HasToken = true;
}

void AMLoginProxy::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Anonymous Init");
    const auto param = CurrentParam();
    const auto& app = SDKContext::Instance().appInfo;
    if (!param) {
        return Refuse(cb, "Anonymous init, config is empty.", "匿名账号初始化: 账号登录参数没有配置");
    }
    if (param->Account.empty()) {
        return Refuse(cb, "Anonymous init, account empty.", "匿名账号初始化: 账号不能为空");
    }
    if (param->Password.value_or("").empty()) {
        return Refuse(cb, "Anonymous init, password is empty.", "匿名账号初始化: 密码不能为空");
    }
    if (!app || app->GameId.empty()) {
        return Refuse(cb, "Anonymous init, game id is empty.Forgot init?",
                      "匿名账号初始化: GameId 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->GameVersion.empty()) {
        return Refuse(cb, "Anonymous init, game version is empty.Forgot init?",
                      "匿名账号初始化: GameVersion 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->ClientKey.empty()) {
        return Refuse(cb, "Anonymous init, client key is empty.", "匿名账号初始化: ClientKey 不能为空");
    }
    if (param->Udid.empty()) {
        return Refuse(cb, "Anonymous init, uuid is empty.", "匿名账号初始化: Udid 不能为空");
    }
    NYX_LOG("Anonymous Init...success");
    Answer(cb, ResultCode::OK, "Success");
}

void AMLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string&) {
    // The login is for the session in force now, however long Play Games or the player's choice of save takes.
    const SessionTicket asked = SessionTicket::Current();
    const bool forBind = std::exchange(m_BindsNext, false);
    auto proceed = [weak = std::weak_ptr(std::static_pointer_cast<AMLoginProxy>(P(mode))), cb, asked, forBind] {
        if (Login::Support::GoneSinceAsked(asked, "Anonymous Login", cb)) {
            return;
        }
        if (const auto self = weak.lock()) {
            self->LoginInternal(cb, asked, forBind);
        }
    };
    AccountSyncHookImpl::OnAnonymousLoginEntered(std::move(proceed), asked);
}

void AMLoginProxy::LoginInternal(Login::LoginCallBack cb, const SessionTicket& asked, bool forBind) {
    NYX_LOG("Anonymous Login");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Anonymous login, config is empty.", "匿名登录: 账号登录参数没有配置");
    }
    if (!param->InitSuccess) {
        return Refuse(cb, "Anonymous login,not initialed?", "Anonymous Login...not init error");
    }
    const std::string account = param->Account;
    const std::string password = param->Password.value_or("");
    const std::string clientId = SDKAuthImplement::ClientID();
    const std::string url =
        Names::SharedInstance().GetServerUrl(Names::ServerName::Auth) + "/authorize/anonymous?client_id=" + clientId;
    const TextMap form{{"client_id", clientId},
                       {"client_key", SDKAuthImplement::ClientKey()},
                       {"device_id", GlobalUtil::sDeviceId},
                       {"user", account},
                       {"password", password},
                       {"scope", "auth,pay,message"},
                       {"udid", param->Udid},
                       {"bundle_id", CommonUtil::GetBundleId()}};
    NYX_LOG("Anonymous Login...do post");
    auto weak = std::weak_ptr(std::static_pointer_cast<AMLoginProxy>(P(mode)));
    // The login is remembered for the next start: remembered after a logout, or over another account's, it would log
    // a gone account in again. The identity of a bind is remembered only once it is linked to the player's account:
    // before that it is not the player's, and a bind refused, failed or never answered leaves the player's own.
    SDKCore::Post(url, Names::ServerName::Auth, form,
                  Login::Support::InSession(
                      "Anonymous Login", cb,
                      [weak, cb, account, password, forBind](bool success, const std::string& msg,
                                                             const std::optional<std::string>& content) {
                          NYX_LOG("Anonymous Login...do post finish, success:{0}, msg:{1}", success, msg);
                          const std::string text = content.value_or("");
                          if (!success) {
                              return Answer(cb, ResultCode::Error, "HTTP Error " + msg, text);
                          }
                          const Base::Value reply = PlainJSON::Deserialize(text);
                          if (PlainJSON::SafeGetString(PlainJSON::AsDictionary(reply), "jwt").empty()) {
                              return Answer(cb, ResultCode::Error, "NYX Request error " + msg, text);
                          }
                          const auto self = weak.lock();
                          if (self) {
                              self->SetCredentials(account, password);
                              self->m_UserInfo =
                                  SDKAuthChannelUserInfo{.LoginType = static_cast<int32_t>(Login::Platform::Anonymous),
                                                         .Token = password,
                                                         .UserId = account};
                              self->m_Unlinked.reset();
                          }
                          if (forBind) {
                              if (self) {
                                  self->m_Unlinked.emplace(account, password);
                              }
                          } else {
                              Login::Stored::StoreId(PREFS_LAST_KEY_USER, account);
                              Login::Stored::StoreSecret(PREFS_LAST_KEY_TOKEN, password);
                          }
                          Answer(cb, ResultCode::OK, "success " + msg, text);
                      },
                      asked));
    NYX_LOG("Anonymous Login over");
}

void AMLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG("Anonymous RefreshAccessToken");
    SetCredentials(Login::Stored::LoadId(PREFS_LAST_KEY_USER), Login::Stored::LoadSecret(PREFS_LAST_KEY_TOKEN));
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Anonymous refresh token, config is empty.",
                      "Anonymous RefreshAccessToken...params not config");
    }
    if (mUserId != param->Account || mToken != param->Password.value_or("")) {
        NYX_LOG(std::string("Anonymous RefreshAccessToken...failed, msg:") + GlobalUtil::sAnonymousNotMatched);
        return Answer(cb, ResultCode::Error, GlobalUtil::sAnonymousNotMatched);
    }
    if (Base::IsBlank(mToken)) {
        return Answer(cb, ResultCode::Error, "Token is empty");
    }
    if (Base::IsBlank(mUserId)) {
        return Answer(cb, ResultCode::Error, "User id is empty");
    }
    m_UserInfo = SDKAuthChannelUserInfo{
        .LoginType = static_cast<int32_t>(Login::Platform::Anonymous), .Token = mToken, .UserId = mUserId};
    NYX_LOG("Anonymous RefreshAccessToken...success");
    Answer(cb, ResultCode::OK, "");
}

void AMLoginProxy::Logout(Login::LoginCallBack cb) {
    NYX_LOG("Anonymous Logout");
    AccountSyncHookImpl::OnLogout();
    SetCredentials({}, {});
    m_UserInfo.reset();
    m_Unlinked.reset();
    // The logout before a bind's login signs the channel out, not the player: the next start still logs in as now.
    if (!m_BindsNext) {
        Login::Stored::Forget(PREFS_LAST_KEY_USER, PREFS_LAST_KEY_TOKEN);
    }
    Answer(cb, ResultCode::OK, "", {});
}

void AMLoginProxy::BindLinked() {
    if (const auto linked = std::exchange(m_Unlinked, std::nullopt)) {
        Login::Stored::StoreId(PREFS_LAST_KEY_USER, linked->first);
        Login::Stored::StoreSecret(PREFS_LAST_KEY_TOKEN, linked->second);
    }
}

void AMLoginProxy::GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) {
    Answer(cb, ResultCode::OK, "success",
           m_UserInfo ? Base::Value(std::make_shared<SDKAuthChannelUserInfo>(*m_UserInfo)) : Base::Value());
}

} // namespace NYX
