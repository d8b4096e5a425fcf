// The Play store channel's listeners, purchase results and cache of paid purchases.
#include "sdk/pay/google/SDKPayGplayListeners.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/util/TextCodecs.h"
#include "sdk/pay/PurchaseHeartBeat.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/google/GooglePay.h"

#include <algorithm>

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;
using Java::Object;

constexpr const char* GoogleSdkCallback = "GoogleSDKCallback";
constexpr const char* HeartBeatCallFrom = "HeartBeatCallback";
constexpr PurchaseHeartBeat HeartBeat{SDKPayGplayProxy::timerId, SDKPayGplayProxy::heartBeatInterval, "google", "GP",
                                      "GPay"};

std::string CachePath() {
    return GlobalUtil::sGplayCompletePaymentPath();
}

struct BillingResult {
    int32_t Code = 0;
    std::string Debug;
};

BillingResult Read(const Object& billingResult) {
    return {billingResult.Call<int32_t>("getResponseCode"), billingResult.Call<std::string>("getDebugMessage")};
}

std::string TextOf(const Base::Value& value) {
    return value.IsNull() ? std::string() : Base::ToText(value);
}

Base::Value ToValue(const PaymentRecords& records) {
    Base::ValueList list;
    for (const PaymentRecord& record : records) {
        list.emplace_back(*CommonUtil::DictStr2Obj(&record));
    }
    return Base::Value(std::move(list));
}

Base::ValueMap ToMap(const PaymentRecord& record) {
    return *CommonUtil::DictStr2Obj(&record);
}

void ReportResponse(const char* action, const char* name, const Object& billingResult) {
    // Read here, on the library's thread; reported from the main thread.
    if (!billingResult) {
        NYX_LOG(Base::Format("NYX<=GPay {0} billingResult is null", name));
        return;
    }
    try {
        const BillingResult result = Read(billingResult);
        NyxThreadMgr::RunInMainThread([action, name, result] {
            NYX_LOG(Base::Format("NYX=>GPay {0} responseCode={1}, debugMessage={2}", name, result.Code, result.Debug));
            if (result.Code != BillingResponseCode::OK) {
                UploadLogUtil::Instance().UploadCallback(action, std::to_string(result.Code), result.Debug,
                                                         SDKPayV3Proxy::Provider::GOOGLE_PAY);
            }
        });
    } catch (const std::exception&) {
        // Nothing is retried on a consume or acknowledge answer; the next confirmation repeats the call.
    }
}

} // namespace

SDKPayGplayProxy::Listeners::Listeners() {
    m_PurchasesUpdated =
        Java::Listener("com.android.billingclient.api.PurchasesUpdatedListener", "onPurchasesUpdated",
                       [](const Object& billingResult, const Object& purchases) {
                           if (SDKPayGplayProxy* channel = Channel()) {
                               channel->_isEnterForegroundOnPurchaseUpdated = true;
                           }
                           try {
                               const BillingResult result = Read(billingResult);
                               std::optional<StorePurchases> read = ReadPurchases(purchases);
                               OnMain([result, read = std::move(read)](SDKPayGplayProxy& channel) {
                                   channel.OnPurchasesUpdated(result.Code, result.Debug, read, false);
                               });
                           } catch (const std::exception& error) {
                               OnMain([text = Base::Describe(error)](SDKPayGplayProxy& channel) {
                                   NYX_LOG("NYX=>GPay PurchasesUpdatedListener e:" + text);
                                   channel.AnswerBuy(Code::IAS_ERROR_UNKNOWN_ERROR, text, Base::Value());
                               });
                           }
                       });

    auto state = std::make_shared<Java::Proxy>("com.android.billingclient.api.BillingClientStateListener");
    state->On("onBillingSetupFinished", [](const Object& billingResult) {
        BillingResult result{BillingResponseCode::ERROR, "The billing result could not be read."};
        try {
            result = Read(billingResult);
        } catch (const std::exception& error) {
            result.Debug = Base::Describe(error);
        }
        OnMain([result](SDKPayGplayProxy& channel) { channel.OnBillingSetupFinished(result.Code, result.Debug); });
    });
    state->On("onBillingServiceDisconnected",
              [] { OnMain([](SDKPayGplayProxy& channel) { channel.OnBillingServiceDisconnected(); }); });
    m_BillingClientState = state;

    m_ConsumeResponse = Java::Listener("com.android.billingclient.api.ConsumeResponseListener", "onConsumeResponse",
                                       [](const Object& billingResult, const Base::Value& /*purchaseToken*/) {
                                           ReportResponse("channel_consume", "onConsumeResponse", billingResult);
                                       });
    m_AcknowledgeResponse =
        Java::Listener("com.android.billingclient.api.AcknowledgePurchaseResponseListener",
                       "onAcknowledgePurchaseResponse", [](const Object& billingResult) {
                           ReportResponse("channel_acknowledge", "onAcknowledgePurchaseResponse", billingResult);
                       });
}

