/*
 * Runs the phone login on a user id and token that live in memory and on the device. Init loads
 * the pair and checks that a login can go ahead; Login either accepts the pair at once or has the
 * account engine verify phone and code, and OnVerified takes that answer. The verified credential
 * stays in memory only, until UpdateLoginPassword replaces it with the password text that
 * LoadStored brings back later. RefreshAccessToken turns the stored pair into the user record, and
 * Logout wipes both places.
 */
#include "sdk/login/PhoneLoginProxy.h"

#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/login/StoredLogin.h"

#include <utility>

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Stored::Answer;
using Login::Stored::Refuse;

} // namespace

void PhoneLoginProxy::BootstrapInit() {
    Login::Stored::RegisterOnce<PhoneLoginProxy>();
}

void PhoneLoginProxy::RegisterType() {
    Reflect::Class<PhoneLoginProxy>("NYX.PhoneLoginProxy")
        .Method("CheckPassWordIsSaved", &PhoneLoginProxy::CheckPassWordIsSaved);
}

std::shared_ptr<SDKAuthInitparameter> PhoneLoginProxy::CurrentParam() {
    return SDKAuthImplement::Instance().GetPlatformInitParameter(Login::Platform::Phone);
}

// OnVerified stores the number's hash, so a result other than the default is not the digits the
// player typed.
std::string PhoneLoginProxy::GetLastPhoneNumberSaved(const std::string& defaultValue) {
    const std::string saved = Login::Stored::LoadId(PREFS_LAST_Phone_Number);
    return saved.empty() ? defaultValue : saved;
}

bool PhoneLoginProxy::CheckPassWordIsSaved() {
    return !Login::Stored::LoadSecret(PREFS_LAST_Phone_Password).empty();
}

// Overwrites both members even when nothing is stored, so a verification credential that no
// password has replaced yet is lost from memory here.
void PhoneLoginProxy::LoadStored() {
    mUserId = Login::Stored::LoadId(PREFS_LAST_Phone_Number);
    mToken = Login::Stored::LoadSecret(PREFS_LAST_Phone_Password);
}

void PhoneLoginProxy::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Phone Login Init");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Phone Login init, config is empty.", "手机号登陆账号初始化: 账号登录参数没有配置");
    }
    LoadStored();
    // Phone and code are required unless both halves of the pair are stored: a number without a
    // password still needs them.
    if (mUserId.empty() || mToken.empty()) {
        if (param->Phone.empty()) {
            return Refuse(cb, "Phone Login init, phone is empty.",
                          "手机号登陆账号初始化: 本地缓存不存在，手机号不能为空");
        }
        if (param->Code.empty()) {
            return Refuse(cb, "Phone Login init, code is empty.",
                          "手机号登陆账号初始化: 本地缓存不存在，验证码不能为空。");
        }
    }
    // These checks apply to a stored pair as well, so a silent start also needs game id, version
    // and client key. The null test comes first because the later checks read through app.
    const auto& app = SDKContext::Instance().appInfo;
    if (!app || app->GameId.empty()) {
        return Refuse(cb, "Phone Login init, game id is empty.Forgot init?",
                      "手机号登陆账号初始化: GameId 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->GameVersion.empty()) {
        return Refuse(cb, "Phone Login init, game version is empty.Forgot init?",
                      "手机号登陆账号初始化: GameVersion 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->ClientKey.empty()) {
        return Refuse(cb, "Phone Login init, client key is empty.", "手机号登陆账号初始化: ClientKey 不能为空");
    }
    NYX_LOG("Phone Login Init...success");
    Answer(cb, ResultCode::OK, "Success");
}

void PhoneLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("Phone Login");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Phone login, config is empty.", "手机号登录: 账号登录参数没有配置");
    }
    // With a stored pair and neither phone nor code given, the login succeeds without a request.
    // Either one given, say a new phone, leaves this path, so a player can change numbers while an
    // old pair is still held.
    if (!mUserId.empty() && !mToken.empty() && param->Phone.empty() && param->Code.empty()) {
        return Answer(cb, ResultCode::OK, "");
    }
    // Only the path that sends a request needs InitSuccess; a stored pair is accepted without it.
    if (!param->InitSuccess) {
        return Refuse(cb, "Phone login,not initialed?", "Phone Login...not init error");
    }
    // The code is sent as the login is asked (the channel's screen asks it once the player entered the code): the
    // number belongs to the session in force now.
    SDKAuthImplement::Instance().VerifyPhoneCode(
        param->Phone, param->Code,
        Login::Support::InSession(
            "VerifyPhoneCode", cb,
            [weak = weak_from_this(), cb](AuthV3CallbackCode, const std::string& message, const Base::Value& data) {
                const std::string text = data.IsText() ? data.AsText() : std::string();
                // A pending request does not keep the proxy alive, and the caller is still
                // answered when it has gone.
                if (const auto self = weak.lock()) {
                    self->OnVerified(cb, message, text);
                } else {
                    Answer(cb, ResultCode::Error, "The phone login has ended.", {});
                }
            },
            SessionTicket::Current()));
}

