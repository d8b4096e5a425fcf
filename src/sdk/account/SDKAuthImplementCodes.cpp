#include "sdk/account/SDKAuthImplement.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/NyxSdk.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Auth::Answer;
using Server = Names::ServerName;

constexpr const char* AgeUnder14Message =
    "认证失败！为了切实保护低龄未成年人的身心健康，本平台暂不向未满14周岁的用户提供服务！";
constexpr const char* MailCodeAction = "nyx_login_get_mail_code";

/// A reply that is no JSON object reads as nothing, so that every caller takes its failure path.
std::optional<Base::Value> ReplyObject(const std::optional<std::string>& content) {
    if (!content || Base::IsBlank(*content)) {
        return std::nullopt;
    }
    Base::Value reply = PlainJSON::Deserialize(*content);
    return reply.IsMap() ? std::optional(std::move(reply)) : std::nullopt;
}

/// The reply's "error_code" as text; empty when there is none.
std::string ErrorCode(const Base::Value& reply) {
    const Base::Value* code = reply.Find("error_code");
    return code && !code->IsNull() ? Base::ToText(*code) : "";
}

/// A code of one character, such as "0", is no error.
bool IsError(const std::string& code) {
    return code.size() >= 2;
}

using CodeReply = SDKAuthImplement::CodeReply;

/// The verifications report only that the request went through; the caller reads the reply.
Http2::RequestCallBack VerifyAnswer(AuthCallBack callBack) {
    return [callBack](bool success, const std::string& message, const std::optional<std::string>& content) {
        Answer(callBack, success ? Code::AUTH_SUCCESS : Code::AUTH_UNKNOWN_ERROR, message, content.value_or(""));
    };
}

int64_t NumericAccountId() {
    return SDKContext::Instance().AuthResultInfo().account_id;
}

} // namespace

void SDKAuthImplement::RequestPhoneCode(const std::string& phone, AuthCallBack callBack) {
    SDKCore::NYXRequest(
        Server::Antiaddiction, "/sms/verification/code", HttpMethod::Post,
        {{"phone_number", phone}, {"game_name", Engine::Application::ProductName()}},
        [callBack](bool, const std::string& message, const std::optional<std::string>& content) {
            const std::string text = content.value_or("");
            const std::optional<Base::Value> reply = ReplyObject(content);
            if (!reply) {
                NYX_LOG("Fail Request Phone Verification Code while response dict invalid.message={0} data={1}",
                        message, text);
                return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, "response dict invalid. message=" + message, text);
            }
            try {
                switch (SDKAuthImplement::ReadCodeReply(*reply)) {
                case CodeReply::Sent:
                    return Answer(callBack, Code::AUTH_SUCCESS, message, text);
                case CodeReply::NoErrorCode:
                    NYX_LOG("Fail Request Phone Verification Code while not success. data={0}", text);
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, text);
                case CodeReply::Limit:
                    NYX_LOG("get phone code exceed limit. message = {0}, data = {1}", message, text);
                    return Answer(callBack, Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT,
                                  "get phone code exceed limit", text);
                case CodeReply::Failed:
                    NYX_LOG("Fail Request Phone Verification Code while response not succeed.message={0} data={1}",
                            message, text);
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, text);
                }
            } catch (const std::exception& error) {
                const std::string reason = Base::Describe(error);
                NYX_LOG("Fail Request Phone Verification Code while response dict invalid.message={0} {1}", reason,
                        text);
                Answer(callBack, Code::AUTH_UNKNOWN_ERROR, "response dict invalid. message=" + reason, "");
            }
        });
}

void SDKAuthImplement::VerifyPhoneCode(const std::string& phone, const std::string& code, AuthCallBack callBack) {
    SDKCore::NYXRequest(Server::Antiaddiction, "/sms/verify/verification/code", HttpMethod::Post,
                        {{"phone_number", phone}, {"verification_code", code}}, VerifyAnswer(std::move(callBack)));
}

