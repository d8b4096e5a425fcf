#include "sdk/pay/paypal/PaypalPay.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/pay/PaySupport.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/StoreJava.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

Java::Object Application() {
    static RunState<KeptActivity> s_Activity;
    const Java::Object activity =
        PaySupport::StoreActivity(*s_Activity, [] { NYX_WARNING("Fail get android activity for paypal."); });
    return activity ? activity.Call<Java::Object>("getApplication") : Java::Object();
}

/// The object's text member, or nothing.
std::optional<std::string> Member(const Base::Value& object, const char* key) {
    const Base::Value* value = object.IsMap() ? object.AsMap().Find(key) : nullptr;
    return value && value->IsText() ? std::optional(value->AsText()) : std::nullopt;
}

Base::Value OrNull(const std::optional<std::string>& text) {
    return text ? Base::Value(*text) : Base::Value();
}

} // namespace

PaypalCheckout::PaypalCheckout() : m_Object(Java::New(JavaClass)) {}

bool PaypalCheckout::Init(const Java::Object& application, const std::string& configJson) {
    return m_Object.Call<bool>("init", application, configJson);
}

bool PaypalCheckout::BuyItem(const std::string& requestJson, const Java::Object& listener) {
    return m_Object.Call<bool>("buyItem", requestJson, listener);
}

void PaypalPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, PaypalPay>(Provider::PAYPAL);
}

PaypalCheckout& PaypalPay::Checkout() {
    if (!m_Checkout) {
        m_Checkout = std::make_unique<PaypalCheckout>();
    }
    return *m_Checkout;
}

void PaypalPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    const std::string env = config ? config->PayEnvironment : PayConfig::PayEnv::PaypalEnvLive;
    const std::string clientId = config ? config->PaypalClientId : std::string();
    const std::string secret = config ? config->PaypalSecret : std::string();
    const auto answer = [](const InitCallBack& callBack, Code code, const std::string& message) {
        try {
            if (callBack) {
                callBack(code, message, Base::Value(""));
            }
        } catch (const std::exception& error) {
            NYX_LOG("Exception in paypal init callback." + Base::Describe(error));
        }
    };
    for (const auto& [value, failure] : {std::pair{&env, "Fail init paypal while env invalid."},
                                         std::pair{&clientId, "Fail init paypal while clientId invalid."},
                                         std::pair{&secret, "Fail init paypal while secret invalid."}}) {
        if (Base::IsBlank(*value)) {
            NYX_LOG(failure);
            answer(callBack, Code::IAS_ERROR_UNKNOWN_ERROR, failure);
            return;
        }
    }
    m_PayPalEnv = env;
    m_ClientId = clientId;
    m_Secret = secret;
    // The payload of a kept payment names the environment.
    m_Payments.Start();
    m_InitCallBack = std::move(callBack);
    bool ready = false;
    try {
        Base::ValueMap configuration{{"clientId", m_ClientId},     {"returnUrl", ReturnUrl}, {"secret", m_Secret},
                                     {"environment", m_PayPalEnv}, {"currencyCode", "usd"},  {"userAction", "PAY_NOW"}};
        ready = Checkout().Init(Application(), PlainJSON::Serialize(Base::Value(std::move(configuration))));
        NYX_LOG("Initial android paypal result.{0}", ready);
    } catch (const std::exception& error) {
        answer(m_InitCallBack, Code::IAS_ERROR_UNKNOWN_ERROR,
               " Initial android paypal exception." + std::string(error.what()));
        return;
    }
    // A checkout that refused its configuration will not take a purchase either.
    if (!ready) {
        answer(m_InitCallBack, Code::IAS_ERROR_UNKNOWN_ERROR, "Initial android paypal failed.");
        return;
    }
    answer(m_InitCallBack, Code::IAS_SUCCESS, "Initial android paypal succeed.");
}

