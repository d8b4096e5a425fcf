#include "sdk/pay/alipay/AliPay.h"

#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/pay/PaySupport.h"
#include "sdk/pay/SDKPayV3.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr int WrapperSucceed = 1;
constexpr int WrapperCanceled = -1;

} // namespace

AliPayWrapper::AliPayWrapper() : m_Object(Java::New(JavaClass)) {}

bool AliPayWrapper::Init(const std::string& initText, const Java::Object& listener) const {
    return m_Object.Call<bool>("init", initText, listener);
}

bool AliPayWrapper::BuyItem(const std::string& requestText, const Java::Object& listener) const {
    return m_Object.Call<bool>("buyItem", requestText, listener);
}

void AliPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, AliPay>(Provider::ALIPAY);
}

std::shared_ptr<AliPayWrapper> AliPay::Wrapper() {
    const std::lock_guard lock(m_Mutex);
    if (!m_Wrapper) {
        try {
            m_Wrapper = std::make_shared<AliPayWrapper>();
        } catch (const std::exception& error) {
            NYX_LOG("Exception create ali pay android object.{0}", Base::Describe(error));
        }
    }
    return m_Wrapper;
}

void AliPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("NYX=>Ali pay init.");
    std::string initText;
    {
        const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
        const std::lock_guard lock(m_Mutex);
        m_AppId = config ? config->AliPayAppId : std::string();
        m_PrivateKey = config ? config->AliPayPrivateKey : std::string();
        m_Env = config && !config->PayEnvironment.empty() ? config->PayEnvironment
                                                          : std::string(PayConfig::PayEnv::AliPayOnline);
        initText =
            PlainJSON::Serialize(Base::ValueMap{{"appId", m_AppId}, {"privateKey", m_PrivateKey}, {"env", m_Env}});
    }
    // Only now: the payload of a kept payment names the environment.
    m_Payments.Start();
    const std::shared_ptr<AliPayWrapper> wrapper = Wrapper();
    if (!wrapper) {
        NYX_LOG("Fail init ali pay android platform while android object invalid.");
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Android ali pay object invalid.", {});
        }
        NYX_LOG("NYX<=Ali pay init");
        return;
    }
    NYX_LOG("To init ali pay android platform.");
    // A wrapper may answer a call twice; only its first answer counts, so that a payment is verified and answered once.
    const FirstAnswer once;
    // The wrapper may keep the listener past this run: its answer reaches the game only through the link, while the
    // run that asked lasts.
    const auto listener =
        Java::Listener(AliPayWrapper::InitListenerInterface, "onSdkPayInitFinish",
                       [link = m_Payments.ForListener(), callBack, once](int code, const std::string& errorMessage,
                                                                         const std::string& /*data*/) {
                           NYX_LOG("Native Ali pay init callback.{0} {1}", code, errorMessage);
                           if (!callBack || !once.Take()) {
                               return;
                           }
                           link.Run([callBack, code, errorMessage](WalletPayments&) {
                               callBack(code == WrapperSucceed ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR,
                                        errorMessage, Base::Value(""));
                           });
                       });
    try {
        // A wrapper that refused the call never reports to its listener.
        if (!wrapper->Init(initText, listener) && once.Take()) {
            NYX_LOG("Fail init ali pay android platform while android native refused.");
            if (callBack) {
                callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Android ali pay refused to init.", {});
            }
        }
    } catch (const std::exception& error) {
        // The wrapper refused the call, so its listener never hears: the game is answered here.
        NYX_LOG("Exception init ali pay android platform.{0}", Base::Describe(error));
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Exception init ali pay." + Base::Describe(error), {});
        }
    }
    NYX_LOG("NYX<=Ali pay init");
}

void AliPay::ProductList(const std::vector<std::string>& /*products*/, GetProductListCallBack callBack,
                         const Base::Value& /*extension*/) {
    NYX_LOG("NYX=>Ali pay To get productList");
    const std::string clientId = PaySupport::SdkClientId();
    if (Base::IsBlank(clientId)) {
        NYX_LOG("NYX=>Ali pay clientId is null");
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "clientId is null", {});
        }
        return;
    }
    SDKPayV3::GetBuyList(
        clientId, Provider::ALIPAY,
        [callBack](bool success, const std::string& message, const std::optional<std::string>& data) {
            // A reply that is no object, or an error object without a list, is a failure however it was sent.
            const Base::Value reply = success ? PlainJSON::Deserialize(PaySupport::Text(data)) : Base::Value();
            const Base::Value* list = reply.IsMap() ? reply.AsMap().Find("buy_list") : nullptr;
            const bool refused = !reply.IsMap() || (reply.AsMap().Contains("error_code") && !list);
            const Base::Value result = list ? Base::Value(PlainJSON::Serialize(*list)) : Base::Value();
            NYX_LOG("NYX=>Ali pay Got productList.{0} {1} {2}", success && !refused, message, Base::ToText(result));
            if (callBack) {
                callBack(success && !refused ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message, result);
            }
        },
        "", "", "");
}

