#include "sdk/pay/catappult/CatappultPay.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/pay/PurchaseHeartBeat.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/StoreJava.h"

#include <utility>

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr const char* KeyEmpty = "CatappultPay pay init failed,publicKey is empty.";
constexpr int StoreCancelled = 2;
constexpr PurchaseHeartBeat HeartBeat{CatappultPay::TimerId, CatappultPay::HeartBeatInterval, "catappult", "Catappult",
                                      "Catappult"};

Java::Class Wrapper() {
    return Java::Class(CatappultBilling::JavaClass);
}

Java::Object Activity() {
    static RunState<KeptActivity> s_Activity;
    return PaySupport::StoreActivity(*s_Activity, [] { NYX_ERROR("mEngineActivity error!"); });
}

using PaySupport::JavaText;

/// A store code as the game hears it.
Code BuyCode(int code) {
    return code == StoreCancelled ? Code::IAS_ERROR_PAYMENT_IS_CANCEL : Code::IAS_ERROR_UNKNOWN_ERROR;
}

std::string RecordJson(const PaymentRecord& record) {
    return PlainJSON::Serialize(*CommonUtil::DictStr2Obj(&record));
}

} // namespace

void CatappultBilling::Init(const std::string& publicKey, const Java::Object& activity, const Java::Object& listener) {
    Wrapper().CallStatic("init", publicKey, activity, listener);
}

void CatappultBilling::GetProductList(const std::vector<std::string>& productIds) {
    Wrapper().CallStatic("getProductList", PaySupport::JavaArrayList(productIds));
}

void CatappultBilling::BuyItem(const std::string& productId, const std::string& orderId) {
    Wrapper().CallStatic("buyItem", productId, orderId);
}

void CatappultPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, CatappultPay>(Provider::CATAPPULT);
}

std::string CatappultPay::CompletePaymentPath() {
    return GlobalUtil::sCatappultCompletePaymentPath();
}

Java::Object CatappultPay::Listener() {
    // The store keeps the listener for the rest of the process, past the run that made this channel: each answer is
    // read here, on the store's thread, and handed to the main thread, which gives it to the channel only while that
    // is still the one of the run in force.
    auto listener = std::make_shared<Java::Proxy>(CatappultBilling::ListenerInterface);
    listener->On("onInitCallback",
                 [weak = weak_from_this()](int code, const std::string& message, const std::string& data) {
                     NYX_LOG("CatappultPay onInitCallback code:{0},message:{1},data:{2}", code, message, data);
                     PaySupport::OnMain(weak, [code, message, data](CatappultPay* channel) {
                         if (channel) {
                             channel->OnInit(code, message, data);
                         }
                     });
                 });
    listener->On("onGetProductListCallback",
                 [weak = weak_from_this()](int code, const std::string& message, const Java::Object& list) {
                     NYX_LOG("CatappultPay onGetProductListCallback code:{0},message:{1}", code, message);
                     AnswerProducts(weak, code, message,
                                    PaySupport::ProductListJson(list, {"getSku", "getPrice", "getPriceCurrencyCode"}));
                 });
    listener->On("onBuyItemCallback",
                 [weak = weak_from_this()](int code, const std::string& message, const Java::Object& purchase) {
                     std::optional<PaymentRecord> record;
                     if (code == 0 && purchase) {
                         const auto signature = purchase.Call<Base::Bytes>("getSignature");
                         record = PaymentRecord{{"product_id", JavaText(purchase, "getSku")},
                                                {"order_id", JavaText(purchase, "getDeveloperPayload")},
                                                {"purchase_token", JavaText(purchase, "getToken")},
                                                {"signature", Base::ToBase64(signature)},
                                                {"receipt", JavaText(purchase, "getOriginalJson")}};
                     }
                     NYX_LOG("Native BuyItem CallBack code: {0},message: {1},purchase: {2}", code, message,
                             record ? RecordJson(*record) : std::string());
                     AnswerPurchase(weak, code, message, std::move(record));
                 });
    return listener;
}

void CatappultPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("CatappultPay pay init.");
    m_InitCallBack = std::move(callBack);
    std::string key = SDKAuthParameterTool::GetValue(AuthParameterKey::CatappultPublicKey).value_or("");
    if (key.empty() && GlobalUtil::sPayConfig) {
        key = GlobalUtil::sPayConfig->CatapplutPublicKey;
    }
    if (key.empty()) {
        NYX_LOG(KeyEmpty);
        if (m_InitCallBack) {
            m_InitCallBack(Code::IAS_ERROR_UNKNOWN_ERROR, KeyEmpty, Base::Value(""));
        }
        return;
    }
    try {
        CatappultBilling::Init(key, Activity(), Listener());
    } catch (const std::exception& error) {
        // The store never answers a start it did not take.
        const std::string message = "CatappultPay pay init exception." + std::string(error.what());
        NYX_LOG(message);
        if (m_InitCallBack) {
            m_InitCallBack(Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(""));
        }
    }
}

void CatappultPay::OnInit(int code, const std::string& message, const std::string& data) {
    m_Started = true;
    if (m_InitCallBack) {
        m_InitCallBack(code == 0 ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(data));
    }
    if (code == 0) {
        InitHeartBeat();
    }
}

void CatappultPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                               const Base::Value& /*extension*/) {
    NYX_LOG("CatappultPay ProductList");
    if (PaySupport::RefusedBeforeStart(m_Started, "CatappultPay", callBack, "[]")) {
        return;
    }
    m_GetProductListCallBack = std::move(callBack);
    try {
        CatappultBilling::GetProductList(products);
    } catch (const std::exception& error) {
        AnswerProducts(weak_from_this(), -1, "CatappultPay product list exception." + std::string(error.what()), "[]");
    }
}

