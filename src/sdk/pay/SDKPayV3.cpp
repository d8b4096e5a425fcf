// The manager's set-up and its product lists: the server's products priced by the store.
#include "sdk/pay/SDKPayV3.h"

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/pay/ProductListReader.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/pay/PaySupport.h"
#include "sdk/pay/web/AggregatePay.h"

namespace NYX {
namespace {

using PaySupport::Collector;
using PaySupport::SdkClientId;
using PaySupport::Text;

using Code = SDKPayV3ErrorCode;
using Provider = SDKPayV3Proxy::Provider;

constexpr int64_t ThrottleMs = 300;

std::string NotSupported(const std::string& provider) {
    return "Provider :" + provider + " not support!";
}

std::string CurrentCharacterId() {
    return SDKContext::Instance().CharacterInfo().CharacterId;
}

/// A channel that answers success without a list would reach the game as a success that it cannot use.
Code FailureCode(Code code) {
    return code == Code::IAS_SUCCESS ? Code::IAS_ERROR_UNKNOWN_ERROR : code;
}

Base::ValueList ToValues(const ProductRecords& records) {
    Base::ValueList values;
    values.reserve(records.size());
    for (const ProductRecord& record : records) {
        values.push_back(record ? Base::Value(*record) : Base::Value());
    }
    return values;
}

/// Prices a product with the server's own price when the store gave it none; null when there is nothing to do.
ProductRecord TryInflateProductPrice(const ProductRecord& entry, const NyxProductList& nyxProductList) {
    const std::string id = PlainJSON::SafeGetString(*entry, "product_id");
    if (Base::IsBlank(id)) {
        return nullptr;
    }
    for (const char* key : {"formatted_price", "price", "currency"}) {
        if (!Base::IsBlank(PlainJSON::SafeGetString(*entry, key))) {
            return nullptr;
        }
    }
    const ProductRecord item = nyxProductList.FindProduct(id);
    if (!item) {
        return nullptr;
    }
    const std::string formatted = PlainJSON::SafeGetString(*item, "formatted_price");
    const std::string currency = PlainJSON::SafeGetString(*item, "currency");
    const std::string price = PlainJSON::SafeGetString(*item, "price");
    entry->Set("formatted_price", formatted);
    entry->Set("currency", currency);
    entry->Set("price", price);
    NYX_LOG("Inflate product price with nyx product item.providerProductId={0} {1} {2} {3}", id, formatted, currency,
            price);
    return entry;
}

/// Gives each product that the store left without a price the pay service's own; nothing without a buy list.
void InflateUnpricedProducts(const ProductRecords& list, const std::shared_ptr<NyxProductList>& products) {
    if (!products) {
        return;
    }
    for (const ProductRecord& entry : list) {
        TryInflateProductPrice(entry, *products);
    }
}

ProductRecord InflateProductInfo(const std::optional<NyxProductList::Products>& products,
                                 const ProductRecord& providerProduct) {
    if (!products || !providerProduct) {
        return nullptr;
    }
    const Base::Value* id = providerProduct->Find("product_id");
    if (!id) {
        return nullptr;
    }
    const ProductRecord* found = products->Find(Base::ToText(*id));
    if (!found) {
        return nullptr;
    }
    for (const char* key : {"formatted_price", "price_country", "discount_price"}) {
        const Base::Value* value = providerProduct->Find(key);
        (*found)->Set(key, value ? Base::Value(Base::ToText(*value)) : Base::Value());
    }
    return *found;
}

/// The pay service's products of which the store gave details, subscriptions first, with those details written in;
/// nothing when none matched.
std::optional<ProductRecords> MergeStoreDetails(const NyxProductList& products, const ProductRecords& storeList) {
    std::optional<ProductRecords> list;
    for (const ProductRecord& entry : storeList) {
        ProductRecord merged = InflateProductInfo(products.SubscriptionProductList, entry);
        if (!merged) {
            merged = InflateProductInfo(products.InAppProductList, entry);
        }
        if (merged) {
            (list ? *list : list.emplace()).push_back(std::move(merged));
        }
    }
    return list;
}

void Handle3rdGetProductList(const std::string& provider, const std::vector<std::string>& ids,
                             const std::shared_ptr<Base::OrderedMap<std::string, ProductRecord>>& map,
                             OnSkuDetailsQueryResponse callback, const Base::Value& extension) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkThirdProductList,
                              Base::Format("Handle3rdGetProductList count={0} length={1}", ids.size(), map->size()));
    SDKPayV3Proxy* channel = SDKPayV3Proxy::P(provider);
    if (!channel) {
        return;
    }
    const auto fail = [callback, provider](Code code, const std::string& message, const char* keyStep) {
        callback(code, message, std::nullopt);
        Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_GET_PRODUCT_LIST, CodeName(code), message, provider);
        Collector().UploadKeyLogs(keyStep, "msg: " + message);
    };
    try {
        channel->ProductList(
            ids,
            [fail, callback, map](Code code, const std::string& message, const Base::Value& data) {
                Collector().UploadCallback(UploadLogUtil::SdkThirdProductListCallback, CodeName(code),
                                           "third product list: " + SDKContext::Instance().AccountId(), {},
                                           Base::ToText(data));
                Collector().UploadKeyLogs(
                    UploadLogUtil::SdkThirdProductListCallback,
                    Base::Format("code: {0}, message: {1}, data: {2}", CodeName(code), message, Base::ToText(data)));
                const std::string text = data.IsNull() ? std::string() : Base::ToText(data);
                if (code != Code::IAS_SUCCESS || text.empty()) {
                    fail(FailureCode(code),
                         Base::Format("Fail parse NYX 3rd product list. code={0} msg={1} data={2}", CodeName(code),
                                      message, text),
                         UploadLogUtil::SdkThirdProductListCallback);
                    return;
                }
                const std::optional<ProductRecords> result = MergeStorePrices(text, *map);
                if (!result) {
                    fail(Code::IAS_ERROR_JSON_ERROR,
                         Base::Format("Exception parse NYX 3rd product list. e={0} msg={1} data={2}",
                                      "The text is no JSON array.", message, text),
                         UploadLogUtil::SdkThirdProductListCallback);
                    return;
                }
                callback(Code::IAS_SUCCESS, message, *result);
                Collector().UploadKeyLogs(
                    UploadLogUtil::CpPayGetProductListCallback,
                    Base::Format("code: {0}, message: {1}, data: {2}", CodeName(code), message, text));
            },
            extension);
    } catch (const std::exception& error) {
        fail(Code::IAS_ERROR_UNKNOWN_ERROR,
             Base::Format("Exception get NYX 3rd product list. e={0} provider={1}", error.what(), provider),
             UploadLogUtil::SDKPayV3GetProductList);
    }
}

