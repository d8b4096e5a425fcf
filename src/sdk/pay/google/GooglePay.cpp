#include "sdk/pay/google/GooglePay.h"

#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <algorithm>

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;
using Java::Object;

Object ActivityOr(const Object& activity) {
    return activity ? activity : CommonUtil::GetAndroidCurrentActivity();
}

/// Runs a Java call whose failure is logged and read as false.
template <class F>
bool Logged(const char* what, F call) {
    try {
        return call();
    } catch (const std::exception& error) {
        NYX_LOG("Exception google pay {0}.ex={1}", what, Base::Describe(error));
        return false;
    }
}

std::optional<std::string> TextOf(const Base::Value& value) {
    return value.IsNull() ? std::nullopt : std::optional(Java::FromValue<std::string>(value));
}

Base::Value OrNull(const std::optional<std::string>& text) {
    return text ? Base::Value(*text) : Base::Value();
}

int32_t SizeOf(const Object& list) {
    return list ? list.Call<int32_t>("size") : 0;
}

} // namespace

GooglePay::GooglePay() : m_Object(Java::New(JavaClass)) {}

bool GooglePay::Initial(const Object& updatedListener, const Object& androidActivity) {
    return Logged("initial",
                  [&] { return m_Object.Call<bool>("initial", ActivityOr(androidActivity), updatedListener); });
}

bool GooglePay::StartConnection(const Object& listener) {
    return m_Object.Call<bool>("startConnection", listener);
}

bool GooglePay::EndConnection() {
    return Logged("end connection", [&] { return m_Object.Call<bool>("endConnection"); });
}

bool GooglePay::IsProductListFeatureSupported() {
    return Logged("product list feature", [&] { return m_Object.Call<bool>("isProductListFeatureSupported"); });
}

bool GooglePay::QueryProductDetailsAsync(const std::optional<std::vector<std::string>>& productIds,
                                         const std::string& productType, const Object& listener) {
    if (!productIds || productIds->empty()) {
        NYX_LOG("Fail query google product details while product ids empty.type={0}", productType);
        return false;
    }
    return m_Object.Call<bool>("queryProductDetailsAsync", *productIds, productType, listener);
}

bool GooglePay::LaunchBillingFlow(const Object& productDetails, const std::optional<std::string>& obfuscatedAccountId,
                                  const std::optional<std::string>& obfuscatedProfileId,
                                  const Object& androidActivity) {
    return Logged("launch billing flow", [&] {
        return m_Object.Call<bool>("launchBillingFlow", productDetails, obfuscatedAccountId.value_or(""),
                                   obfuscatedProfileId.value_or(""), ActivityOr(androidActivity));
    });
}

bool GooglePay::QueryPurchasesAsync(const std::optional<std::string>& skuType, const Object& listener) {
    return m_Object.Call<bool>("queryPurchasesAsync", skuType.value_or(""), listener);
}

bool GooglePay::ConsumeAsync(const std::optional<std::string>& purchaseToken, const Object& listener) {
    return Logged("consume", [&] { return m_Object.Call<bool>("consumeAsync", purchaseToken.value_or(""), listener); });
}

bool GooglePay::AcknowledgePurchase(const std::optional<std::string>& purchaseToken, const Object& listener) {
    return Logged("acknowledge",
                  [&] { return m_Object.Call<bool>("acknowledgePurchase", purchaseToken.value_or(""), listener); });
}

AndroidArrayList::AndroidArrayList(int32_t size) : m_NativeArray(Java::New("java.util.ArrayList", std::max(size, 0))) {}

bool AndroidArrayList::AddAll(const Object& list) {
    return list && m_NativeArray && m_NativeArray.Call<bool>("addAll", list);
}

int32_t AndroidArrayList::Size() const {
    return m_NativeArray ? m_NativeArray.Call<int32_t>("size") : -1;
}

void AndroidArrayList::Clear() {
    if (m_NativeArray) {
        m_NativeArray.Call("clear");
    }
}

ProductDetailsResponseListener::ProductDetailsResponseListener(std::string skuType,
                                                               NyxProductList::Products productListDict,
                                                               OnSkuDetailsQueryResponse callback,
                                                               std::shared_ptr<AndroidArrayList> resultCollector)
    : Proxy("com.android.billingclient.api.ProductDetailsResponseListener"), m_SkuType(std::move(skuType)),
      m_ProductListDict(std::move(productListDict)), m_Callback(std::move(callback)),
      m_ResultCollector(std::move(resultCollector)) {
    On("onProductDetailsResponse", [this](const Object& billingResult, const Object& productDetailsList) {
        OnProductDetailsResponse(billingResult, productDetailsList);
    });
}