std::string AliPay::PurchaseRequest(const Base::ValueMap& prepay, const std::string& orderID, const BuyItemInfo& info) {
    const Base::Value* order = prepay.Find("order_id");
    const Base::Value* signedData = prepay.Find("signed_data");
    return PlainJSON::Serialize(Base::ValueMap{
        {"orderId", order && !order->IsNull() ? Base::Value(Base::ToText(*order)) : Base::Value()},
        {"sdkOrderId", orderID},
        {"debug", LogUtil::GetInternalLogEnable()},
        {"price", info.Price},
        {"priceCurrency", info.Currency},
        {"productName", info.ProductName},
        {"productId", info.ProductID},
        {"description", info.ProductID},
        {"quantity", info.Quantity},
        {"signed_data", !signedData            ? Base::Value()
                        : signedData->IsNull() ? Base::Value("")
                                               : Base::Value(Base::ToText(*signedData))},
    });
}

std::string AliPay::VerifyRecord(const std::string& requestText) {
    const Base::Value request = PlainJSON::Deserialize(requestText);
    return PlainJSON::Serialize(Base::ValueMap{{"order_id", PlainJSON::SafeGetString(request, "sdkOrderId")},
                                               {"product_id", PlainJSON::SafeGetString(request, "productId")}});
}

void AliPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                 const Base::Value& /*extension*/) {
    // One answer, from whichever comes first: a refusal here or the wrapper's report. A payment the wrapper still
    // reports after refusing is verified all the same.
    callBack = AnswerOnce(std::move(callBack), "AliPay.Buy");
    const auto answer = [&callBack](Code code, const std::string& message) { callBack(code, message, {}); };
    if (!info) {
        NYX_LOG("Fail buy item with ali while buy item info invalid?");
        answer(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info invalid.");
        return;
    }
    const std::optional<Base::ValueMap> prepay = CommonUtil::String2dict(info->PrepayInfo);
    if (!prepay) {
        NYX_LOG("Fail buy item with ali while prepay info invalid?");
        answer(Code::IAS_ERROR_MISSING_PARAMETER, "Prepay info invalid.");
        return;
    }
    NYX_LOG("Ali pay start Buy Info:{0}", info->ProductName);
    const std::string request = PurchaseRequest(*prepay, orderID, *info);
    const std::shared_ptr<AliPayWrapper> wrapper = Wrapper();
    if (!wrapper) {
        NYX_LOG("Fail buy item with ali while android native object invalid?");
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Android native object invalid.");
        return;
    }
    NYX_LOG("To call android native buy item with ali pay.");
    // The wrapper may keep the listener past this run: it reaches the channel only through the link.
    const auto listener = Java::Listener(
        AliPayWrapper::PurchaseListenerInterface, "onFinish",
        [link = m_Payments.ForListener(), callBack, once = FirstAnswer()](
            int code, const std::string& errorInfo, const std::string& requestText, const std::string& response) {
            NYX_LOG("Native Ali pay buy item callback.{0} {1}", code, errorInfo);
            if (!once.Take()) {
                return;
            }
            if (code == WrapperSucceed) {
                link.Paid(VerifyRecord(requestText),
                          [callBack, errorInfo, response](WalletPayments& payments, const std::string& record) {
                              payments.Verify(record, [callBack, errorInfo, response] {
                                  if (callBack) {
                                      callBack(Code::IAS_SUCCESS, errorInfo, Base::Value(response));
                                  }
                              });
                          });
                return;
            }
            const Base::Value request = PlainJSON::Deserialize(requestText);
            const std::string orderId = PlainJSON::SafeGetString(request, "sdkOrderId");
            link.Run([callBack, code, orderId, errorInfo, response](WalletPayments&) {
                SDKPayV3::HandleCancelOrder(orderId, errorInfo, nullptr);
                if (callBack) {
                    callBack(code == WrapperCanceled ? Code::IAS_ERROR_PAYMENT_IS_CANCEL
                                                     : Code::IAS_ERROR_UNKNOWN_ERROR,
                             errorInfo, Base::Value(response));
                }
            });
        });
    try {
        if (!wrapper->BuyItem(request, listener)) {
            NYX_LOG("Fail buy item with ali while android native refused.");
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Android native refused to buy.");
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception buy item with ali pay.{0}", Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Exception buy item with ali pay." + Base::Describe(error));
    }
}

void AliPay::ConsumeProduct(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                            const Base::Value& /*extensions*/) {
    NYX_LOG("NYX=>Ali pay ConsumeProduct");
}

void AliPay::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                           const Base::Value& /*extensions*/) {
    m_Payments.Remove(nyxOrderID);
}

std::string AliPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    NYX_LOG("NYX=>Ali pay start create payload");
    if (Base::IsBlank(jsonParam)) {
        return {};
    }
    const Base::Value record = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(record, key); };
    std::string env;
    {
        const std::lock_guard lock(m_Mutex);
        env = m_Env;
    }
    const std::string payload = "order_id=" + PlainJSON::GetId(record, "order_id") + "&for_user=" + info.AccountID +
                                "&server_id=&transaction_id=" + text("transaction_id") +
                                "&product_id=" + text("product_id") + "&receipt=" + text("receipt") + "&env=" + env;
    return Base::ToBase64(Base::AsBytes(payload));
}

} // namespace NYX