void Get3RdProductList(const std::shared_ptr<NyxProductList>& nyxProductList, const std::string& provider,
                       OnSkuDetailsQueryResponse callback) {
    if (!nyxProductList) {
        NYX_LOG("Fail get product list from 3rd while nyx product list null.provider=" + provider);
        return;
    }
    SDKPayV3Proxy* channel = SDKPayV3Proxy::P(provider);
    if (!channel) {
        return;
    }
    const auto post = [callback](Code code, std::string message, std::optional<ProductRecords> list) {
        NyxThreadMgr::RunInMainThread(
            [callback, code, message = std::move(message), list = std::move(list)] { callback(code, message, list); });
    };
    const auto answered = [post, nyxProductList, provider](Code code, const std::string& message,
                                                           const std::optional<ProductRecords>& storeList) {
        if (code != Code::IAS_SUCCESS || !storeList) {
            const std::string text =
                Base::Format("Get 3rd product list failed: code={0} message={1}", CodeName(code), message);
            post(FailureCode(code), text, std::nullopt);
            Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_GET_PRODUCT_LIST, CodeName(code), text, provider);
            return;
        }
        Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_GET_PRODUCT_LIST, CodeName(code),
                                   "third product list: " + SDKContext::Instance().AccountId(), provider,
                                   PlainJSON::Serialize(ToValues(*storeList)));
        post(code, message, MergeStoreDetails(*nyxProductList, *storeList));
    };
    try {
        channel->ProductList(nyxProductList, answered, {});
    } catch (const std::exception& error) {
        const std::string text = Base::Format("Exception get 3rd product list: {0}", error.what());
        post(Code::IAS_ERROR_UNKNOWN_ERROR, text, std::nullopt);
        Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_GET_PRODUCT_LIST, CodeName(Code::IAS_ERROR_UNKNOWN_ERROR),
                                   text, provider);
    }
}

/// Why a product-list call is refused before it asks anything: no channel under the provider, or a call of the same
/// name within the throttle window, which a refused call does not move. Nothing when it may go on.
struct Refused {
    Code Error;
    std::string Message;
};
std::optional<Refused> Refusal(const std::string& provider, const std::string& throttleName) {
    if (!SDKPayV3Proxy::P(provider)) {
        return Refused{Code::PAY_CP_CHANNEL_NOT_EXIST, NotSupported(provider)};
    }
    if (CommonUtil::IsApiInvokedTooQuick(throttleName + provider, ThrottleMs)) {
        return Refused{Code::IAS_IN_PROGRESS, GlobalUtil::sApiRequestInProgress};
    }
    return std::nullopt;
}