void SDKAuthImplement::VerifyOneClickLoginToken(const std::string& token, AuthCallBack callBack) {
    SDKCore::NYXRequest(Server::Antiaddiction, "/verify/oneclicklogin/token", HttpMethod::Post, {{"token", token}},
                        VerifyAnswer(std::move(callBack)));
}

void SDKAuthImplement::GetMailboxCode(const std::optional<std::string>& mailAddress, AuthCallBack callback) {
    const Base::ValueMap form{{"email", mailAddress.value_or("")},
                              {"game_name", Engine::Application::ProductName()},
                              {"language", Foundation::LocaleLanguageCode()}};
    const std::string param = PlainJSON::Serialize(Base::Value(form));
    const auto record = [](const std::string& message) {
        Auth::Record(MailCodeAction, "AUTH_UNKNOWN_ERROR", message, "Email");
    };
    SDKCore::NYXAccountRequest(
        Server::Auth, "/email/verification/code", HttpMethod::Post, form,
        [callback, param, record](bool success, const std::string& message, const std::optional<std::string>& content) {
            const std::string text = content.value_or("");
            const std::optional<Base::Value> reply = ReplyObject(content);
            if (!reply) {
                NYX_LOG("Fail Request Mailbox Verification Code while response dict invalid.message={0} data={1}",
                        message, text);
                record(Base::Format("While response dict invalid.success={0} message={1} data={2} param={3}", success,
                                    message, text, param));
                return Answer(callback, Code::AUTH_UNKNOWN_ERROR, "response dict invalid. message=" + message, "");
            }
            try {
                switch (SDKAuthImplement::ReadCodeReply(*reply)) {
                case CodeReply::Sent:
                    return Answer(callback, Code::AUTH_SUCCESS, message, text);
                case CodeReply::NoErrorCode:
                    NYX_LOG("Fail Request Mailbox Verification Code while response not succeed.message={0} data={1}",
                            message, text);
                    record(Base::Format("While response not succeed.success={0} message={1} data={2} param={3}",
                                        success, message, text, param));
                    return Answer(callback, Code::AUTH_UNKNOWN_ERROR, message, text);
                case CodeReply::Limit:
                    NYX_LOG("get mailbox code exceed limit. message = {0}, data = {1}", message, text);
                    return Answer(callback, Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT,
                                  "get mailbox code exceed limit", text);
                case CodeReply::Failed:
                    NYX_LOG("Fail Request Mailbox Verification Code while response not succeed.message={0} data={1}",
                            message, text);
                    return Answer(callback, Code::AUTH_UNKNOWN_ERROR, message, text);
                }
            } catch (const std::exception& error) {
                const std::string reason = Base::Describe(error);
                NYX_LOG("Fail Request Mailbox Verification Code while code Cause Exception.message={0} data={1}",
                        reason, text);
                record(Base::Format("Request Mailbox Verification Code Cause Exception.success={0} message={1} "
                                    "data={2} param={3}",
                                    success, message, text, param));
                Answer(callback, Code::AUTH_UNKNOWN_ERROR,
                       "Request Mailbox Verification Code Cause Exception. e=" + reason, "");
            }
        });
}

void SDKAuthImplement::VerifyMailboxCode(const std::string& mailAddress, const std::string& code,
                                         AuthCallBack callback) {
    SDKCore::NYXRequest(Server::Auth, "/email/verify/verification/code", HttpMethod::Post,
                        {{"email", mailAddress}, {"verification_code", code}}, VerifyAnswer(std::move(callback)));
}

