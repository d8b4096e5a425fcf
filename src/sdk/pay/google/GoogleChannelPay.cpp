#include "sdk/pay/google/GoogleChannelPay.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/native/PlayServices.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/pay/SDKPayV3.h"

#include <atomic>

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr int CodeSucceed = 2000;
constexpr int CodeCanceled = 2003;
constexpr const char* PayProvider = SDKPayV3Proxy::Provider::GOOGLE_PAY;

std::optional<std::vector<std::string>> KeysOf(const std::optional<NyxProductList::Products>& products) {
    if (!products) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    for (const auto& [key, record] : *products) {
        keys.push_back(key);
    }
    return keys;
}

/// A query that Java refused with an error never hears from the store: it is answered once, on the main thread.
template <class Answer>
void RefuseQuery(const Answer& answer, const std::exception& error) {
    NYX_LOG("Exception google channel query product details.{0}", Base::Describe(error));
    NyxThreadMgr::RunInMainThread(
        [answer, message = "Exception google channel query product details." + Base::Describe(error)] {
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, message, std::nullopt);
        });
}

/// Starts a product query that answers once: a query the channel refused, or that Java refused with false or an
/// error, never hears from the store and is answered -1 on the main thread; a channel that is missing answers itself.
template <class Answer, class Start>
void QueryOnce(Answer answer, const Start& start) {
    const auto once = [answer = std::move(answer), first = FirstAnswer()](Code code, const std::string& message,
                                                                          const std::optional<Base::ValueList>& list) {
        if (first.Take()) {
            answer(code, message, list);
        }
    };
    try {
        if (!start(once)) {
            NYX_LOG("Google channel query product details not started.");
            NyxThreadMgr::RunInMainThread([once] {
                once(Code::IAS_ERROR_UNKNOWN_ERROR, "Google channel query product details not started.", std::nullopt);
            });
        }
    } catch (const std::exception& error) {
        RefuseQuery(once, error);
    }
}

} // namespace

void GoogleChannelPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, GoogleChannelPay>(Provider::GOOGLE_CHANNEL_PAY);
}

void GoogleChannelPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("To init google channel pay.");
    const auto answer = [callBack = std::move(callBack),
                         first = FirstAnswer()](int errorCode, const std::string& errMsg, const std::string& data) {
        if (!first.Take()) {
            return;
        }
        if (callBack) {
            callBack(errorCode == CodeSucceed ? Code::IAS_SUCCESS : Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                     Base::Format("GoogleChannel pay init invoked.errorCode={0} error={1}", errorCode, errMsg),
                     Base::Value(data));
        }
    };
    // An initialisation that Java declines, with false or an error, never answers: it is answered as a channel
    // failure. A missing channel answers itself.
    std::string refused = "Global channel init not started.";
    try {
        if (GlobalSDK::Instance().InitialForPay(
                [answer](bool, int errorCode, const std::string& errMsg, const std::string& data) {
                    try {
                        GlobalSDK::Instance().SetPayVerifyDedupEnabled(
                            NyxSwitch::GetSwitch("enable_pay_verify_dedup", false));
                    } catch (const std::exception& error) {
                        NYX_LOG("Exception set google channel pay verify dedup.{0}", Base::Describe(error));
                    }
                    answer(errorCode, errMsg, data);
                })) {
            return;
        }
    } catch (const std::exception& error) {
        refused = "Exception init global channel." + Base::Describe(error);
    }
    NYX_LOG("Fail init google channel pay.{0}", refused);
    NyxThreadMgr::RunInMainThread([answer, refused] { answer(-1, refused, ""); });
}

void GoogleChannelPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                                   const Base::Value& /*extension*/) {
    const auto answer = [callBack = std::move(callBack)](Code code, const std::string& message,
                                                         const std::optional<Base::ValueList>& list) {
        if (callBack) {
            callBack(code, message, list ? Base::Value(Base::Json::Write(Base::Value(*list))) : Base::Value());
        }
    };
    QueryOnce(answer, [&](const auto& once) {
        return GlobalSDK::Instance().QueryProductDetailsAsync(products, std::nullopt, once);
    });
}

void GoogleChannelPay::ProductList(const std::shared_ptr<NyxProductList>& nyxProductList,
                                   OnSkuDetailsQueryResponse callBack, const Base::Value& /*extension*/) {
    const auto inApp = nyxProductList ? KeysOf(nyxProductList->InAppProductList) : std::nullopt;
    const auto subs = nyxProductList ? KeysOf(nyxProductList->SubscriptionProductList) : std::nullopt;
    const auto answer = [callBack = std::move(callBack)](Code code, const std::string& message,
                                                         const std::optional<Base::ValueList>& list) {
        try {
            std::optional<ProductRecords> records;
            if (list) {
                records.emplace();
                for (const Base::Value& element : *list) {
                    records->push_back(element.IsMap() ? std::make_shared<Base::ValueMap>(element.AsMap()) : nullptr);
                }
            }
            if (callBack) {
                callBack(code, message, records);
            }
        } catch (const std::exception& error) {
            NYX_LOG("Exception google channel product list.{0} {1} {2}", static_cast<int>(code), message,
                    Base::Describe(error));
        }
    };
    QueryOnce(answer,
              [&](const auto& once) { return GlobalSDK::Instance().QueryProductDetailsAsync(inApp, subs, once); });
}

