// Verification of paid purchases with the pay service, and the re-sending of the caches.
#include "sdk/pay/SDKPayV3.h"

#include "base/text/Format.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/Codes.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/pay/PaySupport.h"

#include <mutex>
#include <set>

namespace NYX {
namespace {

using PaySupport::Collector;
using PaySupport::SdkClientId;
using PaySupport::Text;

using Provider = SDKPayV3Proxy::Provider;

constexpr const char* VerifyRoute = "/order/honour/ext";
constexpr const char* VerifyWithoutTokenRoute = "/order/honour/ext/without/paytoken";
constexpr size_t ShortestClientId = 6;

/// One verification: the paid purchase and its own count of requests, so that verifications running side by side
/// neither share a budget nor reset one another's.
struct VerifyContext {
    std::string Data;
    std::string Provider;
    OnNyxFinish<std::string> Callback;
    int32_t RetryCount = 0;
    std::string OrderID;
    BuyItemInfoPtr Info;
};
using Context = std::shared_ptr<VerifyContext>;

/// Whether the reply asks for the order's removal: "True", "true" or "1", as a text, a boolean or a whole number. A
/// fraction is no such flag, though the text form of 1.0 is "1", and neither is a number that could not be read, a list
/// or an object: the purchase is then kept, never consumed on a guess.
bool RemovalAsked(const Base::Value& answer) {
    const Base::ValueMap* members = PlainJSON::AsDictionary(answer);
    const Base::Value* flag = members ? members->Find("need_remove_order") : nullptr;
    if (flag && flag->IsBool()) {
        return flag->AsBool();
    }
    const std::optional<std::string> text = PlainJSON::GetTextOrWhole(answer, "need_remove_order");
    return text && (*text == "True" || *text == "true" || *text == "1");
}

/// The kept payments whose verification is running, by cache and order. Of this run only: an answer that comes after
/// its run has ended reaches no one, and the next run's start sends the payment again.
struct RunningVerifications {
    std::mutex Mutex;
    std::set<std::pair<std::string, std::string>> Orders;

    static RunningVerifications& OfRun() {
        static RunState<RunningVerifications> s_Running;
        return *s_Running;
    }
};

void Attempt(const Context& context, bool isRetry, const SDKPayV3::Headers& headers);

void Retry(const Context& context) {
    // A retry goes out at once, without the caller's extra headers.
    Attempt(context, true, {});
}

void OnHonourReply(const Context& context, bool success, const std::string& message,
                   const std::optional<std::string>& data) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayVerifyOrderCallback,
                              Base::Format("v_success: {0}, v_mesage: {1}, v_data: {2}", success, message, Text(data)),
                              context->Provider);
    if (!success) {
        Retry(context);
        return;
    }
    const std::string text = "Honour ext with order id.errorMsg=" + message;
    if (!SDKPayV3::HonourRemovesOrder(Text(data))) {
        context->Callback(true, Codes::CODE_FAIL, text, Text(data));
        return;
    }
    if (SDKPayV3Proxy* channel = SDKPayV3Proxy::P(context->Provider)) {
        channel->ConsumeProduct(context->Info->CPProduct, context->OrderID, Base::Value(context->Data));
    }
    context->Callback(true, Codes::CODE_SUCCEED, text, Text(data));
}

void OnVerifyReply(const Context& context, bool success, const std::string& message,
                   const std::optional<std::string>& data) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayVerifyOrderCallback,
                              Base::Format("v_success: {0}, v_mesage: {1}, v_data: {2}", success, message, Text(data)),
                              context->Provider);
    if (!success) {
        Collector().UploadCallback(UploadLogUtil::CN_VERIFY_ORDER_FAILED, "-1", message.empty() ? Text(data) : message,
                                   context->Provider, MaskSecrets(context->Data));
        Retry(context);
        return;
    }
    Collector().UploadCallback(
        UploadLogUtil::CN_FINISH_VERIFY_ORDER, "0",
        Base::Format("Finish verify order.isRetry={0} provider={1} retryCount={2} v_mesage: {3}, v_data: {4} data: {5}",
                     context->RetryCount > 0, context->Provider, context->RetryCount, message, Text(data),
                     MaskSecrets(context->Data)),
        context->Provider, MaskSecrets(context->Data));
    const SDKPayV3::VerifyOutcome outcome = SDKPayV3::ReadVerifyReply(Text(data));
    SDKPayV3Proxy* channel = SDKPayV3Proxy::P(context->Provider);
    const Base::Value order(context->Data);
    if (outcome == SDKPayV3::VerifyOutcome::Retry) {
        Retry(context);
    } else if (outcome == SDKPayV3::VerifyOutcome::Consume) {
        if (channel) {
            channel->VerifySuccess(context->Info->CPProduct, context->OrderID, order);
            channel->ConsumeProduct(context->Info->CPProduct, context->OrderID, order);
        }
        context->Callback(true, Codes::CODE_SUCCEED, message, context->Data);
    } else if (outcome == SDKPayV3::VerifyOutcome::Delivered) {
        SDKPayV3::ExceptionUpload(context->Provider, context->Data, nullptr);
        if (channel) {
            channel->VerifySuccess(context->Info->CPProduct, context->OrderID, order);
        }
        context->Callback(true, Codes::CODE_SUCCEED, message, context->Data);
    } else {
        context->Callback(true, Codes::CODE_FAIL, message, context->Data);
    }
}