// Success is decided by whether the data can be read as a verified number, not by the callback
// code, which the lambda in Login ignores. On failure the pair in memory and on the device stays
// as it was.
void PhoneLoginProxy::OnVerified(const Login::LoginCallBack& cb, const std::string& message, const std::string& data) {
    auto verified = Login::Stored::ReadVerifiedNumber(data);
    if (!verified) {
        NYX_LOG("Phone Login...error.msg=" + message + " data=" + data);
        return Answer(cb, ResultCode::Error, message, data);
    }
    NYX_LOG("Phone VerifyPhoneCode...succeed");
    // The password stays as it was: only the authorisation that follows hands over a new one.
    Login::Stored::StoreId(PREFS_LAST_Phone_Number, verified->Hash);
    mUserId = std::move(verified->Hash);
    mToken = std::move(verified->Credential);
    Answer(cb, ResultCode::OK, "", data);
}

void PhoneLoginProxy::UpdateLoginPassword(const std::string& password) {
    NYX_LOG("Phone UpdateLoginPassword");
    // SavePassWord does not test for empty text, so this guard keeps an empty password from
    // replacing a good one.
    if (password.empty()) {
        NYX_LOG("Phone UpdateLoginPassword...failed, msg:password is null or empty");
        return;
    }
    SavePassWord(password);
}

void PhoneLoginProxy::SavePassWord(const std::string& password) {
    NYX_LOG("Phone Login SavePhoneAndPassWord");
    // The same wrapped text goes to the device and into mToken, so a later LoadStored yields what
    // this session already uses.
    const std::string token = Login::Stored::TokenText("password", password);
    Login::Stored::StoreSecret(PREFS_LAST_Phone_Password, token);
    mToken = token;
}

void PhoneLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG("Phone RefreshAccessToken");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Phone Login refresh token, config is empty.",
                      "Phone Login RefreshAccessToken...params not config");
    }
    if (!param->Phone.empty() && !param->Code.empty()) {
        constexpr const char* AlreadySet = "Phone Login refresh token,phone and code param is already set.";
        Answer(cb, ResultCode::Error, AlreadySet);
        NYX_LOG(AlreadySet);
        return;
    }
    LoadStored();
    if (mUserId.empty() || mToken.empty()) {
        NYX_LOG("Phone Login RefreshAccessToken...failed, msg:Not Exit Local Phone Login Data");
        return Answer(cb, ResultCode::Error, "Not Exit Local Phone Login Data");
    }
    // The record is filled only here, so a login alone leaves GetUserInfoWithThirdChannel with an
    // earlier record or none. Phone has the value 8, one after Anonymous = 7.
    m_UserInfo = SDKAuthChannelUserInfo{
        .LoginType = static_cast<int32_t>(Login::Platform::Phone), .Token = mToken, .UserId = mUserId};
    NYX_LOG("Phone Login RefreshAccessToken...success");
    Answer(cb, ResultCode::OK, "");
}

// Afterwards Init finds no pair and asks for phone and code again.
void PhoneLoginProxy::Logout(Login::LoginCallBack cb) {
    NYX_LOG("Phone Logout");
    mUserId.clear();
    mToken.clear();
    m_UserInfo.reset();
    Login::Stored::Forget(PREFS_LAST_Phone_Number, PREFS_LAST_Phone_Password);
    Answer(cb, ResultCode::OK, "", {});
}

void PhoneLoginProxy::GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) {
    Answer(cb, ResultCode::OK, "success", Login::Stored::UserInfoValue(m_UserInfo));
}

} // namespace NYX