void CatappultPay::AnswerProducts(std::weak_ptr<CatappultPay> weak, int code, const std::string& message,
                                  std::string json) {
    PaySupport::OnMain(std::move(weak), [code, message, json = std::move(json)](CatappultPay* channel) {
        if (channel && channel->m_GetProductListCallBack) {
            channel->m_GetProductListCallBack(code == 0 ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message,
                                              Base::Value(json));
        }
    });
}

void CatappultPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                       const Base::Value& /*extension*/) {
    NYX_LOG("CatappultPay buy started...");
    if (PaySupport::RefusedBeforeStart(m_Started, "CatappultPay", callBack, "")) {
        return;
    }
    m_BuyItemCallBack = std::move(callBack);
    if (!info) {
        if (m_BuyItemCallBack) {
            m_BuyItemCallBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value());
        }
        return;
    }
    try {
        CatappultBilling::BuyItem(info->ProductID, orderID);
    } catch (const std::exception& error) {
        AnswerPurchase(weak_from_this(), -1, "CatappultPay buy exception." + std::string(error.what()), std::nullopt);
    }
}

void CatappultPay::AnswerPurchase(std::weak_ptr<CatappultPay> weak, int code, const std::string& message,
                                  std::optional<PaymentRecord> record) {
    PaySupport::OnMain(std::move(weak), [code, message, record = std::move(record)](CatappultPay* channel) {
        if (code != 0 || !record) {
            if (channel && channel->m_BuyItemCallBack) {
                channel->m_BuyItemCallBack(code == 0 ? Code::IAS_ERROR_UNKNOWN_ERROR : BuyCode(code), message,
                                           Base::Value(""));
            }
            return;
        }
        // The player has paid: the purchase is kept also when the run that asked has ended. That run's session is
        // gone with it, so only a run that stands sends it to verification now; the heartbeat of the next run's start
        // sends it under the session then in force.
        const std::string json = RecordJson(*record);
        SDKPayV3::SaveCompletePayment(CompletePaymentPath(), *record);
        if (!channel) {
            NYX_LOG("A Catappult purchase paid after its run is kept for a later start.{0}", record->At("order_id"));
            return;
        }
        SDKPayV3::VerifyKeptPayment(CompletePaymentPath(), json, Provider::CATAPPULT);
        if (channel->m_BuyItemCallBack) {
            channel->m_BuyItemCallBack(Code::IAS_SUCCESS, message, Base::Value(json));
        }
    });
}

void CatappultPay::InitHeartBeat() {
    // A tick reaches the channel registered when it comes, never one whose run has ended.
    HeartBeat.Start([] {
        if (CatappultPay* channel = RegisteredInstance<SDKPayV3Proxy, CatappultPay>()) {
            channel->HeartBeatCallback();
        }
    });
}

void CatappultPay::HeartBeatCallback() {
    HeartBeat.Beat([](std::function<void()> run) { NyxThreadMgr::RunInMainThread(std::move(run), false); },
                   [] {
                       if (CatappultPay* channel = RegisteredInstance<SDKPayV3Proxy, CatappultPay>()) {
                           channel->VerifyCache();
                       }
                   });
}

void CatappultPay::VerifyCache() {
    const std::optional<PaymentRecords> records = DeserializeObject();
    NYX_LOG("Heartbeat to verify order.{0}", records ? static_cast<int64_t>(records->size()) : -1);
    if (records) {
        for (const PaymentRecord& record : *records) {
            SDKPayV3::VerifyKeptPayment(CompletePaymentPath(), RecordJson(record), Provider::CATAPPULT);
        }
    }
}

void CatappultPay::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                                 const Base::Value& /*extensions*/) {
    m_Verified = nyxOrderID;
    if (PayFiles::RemoveRecord(CompletePaymentPath(), nyxOrderID) != PayFiles::Removal::Removed) {
        NYX_LOG("No kept Catappult purchase of the order." + nyxOrderID);
    }
}

void CatappultPay::ConsumeProduct(const std::string& /*productID*/, const std::string& nyxOrderID,
                                  const Base::Value& /*extensions*/) {
    if (!nyxOrderID.empty() && std::exchange(m_Verified, {}) == nyxOrderID) {
        return;
    }
    if (PayFiles::RemoveRecord(CompletePaymentPath(), nyxOrderID) == PayFiles::Removal::NoRecords) {
        Engine::Log::Warning("ConsumeProduct local list is empty!");
    }
}

std::string CatappultPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    NYX_LOG("NYX...Catappult CreatePayload.length={0}", static_cast<int64_t>(jsonParam.size()));
    if (jsonParam.empty()) {
        return {};
    }
    const Base::Value record = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(record, key); };
    const std::string payload = "client_order_id=" + PlainJSON::GetId(record, "order_id") +
                                "&for_user=" + info.AccountID + "&server_id=" + info.ServerID +
                                "&product_id=" + text("product_id") + "&signature=" + text("signature") +
                                "&receipt=" + text("receipt");
    return Base::ToBase64(Base::ToBytes(payload));
}

bool CatappultPay::SaveCompletePayment(const PaymentRecord& record) {
    return SDKPayV3::SaveCompletePayment(CompletePaymentPath(), record);
}

std::optional<PaymentRecords> CatappultPay::DeserializeObject() {
    try {
        return PayFiles::ReadRecords(CompletePaymentPath());
    } catch (const std::exception& error) {
        Engine::Log::Warning(Base::Format("[catappult]:DeserializeObject error {0}", Base::Describe(error)));
        return std::nullopt;
    }
}

void CatappultPay::SerializeObject(const std::optional<PaymentRecords>& graph) {
    SDKPayV3::SerializeObject(CompletePaymentPath(), graph);
}

} // namespace NYX
