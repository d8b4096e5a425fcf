#include "sdk/pay/android/AndroidPay.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/StoreJava.h"

#include <array>
#include <cstdint>

namespace NYX {
namespace {

using Action = NyxSdk::Action;
using Code = SDKPayV3ErrorCode;
using Event = SDKEventBus::V3EventType;

constexpr const char* ListenerPackage = "com.nyx.framework.listener.";

using PaySupport::JavaText;

/// The order text of a verification, or nothing for extensions that are no text.
std::optional<Base::ValueMap> OrderOf(const Base::Value& extensions) {
    return extensions.IsText() ? CommonUtil::String2dict(extensions.AsText()) : std::nullopt;
}

/// Form encoding: a space as "+", and every byte but letters, digits and "-_.!*()" as "%" and two lower-case digits.
constexpr Base::Url::Escaping FormEncoding{.Kept = "-_.!*()", .SpaceAsPlus = true, .LowerCaseHex = true};

bool IsProvider(const std::optional<std::string>& provider, const char* name) {
    return provider && *provider == name;
}

} // namespace

AndroidPay::AndroidPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {
    SDKContext& hub = SDKContext::Instance();
    hub.RegisterEvent(
        Event::OnApplicationEnterBackground, [this](const Base::ValueList&) { OnBackgroundChanged(); }, this);
    hub.RegisterEvent(
        Event::OnApplicationEnterForeground, [this](const Base::ValueList&) { OnForegroundChanged(); }, this);
}

AndroidPay::~AndroidPay() {
    SDKContext::Instance().UnregisterEvent(this);
}

void AndroidPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, AndroidPay>(Provider::ANDROID);
}

std::string AndroidPay::ChannelCompletePaymentPath() {
    return GlobalUtil::sChannelCompletePaymentPath();
}

double AndroidPay::ParseAmount(const std::string& text) {
    if (const std::optional<double> amount = Base::TryParse<double>(text)) {
        return *amount;
    }
    NYX_LOG("amount format exception");
    return 0;
}

int AndroidPay::ParseCount(const std::string& text) {
    try {
        return Base::Parse<int16_t>(text);
    } catch (const Base::FormatException&) {
        NYX_LOG("count format exception");
        return 1;
    }
}

std::string AndroidPay::GetCurrentProvider() {
    return Provider::ANDROID;
}

Java::Object AndroidPay::BuyListener(std::string payEnv, BuyItemCallBack callBack) {
    // The channel SDK keeps a listener past the run that gave it (the one set at Init for the rest of the process, a
    // purchase's until it answers): on its thread it writes only the flag it shares with the channel, and whether the
    // run that asked is still there is decided on the main thread, where a quit ends it.
    auto listener = std::make_shared<Java::Proxy>(std::string(ListenerPackage) + "IPayBuyItemListener");
    const BuyItemCallBack answer = callBack ? AnswerOnce(std::move(callBack), "AndroidPay.Buy") : nullptr;
    const std::shared_ptr<std::atomic<bool>> updated = m_IsEnterForegroundOnPurchaseUpdated;
    const std::weak_ptr<AndroidPay> weak = weak_from_this();
    // A failed or cancelled purchase of a run that has ended is answered to no one, and its order left as it is.
    const auto unpaid = [weak, answer](std::string orderId, std::string message, Code code) {
        PaySupport::OnMain(weak, [answer, orderId = std::move(orderId), message = std::move(message),
                                  code](const AndroidPay* channel) {
            if (!channel) {
                return;
            }
            SDKPayV3::HandleCancelOrder(orderId, message, nullptr);
            if (answer) {
                answer(code, message, Base::Value(""));
            }
        });
    };
    listener->On("onSuccess", [updated, weak, payEnv, answer](const Java::Object& purchaseInfo) {
        *updated = true;
        NYX_LOG("android pay onSuccess");
        const PaymentRecord record{{"product_id", JavaText(purchaseInfo, "getProductId")},
                                   {"order_id", JavaText(purchaseInfo, "getOrderId")},
                                   {"purchase_token", JavaText(purchaseInfo, "getIapSign")},
                                   {"signature", JavaText(purchaseInfo, "getSignature")},
                                   {"receipt", JavaText(purchaseInfo, "getIapData")},
                                   {"pay_env", payEnv},
                                   {"paymentChannel", JavaText(purchaseInfo, "getPaymentChannel")}};
        PaySupport::OnMain(weak, [record, answer](AndroidPay* channel) {
            if (channel) {
                channel->OnPurchased(record, answer);
            } else if (IsProvider(NyxSdk::GetProviderFromCcn(), Provider::FLEXION)) {
                // Paid after its run ended: kept in the cache that each start sends to verification, and answered to
                // no one.
                SDKPayV3::SaveCompletePayment(ChannelCompletePaymentPath(), record);
            }
        });
    });
    listener->On("onFailed", [updated, unpaid](const std::string& msg, const Java::Object& purchaseInfo) {
        *updated = true;
        NYX_LOG("android pay fail msg: " + msg);
        unpaid(JavaText(purchaseInfo, "getOrderId"), msg, Code::IAS_ERROR_UNKNOWN_ERROR);
    });
    listener->On("onCancel", [updated, unpaid](const Java::Object& purchaseInfo) {
        *updated = true;
        NYX_LOG("android pay cancel");
        unpaid(JavaText(purchaseInfo, "getOrderId"), "pay cancel", Code::IAS_ERROR_PAYMENT_IS_CANCEL);
    });
    return listener;
}