void SDKAuthImplement::AccountFind(AuthCallBack callBack) {
    const std::string accountId = SDKContext::Instance().AccountId();
    if (Base::IsBlank(accountId)) {
        NYX_LOG("Fail find account while Missing account id.");
        return Answer(callBack, Code::AUTH_MISSING_PARAMTERS, "Missing account id!", "");
    }
    SDKCore::NYXAccountRequest(
        Server::Auth, "/account/find", HttpMethod::Get, {{"account_id", accountId}},
        Auth::InSession(
            "AccountFind", callBack,
            [callBack](bool, const std::string& message, const std::optional<std::string>& content) {
                const std::vector<ChannelAccount> none;
                NYX_LOG("AccountFind jsonString = {0}", content.value_or(""));
                const std::optional<Base::Value> reply = ReplyObject(content);
                if (reply && IsError(ErrorCode(*reply))) {
                    const std::string code = ErrorCode(*reply);
                    NYX_LOG("Fail find account while response error code.errorCode={0} message={1}", code, message);
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                  Base::Format("Response error code.errorCode={0} message={1}", code, message),
                                  std::make_shared<std::vector<ChannelAccount>>());
                }
                const Base::Value* accounts = reply ? reply->Find("accounts") : nullptr;
                if (!accounts) {
                    const std::string reason = reply ? "no accounts" : "no reply object";
                    NYX_LOG("Exception find account e={0} message={1}", reason, message);
                    return Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                  Base::Format("Exception find account! e={0} message={1}", reason, message),
                                  std::make_shared<std::vector<ChannelAccount>>());
                }
                auto list = std::make_shared<std::vector<ChannelAccount>>();
                if (accounts->IsList()) {
                    std::ranges::transform(accounts->AsList(), std::back_inserter(*list), ChannelAccount::From);
                }
                Answer(callBack, Code::AUTH_SUCCESS, "Success!", std::move(list));
            }));
}

void SDKAuthImplement::FindAccount(AuthCallBack callBack) {
    const std::string accountId = SDKContext::Instance().AccountId();
    if (Base::IsBlank(accountId)) {
        NYX_LOG("Fail find account while Missing account id.");
        return Answer(callBack, Code::AUTH_MISSING_PARAMTERS, "Missing account id!", "");
    }
    SDKCore::NYXAccountRequest(
        Server::Auth, "/account/find", HttpMethod::Get, {{"account_id", accountId}},
        Auth::InSession(
            "FindAccount", callBack,
            [callBack](bool success, const std::string& message, const std::optional<std::string>& content) {
                NYX_LOG("AccountFind jsonString = {0}", content.value_or(""));
                const std::optional<Base::Value> reply = ReplyObject(content);
                if (!reply) {
                    // A request that failed found nothing: that is no success.
                    return Answer(callBack, success ? Code::AUTH_SUCCESS : Code::AUTH_UNKNOWN_ERROR,
                                  success ? "Success!" : message, std::make_shared<AccountInfo>());
                }
                try {
                    auto info = std::make_shared<AccountInfo>(AccountInfo::From(*reply));
                    if (const std::string code = ErrorCode(*reply); IsError(code)) {
                        NYX_LOG("Fail find account while response error code.errorCode={0} message={1}", code, message);
                        return Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                      Base::Format("Response error code.errorCode={0} message={1}", code, message),
                                      std::move(info));
                    }
                    Answer(callBack, Code::AUTH_SUCCESS, "Success!", std::move(info));
                } catch (const std::exception& error) {
                    NYX_LOG("Exception find account e={0} message={1}", Base::Describe(error), message);
                    Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                           Base::Format("Exception find account! e={0} message={1} data={2}", Base::Describe(error),
                                        message, content.value_or("")),
                           std::make_shared<AccountInfo>());
                }
            }));
}

EmulatorWhitelistCheckResult SDKAuthImplement::ParseEmulatorWhitelistCheckResult(const Base::Value* reply) {
    if (!reply || !reply->IsMap()) {
        return {};
    }
    EmulatorWhitelistCheckResult result = EmulatorWhitelistCheckResult::From(*reply);
    result.HitType = result.HitType.value_or("");
    return result;
}