/// One GetProductList call, which the pay service's buy list and then the store's prices answer.
struct ProductListCall {
    SDKPayV3::GetProductListCallBack Answer;
    std::string Provider;
    std::string RealProvider;
    std::string CharacterId;
    Base::Value Extension;
};

/// The store's priced products, of which those it gave no price take the pay service's.
void AnswerPricedList(const ProductListCall& call, const std::optional<std::string>& buyList, Code code,
                      const std::string& message, const std::optional<ProductRecords>& list) {
    if (!list) {
        call.Answer(code, message, std::nullopt);
        return;
    }
    const std::shared_ptr<NyxProductList> products =
        NyxProductList::Parse(buyList, call.RealProvider, call.Extension).Data;
    InflateUnpricedProducts(*list, products);
    call.Answer(code, message, ToValues(*list));
}

/// Reads the pay service's buy list and asks the store to price its products.
void PriceBuyList(const ProductListCall& call, bool success, const std::string& message,
                  const std::optional<std::string>& data) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayGetBuyListCallback,
                              Base::Format("success: {0}, message: {1}, characterId\uFF1A{2}\uFF0Cdata: {3}", success,
                                           message, call.CharacterId, Text(data)));
    Collector().UploadCallback(
        UploadLogUtil::SdkPayGetBuyListCallback, "GetBuyListCallback",
        Base::Format("success: {0}, message: {1}, characterId\uFF1A{2}", success, message, call.CharacterId),
        call.Provider, Text(data));
    const auto fail = [&](Code code, const std::string& text) {
        call.Answer(code, text, std::nullopt);
        Collector().UploadCallback(UploadLogUtil::CN_NYX_GET_PRODUCT_LIST, CodeName(code), text, call.Provider);
        Collector().UploadKeyLogs(UploadLogUtil::SdkPayGetBuyListCallback, "msg: " + text);
    };
    if (!success) {
        fail(Code::IAS_ERROR_UNKNOWN_ERROR, Base::Format("Get NYX product list failed! msg:{0}, data:{1} "
                                                         "characterId:{2}",
                                                         message, Text(data), call.CharacterId));
        return;
    }
    const Base::Value reply = PlainJSON::Deserialize(Text(data));
    const Base::Value* buyList = reply.IsMap() ? reply.AsMap().Find("buy_list") : nullptr;
    if (!buyList || !buyList->IsList()) {
        fail(Code::IAS_ERROR_JSON_ERROR, Base::Format("Get NYX product list is json error! msg:{0}, characterId:{1} "
                                                      "data:{2}",
                                                      message, call.CharacterId, Text(data)));
        return;
    }
    if (buyList->AsList().empty()) {
        fail(Code::IAS_ERROR_JSON_ERROR,
             Base::Format("Get NYX product list is empty! msg:{0}, characterId:{1} data:{2}", message, call.CharacterId,
                          Text(data)));
        return;
    }
    BuyListProducts products;
    CollectBuyList(buyList->AsList(), products);
    const Base::Value* subscriptions = reply.AsMap().Find("subscription_buy_list");
    if (call.Provider == Provider::IOS && subscriptions && subscriptions->IsList()) {
        CollectBuyList(subscriptions->AsList(), products);
    }
    if (call.Provider == Provider::AGGREGATE) {
        AggregatePay::SetProductList(buyList->AsList());
        call.Answer(Code::IAS_SUCCESS, message, buyList->AsList());
        return;
    }
    if (products.Ids.empty()) {
        fail(Code::IAS_ERROR_UNKNOWN_ERROR,
             Base::Format("Get NYX product list is empty! msg:{0}, characterId\uFF1A{1}, data:{2}", message,
                          call.CharacterId, Text(data)));
        return;
    }
    Handle3rdGetProductList(
        call.Provider, products.Ids, products.Products,
        [call, data](Code code, const std::string& text, const std::optional<ProductRecords>& list) {
            AnswerPricedList(call, data, code, text, list);
        },
        call.Extension);
}

/// One GetProductsList call, which the pay service's buy list and then the store's product details answer.
struct ProductDetailsCall {
    OnSkuDetailsQueryResponse Answer;
    std::string Provider;
    std::string ProductGroupName;
    std::string CountryCode;
    Base::Value Extension;

    /// A failure without a list, on the main thread, where every answer of this call is given.
    void Post(Code code, std::string message) const {
        NyxThreadMgr::RunInMainThread(
            [answer = Answer, code, message = std::move(message)] { answer(code, message, std::nullopt); });
    }
};