void GoogleChannelPay::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                           const Base::Value& /*extension*/) {
    if (!info) {
        if (callBack) {
            callBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value(""));
        }
        return;
    }
    NYX_LOG("To buy google channel product.{0}", info->ToString());
    const Java::Object activity = CommonUtil::GetAndroidCurrentActivity();
    if (!CommonUtil::isGooglePlayServicesAvailable(activity)) {
        NyxThreadMgr::RunInMainThread([callBack = std::move(callBack)] {
            if (callBack) {
                callBack(Code::IAS_ERROR_GOOGLE_SDK_ERROR, "Google Service Not Available", Base::Value(""));
            }
        });
        return;
    }
    const std::string accountId = info->AccountID + "|" + info->CharacterID + "|" + info->ServerID;
    const auto answer = [callBack, orderID, first = FirstAnswer()](Code code, const std::string& message,
                                                                   std::string data, std::optional<int> cancelCode) {
        if (!first.Take()) {
            return;
        }
        if (callBack) {
            callBack(code, message, Base::Value(std::move(data)));
        }
        if (cancelCode) {
            NYX_LOG("Google channel buy failed, cancel the order.{0} {1}", orderID, *cancelCode);
            SDKPayV3::HandleCancelOrder(orderID, "Native buy item callback failed." + std::to_string(*cancelCode),
                                        nullptr);
        }
    };
    const bool launched = GlobalSDK::Instance().LaunchBillingFlow(
        info->CPProduct, accountId, orderID,
        [answer](bool success, int errorCode, const std::string& errMsg, const std::optional<ProductDetail>& record) {
            std::string data = record ? Base::Json::Write(Base::Value(Base::ValueMap(*record))) : std::string();
            if (errorCode == CodeSucceed && success) {
                answer(Code::IAS_SUCCESS, errMsg, std::move(data), std::nullopt);
            } else if (errorCode == CodeCanceled) {
                answer(Code::IAS_ERROR_PAYMENT_IS_CANCEL, errMsg, std::move(data), errorCode);
            } else {
                answer(Code::IAS_ERROR_UNKNOWN_ERROR, errMsg, std::move(data), errorCode);
            }
        },
        activity);
    if (!launched) {
        // A launch that Java refused never hears from the store; one without the channel has its answer queued.
        NyxThreadMgr::RunInMainThread([answer] {
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Google channel billing flow not launched.", "", std::nullopt);
        });
    }
}

void GoogleChannelPay::ConsumeProduct(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                                      const Base::Value& extensions) {
    GlobalSDK::Instance().ConsumePurchaseProduct(extensions.IsNull() ? std::string() : Base::ToText(extensions), {});
}

std::string GoogleChannelPay::CreatePayload(const BuyItemInfo& /*info*/, const std::string& jsonParam) {
    if (Base::IsBlank(jsonParam)) {
        return {};
    }
    const std::optional<Base::ValueMap> order = CommonUtil::String2dict(jsonParam);
    // A number that did not read names no order: the service would verify the purchase against one made up.
    const std::string orderId = PlainJSON::GetId(order ? &*order : nullptr, "order_id");
    const auto text = [&](const char* key) {
        const Base::Value* value = order ? order->Find(key) : nullptr;
        return value == nullptr || value->IsNull() ? std::string() : Base::ToText(*value);
    };
    const std::string payload = "client_order_id=" + orderId + "&for_user=" + text("account_id") +
                                "&server_id=" + text("server_id") + "&product_id=" + text("product_id") +
                                "&env=&iap_data=" + text("iap_data") + "&signature=" + text("signature");
    return Base::ToBase64(Base::ToBytes(payload));
}

void GoogleChannelPay::BeforeGetBuyList(Base::ValueMap& params) {
    const Base::Value* group = params.Find("goods_group_name");
    if (group == nullptr || group->IsNull() || Base::IsBlank(Base::ToText(*group))) {
        params.Set("provider", PayProvider);
    }
}

void GoogleChannelPay::BeforeVerifyOrder(const std::string& /*routePath*/, Base::ValueMap& params) {
    params.Set("provider", PayProvider);
}

void GoogleChannelPay::BeforeCreateOrder(Base::ValueMap& params) {
    params.Set("provider", PayProvider);
}

void GoogleChannelPay::BeforeQueryNotVerifyOrder(Base::ValueMap& params) {
    const Base::Value* provider = params.Find("provider");
    if (provider != nullptr && provider->IsText() && provider->AsText() == Provider::GOOGLE_CHANNEL_PAY) {
        params.Set("provider", PayProvider);
    }
}

} // namespace NYX
