#include "sdk/login/MailboxLoginProxy.h"

#include "base/Exception.h"
#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/login/StoredLogin.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Stored::Answer;
using Login::Stored::Refuse;

/// Letters and digits of every script and the connector "_". Outside ASCII, only the blocks of spaces, punctuation and
/// symbols that addresses meet are told apart; the rest counts as letters.
bool IsWordCharacter(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    if (c < 0xC0) {
        return c == 0xAA || c == 0xB5 || c == 0xBA;
    }
    const bool nonWord = c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x3003) ||
                         (c >= 0x3008 && c <= 0x3020) || c == 0x1680 || (c >= 0xFE10 && c <= 0xFE6F) ||
                         (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
                         (c >= 0xFF3B && c <= 0xFF40 && c != 0xFF3F) || (c >= 0xFF5B && c <= 0xFF65) || c == 0xFEFF ||
                         c >= 0xFFF0 || Base::IsHighSurrogate(c) || Base::IsLowSurrogate(c);
    return !nonWord;
}

/// Runs of word characters joined by single separators from `separators`; counts the "." separators.
bool IsJoinedWords(std::string_view text, std::string_view separators, int& dots) {
    bool inWord = false;
    for (size_t at = 0; at < text.size();) {
        const char32_t c = Base::NextCodePoint(text, at);
        if (IsWordCharacter(c)) {
            inWord = true;
        } else if (c < 0x80 && separators.find(static_cast<char>(c)) != std::string_view::npos && inWord) {
            inWord = false;
            dots += c == '.';
        } else {
            return false;
        }
    }
    return inWord;
}

} // namespace

void MailboxLoginProxy::BootstrapInit() {
    Login::Stored::RegisterOnce<MailboxLoginProxy>();
}

void MailboxLoginProxy::RegisterType() {
    Reflect::Class<MailboxLoginProxy>("NYX.MailboxLoginProxy")
        .Method("IsMailboxPasswordSaved", &MailboxLoginProxy::IsMailboxPasswordSaved);
}

std::shared_ptr<SDKAuthInitparameter> MailboxLoginProxy::CurrentParam() {
    return SDKAuthImplement::Instance().GetPlatformInitParameter(Login::Platform::Email);
}

bool MailboxLoginProxy::IsMailAddressValid(std::string_view address) {
    if (Base::IsBlank(address)) {
        return false;
    }
    const size_t at = address.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    int localDots = 0;
    int domainDots = 0;
    return IsJoinedWords(address.substr(0, at), "-+.", localDots) &&
           IsJoinedWords(address.substr(at + 1), "-.", domainDots) && domainDots > 0;
}

std::string MailboxLoginProxy::GetMailboxAddressSaved(const std::string& defaultValue) {
    const std::string saved = Login::Stored::LoadId(PREFS_LAST_Mailbox_Address);
    return saved.empty() ? defaultValue : saved;
}

bool MailboxLoginProxy::IsMailboxPasswordSaved() {
    return !Base::IsBlank(Login::Stored::LoadSecret(PREFS_LAST_Mailbox_PASSWORD));
}

void MailboxLoginProxy::LoadStored() {
    mUserId = Login::Stored::LoadId(PREFS_LAST_Mailbox_Address);
    mToken = Login::Stored::LoadSecret(PREFS_LAST_Mailbox_PASSWORD);
}

void MailboxLoginProxy::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Mailbox Login Init Start.");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Mailbox Login init, config is empty.", "邮箱登陆账号初始化: 账号登录参数没有配置");
    }
    LoadStored();
    if (Base::IsBlank(mUserId) || Base::IsBlank(mToken)) {
        if (Base::IsBlank(param->MailAddress)) {
            return Refuse(cb, "Mailbox Login init, mail address is empty.", "邮箱登陆账号初始化: 邮箱不能为空");
        }
        if (!IsMailAddressValid(param->MailAddress)) {
            return Refuse(cb, "Mailbox Login init, mail address is inValid.", "邮箱登陆账号初始化: 邮箱地址无效");
        }
        if (Base::IsBlank(param->Code)) {
            return Refuse(cb, "Mailbox Login init, code is empty.", "邮箱登陆账号初始化: 验证码不能为空");
        }
    }
    const auto& app = SDKContext::Instance().appInfo;
    if (!app || app->GameId.empty()) {
        return Refuse(cb, "Mailbox Login init, game id is empty.",
                      "邮箱登陆账号初始化: GameId 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->GameVersion.empty()) {
        return Refuse(cb, "Mailbox Login init, game version is empty.",
                      "邮箱登陆账号初始化: GameVersion 不能为空, 请先初始化 V3SDKManager");
    }
    if (app->ClientKey.empty()) {
        return Refuse(cb, "Mailbox Login init, client key is empty.", "邮箱登陆账号初始化: ClientKey 不能为空");
    }
    NYX_LOG("Mailbox Login Init...success");
    Answer(cb, ResultCode::OK, "Success");
}

void MailboxLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("Mailbox Login Api Enter.");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Mailbox login, config is empty.", "邮箱登录: 账号登录参数没有配置");
    }
    if (!Base::IsBlank(mUserId) && !Base::IsBlank(mToken) && Base::IsBlank(param->MailAddress) &&
        Base::IsBlank(param->Code)) {
        return Answer(cb, ResultCode::OK, "");
    }
    if (!param->InitSuccess) {
        return Refuse(cb, "Mailbox login, init failed.", "邮箱登录：初始化未完成");
    }
    const std::string address = param->MailAddress;
    // The code is sent as the login is asked (a sheet asks it once the player entered the code): the address and its
    // password belong to the session in force now.
    SDKAuthImplement::Instance().VerifyMailboxCode(
        address, param->Code,
        Login::Support::InSession(
            "VerifyMailboxCode", cb,
            [weak = weak_from_this(), cb, address](AuthV3CallbackCode, const std::string& message,
                                                   const Base::Value& data) {
                const std::string text = data.IsText() ? data.AsText() : std::string();
                if (const auto self = weak.lock()) {
                    self->OnVerified(cb, address, message, text);
                } else {
                    Answer(cb, ResultCode::Error, "The mailbox login has ended.", {});
                }
            },
            SessionTicket::Current()));
}

void MailboxLoginProxy::OnVerified(const Login::LoginCallBack& cb, const std::string& address,
                                   const std::string& message, const std::string& data) {
    try {
        // The reply's code is not consulted: only an issued password proves the address.
        const std::string password = Login::Stored::JsonText(data, "email_password");
        if (Base::IsBlank(password)) {
            NYX_LOG("VerifyMailboxCode failed. msg = {0}, data = {1}", message, data);
            return Answer(cb, ResultCode::Error, message, data);
        }
        NYX_LOG("VerifyMailboxCode Success, Start Save Password. Email = " + address);
        SaveMailboxInfo(address, password);
        Answer(cb, ResultCode::OK, "", data);
    } catch (const std::exception& error) {
        NYX_ERROR("VerifyMailboxCode cause exception. e = " + Base::Describe(error));
        Answer(cb, ResultCode::Error, Base::Describe(error), {});
    }
}

void MailboxLoginProxy::SaveMailboxInfo(const std::string& address, const std::string& password) {
    if (Base::IsBlank(address) || Base::IsBlank(password)) {
        return;
    }
    const std::string token = Login::Stored::TokenText("password", password);
    Login::Stored::StoreId(PREFS_LAST_Mailbox_Address, address);
    Login::Stored::StoreSecret(PREFS_LAST_Mailbox_PASSWORD, token);
    mUserId = address;
    mToken = token;
}

void MailboxLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG("Mailbox RefreshAccessToken");
    const auto param = CurrentParam();
    if (!param) {
        return Refuse(cb, "Mailbox Login refresh token, config is empty.",
                      "Mailbox Login RefreshAccessToken...params not config");
    }
    if (!Base::IsBlank(param->MailAddress)) {
        constexpr const char* AlreadySet = "email address has already set, please call normal login";
        Answer(cb, ResultCode::Error, AlreadySet, {});
        NYX_LOG(AlreadySet);
        return;
    }
    LoadStored();
    if (Base::IsBlank(mUserId) || Base::IsBlank(mToken)) {
        NYX_LOG("Mailbox Login RefreshAccessToken...failed, msg:Not Exit Local Mailbox Login Data");
        return Answer(cb, ResultCode::Error, "Not Exit Local Mailbox Login Data");
    }
    m_UserInfo = SDKAuthChannelUserInfo{
        .LoginType = static_cast<int32_t>(Login::Platform::Email), .Token = mToken, .UserId = mUserId};
    NYX_LOG("Mailbox Login RefreshAccessToken...success");
    Answer(cb, ResultCode::OK, "");
}

void MailboxLoginProxy::Logout(Login::LoginCallBack cb) {
    NYX_LOG("Mailbox Logout");
    mUserId.clear();
    mToken.clear();
    m_UserInfo.reset();
    Login::Stored::Forget(PREFS_LAST_Mailbox_Address, PREFS_LAST_Mailbox_PASSWORD);
    Answer(cb, ResultCode::OK, "", {});
}

void MailboxLoginProxy::GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) {
    Answer(cb, ResultCode::OK, "success", Login::Stored::UserInfoValue(m_UserInfo));
}

} // namespace NYX
