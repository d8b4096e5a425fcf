/*
 * Signs the player in with the SIM card's number through a Java wrapper. Init loads the stored
 * login and configures the wrapper; Login asks it for the operator's token, OnOperatorAnswer sends
 * that token to the account service, and OnVerified keeps the outcome in mUserId and mToken. Those
 * two fields decide whether a login exists, so RefreshAccessToken reloads them from storage and
 * Logout clears both places. Unless a login is already held, Login needs a parameter whose
 * InitSuccess is set.
 */
#include "sdk/login/OneClickLogin.h"

#include "base/Exception.h"
#include "base/reflect/Class.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/StoredLogin.h"

#include <atomic>
#include <utility>

namespace NYX {
namespace {

using Login::ResultCode;

constexpr int LoginTimeout = 10;

// Only 2000 counts as success: any other code, 2003 for a cancel among them, becomes Error.
ResultCode ResultOf(int code) {
    return code == OneClickLogin::Succeeded ? ResultCode::OK : ResultCode::Error;
}

} // namespace

void OneClickLogin::BootstrapInit() {
    Login::Stored::RegisterOnce<OneClickLogin>();
}

void OneClickLogin::RegisterType() {
    Reflect::Class<OneClickLogin>("NYX.OneClickLogin")
        .Method("HideLoginLoading", &OneClickLogin::HideLoginLoading)
        .Method("IsInsertedSimCard", &OneClickLogin::IsInsertedSimCard)
        .Method("GetCurrentCarrierName", &OneClickLogin::GetCurrentCarrierName)
        .Method("IsDeviceCellularDataEnable", &OneClickLogin::IsDeviceCellularDataEnable)
        .Method("GetCurrentMobileNetworkName", &OneClickLogin::GetCurrentMobileNetworkName);
}

// Asked anew on each call and not cached, so Init, Login and RefreshAccessToken see the parameter
// registered at that moment; all three test for null.
std::shared_ptr<SDKAuthInitparameter> OneClickLogin::CurrentParam() {
    return SDKAuthImplement::Instance().GetPlatformInitParameter(Login::Platform::OneClickLogin);
}

// Reads storage rather than mUserId, so it needs neither Init nor an instance. An empty stored id
// counts as none.
std::string OneClickLogin::GetOneClickLoginAddressSaved(const std::string& defaultValue) {
    const std::string saved = Login::Stored::LoadId(PREFS_LAST_ONE_CLICK_ADDRESS);
    return saved.empty() ? defaultValue : saved;
}

bool OneClickLogin::IsOneClickLoginPasswordSaved() {
    return !Base::IsBlank(Login::Stored::LoadSecret(PREFS_LAST_ONE_CLICK_PASSWORD));
}

void OneClickLogin::notifyLoginCallbackOnUiThread(ResultCode errorCode, const std::string& msg, const Base::Value& data,
                                                  const Login::LoginCallBack& callback) {
    if (callback) {
        // The lambda captures copies, because the caller's references may be gone by the time the
        // queue runs it.
        NyxThreadMgr::RunInMainThread([=] { callback(errorCode, msg, data); });
    }
}

OneClickLogin::AndroidOneClickLogin& OneClickLogin::GetAndroidOneClickLogin() {
    // If the construction throws, m_Android stays empty and the next call tries again. Callers
    // keep this call inside a try block or Engine::LogExceptions.
    if (!m_Android) {
        m_Android.emplace();
    }
    return *m_Android;
}

// Each proxy holds its own first-answer flag, so separate wrapper calls do not use up each other's
// answer. The queued lambda copies message and data, which arrive as references.
Java::Object OneClickLogin::CallbackProxy(NativeCallback callback) {
    return Java::Listener("com.nyx.sdk.core.OnAndroidNativeCallback", "OnAndroidNativeCallback",
                          [callback = std::move(callback), first = FirstAnswer()](int code, const std::string& msg,
                                                                                  const std::string& data) {
                              // The wrapper may answer more than once; only the first answer counts.
                              if (!first.Take()) {
                                  NYX_LOG("One click login dropped a second answer, code={0}", code);
                                  return;
                              }
                              NyxThreadMgr::RunInMainThread([=] { callback(code, msg, data); });
                          });
}

template <class Argument>
void OneClickLogin::CallAnswering(const char* method, const Argument& argument, const Login::LoginCallBack& cb) {
    // Making the wrapper is inside the try block too, so a device without it gives cb an Error
    // with the exception's text instead of throwing at the caller.
    try {
        GetAndroidOneClickLogin().Java().Call(
            method, argument, CallbackProxy([cb](int code, const std::string& msg, const std::string& data) {
                if (cb) {
                    cb(ResultOf(code), msg, data);
                }
            }));
    } catch (const std::exception& error) {
        NYX_ERROR(Base::Format("One click {0} cause exception. e = {1}", method, Base::Describe(error)));
        notifyLoginCallbackOnUiThread(ResultCode::Error, Base::Describe(error), "", cb);
    }
}

void OneClickLogin::LoadStored() {
    mUserId = Login::Stored::LoadId(PREFS_LAST_ONE_CLICK_ADDRESS);
    mToken = Login::Stored::LoadSecret(PREFS_LAST_ONE_CLICK_PASSWORD);
}

void OneClickLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("One click login Init Start.");
    const auto param = CurrentParam();
    if (!param) {
        NYX_LOG("一键登陆账号初始化: 账号登录参数没有配置");
        return notifyLoginCallbackOnUiThread(ResultCode::Error, "One click login init, config is empty.", {}, cb);
    }
    // Loaded before the key is checked: a stored login is back in memory even when Init then fails
    // on a blank key.
    LoadStored();
    const std::string authKey = param->AppKey;
    if (Base::IsBlank(authKey)) {
        notifyLoginCallbackOnUiThread(ResultCode::Error, "One click login init fail, app key is empty.", {}, cb);
        NYX_LOG("一键登陆账号初始化: app key 不能为空.");
        return;
    }
    OneClickLoginArgs args;
    // Args win over Extras and the two are not merged. With neither, the wrapper gets just the
    // title and the key set below.
    if (!param->Args.empty()) {
        args = OneClickLoginArgs(param->Args);
    } else if (const auto extras = CommonUtil::DictStr2Obj(&param->Extras)) {
        args = OneClickLoginArgs(*extras);
    }
    // Defaults fill in absent keys only. With an AppKey of k1 and an authKey of k2 in Args, the
    // wrapper receives k2.
    if (!args.Has(OneClickLoginArgs::LABEL_ALERT_TITLE)) {
        args.SetAlertTitle(Engine::Application::ProductName());
    }
    if (!args.Has(OneClickLoginArgs::LABEL_AUTH_KEY)) {
        args.SetAuthKey(authKey);
    }
    NYX_LOG("One click login Init Android Start.");
    CallAnswering("init", args.ToJson(), cb);
}

void OneClickLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("One click login start.");
    // A user id alone is no login; both values must be non-blank. This comes before the parameter
    // checks, so a held login is confirmed even without configuration.
    if (!Base::IsBlank(mUserId) && !Base::IsBlank(mToken)) {
        NYX_LOG("One click login success while already login.");
        return notifyLoginCallbackOnUiThread(ResultCode::OK, "Already login.", {}, cb);
    }
    const auto param = CurrentParam();
    if (!param) {
        notifyLoginCallbackOnUiThread(ResultCode::Error, "One click login, config is empty.", {}, cb);
        NYX_LOG("一键登录失败: 账号登录参数没有配置");
        return;
    }
    if (!param->InitSuccess) {
        notifyLoginCallbackOnUiThread(ResultCode::Error, "Fail one click login while init flag failed.", {}, cb);
        NYX_LOG("一键登录：初始化未完成");
        return;
    }
    try {
        // weak_from_this needs an object owned by a shared_ptr; otherwise lock gives null and the
        // answer is dropped. The ticket is taken now, as the login is asked, so that a later
        // change of session can be noticed.
        GetAndroidOneClickLogin().Java().Call(
            "login", LoginTimeout,
            CallbackProxy([weak = weak_from_this(), cb, asked = SessionTicket::Current()](
                              int code, const std::string& msg, const std::string& data) {
                if (const auto self = weak.lock()) {
                    self->OnOperatorAnswer(cb, asked, code, msg, data);
                }
            }));
    } catch (const std::exception& error) {
        NYX_ERROR("One click login cause exception. e = " + Base::Describe(error));
        notifyLoginCallbackOnUiThread(ResultCode::Error, Base::Describe(error), "", cb);
    }
}