/// Reads the pay service's buy list and asks the store for the details of its products.
void DetailBuyList(const ProductDetailsCall& call, bool success, const std::string& message,
                   const std::optional<std::string>& data) {
    Collector().UploadCallback(UploadLogUtil::SdkPayGetBuyListCallback, "GetBuyListCallback",
                               Base::Format("Start GetProductsList. success: {0}, message: {1} productGroupName={2}",
                                            success, message, call.ProductGroupName) +
                                   " countryCode=" + call.CountryCode,
                               call.Provider, Text(data));
    const auto fail = [&](const std::string& text) {
        call.Post(Code::IAS_ERROR_UNKNOWN_ERROR, text);
        Collector().UploadCallback(UploadLogUtil::CN_NYX_GET_PRODUCT_LIST, CodeName(Code::IAS_ERROR_UNKNOWN_ERROR),
                                   text, call.Provider);
    };
    if (!success) {
        fail(Base::Format("Get NYX all product list failed! msg:{0}, data:{1}", message, Text(data)));
        return;
    }
    const NyxProductList::Result parsed = NyxProductList::Parse(data, call.Provider, call.Extension);
    if (parsed.Code != Code::IAS_SUCCESS) {
        fail(parsed.Message + " message=" + message + " data=" + Text(data));
        return;
    }
    NYX_LOG("To get provider all product list after NYX list finish.");
    Get3RdProductList(parsed.Data, call.Provider,
                      [answer = call.Answer, products = parsed.Data](Code code, const std::string& text,
                                                                     const std::optional<ProductRecords>& list) {
                          if (list) {
                              InflateUnpricedProducts(*list, products);
                          }
                          answer(code, text, list);
                      });
}

} // namespace

SDKPayV3& SDKPayV3::SharedManager() {
    static RunState<SDKPayV3> manager;
    return *manager;
}

void SDKPayV3::Init(const std::string& clientID, const std::string& provider, const std::string& characterID,
                    GeneralCallback callback, std::shared_ptr<PayConfig> payConfig, const Base::Value& extension) {
    GlobalUtil::sPayConfig = std::move(payConfig);
    Init(clientID, provider, characterID, std::move(callback), extension);
}

void SDKPayV3::Init(const std::string& clientID, const std::string& provider, const std::string& characterID,
                    GeneralCallback callback, const Base::Value& extension) {
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    Collector().UploadKeyLogs(UploadLogUtil::CpPayInit,
                              "clientID: " + clientID + ", provider: " + provider + ", characterID: " + characterID +
                                  ", iosProvider:" + (provider == Provider::IOS ? provider : "") +
                                  (config ? ", " + config->ToString() : ""),
                              provider);
    callback = AnswerOnce(std::move(callback), "Init");
    SDKPayV3& manager = SharedManager();
    manager.ClientID = clientID;
    manager.CharacterID = characterID;
    SDKPayV3Proxy* channel = SDKPayV3Proxy::P(provider);
    if (!channel) {
        if (callback) {
            callback(Code::PAY_CP_CHANNEL_NOT_EXIST, NotSupported(provider), {});
        }
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3Init, CodeName(Code::PAY_CP_CHANNEL_NOT_EXIST),
                                  NotSupported(provider));
        return;
    }
    if (CommonUtil::IsApiInvokedTooQuick("PAY_V3_Init_" + provider, ThrottleMs)) {
        if (callback) {
            callback(Code::IAS_IN_PROGRESS, GlobalUtil::sApiRequestInProgress, {});
        }
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3Init,
                                  "Fail init nyx pay v3 while api invoked too quick.provider=" + provider);
        return;
    }
    channel->Init(
        [callback = std::move(callback)](Code code, const std::string& message, const Base::Value& data) {
            NyxThreadMgr::RunInMainThread([callback, code, message, data] {
                if (callback) {
                    callback(code, message, data);
                }
            });
            Collector().UploadKeyLogs(
                UploadLogUtil::CpPayInitCallback,
                Base::Format("success: {0}, message: {1}, data: {2}", CodeName(code), message, Base::ToText(data)));
            if (code != Code::IAS_SUCCESS) {
                const std::string inner = Base::Format("message:{0}, data:{1}", message, Base::ToText(data));
                Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_PAY_INIT, CodeName(code),
                                           Base::Format("msg={0} data={1}", inner, Base::ToText(data)));
                Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3InitCallback,
                                          Base::Format("channel init fail:{0} msg={1} data={2}", CodeName(code),
                                                       message, Base::ToText(data)));
            }
        },
        extension);
}