ProductDetailsResponseListener::Priced ProductDetailsResponseListener::Read(const Object& details) {
    Priced priced;
    if (!details) {
        return priced;
    }
    priced.ProductId = TextOf(details.Call<Base::Value>("getProductId"));
    priced.Currency = "";
    if (details.Call<std::string>("getProductType") == GooglePay::ProductTypeInSubs) {
        const auto offers = details.Call<Object>("getSubscriptionOfferDetails");
        NYX_LOG("Google subscription offers.size={0}", SizeOf(offers));
        const auto offer = offers.Call<Object>("get", 0);
        const auto phasesHolder = offer ? offer.Call<Object>("getPricingPhases") : nullptr;
        const auto phases = phasesHolder ? phasesHolder.Call<Object>("getPricingPhaseList") : nullptr;
        const int32_t count = SizeOf(phases);
        std::vector<Object> list;
        for (int32_t i = 0; i < count; ++i) {
            const auto phase = phases.Call<Object>("get", i);
            list.push_back(phase);
            Base::ValueMap json;
            json.Set("priceAmountMicros", phase.Call<Base::Value>("getPriceAmountMicros"));
            json.Set("priceCurrencyCode", phase.Call<Base::Value>("getPriceCurrencyCode"));
            json.Set("formattedPrice", phase.Call<Base::Value>("getFormattedPrice"));
            json.Set("billingPeriod", phase.Call<Base::Value>("getBillingPeriod"));
            json.Set("recurrenceMode", phase.Call<Base::Value>("getRecurrenceMode"));
            json.Set("billingCycleCount", phase.Call<Base::Value>("getBillingCycleCount"));
            priced.Phases.emplace_back(Base::Json::Write(Base::Value(std::move(json))));
        }
        if (count == 2) {
            priced.Currency = list[0].Call<std::string>("getPriceCurrencyCode");
            priced.Currency = list[1].Call<std::string>("getPriceCurrencyCode");
            const auto first = list[0].Call<int64_t>("getPriceAmountMicros");
            const auto second = list[1].Call<int64_t>("getPriceAmountMicros");
            // The cheaper phase is the introductory one; the dearer is the regular price.
            const Object& regular = first < second ? list[1] : list[0];
            const Object& intro = first > second ? list[1] : list[0];
            priced.Formatted = regular.Call<std::string>("getFormattedPrice");
            priced.Discount = intro.Call<std::string>("getFormattedPrice");
        } else if (count == 1) {
            priced.Formatted = priced.Discount = list[0].Call<std::string>("getFormattedPrice");
            priced.Currency = list[0].Call<std::string>("getPriceCurrencyCode");
        } else {
            priced.Formatted = priced.Discount = "";
        }
    } else if (const auto offer = details.Call<Object>("getOneTimePurchaseOfferDetails")) {
        priced.Formatted = priced.Discount = offer.Call<std::string>("getFormattedPrice");
        priced.Currency = offer.Call<std::string>("getPriceCurrencyCode");
    } else {
        priced.Currency.reset();
    }
    return priced;
}

void ProductDetailsResponseListener::OnProductDetailsResponse(const Object& billingResult,
                                                              const Object& productDetailsList) {
    // Only the Java objects are read here, on the library's thread; the records are shared with the product list and
    // are written on the main thread.
    std::vector<Priced> priced;
    try {
        const auto code = billingResult.Call<int32_t>("getResponseCode");
        const auto debug = billingResult.Call<std::string>("getDebugMessage");
        NYX_LOG("Google product details response.sku={0} code={1} debugMessage={2}", m_SkuType, code, debug);
        if (code == BillingResponseCode::USER_CANCELED) {
            Answer(Code::IAS_ERROR_PAYMENT_IS_CANCEL,
                   Base::Format("Get Google product list cancel.sku={0}, Google responseCode:{1}, debugMessage:{2}",
                                m_SkuType, code, debug),
                   std::nullopt);
            return;
        }
        if (code != BillingResponseCode::OK) {
            Answer(Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                   Base::Format("Get Google product list error.sku={0}, Google responseCode:{1}, debugMessage:{2}",
                                m_SkuType, code, debug),
                   std::nullopt);
            return;
        }
        const int32_t count = SizeOf(productDetailsList);
        for (int32_t i = 0; i < count; ++i) {
            priced.push_back(Read(productDetailsList.Call<Object>("get", i)));
        }
        if (m_ResultCollector) {
            m_ResultCollector->AddAll(productDetailsList);
        }
        Answer(Code::IAS_SUCCESS, "Succeed get Google product list.", std::move(priced));
    } catch (const std::exception& error) {
        Answer(Code::IAS_ERROR_UNKNOWN_ERROR,
               Base::Format("Exception google play sku details response. sku={0}, exception={1}", m_SkuType,
                            Base::Describe(error)),
               std::move(priced));
    }
}

