#include "base/Exception.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/OneClickLogin.h"
#include "sdk/login/PhoneLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"

namespace NYX {
namespace {

using Login::Platform;

constexpr const char* NoOneClick = "NONE one click login platform registered.";

std::shared_ptr<OneClickLogin> OneClick() {
    return std::dynamic_pointer_cast<OneClickLogin>(Login::Proxy::P(Platform::OneClickLogin));
}

} // namespace

bool SDKAuthImplement::IsWechatAppInstalled() const {
    const auto wechat = std::dynamic_pointer_cast<WechatLoginProxy>(Login::Proxy::P(Platform::OpenWeixin));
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
    if (const auto oneClick = OneClick()) {
        oneClick->HideLoginLoading();
    }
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
    const auto oneClick = OneClick();
    return oneClick && oneClick->IsInsertedSimCard();
}

std::optional<std::string> SDKAuthImplement::GetCurrentCarrierName() const {
    const auto oneClick = OneClick();
    return oneClick ? oneClick->GetCurrentCarrierName() : std::nullopt;
}

std::optional<std::string> SDKAuthImplement::GetCurrentMobileNetworkName() const {
    const auto oneClick = OneClick();
    return oneClick ? oneClick->GetCurrentMobileNetworkName() : std::nullopt;
}

bool SDKAuthImplement::IsDeviceCellularDataEnable() const {
    const auto oneClick = OneClick();
    return oneClick && oneClick->IsDeviceCellularDataEnable();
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
    return PhoneLoginProxy::CheckPassWordIsSaved();
}

bool SDKAuth::CheckLocalMailboxData() {
    return MailboxLoginProxy::IsMailboxPasswordSaved();
}

} // namespace NYX