void OneClickLogin::OnOperatorAnswer(const Login::LoginCallBack& cb, const SessionTicket& asked, int code,
                                     std::string message, const std::string& data) {
    // The data carries the operator's token, so it is never logged.
    NYX_LOG("One click login callback.message=" + message);
    // Only the text changes for a cancel: 2003 still fails the success test below and is answered
    // as Error.
    if (code == Cancelled) {
        message = "user canceled";
    }
    const std::string token = Login::Stored::JsonText(data, "oneClickLoginToken");
    // Only a success may go on to the verification: a token beside a failure code proves nothing.
    if (code != Succeeded || Base::IsBlank(token)) {
        NYX_LOG("One click login callback failed. msg = {0}, code = {1}", message, code);
        return notifyLoginCallbackOnUiThread(ResultCode::Error, message, "", cb);
    }
    // The operator's sheet may answer after a logout or another account's login: the number it proves is then
    // neither verified nor remembered.
    if (Login::Support::GoneSinceAsked(asked, "The one click operator's answer", cb)) {
        return;
    }
    NYX_LOG("One click login native login succeeded, verifying the operator token.");
    // `asked` is the ticket from Login, handed on rather than taken anew here. The verification's
    // code is not looked at: OnVerified judges by the data, and data that is not text becomes an
    // empty string.
    SDKAuthImplement::Instance().VerifyOneClickLoginToken(
        token, Login::Support::InSession(
                   "VerifyOneClickLoginToken", cb,
                   [weak = weak_from_this(), cb, message](AuthV3CallbackCode, const std::string& verifyMsg,
                                                          const Base::Value& verifyData) {
                       const std::string text = verifyData.IsText() ? verifyData.AsText() : std::string();
                       if (const auto self = weak.lock()) {
                           self->OnVerified(cb, message, verifyMsg, text);
                       }
                   },
                   asked));
}

void OneClickLogin::OnVerified(const Login::LoginCallBack& cb, const std::string& operatorMessage,
                               const std::string& message, const std::string& data) {
    auto verified = Login::Stored::ReadVerifiedNumber(data);
    // The callback gets the operator's message; the verification's own message goes to the log
    // only.
    if (!verified) {
        NYX_LOG("One click login VerifyOneClickLoginToken failed. msg = {0}, data = {1}", message, data);
        return notifyLoginCallbackOnUiThread(ResultCode::Error, operatorMessage, "", cb);
    }
    // Stored before the move below, after which verified->Hash has no dependable value. Only the
    // hash goes to storage here; the credential stays in mToken, and SavePassword writes the
    // stored password.
    Login::Stored::StoreId(PREFS_LAST_ONE_CLICK_ADDRESS, verified->Hash);
    mUserId = std::move(verified->Hash);
    mToken = std::move(verified->Credential);
    notifyLoginCallbackOnUiThread(ResultCode::OK, "", "", cb);
}

void OneClickLogin::UpdateLoginPassword(const std::string& password) {
    NYX_LOG("OneClick UpdateLoginPassword");
    if (password.empty()) {
        NYX_LOG("OneClick UpdateLoginPassword...failed, msg:password is null or empty");
        return;
    }
    SavePassword(password);
}

// Storage and mToken receive the same text. The test for an empty password is in
// UpdateLoginPassword, so a direct call goes without it.
void OneClickLogin::SavePassword(const std::string& password) {
    const std::string token = Login::Stored::TokenText("password", password);
    Login::Stored::StoreSecret(PREFS_LAST_ONE_CLICK_PASSWORD, token);
    mToken = token;
}

