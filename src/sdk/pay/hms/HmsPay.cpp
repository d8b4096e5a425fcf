#include "sdk/pay/hms/HmsPay.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/hms/HmsSDK.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;
using Event = SDKEventBus::V3EventType;

HmsPay* Inst() {
    return RegisteredInstance<SDKPayV3Proxy, HmsPay>();
}

/// URL form encoding: a space as "+", every byte but letters, digits and "-_.*" as "%" and two lower-case digits.
constexpr Base::Url::Escaping FormEncoding{.Kept = "-_.*", .SpaceAsPlus = true, .LowerCaseHex = true};

/// Runs `handle` on the main thread with the channel, while there is one.
template <class F>
void OnMain(F handle) {
    NyxThreadMgr::RunInMainThread([handle = std::move(handle)]() mutable {
        if (HmsPay* channel = Inst()) {
            handle(*channel);
        }
    });
}

} // namespace

/// The Java side's listener. It reads the answers on the Java thread and hands them to the main thread.
class HmsPay::Listener {
public:
    static Java::Object Make() {
        auto proxy = std::make_shared<Java::Proxy>(HmsSDK::ListenerInterface);
        proxy->On("onInitCallBack", &OnInit);
        proxy->On("onGetProductListCallBack", &OnProductList);
        proxy->On("onBuyItemCallBack", &OnBuyItem);
        proxy->On("onLogoutCallBack", [](int /*code*/, const Base::Value& /*message*/) {});
        return proxy;
    }

private:
    static void OnInit(int code, const std::string& message) {
        NYX_LOG("HmsPayListener onInitCallBack code: {0}, message: {1}", code, message);
        OnMain([code, message](HmsPay& channel) {
            if (InitCallBack callback = channel._initCallBack.Take()) {
                callback(code == Success ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(""));
            }
        });
    }

    static void OnProductList(int code, const std::string& message, const Java::Object& productInfoList) {
        std::string json = "[]";
        try {
            // A failed query may come without a list: that is no products.
            const int32_t size = productInfoList ? productInfoList.Call<int32_t>("size") : 0;
            NYX_LOG("HmsPayListener onGetProductListCallBack code: {0}, message: {1}, productInfoList: {2}", code,
                    message, size);
            NYX_LOG("NYX...HMS onGetProductListCallBack success size: {0}", size);
            Base::ValueList products;
            for (int32_t i = 0; i < size; ++i) {
                const auto info = productInfoList.Call<Java::Object>("get", i);
                products.emplace_back(Base::ValueMap{{"product_id", info.Call<std::string>("getProductId")},
                                                     {"formatted_price", info.Call<std::string>("getPrice")},
                                                     {"price_country", ""}});
            }
            json = PlainJSON::Serialize(Base::Value(std::move(products)));
        } catch (const std::exception& error) {
            // The query is still answered, with what could be read.
            NYX_LOG("HmsPayListener onGetProductListCallBack ex: " + Base::Describe(error));
            OnMain([text = Base::Describe(error)](HmsPay& channel) {
                if (GetProductListCallBack callback = channel._getProductListCallBack.Take()) {
                    callback(Code::IAS_ERROR_UNKNOWN_ERROR, text, Base::Value("[]"));
                }
            });
            return;
        }
        OnMain([code, message, json = std::move(json)](HmsPay& channel) {
            if (GetProductListCallBack callback = channel._getProductListCallBack.Take()) {
                callback(code == Success ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, message,
                         Base::Value(json));
            }
        });
    }

    static void OnBuyItem(int code, const std::string& message, const std::string& productResultInfo) {
        try {
            UploadLogUtil::Instance().UploadCallback("hms_buy_call_back", std::to_string(code), message, Provider::HMS,
                                                     productResultInfo);
        } catch (const std::exception&) {
            // A report never stops the purchase's answer.
        }
        if (HmsPay* channel = Inst()) {
            channel->_isEnterForegroundOnPurchaseUpdated = true;
        }
        NYX_LOG("HmsPayListener onBuyItemCallBack code: {0}, message: {1}, productResultInfo: {2}", code, message,
                productResultInfo);
        const Base::Value result = PlainJSON::Deserialize(productResultInfo);
        const Base::ValueMap* members = PlainJSON::AsDictionary(result);
        const std::string orderId =
            members && members->Find("order_id") ? PlainJSON::SafeGetString(result, "order_id") : std::string();
        OnMain([code, message, productResultInfo, orderId](HmsPay& channel) {
            if (code == Success) {
                if (BuyItemCallBack callback = channel._buyItemCallBack.Take()) {
                    callback(Code::IAS_SUCCESS, message, Base::Value(productResultInfo));
                }
                return;
            }
            SDKPayV3::HandleCancelOrder(orderId, message, nullptr);
            if (BuyItemCallBack callback = channel._buyItemCallBack.Take()) {
                callback(code == 2 ? Code::IAS_ERROR_PAYMENT_IS_CANCEL : Code::IAS_ERROR_UNKNOWN_ERROR, message,
                         Base::Value(productResultInfo));
            }
        });
    }
};