void AndroidPay::OnPurchased(const PaymentRecord& record, const BuyItemCallBack& callBack) {
    const std::string text = PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record));
    const std::optional<std::string> provider = NyxSdk::GetProviderFromCcn();
    if (IsProvider(provider, Provider::FLEXION)) {
        SDKPayV3::SaveCompletePayment(ChannelCompletePaymentPath(), record);
        ConsumeProduct(record.At("product_id"), record.At("order_id"), Base::Value(text));
        if (GlobalUtil::CharacterJwtToken().empty()) {
            // Without a character the pay service cannot take the purchase yet; it stays cached for the next Init.
            NYX_LOG("android pay...onBuyItemCallback error: GlobalUtil.sCharacterJwtToken is empty.ccn=" +
                    provider.value_or(""));
        } else {
            NYX_LOG("To verify android pay after buy succeed.ccn=" + provider.value_or(""));
            SDKPayV3::VerifyKeptPayment(ChannelCompletePaymentPath(), text, Provider::ANDROID);
        }
    }
    if (callBack) {
        callBack(Code::IAS_SUCCESS, "pay success", Base::Value(text));
    }
}

void AndroidPay::Init(InitCallBack callBack, const Base::Value& extension) {
    m_IsInit = true;
    const InitCallBack answer = AnswerOnce(std::move(callBack), "AndroidPay.Init");
    try {
        if (!NyxSdk::IsDomesticChannel()) {
            GlobalSDK::Instance().GlobalPayInit(answer, extension);
            return;
        }
        const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
        m_PayEnv = config && !Base::IsBlank(config->PayEnvironment) ? config->PayEnvironment : std::string("live");
        NYX_LOG("Android pay init.payEnv=" + m_PayEnv);
        const std::optional<std::string> provider = NyxSdk::GetProviderFromCcn();
        if (IsProvider(provider, Provider::HMS) || IsProvider(provider, Provider::FLEXION)) {
            NyxSdk::CallWithOutActivity(Action::setPayListener, BuyListener(m_PayEnv, nullptr));
        }
        auto listener = std::make_shared<Java::Proxy>(std::string(ListenerPackage) + "IPayInitListener");
        listener->On("onSuccess", [answer] {
            NyxThreadMgr::RunInMainThread([answer] { answer(Code::IAS_SUCCESS, "", Base::Value()); });
        });
        listener->On("onFailed", [answer](const std::string& msg) {
            NyxThreadMgr::RunInMainThread([answer, msg] { answer(Code::IAS_ERROR_UNKNOWN_ERROR, msg, Base::Value()); });
        });
        NyxSdk::Call(Action::PayInit, listener);
        SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(ChannelCompletePaymentPath(), Provider::ANDROID);
    } catch (const std::exception& error) {
        NYX_LOG("PayInit exception: {0}", Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "PayInit exception: " + std::string(error.what()), Base::Value());
    }
}

void AndroidPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                             const Base::Value& extension) {
    const GetProductListCallBack answer = AnswerOnce(std::move(callBack), "AndroidPay.ProductList");
    try {
        const bool domestic = NyxSdk::IsDomesticChannel();
        NYX_LOG("Android pay productList called.isDomesticChannel={0}", domestic);
        if (!domestic) {
            GlobalSDK::Instance().GetGlobalProductList(products, answer, extension);
            return;
        }
        const Java::Object ids = PaySupport::JavaArrayList(products);
        auto listener = std::make_shared<Java::Proxy>(std::string(ListenerPackage) + "IPayProductListListener");
        listener->On(
            "onProductListFinish", [answer](bool succeed, const std::string& msg, const Java::Object& productInfoList) {
                // The channel names no currency.
                const std::string json = PaySupport::ProductListJson(productInfoList, {"getGoodsId", "getPrice"});
                NyxThreadMgr::RunInMainThread([answer, succeed, msg, json] {
                    answer(succeed ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, msg, Base::Value(json));
                });
            });
        NyxSdk::Call(Action::PayProductList, ids, listener);
    } catch (const std::exception& error) {
        NYX_LOG("PayProductList exception: {0}", Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "PayProductList exception: " + std::string(error.what()),
               Base::Value("[]"));
    }
}

void AndroidPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                     const Base::Value& extension) {
    const BuyItemCallBack answer = AnswerOnce(std::move(callBack), "AndroidPay.Buy");
    try {
        const bool domestic = NyxSdk::IsDomesticChannel();
        NYX_LOG("PayBuyItem.{0}", domestic);
        if (!info) {
            NYX_LOG("Fail Buy item while info is NULL.$" + orderID);
            answer(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value());
            return;
        }
        if (!domestic) {
            GlobalSDK::Instance().GlobalBuy(info, orderID, answer, extension);
            return;
        }
        if (info->Price.empty()) {
            // The channel charges the amount: a purchase without a price cannot be made.
            throw Base::ArgumentNullException("The purchase has no price.");
        }
        const Java::Object order = Java::New("com.nyx.framework.bean.OrderInfo");
        order.Call("setGoodsId", info->ProductID);
        order.Call("setSdkOrderId", orderID);
        order.Call("setGoodsName", info->ProductName);
        order.Call("setGoodsDesc", info->ProductName);
        order.Call("setAmount", ParseAmount(info->Price));
        order.Call("setAmountStr", info->Price);
        order.Call("setCount", ParseCount(info->Quantity));
        if (const std::optional<Base::ValueMap> reply = CommonUtil::Object2dict(extension)) {
            const Base::Value* prepay = reply->Find("prepay_info");
            const bool given = prepay != nullptr && !prepay->IsNull();
            const std::string prepayText = given ? Base::ToText(*prepay) : std::string();
            std::optional<Base::ValueMap> payMap =
                given ? CommonUtil::String2dict(prepayText, Base::ValueMap()) : std::optional(Base::ValueMap());
            std::string payInfo;
            if (payMap) {
                order.Call("setCallbackUrl", PlainJSON::SafeGetString(*payMap, "notify_url"));
                payMap->Set("oppo_server_id", info->ServerID);
                payInfo = PlainJSON::Serialize(Base::Value(*payMap));
            } else {
                payInfo = prepayText;
            }
            NYX_LOG("payInfo: " + payInfo);
            order.Call("setExtraInfo", payInfo);
        }
        NyxSdk::Call(Action::PayBuyItem, order, BuyListener(m_PayEnv, answer));
    } catch (const std::exception& error) {
        NYX_LOG("PayBuyItem exception: {0}", Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "PayBuyItem exception: " + std::string(error.what()), Base::Value(""));
    }
}