Object SDKPayGplayProxy::Listeners::ProductDetails(bool isReplay) {
    return Java::Listener(
        "com.android.billingclient.api.ProductDetailsResponseListener", "onProductDetailsResponse",
        [isReplay](const Object& billingResult, const Object& productDetailsList) {
            ProductDetailsAnswer answer;
            answer.IsReplay = isReplay;
            try {
                const BillingResult result = Read(billingResult);
                answer.Code = result.Code;
                answer.Debug = result.Debug;
                if (answer.Code == BillingResponseCode::OK) {
                    // An absent list reads as an empty one.
                    const int32_t size = productDetailsList ? productDetailsList.Call<int32_t>("size") : 0;
                    for (int32_t i = 0; i < size; ++i) {
                        const auto details = productDetailsList.Call<Object>("get", i);
                        ProductDetailsAnswer::Product product;
                        product.ProductId = TextOf(details.Call<Base::Value>("getProductId"));
                        if (const auto offer = details.Call<Object>("getOneTimePurchaseOfferDetails")) {
                            product.HasOffer = true;
                            product.FormattedPrice = TextOf(offer.Call<Base::Value>("getFormattedPrice"));
                            product.Currency = TextOf(offer.Call<Base::Value>("getPriceCurrencyCode"));
                        }
                        answer.Products.push_back(std::move(product));
                    }
                    answer.List = productDetailsList;
                }
            } catch (const std::exception& error) {
                answer.Error = Base::Describe(error);
            }
            OnMain(
                [answer = std::move(answer)](SDKPayGplayProxy& channel) { channel.OnProductDetailsResponse(answer); });
        });
}

Object SDKPayGplayProxy::Listeners::PurchasesResponse(std::string productType) {
    return Java::Listener(
        "com.android.billingclient.api.PurchasesResponseListener", "onQueryPurchasesResponse",
        [productType = std::move(productType)](const Object& billingResult, const Object& purchaseList) {
            try {
                const BillingResult result = Read(billingResult);
                NYX_LOG("NYX=>GPay QueryPurchase {0}, Google responseCode:{1}, debugMessage:{2}", productType,
                        result.Code, result.Debug);
                if (result.Code != BillingResponseCode::OK) {
                    return;
                }
                std::optional<StorePurchases> read = ReadPurchases(purchaseList);
                const size_t size = read ? read->size() : 0;
                NYX_LOG("NYX=>GPay onQueryPurchasesResponse {0} success size:{1}", productType, size);
                if (size == 0) {
                    return;
                }
                // The owned purchases go the way of a fresh report.
                if (SDKPayGplayProxy* channel = Channel()) {
                    channel->_isEnterForegroundOnPurchaseUpdated = true;
                }
                OnMain([result, read = std::move(read)](SDKPayGplayProxy& channel) {
                    channel.OnPurchasesUpdated(result.Code, result.Debug, read, true);
                });
            } catch (const std::exception& error) {
                NYX_LOG("NYX=>GPay onQueryPurchasesResponse e:" + Base::Describe(error));
            }
        });
}