// Contacts neither the operator nor the account service: it rebuilds the login from storage, and
// OK means only that there is a configuration and both stored values are non-blank.
void OneClickLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG("One click login RefreshAccessToken.");
    LoadStored();
    if (!CurrentParam()) {
        notifyLoginCallbackOnUiThread(ResultCode::Error, "One click login refresh token, config is empty.", {}, cb);
        NYX_LOG("One click login RefreshAccessToken...params not config");
        return;
    }
    if (Base::IsBlank(mUserId) || Base::IsBlank(mToken)) {
        NYX_LOG("One click login RefreshAccessToken...failed, msg:Not Exit Local one click login data");
        return notifyLoginCallbackOnUiThread(ResultCode::Error, "Not Exit Local one click login data", {}, cb);
    }
    // Of this class's methods only this one fills m_UserInfo; Login leaves it as it was, and
    // Logout resets it.
    m_UserInfo = SDKAuthChannelUserInfo{
        .LoginType = static_cast<int32_t>(Login::Platform::OneClickLogin), .Token = mToken, .UserId = mUserId};
    NYX_LOG("One click login RefreshAccessToken...success");
    notifyLoginCallbackOnUiThread(ResultCode::OK, "", {}, cb);
}

// Fields left behind would make the next Login answer "Already login.", and stored values left
// behind would come back with the next Init or RefreshAccessToken, so both are cleared.
void OneClickLogin::Logout(Login::LoginCallBack cb) {
    NYX_LOG("One click logout.");
    mUserId.clear();
    mToken.clear();
    m_UserInfo.reset();
    Login::Stored::Forget(PREFS_LAST_ONE_CLICK_ADDRESS, PREFS_LAST_ONE_CLICK_PASSWORD);
    notifyLoginCallbackOnUiThread(ResultCode::OK, "", {}, cb);
}

// The wrapper's answer goes straight to cb, without the account service, and mUserId and mToken
// stay as they are.
void OneClickLogin::VerifySelfNumberToken(int timeout, Login::LoginCallBack cb) {
    CallAnswering("verifySelfNumberToken", timeout, cb);
}

void OneClickLogin::HideLoginLoading() {
    Engine::LogExceptions([&] { GetAndroidOneClickLogin().Java().Call("hideLoginLoading"); });
}

void OneClickLogin::CancelLogin(bool anim, Login::LoginCallBack cb) {
    CallAnswering("cancelLogin", anim, cb);
}

// False covers two cases: the wrapper said no, or the call threw before `inserted` was assigned.
bool OneClickLogin::IsInsertedSimCard() {
    bool inserted = false;
    Engine::LogExceptions([&] { inserted = GetAndroidOneClickLogin().Java().Call<bool>("isSimSupportedOk"); });
    return inserted;
}

std::optional<std::string> OneClickLogin::GetCurrentCarrierName() {
    std::optional<std::string> name;
    Engine::LogExceptions(
        [&] { name = GetAndroidOneClickLogin().Java().Call<std::optional<std::string>>("getCurrentCarrierName"); });
    return name;
}

bool OneClickLogin::IsDeviceCellularDataEnable() {
    bool enabled = false;
    // The activity is fetched inside the lambda, so an exception there is handled like one from
    // the wrapper and the answer stays false.
    Engine::LogExceptions([&] {
        enabled = GetAndroidOneClickLogin().Java().Call<bool>("isDeviceCellularDataEnable",
                                                              CommonUtil::GetAndroidCurrentActivity());
    });
    return enabled;
}

std::optional<std::string> OneClickLogin::GetCurrentMobileNetworkName() {
    std::optional<std::string> name;
    Engine::LogExceptions([&] {
        name = GetAndroidOneClickLogin().Java().Call<std::optional<std::string>>(
            "getCurrentMobileNetworkName", CommonUtil::GetAndroidCurrentActivity());
    });
    return name;
}

} // namespace NYX