void PaypalPay::ProductList(const std::vector<std::string>& /*products*/, GetProductListCallBack callBack,
                            const Base::Value& /*extension*/) {
    const std::string clientId = PaySupport::SdkClientId();
    if (Base::IsBlank(clientId)) {
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "clientId is null", Base::Value());
        }
        return;
    }
    SDKPayV3::GetBuyList(
        clientId, Provider::PAYPAL,
        [callBack = std::move(callBack)](bool success, const std::string& message,
                                         const std::optional<std::string>& data) {
            const Base::Value reply = PlainJSON::Deserialize(PaySupport::Text(data));
            const Base::Value* list = reply.IsMap() ? reply.AsMap().Find("buy_list") : nullptr;
            // An error object, or a body that is no object, is no list of products.
            const bool refused = !reply.IsMap() || (reply.AsMap().Find("error_code") != nullptr && list == nullptr);
            const Base::Value text = success && list ? Base::Value(PlainJSON::Serialize(*list)) : Base::Value();
            if (callBack) {
                callBack(success && !refused ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message, text);
            }
        },
        "", "", "");
}

void PaypalPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                    const Base::Value& /*extension*/) {
    BuyItemCallBack answer = AnswerOnce(std::move(callBack), "PaypalPay.Buy");
    if (!info) {
        answer(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value());
        return;
    }
    try {
        PaypalCheckout& checkout = Checkout();
        Base::ValueMap request{{"orderId", OrNull(Member(PlainJSON::Deserialize(info->PrepayInfo), "id"))},
                               {"sdkOrderId", orderID},
                               {"clientId", m_ClientId},
                               {"secret", m_Secret},
                               {"debug", LogUtil::GetInternalLogEnable()},
                               {"customRandomId", Base::Guid::New().ToString("N")},
                               {"price", info->Price},
                               {"priceCurrency", info->Currency},
                               {"productName", info->ProductName},
                               {"description", info->ProductID},
                               {"quantity", info->Quantity}};
        const std::string json = PlainJSON::Serialize(Base::Value(request));
        request.Remove("secret");
        NYX_LOG("To buy item with paypal." + PlainJSON::Serialize(Base::Value(request)));
        auto listener = std::make_shared<Java::Proxy>(PaypalCheckout::ListenerInterface);
        // The checkout may keep the listener past this run: it reaches the channel only through the link.
        listener->On("OnFinish", [link = m_Payments.ForListener(), answer](bool succeed, const std::string& errorInfo,
                                                                           const std::string& requestText,
                                                                           const std::string& response) {
            NYX_LOG("Finish buy item with paypal.succeed={0} errorInfo={1}", succeed, errorInfo);
            if (!succeed) {
                link.Run([answer, errorInfo](WalletPayments&) {
                    answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Fail buy item with paypal. " + errorInfo, Base::Value());
                });
                return;
            }
            const Base::Value sent = PlainJSON::Deserialize(requestText);
            const Base::ValueMap verify{{"order_id", OrNull(Member(sent, "sdkOrderId"))},
                                        {"product_id", OrNull(Member(sent, "productName"))}};
            link.Paid(PlainJSON::Serialize(verify),
                      [answer, errorInfo, response](WalletPayments& payments, const std::string& record) {
                          payments.Verify(record, [answer, errorInfo, response] {
                              answer(Code::IAS_SUCCESS, errorInfo, Base::Value(response));
                          });
                      });
        });
        if (!checkout.BuyItem(json, listener)) {
            NYX_LOG("Fail start paypal checkout.");
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Fail buy item with paypal. Checkout not started.", Base::Value());
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception buy item with paypal." + Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Exception buy item with paypal." + std::string(error.what()),
               Base::Value());
    }
}

void PaypalPay::ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                               const Base::Value& /*extensions*/) {
    NYX_LOG("Paypal orders need no consumption.{0} {1}", productID, nyxOrderID);
}

void PaypalPay::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                              const Base::Value& /*extensions*/) {
    m_Payments.Remove(nyxOrderID);
}

std::string PaypalPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    if (jsonParam.empty()) {
        return {};
    }
    const Base::Value order = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return Member(order, key).value_or(""); };
    const std::string payload = "client_order_id=" + text("order_id") + "&for_user=" + info.AccountID +
                                "&server_id=&transaction_id=" + text("transaction_id") +
                                "&product_id=" + text("product_id") + "&receipt=" + text("receipt") +
                                "&env=" + m_PayPalEnv;
    NYX_LOG("Paypal create payload." + payload);
    return Base::ToBase64(Base::ToBytes(payload));
}

} // namespace NYX