std::optional<SDKPayGplayProxy::StorePurchases> SDKPayGplayProxy::Listeners::ReadPurchases(const Object& list) {
    if (!list) {
        return std::nullopt;
    }
    StorePurchases purchases;
    const auto size = list.Call<int32_t>("size");
    for (int32_t i = 0; i < size; ++i) {
        const auto purchase = list.Call<Object>("get", i);
        if (!purchase) {
            throw Base::NullReferenceException(Base::Format("The store's purchase {0} is null.", i));
        }
        StorePurchase read;
        const auto products = purchase.Call<Object>("getProducts");
        if (products && products.Call<int32_t>("size") > 0) {
            read.ProductId = TextOf(products.Call<Base::Value>("get", 0));
        }
        read.PurchaseToken = TextOf(purchase.Call<Base::Value>("getPurchaseToken"));
        read.PurchaseState = purchase.Call<int32_t>("getPurchaseState");
        read.Signature = TextOf(purchase.Call<Base::Value>("getSignature"));
        read.Acknowledged = purchase.Call<bool>("isAcknowledged");
        read.OriginalJson = TextOf(purchase.Call<Base::Value>("getOriginalJson"));
        if (const auto ids = purchase.Call<Object>("getAccountIdentifiers")) {
            read.ObfuscatedAccountId = TextOf(ids.Call<Base::Value>("getObfuscatedAccountId"));
            read.ObfuscatedProfileId = TextOf(ids.Call<Base::Value>("getObfuscatedProfileId"));
        }
        purchases.push_back(std::move(read));
    }
    return purchases;
}

void SDKPayGplayProxy::OnPurchasesUpdated(int32_t code, const std::string& debug,
                                          const std::optional<StorePurchases>& purchases, bool fromQuery) {
    NYX_LOG("NYX=>GPay onPurchasesUpdated, Google responseCode:{0}, debugMessage:{1}", code, debug);
    Code result = Code::IAS_SUCCESS;
    _isBuyItemRetry = false;
    if (code == BillingResponseCode::OK) {
        GlobalUtil::sIsBuyItemDisconnectRetry = false;
        _billingClientReady = true;
        HandlePayResultSuccess(purchases, GoogleSdkCallback);
    } else if (code == BillingResponseCode::USER_CANCELED) {
        result = Code::IAS_ERROR_PAYMENT_IS_CANCEL;
        HandlePayResultFailure(debug);
        if (Base::ContainsIgnoreCase(debug, "billing dialog closed")) {
            NYX_LOG("To query purchase async after cancel response Code with billing dialog closed._isBuyItemRetry={0}",
                    _isBuyItemRetry);
            QueryPurchaseAsync();
        }
    } else if (IsServiceDisconnected(code, debug) && !isSdkInternalInvokeBuyItem) {
        // Replayed once the service is back; the game hears of the replay.
        _billingClientReady = false;
        GlobalUtil::sIsBuyItemDisconnectRetry = true;
        StartServiceConnection();
        return;
    } else if (IsServiceDisconnected(code, debug)) {
        _billingClientReady = false;
        _isBuyItemRetry = true;
        result = Code::IAS_ERROR_GOOGLE_SDK_ERROR;
        GlobalUtil::sIsBuyItemDisconnectRetry = false;
        HandlePayResultFailure(debug);
    } else {
        result = Code::IAS_ERROR_GOOGLE_SDK_ERROR;
        HandlePayResultFailure(debug);
    }

    std::optional<PaymentRecords> records;
    try {
        if (purchases) {
            records = GetSuccessOrderInfo(purchases);
        }
    } catch (const std::exception& error) {
        NYX_LOG("NYX=>GPay PurchasesUpdatedListener e:" + Base::Describe(error));
        AnswerBuy(Code::IAS_ERROR_UNKNOWN_ERROR, Base::Describe(error), Base::Value());
        return;
    }
    const bool none = !records || records->empty();
    const std::string message =
        _isBuyItemRetry
            ? Base::Format("Retry Google purchase still failed, Google responseCode:{0}, debugMessage:{1}", code, debug)
            : Base::Format("Google purchase, Google responseCode:{0}, debugMessage:{1} result={2}", code, debug,
                           none ? "True" : "False");
    const Base::Value data = records ? ToValue(*records) : Base::Value();
    // The owned purchases that a query finds answer the purchase only when one of them is that purchase: an older
    // one must not report a new, unpaid purchase as paid.
    const bool forThisPurchase =
        !fromQuery || (records && std::ranges::any_of(*records, [&](const PaymentRecord& record) {
                           const std::string* orderId = record.Find("order_id");
                           return orderId && !_orderIdCache.empty() && *orderId == _orderIdCache;
                       }));
    if (_buyItemCallback.Waiting() && forThisPurchase) {
        AnswerBuy(result, message, data);
    } else {
        SDKPayV3::SendPayLog(result, Provider::GOOGLE_PAY, "", data);
    }
}

