#include "sdk/pay/flexion/FlexionPay.h"

#include "base/codec/Encoding.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/StoreJava.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr int StoreCancelled = 2;

Java::Class Wrapper() {
    return Java::Class(FlexionBilling::JavaClass);
}

Java::Object Activity() {
    static RunState<KeptActivity> s_Activity;
    return PaySupport::StoreActivity(*s_Activity, [] { Engine::Log::Warning("EngineActivity error!"); });
}

using PaySupport::JavaText;

std::string RecordJson(const PaymentRecord& record) {
    return PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record));
}

Code ResultCode(int code) {
    return code == 0 ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR;
}

} // namespace

void FlexionBilling::InitAndSetUp(const Java::Object& activity) {
    Wrapper().CallStatic("initAndSetUp", activity);
}

void FlexionBilling::Initialize(const Java::Object& activity, const Java::Object& listener) {
    Wrapper().CallStatic("initialize", activity, listener);
}

void FlexionBilling::GetProductList(const std::vector<std::string>& productIds) {
    Wrapper().CallStatic("getProductList", PaySupport::JavaArrayList(productIds));
}

void FlexionBilling::BuyItem(const std::string& productId, const std::string& orderId) {
    Wrapper().CallStatic("buyItem", productId, orderId);
}

void FlexionBilling::ConsumePurchase(const std::string& productId) {
    Wrapper().CallStatic("consumePurchase", productId);
}

std::string FlexionBilling::GetPaymentChannel(const Java::Object& activity) {
    return Wrapper().CallStatic<std::optional<std::string>>("getPaymentChannel", activity).value_or("");
}

void FlexionPay::BootstrapInit() {
    if (RegisteredInstance<SDKPayV3Proxy, FlexionPay>()) {
        return;
    }
    RegisterOnce<SDKPayV3Proxy, FlexionPay>(Provider::FLEXION);
    Engine::Log::Info("sdknyx: FlexionSDKInitSetUp...1");
    // This runs at start: a channel that fails here must not stop the application.
    try {
        if (GlobalSDK::Instance().GetGlobalPayProvider() == Provider::FLEXION) {
            Engine::Log::Info("sdknyx: FlexionSDKInitSetUp...2");
            FlexionBilling::InitAndSetUp(Activity());
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception set up flexion." + Base::Describe(error));
    }
}

Java::Object FlexionPay::Listener() {
    // The store keeps the listener for the rest of the process, past the run that made this channel: each answer is
    // read here, on the store's thread, and handed to the main thread, which gives it to the channel only while that
    // is still the one of the run in force.
    auto listener = std::make_shared<Java::Proxy>(FlexionBilling::ListenerInterface);
    listener->On("onInitCallBack",
                 [weak = weak_from_this()](int code, const std::string& message, const std::string& data) {
                     NYX_LOG("Native Init CallBack code: {0},message: {1},data: {2}", code, message, data);
                     AnswerInit(weak, true, ResultCode(code), message, data);
                 });
    listener->On("onGetProductListCallBack", [weak = weak_from_this()](int code, const std::string& message,
                                                                       const Java::Object& list) {
        // An absent list is an empty one.
        const int32_t size = list ? list.Call<int32_t>("size") : 0;
        NYX_LOG("Native GetProductList CallBack code: {0},message: {1},itemList: {2}", code, message, size);
        NYX_LOG("NYX...Flexion onGetProductListCallBack success size: {0}", size);
        AnswerProducts(weak, ResultCode(code), message,
                       PaySupport::ProductListJson(list, {"getId", "getPrice", "getPriceCurrencyCode"}));
    });
    listener->On("onBuyItemCallBack", [weak = weak_from_this()](int code, const std::string& message,
                                                                const Java::Object& purchase) {
        std::optional<PaymentRecord> record;
        if (code == 0 && purchase) {
            record = PaymentRecord{{"product_id", JavaText(purchase.Call<Java::Object>("getItem"), "getId")},
                                   {"order_id", JavaText(purchase, "getDeveloperPayload")},
                                   {"purchase_token", JavaText(purchase, "getToken")},
                                   {"signature", JavaText(purchase, "getSignature")},
                                   {"receipt", JavaText(purchase, "getPurchaseJson")}};
        }
        NYX_LOG("Native BuyItem CallBack code: {0},message: {1},purchase: {2}", code, message,
                record ? RecordJson(*record) : std::string());
        AnswerPurchase(weak, code, message, std::move(record));
    });
    return listener;
}

void FlexionPay::AnswerInit(std::weak_ptr<FlexionPay> weak, bool started, Code code, const std::string& message,
                            const std::string& data) {
    PaySupport::OnMain(std::move(weak), [started, code, message, data](FlexionPay* channel) {
        if (!channel) {
            return;
        }
        channel->m_Started = channel->m_Started || started;
        if (channel->m_InitCallBack) {
            channel->m_InitCallBack(code, message, Base::Value(data));
        }
    });
}

void FlexionPay::AnswerProducts(std::weak_ptr<FlexionPay> weak, Code code, const std::string& message,
                                std::string json) {
    PaySupport::OnMain(std::move(weak), [code, message, json = std::move(json)](FlexionPay* channel) {
        if (channel && channel->m_GetProductListCallBack) {
            channel->m_GetProductListCallBack(code, message, Base::Value(json));
        }
    });
}

void FlexionPay::AnswerPurchase(std::weak_ptr<FlexionPay> weak, int code, const std::string& message,
                                std::optional<PaymentRecord> record) {
    PaySupport::OnMain(std::move(weak), [code, message, record = std::move(record)](FlexionPay* channel) {
        // The player has paid: the purchase is kept also when the run that asked has ended. That run's session is
        // gone with it, so only a run that stands sends it to verification now; a later start sends it under the
        // session then in force.
        const bool paid = code == 0 && record;
        if (paid) {
            SDKPayV3::SaveCompletePayment(CompletePaymentPath(), *record);
            if (!channel) {
                NYX_LOG("A Flexion purchase paid after its run is kept for a later start." + record->At("order_id"));
                return;
            }
            SDKPayV3::VerifyKeptPayment(CompletePaymentPath(), RecordJson(*record), Provider::FLEXION);
        }
        if (!channel || !channel->m_BuyItemCallBack) {
            return;
        }
        if (paid) {
            channel->m_BuyItemCallBack(Code::IAS_SUCCESS, message, Base::Value(RecordJson(*record)));
        } else {
            // A success without its purchase has nothing to verify: it is no payment the game may grant.
            channel->m_BuyItemCallBack(code == StoreCancelled ? Code::IAS_ERROR_PAYMENT_IS_CANCEL
                                                              : Code::IAS_ERROR_UNKNOWN_ERROR,
                                       code == 0 ? "Flexion purchase missing." : message, Base::Value(""));
        }
    });
}

void FlexionPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    const std::string env = config ? config->GetPayEnv() : std::string();
    NYX_LOG("NYX...Flexion Init.configPayEnv=" + env);
    m_InitCallBack = std::move(callBack);
    m_FlexionEnv = Base::IsBlank(env) ? PayConfig::PayEnv::FlexionEnvLive : env;
    try {
        FlexionBilling::Initialize(Activity(), Listener());
    } catch (const std::exception& error) {
        NYX_LOG("Exception init flexion." + Base::Describe(error));
        AnswerInit(weak_from_this(), false, Code::IAS_ERROR_UNKNOWN_ERROR,
                   "Exception init flexion." + std::string(error.what()), "");
    }
    SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(CompletePaymentPath(), Provider::FLEXION);
}