void Send(const Context& context, bool isRetry, const SDKPayV3::Headers& headers) {
    const Base::Value order = PlainJSON::Deserialize(context->Data);
    // An order id that did not read is refused here, before either route sends it.
    context->OrderID = PlainJSON::GetId(order, "order_id");
    const std::string productId = PlainJSON::SafeGetString(order, "product_id");
    const std::optional<Base::ValueMap> stored = SDKPayV3::GetOrderInfoFromList(context->OrderID);
    context->Info = BuyItemInfo::DictToBuyItemInfo(stored ? &*stored : nullptr);
    BuyItemInfo& info = *context->Info;

    if (info.PayToken.empty() &&
        (context->Provider == Provider::GOOGLE_PAY || context->Provider == Provider::GOOGLE_CHANNEL_PAY)) {
        SDKPayV3::HonourExtWithOrderId(
            context->Provider, context->OrderID, SDKPayV3::CreateIapInfo(context->Data),
            [context](bool success, const std::string& message, const std::optional<std::string>& data) {
                OnHonourReply(context, success, message, data);
            },
            headers);
        return;
    }

    // An order no longer in the list names no provider: the verifying channel makes its payload then.
    const std::string& payloadProvider = info.Provider.empty() ? context->Provider : info.Provider;
    SDKPayV3Proxy* payloadChannel = SDKPayV3Proxy::P(payloadProvider);
    const std::string payload = payloadChannel ? payloadChannel->CreatePayload(info, context->Data) : std::string();
    if (info.ClientID.size() < ShortestClientId) {
        info.ClientID = SdkClientId();
    }
    if (info.CPProduct.empty()) {
        info.CPProduct = productId;
    }
    if (info.ProductID.empty()) {
        info.ProductID = productId;
    }
    if (info.Quantity.empty()) {
        info.Quantity = "1";
    }
    Collector().UploadCallback(UploadLogUtil::CN_VERIFY_ORDER, "0",
                               Base::Format("start verify order.isRetry={0} provider={1} retryCount={2}.data: {3}",
                                            isRetry, context->Provider, context->RetryCount,
                                            MaskSecrets(context->Data)),
                               context->Provider, MaskSecrets(context->Data));
    const std::string realProvider =
        context->Provider == Provider::ANDROID ? NyxSdk::GetProviderFromCcn().value_or("") : context->Provider;
    SDKPayV3::VerifyOrder(
        info.ClientID, realProvider, info.PayToken, info.ProductID, info.Quantity, payload, info.CPProduct,
        [context](bool success, const std::string& message, const std::optional<std::string>& data) {
            OnVerifyReply(context, success, message, data);
        },
        info.ExtensionInfo, headers);
}

void Attempt(const Context& context, bool isRetry, const SDKPayV3::Headers& headers) {
    const std::string masked = MaskSecrets(context->Data);
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayVerifyOrder, Base::Format("isRetry:{0} data: {1}", isRetry, masked),
                              context->Provider);
    context->RetryCount = isRetry ? context->RetryCount + 1 : 0;
    Collector().UploadCallback(
        UploadLogUtil::CN_PREPARE_VERIFY_ORDER, "0",
        Base::Format("prepare start verify order.isRetry={0} provider={1} retryCount={2}.data: {3}", isRetry,
                     context->Provider, context->RetryCount, masked),
        context->Provider, masked);
    if (context->RetryCount >= SDKPayV3::VERIFY_ORDER_RETRY_MAX) {
        const std::string message = Base::Format("Retry count maxed. isRetry={0} verifyOrderRetryCount={1} data={2}",
                                                 isRetry, context->RetryCount, context->Data);
        NYX_LOG(message);
        context->Callback(false, Codes::CODE_TIMEOUT, message, {});
        return;
    }
    try {
        Send(context, isRetry, headers);
    } catch (const std::exception& error) {
        Collector().UploadCallback(UploadLogUtil::CN_VERIFY_ORDER_FAILED, "-2", error.what(), context->Provider,
                                   masked);
        context->Callback(true, Codes::CODE_EXCEPTION,
                          Base::Format("Exception verify order.e={0} isRetry={1} provider={2} retryCount={3} data={4}",
                                       error.what(), isRetry, context->Provider, context->RetryCount, context->Data),
                          {});
    }
}

} // namespace