void SDKPayV3::GetProductList(const std::optional<std::string>& providerOrNull, GetProductListCallBack callBack,
                              const std::string& productGroupName, const Base::Value& extension,
                              const std::string& countryCode) {
    const std::string provider = providerOrNull.value_or("");
    const GetProductListCallBack answer = AnswerOnce(std::move(callBack), "GetProductList");
    Collector().UploadKeyLogs(UploadLogUtil::CpPayGetProductList, Base::ToText(extension));
    if (const std::optional<Refused> refused = Refusal(provider, "PAY_V3_GetProductList_")) {
        answer(refused->Error, refused->Message, std::nullopt);
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3GetProductList, refused->Message);
        return;
    }
    std::string realProvider = provider == Provider::ANDROID ? NyxSdk::GetProviderFromCcn().value_or("") : provider;
    if (realProvider == "internal" || !Base::IsBlank(productGroupName)) {
        realProvider.clear();
    }
    ProductListCall call{answer, provider, realProvider, CurrentCharacterId(), extension};
    const std::string characterId = call.CharacterId;
    GetBuyList(
        SdkClientId(), realProvider,
        [call = std::move(call)](bool success, const std::string& message, const std::optional<std::string>& data) {
            PriceBuyList(call, success, message, data);
        },
        characterId, productGroupName, countryCode);
}

void SDKPayV3::GetAllProductList(const std::optional<std::string>& providerOrNull, GetProductListCallBack callBack,
                                 const std::string& productGroupName, const Base::Value& extension,
                                 const std::string& countryCode) {
    std::optional<std::string> provider = providerOrNull;
    if (provider == Provider::ANDROID && !NyxSdk::IsDomesticChannel()) {
        provider = GlobalSDK::Instance().GetGlobalPayProvider();
    }
    if (provider == Provider::GOOGLE_PAY || provider == Provider::GOOGLE_CHANNEL_PAY) {
        GetProductsList(
            provider,
            [callBack = std::move(callBack)](Code code, const std::string& message,
                                             const std::optional<ProductRecords>& list) {
                if (callBack) {
                    callBack(code, message, list ? std::optional(ToValues(*list)) : std::nullopt);
                }
            },
            productGroupName, extension, countryCode);
        return;
    }
    GetProductList(provider, std::move(callBack), productGroupName, extension, countryCode);
}

void SDKPayV3::GetProductsList(const std::optional<std::string>& providerOrNull, OnSkuDetailsQueryResponse callBack,
                               const std::string& productGroupName, const Base::Value& extension,
                               const std::string& countryCode) {
    ProductDetailsCall call{AnswerOnce(std::move(callBack), "GetProductsList"), providerOrNull.value_or(""),
                            productGroupName, countryCode, extension};
    if (const std::optional<Refused> refused = Refusal(call.Provider, "PAY_V3_GetAllProductList_")) {
        call.Post(refused->Error, refused->Message);
        return;
    }
    Collector().UploadCallback(UploadLogUtil::CN_CHANNEL_GET_PRODUCT_LIST, "GetProductsList",
                               Base::Format("Start GetProductsList.productGroupName={0} countryCode={1} extension={2}",
                                            productGroupName, countryCode, Base::ToText(extension)),
                               call.Provider);
    const std::string buyListProvider = Base::IsBlank(productGroupName) ? call.Provider : std::string();
    GetBuyList(
        SdkClientId(), buyListProvider,
        [call = std::move(call)](bool success, const std::string& message, const std::optional<std::string>& data) {
            DetailBuyList(call, success, message, data);
        },
        CurrentCharacterId(), productGroupName, countryCode);
}

void SDKPayV3::GetBuyList(const std::string& ClientID, const std::string& Provider, SDKPayV3CallBack CallBack,
                          const std::string& UserID, const std::string& productGroupName,
                          const std::string& countryCode) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayGetBuyList, "ClientID: " + ClientID + ", Provider: " + Provider,
                              Provider);
    Base::ValueMap params{{"client_id", ClientID},
                          {"provider", Provider},
                          {"user_id", UserID},
                          {"country_code", countryCode},
                          {"goods_group_name", productGroupName}};
    if (auto* hook = dynamic_cast<IBeforeGetBuyList*>(SDKPayV3Proxy::P(Provider))) {
        hook->BeforeGetBuyList(params);
    }
    Get("/buylist", std::move(params), std::move(CallBack));
}

void SDKPayV3::GetServerInfo(SDKPayV3CallBack CallBack) {
    Get("/info", {}, std::move(CallBack));
}

void SDKPayV3::GetServerStatus(SDKPayV3CallBack CallBack) {
    Get("/status", {}, std::move(CallBack));
}

} // namespace NYX
