#include "base/Exception.h"
#include "sdk/account/AuthSupport.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/NumberVerifier.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/login/WechatApp.h"
#include "sdk/core/util/ReflectionUtils.h"

namespace NYX {
namespace {

using Login::Platform;

constexpr const char* NoOneClick = "NONE one click login platform registered.";

std::shared_ptr<Login::NumberVerifier> OneClick() {
    return std::dynamic_pointer_cast<Login::NumberVerifier>(Login::Proxy::P(Platform::OneClickLogin));
}

/// A device query of the operator SDK, by the name it is registered under; null when no proxy answers.
Base::Value AskOneClick(std::string_view operation) {
    return ReflectionUtils::Instance().ExecuteReflection(Login::Proxy::Proxies(), Platform::OneClickLogin,
                                                         "NYX.OneClickLogin", operation);
}

bool AskOneClickFlag(std::string_view operation) {
    const Base::Value answer = AskOneClick(operation);
    return answer.IsBool() && answer.AsBool();
}

std::optional<std::string> AskOneClickText(std::string_view operation) {
    const Base::Value answer = AskOneClick(operation);
    return answer.IsText() ? std::optional<std::string>(answer.AsText()) : std::nullopt;
}

} // namespace

bool SDKAuthImplement::IsWechatAppInstalled() const {
    const auto wechat = std::dynamic_pointer_cast<Login::WechatApp>(Login::Proxy::P(Platform::OpenWeixin));
    if (!wechat) {
        return false;
    }
    try {
        return wechat->IsWechatAppInstalled();
    } catch (const std::exception& error) {
        NYX_LOG("Exception check IsWechatAppInstalled.e=" + Base::Describe(error));
        return false;
    }
}

void SDKAuthImplement::VerifySelfNumberToken(int timeout, Login::LoginCallBack cb) const {
    if (const auto oneClick = OneClick()) {
        return oneClick->VerifySelfNumberToken(timeout, std::move(cb));
    }
    if (cb) {
        cb(Login::ResultCode::Error, NoOneClick, {});
    }
}

void SDKAuthImplement::HideLoginLoading() const {
    (void)AskOneClick("HideLoginLoading");
}

void SDKAuthImplement::CancelLogin(bool anim, Login::LoginCallBack cb) const {
    if (const auto oneClick = OneClick()) {
        return oneClick->CancelLogin(anim, std::move(cb));
    }
    if (cb) {
        cb(Login::ResultCode::Error, NoOneClick, {});
    }
}

bool SDKAuthImplement::IsInsertedSimCard() const {
    return AskOneClickFlag("IsInsertedSimCard");
}

std::optional<std::string> SDKAuthImplement::GetCurrentCarrierName() const {
    return AskOneClickText("GetCurrentCarrierName");
}

std::optional<std::string> SDKAuthImplement::GetCurrentMobileNetworkName() const {
    return AskOneClickText("GetCurrentMobileNetworkName");
}

bool SDKAuthImplement::IsDeviceCellularDataEnable() const {
    return AskOneClickFlag("IsDeviceCellularDataEnable");
}

bool SDKAuth::IsWechatAppInstalled() {
    return SDKAuthImplement::Instance().IsWechatAppInstalled();
}

void SDKAuth::VerifySelfNumberToken(int timeout, Login::LoginCallBack cb) {
    SDKAuthImplement::Instance().VerifySelfNumberToken(timeout, std::move(cb));
}

void SDKAuth::HideLoginLoading() {
    SDKAuthImplement::Instance().HideLoginLoading();
}

void SDKAuth::CancelLogin(bool anim, Login::LoginCallBack cb) {
    SDKAuthImplement::Instance().CancelLogin(anim, std::move(cb));
}

bool SDKAuth::IsInsertedSimCard() {
    return SDKAuthImplement::Instance().IsInsertedSimCard();
}

bool SDKAuth::IsDeviceCellularDataEnable() {
    return SDKAuthImplement::Instance().IsDeviceCellularDataEnable();
}

std::optional<std::string> SDKAuth::GetCurrentCarrierName() {
    return SDKAuthImplement::Instance().GetCurrentCarrierName();
}

std::optional<std::string> SDKAuth::GetCurrentMobileNetworkName() {
    return SDKAuthImplement::Instance().GetCurrentMobileNetworkName();
}

bool SDKAuth::CheckLocalPhoneData() {
    return Auth::SavedByChannel("NYX.PhoneLoginProxy", "CheckPassWordIsSaved");
}

bool SDKAuth::CheckLocalMailboxData() {
    return Auth::SavedByChannel("NYX.MailboxLoginProxy", "IsMailboxPasswordSaved");
}

} // namespace NYX