PaymentRecord SDKPayGplayProxy::MakeRecord(const StorePurchase& purchase, const std::optional<std::string>& goodsType) {
    if (!purchase.ProductId) {
        throw Base::IndexOutOfRangeException("The store's purchase names no product.");
    }
    std::string account;
    std::string character;
    std::string server;
    if (const std::vector<std::string> parts = Base::Split(purchase.ObfuscatedAccountId, '|'); parts.size() >= 3) {
        account = parts[0];
        character = parts[1];
        server = parts[2];
    }
    PaymentRecord record;
    record.Set("product_id", *purchase.ProductId);
    record.Set("order_id", purchase.ObfuscatedProfileId);
    record.Set("reason", "");
    record.Set("purchase_token", purchase.PurchaseToken);
    record.Set("purchase_state", std::to_string(purchase.PurchaseState));
    record.Set("signature", CommonUtil::UrlEncode(purchase.Signature));
    record.Set("iap_data", purchase.OriginalJson);
    record.Set("character_id", character);
    record.Set("account_id", account);
    record.Set("server_id", server);
    if (goodsType) {
        record.Set("goods_type", *goodsType);
    }
    record.Set("isAcknowledged", purchase.Acknowledged ? "True" : "False");
    return record;
}

void SDKPayGplayProxy::HandlePayResultSuccess(const std::optional<StorePurchases>& purchases,
                                              const std::string& callFrom) {
    NYX_LOG("NYX=>GPay HandlePayResultSuccess start.");
    PaymentRecords records;
    const int64_t count = purchases ? static_cast<int64_t>(purchases->size()) : -1;
    for (size_t i = 0; purchases && i < purchases->size(); ++i) {
        const StorePurchase& purchase = (*purchases)[i];
        if (Base::IsBlank(purchase.ObfuscatedProfileId) || Base::IsBlank(purchase.ObfuscatedAccountId)) {
            UploadLogUtil::Instance().UploadCallback(
                "channel_buy_result", CodeName(Code::IAS_SUCCESS),
                Base::Format("GetObfuscatedProfileId is null. HandlePayResultSuccess. index={0}/{1} AccountId={2} "
                             "iap_data={3}",
                             i, count, purchase.ObfuscatedAccountId, purchase.OriginalJson),
                Provider::GOOGLE_PAY);
        }
        if (!purchase.ProductId) {
            // Nothing could verify it; the rest of the batch is still recorded.
            NYX_LOG("NYX=>GPay HandlePayResultSuccess purchase without product.index={0}", i);
            continue;
        }
        std::optional<std::string> goodsType;
        if (_globalProductList) {
            for (const ProductRecord& product : *_globalProductList) {
                if (product && PlainJSON::SafeGetString(*product, "product_id") == *purchase.ProductId) {
                    const Base::Value* type = product->Find("goods_type");
                    goodsType = type && !type->IsNull() ? std::optional(Base::ToText(*type)) : std::nullopt;
                }
            }
        }
        PaymentRecord record = MakeRecord(purchase, goodsType.value_or(""));
        SDKPayV3::SaveCompletePayment(CachePath(), record);
        records.push_back(std::move(record));
        // The cached record is what still brings the purchase to the pay service once it is consumed, so the store
        // is told only once the record is on disk: a purchase consumed before that would be lost to a crash. A
        // record that cannot be written leaves the purchase with the store, which reports it again.
        PayFiles::WhenWritten(CachePath(),
                              [goods = goodsType.value_or(""), acknowledged = purchase.Acknowledged ? "True" : "False",
                               state = std::to_string(purchase.PurchaseState), token = purchase.PurchaseToken] {
                                  Listeners::OnMain([=](SDKPayGplayProxy& channel) {
                                      channel.NativeConsumePurchase(goods, acknowledged, state, token);
                                  });
                              });
    }
    GplayVerifyOrder(records, callFrom);
    NYX_LOG("NYX<=GPay HandlePayResultSuccess finish.");
}