void ProductDetailsResponseListener::Answer(SDKPayV3ErrorCode code, std::string message,
                                            std::optional<std::vector<Priced>> priced) {
    NyxThreadMgr::RunInMainThread([code, message = std::move(message), priced = std::move(priced),
                                   dict = m_ProductListDict, callback = m_Callback] {
        std::optional<ProductRecords> records;
        if (priced) {
            records.emplace();
            for (const Priced& product : *priced) {
                const ProductRecord* known = product.ProductId ? dict.Find(*product.ProductId) : nullptr;
                ProductRecord record = known && *known ? *known : std::make_shared<Base::ValueMap>();
                record->Set("product_id", OrNull(product.ProductId));
                record->Set("formatted_price", OrNull(product.Formatted));
                record->Set("price_country", OrNull(product.Currency));
                record->Set("discount_price", OrNull(product.Discount));
                record->Set("original_data", product.Phases);
                records->push_back(std::move(record));
            }
        }
        if (callback) {
            callback(code, message, records);
        }
    });
}

bool GoogleBillingClient::QuerySkuDetailsAsync(const std::shared_ptr<NyxProductList>& nyxProductList,
                                               OnSkuDetailsQueryResponse callback,
                                               const std::shared_ptr<GooglePay>& billingClient,
                                               const std::shared_ptr<AndroidArrayList>& nativeQueryResult) {
    if (!nyxProductList) {
        NYX_LOG("Fail query google sku details while product list null.");
        if (callback) {
            callback(Code::IAS_ERROR_MISSING_PARAMETER, "Nyx product list null.", std::nullopt);
        }
        return false;
    }
    auto result = std::make_shared<ProductRecords>();
    const std::optional<NyxProductList::Products> inApp = nyxProductList->InAppProductList;
    const auto add = [result](const std::optional<ProductRecords>& records) {
        if (records) {
            result->insert(result->end(), records->begin(), records->end());
        }
    };
    const auto inAppStep = [callback, add, result](SDKPayV3ErrorCode code, const std::string& message,
                                                   const std::optional<ProductRecords>& records) {
        add(records);
        if (callback) {
            callback(code, message, *result);
        }
    };
    const auto subsStep = [=](SDKPayV3ErrorCode code, const std::string& message,
                              const std::optional<ProductRecords>& records) {
        if (code != Code::IAS_SUCCESS) {
            if (callback) {
                callback(code, message, records);
            }
            return;
        }
        add(records);
        if (!inApp || inApp->empty()) {
            if (callback) {
                callback(Code::IAS_SUCCESS, "Succeed.", *result);
            }
            return;
        }
        QuerySkuDetailsAsync(inApp, inAppStep, GooglePay::ProductTypeInApp, billingClient, nativeQueryResult);
    };
    const std::optional<NyxProductList::Products>& subs = nyxProductList->SubscriptionProductList;
    if (subs && !subs->empty()) {
        return QuerySkuDetailsAsync(subs, subsStep, GooglePay::ProductTypeInSubs, billingClient, nativeQueryResult);
    }
    subsStep(Code::IAS_SUCCESS, "Continue to query inApp product list.", std::nullopt);
    return true;
}

bool GoogleBillingClient::QuerySkuDetailsAsync(const std::optional<NyxProductList::Products>& productListDict,
                                               OnSkuDetailsQueryResponse callback,
                                               const std::optional<std::string>& skuType,
                                               const std::shared_ptr<GooglePay>& billingClient,
                                               const std::shared_ptr<AndroidArrayList>& resultCollector) {
    const auto answer = [&](SDKPayV3ErrorCode code, const std::string& message) {
        if (callback) {
            callback(code, message, std::nullopt);
        }
    };
    if (!billingClient) {
        NYX_LOG("Fail query google sku details while client null.");
        answer(Code::IAS_ERROR_MISSING_PARAMETER, "Client null.");
        return false;
    }
    const std::string type = skuType.value_or(GooglePay::ProductTypeInApp);
    try {
        if (CommonUtil::IsApiInvokedTooQuick("GP_QuerySkuDetailsProductList_" + type, QueryThrottleMs)) {
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Query too quick." + type);
            return false;
        }
        std::vector<std::string> ids;
        if (productListDict) {
            for (const auto& [id, record] : *productListDict) {
                ids.push_back(id);
            }
        }
        NYX_LOG("To query google sku details.type={0} size={1}", type, ids.size());
        const auto listener = std::make_shared<ProductDetailsResponseListener>(
            type, productListDict.value_or(NyxProductList::Products()), callback, resultCollector);
        if (!billingClient->QueryProductDetailsAsync(ids, type, Object(listener))) {
            // A refused query would never hear from the store.
            answer(Code::IAS_ERROR_UNKNOWN_ERROR, "Google product details query refused." + type);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        NYX_LOG("Exception query google play sku details async.{0}", Base::Describe(error));
        answer(Code::IAS_ERROR_UNKNOWN_ERROR,
               "Exception query google play sku details async.exception=" + Base::Describe(error));
        return false;
    }
}

} // namespace NYX