std::string FlexionPay::CompletePaymentPath() {
    return GlobalUtil::sFlexionCompletePaymentPath();
}

void FlexionPay::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                               const Base::Value& /*extensions*/) {
    if (PayFiles::RemoveRecord(CompletePaymentPath(), nyxOrderID) != PayFiles::Removal::Removed) {
        NYX_LOG("No kept Flexion purchase of the order." + nyxOrderID);
    }
}

void FlexionPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                             const Base::Value& /*extension*/) {
    NYX_LOG("NYX...Flexion ProductList");
    if (PaySupport::RefusedBeforeStart(m_Started, "Flexion", callBack, "[]")) {
        return;
    }
    m_GetProductListCallBack = std::move(callBack);
    try {
        FlexionBilling::GetProductList(products);
    } catch (const std::exception& error) {
        NYX_LOG("Exception flexion product list." + Base::Describe(error));
        AnswerProducts(weak_from_this(), Code::IAS_ERROR_UNKNOWN_ERROR,
                       "Exception flexion product list." + std::string(error.what()), "[]");
    }
}

void FlexionPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                     const Base::Value& /*extension*/) {
    NYX_LOG("NYX...Flexion BuyItem");
    if (PaySupport::RefusedBeforeStart(m_Started, "Flexion", callBack, "")) {
        return;
    }
    m_BuyItemCallBack = std::move(callBack);
    if (!info) {
        if (m_BuyItemCallBack) {
            m_BuyItemCallBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value());
        }
        return;
    }
    NYX_LOG("flexion pid: " + info->ProductID);
    try {
        FlexionBilling::BuyItem(info->ProductID, orderID);
    } catch (const std::exception& error) {
        NYX_LOG("Exception flexion buy item." + Base::Describe(error));
        // Not the store's cancel: the game hears an unknown error with the exception's words.
        AnswerPurchase(weak_from_this(), -1, "Exception flexion buy item." + std::string(error.what()), std::nullopt);
    }
}

void FlexionPay::ConsumeProduct(const std::string& productID, const std::string& /*nyxOrderID*/,
                                const Base::Value& /*extensions*/) {
    NYX_LOG("NYX...Flexion ConsumeProduct");
    if (productID.size() <= 1) {
        return;
    }
    try {
        FlexionBilling::ConsumePurchase(productID);
    } catch (const std::exception& error) {
        NYX_LOG("Exception flexion consume." + Base::Describe(error));
    }
}

std::string FlexionPay::GetExtraParams() {
    try {
        return FlexionBilling::GetPaymentChannel(CommonUtil::GetAndroidCurrentActivity());
    } catch (const std::exception& error) {
        NYX_LOG("Exception flexion payment channel." + Base::Describe(error));
        return {};
    }
}

std::string FlexionPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    NYX_LOG("NYX...Flexion CreatePayload.length={0}", static_cast<int64_t>(jsonParam.size()));
    if (jsonParam.empty()) {
        return {};
    }
    const Base::Value record = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(record, key); };
    const std::string payload =
        "client_order_id=" + PlainJSON::GetId(record, "order_id") + "&for_user=" + info.AccountID +
        "&server_id=" + info.ServerID + "&product_id=" + text("product_id") + "&signature=" + text("signature") +
        "&receipt=" + text("receipt") + "&env=" + m_FlexionEnv + "&payment_channel=" + GetExtraParams();
    NYX_LOG("Flexion CreatePayload: " + payload);
    NYX_LOG("Flexion CreatePayload env: " + m_FlexionEnv);
    return Base::ToBase64(Base::ToBytes(payload));
}

} // namespace NYX
