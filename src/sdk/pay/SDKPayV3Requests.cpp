// The pay server's requests, the country code, the channel's extra order information and the payment reports.
#include "sdk/pay/SDKPayV3.h"

#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/foundation/HostAddress.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/pay/PaySupport.h"
#include "sdk/pay/web/AggregatePay.h"

namespace NYX {
namespace {

using PaySupport::SdkClientId;

using Code = SDKPayV3ErrorCode;

SDKPayV3::SDKPayV3CallBack Forwarder(SDKPayV3::SDKPayV3CallBack callBack) {
    return [callBack = std::move(callBack)](bool success, const std::string& message,
                                            const std::optional<std::string>& data) {
        AnswerIfAny(callBack, success, message, data);
    };
}

/// Percent-encodes what could end the value or add a parameter; an IPv4 or IPv6 address stays as it is.
std::string EscapeAddress(std::string_view address) {
    return Base::Url::Escape(address, {.Kept = "-._~:"});
}

std::string ToBase64WithoutPadding(std::string_view text) {
    return std::string(Base::TrimEnd(Base::ToBase64(Base::AsBytes(text)), "="));
}

/// A text of the parsed JSON object, or empty.
std::string MemberText(const Base::Value& object, std::string_view key) {
    return PlainJSON::SafeGetString(object, key);
}

} // namespace

void SDKPayV3::Get(const std::string& Path, Base::ValueMap param, SDKPayV3CallBack CallBack) {
    SDKCore::NYXCharacterRequest(ServerName, Path, SDKCore::Method::Get, std::move(param),
                                 Forwarder(std::move(CallBack)));
}

void SDKPayV3::Post(const std::string& path, Base::ValueMap param, SDKPayV3CallBack callBack, const Headers& headers) {
    SDKCore::NYXCharacterRequest(ServerName, path, SDKCore::Method::Post, std::move(param),
                                 Forwarder(std::move(callBack)), headers);
}

void SDKPayV3::ExceptionUpload(const std::string& Provider, const std::string& ExceptionPayload,
                               SDKPayV3CallBack CallBack) {
    Post("/order/exception/upload", {{"provider", Provider}, {"exception_payload", ExceptionPayload}},
         std::move(CallBack));
}

void SDKPayV3::RequestLog(Base::ValueMap param) {
    Post("/order/payment/state/upload", std::move(param), nullptr);
}

Base::Task<std::string> SDKPayV3::CreateChannelExtInfo(std::string provider, std::string urlScheme,
                                                       std::string countryCode, std::string h5ReturnUrl) {
    if (provider == SDKPayV3Proxy::Provider::CATAPPULT) {
        co_return PlainJSON::Serialize(Base::ValueMap{{"bundle_id", CommonUtil::GetBundleId()}});
    }
    if (provider != SDKPayV3Proxy::Provider::AGGREGATE) {
        co_return std::string();
    }
    std::string returnUrl(Base::Trim(h5ReturnUrl));
    if (Base::IsBlank(returnUrl)) {
        returnUrl = PayConfig::PayH5ReturnUrl();
    }
    std::string country = Base::IsBlank(countryCode) ? co_await GetCountryCodeViaIP() : countryCode;
    std::string inner =
        PlainJSON::Serialize(Base::ValueMap{{"lang", AggregatePay::GetCurrentLanguage()}, {"url_scheme", urlScheme}});
    if (!Base::IsBlank(inner)) {
        inner = ToBase64WithoutPadding(inner);
    }
    if (!returnUrl.ends_with('/')) {
        returnUrl += '/';
    }
    const std::shared_ptr<AuthAccountInfo> account = SDKAuth::AuthResultInfo;
    co_return PlainJSON::Serialize(Base::ValueMap{
        {"return_url", returnUrl + inner},
        {"country_code", country},
        {"account_email", account ? account->account_email : std::string()},
        {"acc_create_at", account ? account->acc_create_at : std::string()},
        {"account_phone", account ? account->GetAccountPhoneNumber().value_or("") : std::string()},
    });
}

Base::Task<std::string> SDKPayV3::GetConfigUrl() {
    // The address comes from a plain-HTTP page: encoded, it cannot add parameters. The client id goes as it is.
    const std::string ip = EscapeAddress(co_await CommonUtil::GetCommunalIP());
    co_return Names::SharedInstance().GetServerUrl(Names::ServerName::Auth) + "/ipinfo?client_id=" + SdkClientId() +
        "&ip=" + ip;
}

Base::Task<std::string> SDKPayV3::GetCountryCodeViaIP() {
    if (std::string locale = Foundation::LocaleCountryCode(); !Base::IsBlank(locale)) {
        GlobalUtil::ExtraCountryCode = locale;
        co_return locale;
    }
    // Either lookup may answer after a quit: the ended run's then asks nothing more and stores nothing for the next.
    const RunTicket run = RunTicket::Current();
    const std::string url = co_await GetConfigUrl();
    if (run.Drops("The public address of a country lookup")) {
        co_return std::string();
    }
    const auto request =
        Engine::WebRequest::Create({.Url = url, .Timeout = SDKSettings::Current().CountryLookupTimeout()});
    co_await request->Send();
    if (run.Drops("A country lookup")) {
        co_return std::string();
    }
    // A failed lookup has no reply to read: it reads as an empty one.
    const std::optional<std::string> body =
        request->Succeeded() ? std::optional<std::string>(request->Text()) : std::nullopt;
    std::string country = DealWithResult(body).value_or("");
    GlobalUtil::ExtraCountryCode = country;
    co_return country;
}

std::optional<std::string> SDKPayV3::DealWithResult(const std::optional<std::string>& jsonString) {
    const Base::Value reply = jsonString ? PlainJSON::Deserialize(*jsonString) : Base::Value();
    if (!reply.IsMap() || reply.AsMap().empty() || reply.AsMap().Contains("error_code")) {
        return std::string();
    }
    const Base::Value* country = reply.AsMap().Find("country_code");
    if (!country) {
        return std::string();
    }
    return country->IsText() ? std::optional(country->AsText()) : std::nullopt;
}

void SDKPayV3::SendPayLog(SDKPayV3ErrorCode error, const std::string& platform, const std::string& orderId,
                          const Base::Value& thirdData) {
    try {
        const SDKPayLogStatus status = error == Code::IAS_SUCCESS                   ? SDKPayLogStatus::PaySuccess
                                       : error == Code::IAS_ERROR_PAYMENT_IS_CANCEL ? SDKPayLogStatus::PayCancel
                                                                                    : SDKPayLogStatus::PayFailed;
        const std::string payStatus = std::to_string(static_cast<int32_t>(status));
        const auto report = [&](const std::string& clientOrderId, const std::string& channelOrderId,
                                const std::optional<std::string>& localTime, bool nonePayResult,
                                const std::string& callbackTime) {
            Base::ValueMap param{
                {"pay_status", payStatus}, {"client_order_id", clientOrderId}, {"channel_order_id", channelOrderId}};
            if (localTime) {
                param.Set("local_time", *localTime);
            }
            if (nonePayResult) {
                param.Set("none_pay_result", true);
            }
            RequestLog(std::move(param));
            UploadPaySuccessLog(error, platform, clientOrderId, channelOrderId, callbackTime);
        };
        if (platform == SDKPayV3Proxy::Provider::IOS) {
            const Base::Value third = PlainJSON::Deserialize(Base::ToText(thirdData));
            const std::string callbackTime = MemberText(third, "callback_time");
            report(orderId, MemberText(third, "transaction_id"), callbackTime, false, callbackTime);
        } else if (platform == SDKPayV3Proxy::Provider::GOOGLE_PAY) {
            const bool records = thirdData.IsList() && !thirdData.AsList().empty();
            if (!records) {
                if (!orderId.empty()) {
                    report(orderId, "", std::nullopt, true, "");
                }
                return;
            }
            std::string clientOrderId;
            for (const Base::Value& record : thirdData.AsList()) {
                const std::string channelOrderId =
                    MemberText(PlainJSON::Deserialize(MemberText(record, "iap_data")), "orderId");
                if (std::string id = MemberText(record, "order_id"); !id.empty()) {
                    clientOrderId = std::move(id);
                }
                if (!clientOrderId.empty()) {
                    report(clientOrderId, channelOrderId, std::nullopt, false, "");
                }
            }
        } else if (platform == SDKPayV3Proxy::Provider::HMS) {
            const Base::Value third = PlainJSON::Deserialize(Base::ToText(thirdData));
            const Base::Value purchase = PlainJSON::Deserialize(MemberText(third, "in_app_purchase_data"));
            report(orderId, MemberText(purchase, "orderId"), std::nullopt, false, "");
        }
    } catch (const std::exception& failure) {
        NYX_LOG("Exception send pay log.e=" + std::string(failure.what()));
    }
}

void SDKPayV3::UploadPaySuccessLog(SDKPayV3ErrorCode error, const std::string& platform,
                                   const std::string& platformOrderID, const std::string& thirdOrderID,
                                   const std::string& callbackTime) {
    if (error != Code::IAS_SUCCESS) {
        return;
    }
    try {
        Base::ValueMap record{
            {"platform", platform}, {"platformOrderID", platformOrderID}, {"thirdOrderID", thirdOrderID}};
        if (!Base::IsBlank(callbackTime)) {
            record.Set("callbackTime", callbackTime);
        }
        UploadLogUtil::Instance().UploadCallback(UploadLogUtil::CN_PAY_SUCCESS, CodeName(error),
                                                 PlainJSON::Serialize(record), platform);
    } catch (const std::exception& failure) {
        NYX_LOG("Exception upload pay success log.e=" + std::string(failure.what()));
    }
}

} // namespace NYX