void AndroidPay::ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                                const Base::Value& extensions) {
    try {
        const bool domestic = NyxSdk::IsDomesticChannel();
        NYX_LOG("PayConsume.isDomesticChannel={0}", domestic);
        if (!domestic) {
            GlobalSDK::Instance().GlobalConsumeProduct(productID, nyxOrderID, extensions);
            return;
        }
        if (!extensions.IsText()) {
            return;
        }
        const std::string iapData = PlainJSON::SafeGetString(PlainJSON::Deserialize(extensions.AsText()), "iap_data");
        if (iapData.size() > 1) {
            NyxSdk::Call(Action::PayConsume, iapData);
        }
    } catch (const std::exception& error) {
        NYX_LOG("ConsumeProduct exception: {0}", Base::Describe(error));
    }
}

void AndroidPay::VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                               const Base::Value& extensions) {
    try {
        const bool domestic = NyxSdk::IsDomesticChannel();
        NYX_LOG("VerifySuccess isDomesticChannel={0}", domestic);
        if (!domestic) {
            GlobalSDK::Instance().GlobalVerifySuccess(productID, nyxOrderID, extensions);
            return;
        }
        if (const std::optional<Base::ValueMap> order = OrderOf(extensions)) {
            SDKPayV3::DeleteCompletePayment(ChannelCompletePaymentPath(), *order);
        }
    } catch (const std::exception& error) {
        NYX_LOG("VerifySuccess exception: {0}", Base::Describe(error));
    }
}

std::string AndroidPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    const bool domestic = NyxSdk::IsDomesticChannel();
    NYX_LOG("Android pay create payload.length={0} {1}", static_cast<int64_t>(jsonParam.size()), domestic);
    if (!domestic) {
        return GlobalSDK::Instance().GlobalCreatePayload(info, jsonParam);
    }
    if (Base::IsBlank(jsonParam)) {
        return {};
    }
    const Base::Value order = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(order, key); };
    const std::string provider = NyxSdk::GetProviderFromCcn().value_or("");
    NYX_LOG("Android pay create payload.realProvider=" + provider);
    std::string payload;
    if (provider == Provider::HMS) {
        payload = "client_order_id=" + PlainJSON::GetId(order, "order_id") + "&for_user=" + info.AccountID +
                  "&server_id=&product_id=" + text("product_id") + "&iap_data=" + text("iap_data") +
                  "&signature=" + Base::Url::Escape(text("signature"), FormEncoding);
    } else if (provider == Provider::WECHAT) {
        const Base::Value iap = PlainJSON::Deserialize(text("iap_data"));
        payload =
            "mch_id=" + PlainJSON::SafeGetString(iap, "mch_id") + "&order_id=" + PlainJSON::GetId(iap, "order_id");
    } else if (provider == Provider::ALIPAY) {
        payload = "order_id=" + PlainJSON::GetId(order, "order_id") + "&for_user=" + info.AccountID +
                  "&server_id=&transaction_id=" + text("transaction_id") + "&product_id=" + text("product_id") +
                  "&receipt=" + text("receipt") + "&env=" + text("pay_env");
    } else if (provider == Provider::FLEXION) {
        payload = "client_order_id=" + PlainJSON::GetId(order, "order_id") + "&for_user=" + info.AccountID +
                  "&server_id=" + info.ServerID + "&product_id=" + text("product_id") +
                  "&signature=" + text("signature") + "&receipt=" + text("receipt") + "&env=" + text("pay_env") +
                  "&payment_channel=" + text("paymentChannel");
    } else {
        return {};
    }
    return Base::ToBase64(Base::ToBytes(payload));
}

void AndroidPay::OnForegroundChanged() {
    if (!m_IsInit || !NyxSdk::IsDomesticChannel()) {
        return;
    }
    NYX_LOG("To query purchase while entry foreground.");
    if (*m_IsEnterForegroundOnPurchaseUpdated) {
        NYX_LOG("No query google play while entry foreground.");
        return;
    }
    try {
        NyxSdk::Call(Action::QueryPurchase, std::string());
    } catch (const std::exception& error) {
        NYX_LOG("QueryPurchase exception: {0}", Base::Describe(error));
    }
}

void AndroidPay::OnBackgroundChanged() {
    NYX_LOG("Reset _isEnterForegroundOnPurchaseUpdated while entry background.");
    *m_IsEnterForegroundOnPurchaseUpdated = false;
}

} // namespace NYX