void SDKAuthImplement::CheckEmulatorWhitelist(EmulatorWhitelistCallBack callBack) {
    const auto answer = [callBack](Code code, const std::string& message, const EmulatorWhitelistCheckResult& data) {
        if (callBack) {
            callBack(code, message, data);
        }
    };
    if (Base::IsBlank(SDKContext::Instance().AccountToken())) {
        NYX_LOG("CheckEmulatorWhitelist: missing account token.");
        return answer(Code::AUTH_MISSING_PARAMTERS, "Missing account token!", {});
    }
    SDKCore::NYXAccountRequest(
        Server::Auth, "/emulator/whitelist/check", HttpMethod::Get, {},
        [answer](bool success, const std::string& message, const std::optional<std::string>& content) {
            NYX_LOG("CheckEmulatorWhitelist finished success={0} message={1}", success, message);
            if (!success || !content || content->empty()) {
                return answer(Code::AUTH_UNKNOWN_ERROR, Base::IsBlank(message) ? "Request failed" : message, {});
            }
            try {
                const Base::Value reply = PlainJSON::Deserialize(*content);
                if (reply.IsMap()) {
                    if (const std::string code = ErrorCode(reply); IsError(code)) {
                        NYX_LOG("CheckEmulatorWhitelist error_code={0} message={1}", code, message);
                        return answer(Code::AUTH_UNKNOWN_ERROR,
                                      Base::Format("Response error_code={0} message={1}", code, message), {});
                    }
                }
                answer(Code::AUTH_SUCCESS, "Success!", ParseEmulatorWhitelistCheckResult(&reply));
            } catch (const std::exception& error) {
                NYX_LOG("Exception CheckEmulatorWhitelist e={0} message={1}", Base::Describe(error), message);
                answer(
                    Code::AUTH_UNKNOWN_ERROR,
                    Base::Format("Exception CheckEmulatorWhitelist! e={0} message={1}", Base::Describe(error), message),
                    {});
            }
        });
}

AntiAddictionInfo SDKAuthImplement::GetCertificationInfo() {
    return SDKContext::Instance().AuthResultInfo().GetAntiAddictionInfo();
}

void SDKAuthImplement::MakeCertification(const std::string& name, const std::string& idCard, AuthCallBack callBack) {
    // The form holds a legal name and an identity number, so it is never logged.
    SDKCore::NYXAccountRequest(
        Server::Antiaddiction, "/account/idcard/authentication", HttpMethod::Post,
        {{"id_name", name}, {"id_num", idCard}, {"account_id", NumericAccountId()}},
        // The result is this account's: written into another account's session it would certify that one.
        Auth::InSession("The real-name certification", callBack,
                        [callBack](bool, const std::string& message, const std::optional<std::string>& content) {
                            const std::optional<Base::Value> reply = ReplyObject(content);
                            if (!reply) {
                                NYX_LOG("Fail make certification while response dict invalid.message={0}", message);
                                return Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                              "response dict invalid. message=" + message, "");
                            }
                            if (const std::string code = ErrorCode(*reply); !code.empty()) {
                                NYX_LOG("Fail make certification while errorCode invalid.message={0} data={1}", message,
                                        content.value_or(""));
                                return code == "23102"
                                           ? Answer(callBack, Code::AUTH_AGE_UNDER_14, AgeUnder14Message, "")
                                           : Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                                    "ErrorCode invalid. message=" + message, "");
                            }
                            SDKAuthResultInfo& auth = SDKContext::Instance().AuthResultInfo();
                            try {
                                const Base::ValueMap& fields = reply->AsMap();
                                auth.anti_fail_count = Convert::ToInt32(fields.At("fail_count"));
                                auth.anti_status = Convert::ToInt32(fields.At("status"));
                                auth.anti_is_adult = Convert::ToBoolean(fields.At("is_adult"));
                                auth.anti_play_left_seconds = Convert::ToInt64(fields.At("play_left_seconds"));
                                auth.anti_play_end_at = Convert::ToInt64(fields.At("play_end_at"));
                                auth.anti_is_holiday = Convert::ToBoolean(fields.At("is_holiday"));
                                auth.anti_status_latest = Convert::ToInt32(fields.At("status_latest"));
                                auth.isPlayAllowTime = Convert::ToBoolean(fields.At("is_play_allow_time"));
                            } catch (const std::exception& error) {
                                NYX_LOG("Exception make certification.message={0} e={1} data={2}", message,
                                        Base::Describe(error), content.value_or(""));
                                return Answer(callBack, Code::AUTH_UNKNOWN_ERROR,
                                              Base::Format("Exception make Certification! message={0} e={1}", message,
                                                           Base::Describe(error)),
                                              "");
                            }
                            Answer(callBack, Code::AUTH_SUCCESS, "Success!",
                                   std::make_shared<AntiAddictionInfo>(GetCertificationInfo()));
                        }));
}