HmsPay::HmsPay() : SDKPayV3Proxy(Provider::HMS) {
    // Followed from the start, before Init.
    SDKContext& hub = SDKContext::Instance();
    hub.RegisterEvent(
        Event::OnApplicationEnterBackground, [this](const Base::ValueList& args) { OnBackgroundChanged(args); }, this);
    hub.RegisterEvent(
        Event::OnApplicationEnterForeground, [this](const Base::ValueList& args) { OnForegroundChanged(args); }, this);
}

HmsPay::~HmsPay() {
    SDKContext::Instance().UnregisterEvent(this);
}

void HmsPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, HmsPay>();
}

std::string HmsPay::HmsCompletePaymentPath() {
    return GlobalUtil::sHmsCompletePaymentPath();
}

Java::Object HmsPay::EngineActivity() {
    return _engineActivity.Get(&Java::CurrentActivity,
                               [](const std::string&) { Engine::Log::Warning("mEngineActivity error!"); });
}

void HmsPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    _initCallBack.Keep(std::move(callBack));
    _isInit = true;
    try {
        HmsSDK::initialize(EngineActivity(), "pay", Listener::Make());
        SDKPayV3::QueryCacheCompletePaymentAndVerifyOrder(HmsCompletePaymentPath(), Provider::HMS);
    } catch (const std::exception& error) {
        if (InitCallBack callback = _initCallBack.Take()) {
            callback(Code::IAS_ERROR_UNKNOWN_ERROR, Base::Describe(error), Base::Value(""));
        }
    }
}

void HmsPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                         const Base::Value& /*extension*/) {
    _getProductListCallBack.Keep(std::move(callBack));
    try {
        HmsSDK::getProductList(products);
    } catch (const std::exception& error) {
        if (GetProductListCallBack callback = _getProductListCallBack.Take()) {
            callback(Code::IAS_ERROR_UNKNOWN_ERROR, Base::Describe(error), Base::Value(""));
        }
    }
}

void HmsPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                 const Base::Value& /*extension*/) {
    NYX_LOG("HmsPay...Buy: " + orderID);
    if (!info) {
        if (callBack) {
            callBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value(""));
        }
        return;
    }
    _buyItemCallBack.Keep(std::move(callBack));
    try {
        HmsSDK::buyItem(info->ProductID, orderID);
    } catch (const std::exception& error) {
        if (BuyItemCallBack callback = _buyItemCallBack.Take()) {
            callback(Code::IAS_ERROR_UNKNOWN_ERROR, Base::Describe(error), Base::Value(""));
        }
    }
}

void HmsPay::ConsumeProduct(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                            const Base::Value& extensions) {
    try {
        if (!extensions.IsText()) {
            return;
        }
        const std::string purchaseData =
            PlainJSON::SafeGetString(PlainJSON::Deserialize(extensions.AsText()), "iap_data");
        if (purchaseData.size() >= 2) {
            HmsSDK::consumePurchase(purchaseData);
        }
    } catch (const std::exception& error) {
        NYX_LOG("ConsumeProduct exception: {0}", Base::Describe(error));
    }
}

void HmsPay::VerifySuccess(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                           const Base::Value& extensions) {
    try {
        if (!extensions.IsText()) {
            return;
        }
        const Base::Value order = PlainJSON::Deserialize(extensions.AsText());
        if (!order.IsMap()) {
            throw Base::InvalidCastException("The order data is no JSON object.");
        }
        SDKPayV3::DeleteCompletePayment(HmsCompletePaymentPath(), order.AsMap());
    } catch (const std::exception& error) {
        NYX_LOG("VerifySuccess exception: {0}", Base::Describe(error));
    }
}

std::string HmsPay::CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    if (Base::IsBlank(jsonParam)) {
        return {};
    }
    const Base::Value order = PlainJSON::Deserialize(jsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(order, key); };
    const std::string payload = "client_order_id=" + PlainJSON::GetId(order, "order_id") +
                                "&for_user=" + info.AccountID + "&server_id=&product_id=" + text("product_id") +
                                "&iap_data=" + text("iap_data") +
                                "&signature=" + Base::Url::Escape(text("signature"), FormEncoding);
    return Base::ToBase64(Base::AsBytes(payload));
}

std::string HmsPay::GetCurrentProvider() {
    return Provider::HMS;
}

void HmsPay::OnForegroundChanged(const Base::ValueList& /*args*/) {
    if (!_isInit) {
        return;
    }
    NYX_LOG("To query google play while entry foreground.");
    if (_isEnterForegroundOnPurchaseUpdated) {
        NYX_LOG("No query google play while entry foreground.");
        return;
    }
    try {
        HmsSDK::queryPurchaseData();
    } catch (const std::exception& error) {
        NYX_LOG("HmsPay queryPurchaseData ex: " + Base::Describe(error));
    }
}

void HmsPay::OnBackgroundChanged(const Base::ValueList& /*args*/) {
    NYX_LOG("Reset _isEnterForegroundOnPurchaseUpdated while entry background.");
    _isEnterForegroundOnPurchaseUpdated = false;
}

} // namespace NYX