void SDKPayV3::HandleVerifyOrder(const std::string& data, const std::string& provider,
                                 OnNyxFinish<std::string> callback, const Headers& headers) {
    auto context = std::make_shared<VerifyContext>();
    context->Data = data;
    context->Provider = provider;
    context->Callback = AnswerOnce(std::move(callback), "HandleVerifyOrder");
    Attempt(context, false, headers);
}

void SDKPayV3::VerifyOrder(const std::string& ClientID, const std::string& Provider, const std::string& PayToken,
                           const std::string& ProductID, const std::string& Quantity, const std::string& Payload,
                           const std::string& CPProduct, SDKPayV3CallBack CallBack, const std::string& ExtensionInfo,
                           const Headers& headers) {
    Base::ValueMap params{{"client_id", ClientID},     {"provider", Provider}, {"pay_token", PayToken},
                          {"product_id", ProductID},   {"quantity", Quantity}, {"cp_product", CPProduct},
                          {"ext_info", ExtensionInfo}, {"payload", Payload}};
    if (auto* hook = dynamic_cast<IBeforeVerifyOrder*>(SDKPayV3Proxy::P(Provider))) {
        hook->BeforeVerifyOrder(VerifyRoute, params);
    }
    Post(VerifyRoute, std::move(params), std::move(CallBack), headers);
}

void SDKPayV3::HonourExtWithOrderId(const std::string& provider, const std::string& orderId, const std::string& iapInfo,
                                    SDKPayV3CallBack callBack, const Headers& headers) {
    Base::ValueMap params{{"provider", provider}, {"order_id", orderId}, {"iap_info", iapInfo}};
    if (auto* hook = dynamic_cast<IBeforeVerifyOrder*>(SDKPayV3Proxy::P(provider))) {
        hook->BeforeVerifyOrder(VerifyWithoutTokenRoute, params);
    }
    Post(VerifyWithoutTokenRoute, std::move(params), std::move(callBack), headers);
}

bool SDKPayV3::VerifyKeptPayment(const std::string& localOrderFilePath, const std::string& data,
                                 const std::string& provider) {
    std::string orderId;
    try {
        orderId = PlainJSON::GetId(PlainJSON::Deserialize(data), "order_id");
    } catch (const std::exception&) {
        // An id that does not read names no order: the verification refuses it at once.
    }
    if (orderId.empty()) {
        HandleVerifyOrder(data, provider, nullptr);
        return true;
    }
    auto key = std::make_pair(localOrderFilePath, orderId);
    {
        RunningVerifications& running = RunningVerifications::OfRun();
        const std::lock_guard lock(running.Mutex);
        if (!running.Orders.insert(key).second) {
            NYX_LOG("A kept payment's verification is running still; not sent again.{0} {1}", provider, orderId);
            return false;
        }
    }
    // An answer that comes after its run has ended must not free the order in the next run's list.
    HandleVerifyOrder(
        data, provider,
        [key = std::move(key), run = RunTicket::Current()](bool, int, const std::string&, const std::string&) {
            if (run.Ended()) {
                return;
            }
            RunningVerifications& running = RunningVerifications::OfRun();
            const std::lock_guard lock(running.Mutex);
            running.Orders.erase(key);
        });
    return true;
}

void SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(const std::string& localOrderFilePath,
                                                       const std::string& provider) {
    NYX_LOG("QueryCacheCompletePaymentAndVerifyOrder...p: " + provider);
    const std::optional<PaymentRecords> records = DeserializeObject(localOrderFilePath);
    if (!records || records->empty()) {
        return;
    }
    NYX_LOG("QueryCacheCompletePaymentAndVerifyOrder...size: {0}", records->size());
    for (const PaymentRecord& record : *records) {
        VerifyKeptPayment(localOrderFilePath, PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record)), provider);
    }
}

SDKPayV3::VerifyOutcome SDKPayV3::ReadVerifyReply(std::string_view reply) {
    const Base::Value answer = PlainJSON::Deserialize(reply);
    const std::optional<std::string> code = PlainJSON::GetTextOrWhole(answer, "error_code");
    if (!code) {
        // A code that cannot be read is a reply not understood: the purchase is kept for a later verification, as
        // for any garbled reply, never consumed on a guess.
        return VerifyOutcome::Refused;
    }
    const std::string& errorCode = *code;
    if (errorCode == "5004") {
        return VerifyOutcome::Retry;
    }
    if (errorCode == "0" || RemovalAsked(answer)) {
        return VerifyOutcome::Consume;
    }
    return errorCode == "5017" ? VerifyOutcome::Delivered : VerifyOutcome::Refused;
}

bool SDKPayV3::HonourRemovesOrder(std::string_view reply) {
    return RemovalAsked(PlainJSON::Deserialize(reply));
}

} // namespace NYX