void SDKAuthImplement::GetRealNameInfo(AuthLoginCallBack callBack) {
    Base::ValueMap query;
    if (const int64_t id = NumericAccountId(); id != 0) {
        query.Set("account_id", id);
    }
    SDKCore::NYXAccountRequest(Server::Antiaddiction, "/account/idcard/authentication", HttpMethod::Get,
                               std::move(query),
                               Auth::InSession("The real-name lookup", callBack,
                                               [callBack](bool success, const std::string& message,
                                                          const std::optional<std::string>& content) {
                                                   Answer(callBack, success, message, content.value_or(""));
                                               }));
}

bool SDKAuthImplement::CheckCertificationStatus(Login::Platform /*platform*/,
                                                std::function<void(bool allowed)> callBack) {
    // The Android channel's proxy holds what the channel's configuration said at its Init; a build without it
    // needs no certification.
    const auto proxyWantsIt = [] {
        const Base::Value wanted = ReflectionUtils::Instance().ExecuteReflection(
            Login::Proxy::Proxies(), Login::Platform::Android, "NYX.AndroidLoginProxy", "IsNeedCertification");
        return wanted.IsBool() && wanted.AsBool();
    };
    const bool needed = CurrentPlatform == Login::Platform::Android && NyxSdk::GetChannelClassName() == "internal" &&
                        proxyWantsIt() && GetCertificationInfo().Status != CertifiedStatus::Certified;
    if (!needed) {
        callBack(true);
        return false;
    }
    InternalSDK::RealName([callBack](Code code, const std::string& msg, const Base::Value& data) {
        NYX_LOG("Finish callback android real name.code={0} msg={1} data={2}", code, msg, DataText(data));
        callBack(code == Code::AUTH_SUCCESS);
    });
    return true;
}

void SDKAuthImplement::GetUserInfoWithThirdChannel(Login::Platform platform, AuthCallBack callback,
                                                   const Base::Value& extension) {
    SDKLogin::GetUserInfoWithThirdChannel(
        platform,
        [callback](Login::ResultCode code, const std::string& msg, const Base::Value& data) {
            Answer(callback, code == Login::ResultCode::Error ? Code::AUTH_UNKNOWN_ERROR : Code::AUTH_SUCCESS, msg,
                   data);
        },
        extension);
}

SDKAuthImplement::CodeReply SDKAuthImplement::ReadCodeReply(const Base::Value& reply) {
    if (const Base::Value* success = reply.Find("success"); success && Convert::ToBoolean(*success)) {
        return CodeReply::Sent;
    }
    const Base::Value* code = reply.Find("error_code");
    if (!code || code->IsNull()) {
        return CodeReply::NoErrorCode;
    }
    return Convert::ToInt32(*code) == static_cast<int>(Code::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT)
               ? CodeReply::Limit
               : CodeReply::Failed;
}

} // namespace NYX