PaymentRecords SDKPayGplayProxy::GetSuccessOrderInfo(const std::optional<StorePurchases>& purchases) {
    PaymentRecords records;
    if (!purchases) {
        return records;
    }
    for (size_t i = 0; i < purchases->size(); ++i) {
        const StorePurchase& purchase = (*purchases)[i];
        if (Base::IsBlank(purchase.ObfuscatedProfileId) || Base::IsBlank(purchase.ObfuscatedAccountId)) {
            UploadLogUtil::Instance().UploadCallback(
                "channel_buy_result", CodeName(Code::IAS_SUCCESS),
                Base::Format(
                    "GetObfuscatedProfileId is null. GetSuccessOrderInfo. index={0}/{1} AccountId={2} iap_data={3}", i,
                    purchases->size(), purchase.ObfuscatedAccountId, purchase.OriginalJson),
                Provider::GOOGLE_PAY);
        }
        records.push_back(MakeRecord(purchase, std::nullopt));
    }
    return records;
}

void SDKPayGplayProxy::GplayVerifyOrder(const PaymentRecords& records, const std::string& callFrom) {
    NYX_LOG("NYX=>GPay GplayVerifyOrder start.");
    if (records.empty()) {
        NYX_LOG("NYX=>GPay GplayVerifyOrder...return");
        return;
    }
    for (const PaymentRecord& record : records) {
        const std::string* iapData = record.Find("iap_data");
        const Base::Value iap = PlainJSON::Deserialize(iapData ? *iapData : std::string());
        const std::string storeOrderId = PlainJSON::SafeGetString(iap, "orderId");
        const std::string profileId = PlainJSON::SafeGetString(iap, "obfuscatedProfileId");
        if (!storeOrderId.starts_with("GPA.") || profileId.empty()) {
            SDKPayV3::DeleteCompletePayment(CachePath(), ToMap(record));
            continue;
        }
        NyxThreadMgr::RunInMainThread(
            [json = PlainJSON::Serialize(Base::Value(ToMap(record))), storeOrderId, callFrom] {
                NYX_LOG("NYX=>GPay GplayVerifyOrder To handle verify order." + storeOrderId);
                SDKPayV3::HandleVerifyOrder(json, Provider::GOOGLE_PAY, nullptr, {{"verifyFrom", callFrom}});
            });
    }
    NYX_LOG("NYX<=GPay GplayVerifyOrder finish.");
}

void SDKPayGplayProxy::NativeConsumePurchase(const std::string& goods_type, const std::string& isAcknowledged,
                                             const std::string& purchaseState, const std::string& PurchaseToken) {
    NYX_LOG("NYX=>GPay NativeConsume goods_type=" + goods_type + ", isAcknowledged=" + isAcknowledged +
            ", purchaseState=" + purchaseState);
    if (!Base::IsBlank(goods_type)) {
        if (Base::ToLower(Base::Trim(goods_type)) != "subscription") {
            consumePurchase(PurchaseToken);
            return;
        }
    } else {
        consumePurchase(PurchaseToken);
    }
    if (purchaseState == "1" && Base::ToLower(isAcknowledged) != "true") {
        acknowledgedPurchase(PurchaseToken);
    }
}

void SDKPayGplayProxy::consumePurchase(const std::string& purchaseToken) {
    NYX_LOG("NYX=>GPay NativeConsumePurchase");
    if (_googlePay) {
        _googlePay->ConsumeAsync(purchaseToken, m_Listeners->ConsumeResponse());
    }
}

void SDKPayGplayProxy::acknowledgedPurchase(const std::string& purchaseToken) {
    if (_googlePay) {
        _googlePay->AcknowledgePurchase(purchaseToken, m_Listeners->AcknowledgeResponse());
    }
}

void SDKPayGplayProxy::ConsumeProduct(const std::string& /*CPProductID*/, const std::string& NYXOrderID,
                                      const Base::Value& Extensions) {
    NYX_LOG("NYX=>GPay ConsumeProduct");
    if (Extensions.IsText()) {
        const Base::Value record = PlainJSON::Deserialize(Extensions.AsText());
        const std::string token = PlainJSON::SafeGetString(record, "purchase_token");
        const std::string goodsType = PlainJSON::SafeGetString(record, "goods_type");
        const std::string state = PlainJSON::SafeGetString(record, "purchase_state");
        const std::string acknowledged = PlainJSON::SafeGetString(record, "isAcknowledged");
        NYX_LOG("NYX=>GPay ConsumeProduct goodsType=" + goodsType + ", purchase_state=" + state +
                ", isAcknowledged=" + acknowledged);
        if (token.size() >= 2) {
            NativeConsumePurchase(goodsType, acknowledged, state, token);
        }
    }
    if (PayFiles::RemoveRecord(CachePath(), NYXOrderID) == PayFiles::Removal::NoRecords) {
        Engine::Log::Warning("ConsumeProduct local list is empty!");
    }
    NYX_LOG("NYX<=GPay ConsumeProduct");
}

void SDKPayGplayProxy::QueryPurchaseAsync() {
    if (CommonUtil::IsApiInvokedTooQuick("GP_QueryPurchase", 300)) {
        return;
    }
    HeartBeatCallback();
    NYX_LOG("NYX=>GPay QueryPurchase");
    if (!_googlePay) {
        return;
    }
    try {
        _googlePay->QueryPurchasesAsync(GooglePay::ProductTypeInApp,
                                        Listeners::PurchasesResponse(GooglePay::ProductTypeInApp));
        _googlePay->QueryPurchasesAsync(GooglePay::ProductTypeInSubs,
                                        Listeners::PurchasesResponse(GooglePay::ProductTypeInSubs));
    } catch (const std::exception& error) {
        // The next heartbeat, setup or foreground queries again.
        NYX_LOG("NYX=>GPay QueryPurchase ex:" + Base::Describe(error));
    }
}

void SDKPayGplayProxy::InitHeartBeat() {
    HeartBeat.Start([] {
        if (SDKPayGplayProxy* channel = Listeners::Channel()) {
            channel->HeartBeatCallback();
        }
    });
}

void SDKPayGplayProxy::HeartBeatCallback() {
    HeartBeat.Beat(
        [](std::function<void()> run) { Listeners::OnMain([run = std::move(run)](SDKPayGplayProxy&) { run(); }); },
        [] {
            if (SDKPayGplayProxy* channel = Listeners::Channel()) {
                const std::optional<PaymentRecords> records = SDKPayV3::DeserializeObject(CachePath());
                NYX_LOG("Heartbeat to verify order.{0}", records ? static_cast<int64_t>(records->size()) : -1);
                if (records && !records->empty()) {
                    channel->GplayVerifyOrder(*records, HeartBeatCallFrom);
                }
            }
        });
}

std::string SDKPayGplayProxy::PendingOrderId(const std::string& record) {
    std::string orderId;
    const Base::Value pending = PlainJSON::Deserialize(record);
    if (const Base::ValueMap* members = PlainJSON::AsDictionary(pending)) {
        for (const auto& [product, order] : *members) {
            orderId = TextOf(order);
        }
    }
    return orderId;
}

void SDKPayGplayProxy::HandlePayResultFailure(const std::string& Reason) {
    NYX_LOG("NYX<=GPay HandlePayFailure");
    std::string orderId;
    try {
        orderId = PendingOrderId(ReadPendingOrder());
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay HandlePayFailure read ex:" + Base::Describe(error));
    }
    if (orderId.empty()) {
        return;
    }
    NYX_LOG("NYX<=GPay HandlePayFailure,Cancel Order.");
    NyxThreadMgr::RunInMainThread([orderId, Reason] {
        SDKPayV3::HandleCancelOrder(orderId, Reason, [](bool success) {
            if (!success) {
                return;
            }
            try {
                if (SDKPayGplayProxy* channel = Listeners::Channel()) {
                    channel->WritePendingOrder("");
                }
            } catch (const std::exception&) {
                // The next failed purchase cancels the order again.
            }
        });
    });
}

} // namespace NYX
