// The native side of the studio's Java wrapper of the Play store's billing library.
#pragma once

#include "platform/java/Object.h"
#include "platform/java/Proxy.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The billing library's response codes.
struct BillingResponseCode {
    static constexpr int OK = 0;
    static constexpr int USER_CANCELED = 1;
    static constexpr int SERVICE_UNAVAILABLE = 2;
    static constexpr int BILLING_UNAVAILABLE = 3;
    static constexpr int ITEM_UNAVAILABLE = 4;
    static constexpr int DEVELOPER_ERROR = 5;
    static constexpr int ERROR = 6;
    static constexpr int ITEM_ALREADY_OWNED = 7;
    static constexpr int ITEM_NOT_OWNED = 8;
    static constexpr int SERVICE_DISCONNECTED = -1;
    static constexpr int FEATURE_NOT_SUPPORTED = -2;
    static constexpr int SERVICE_TIMEOUT = -3;
};

/// The Java wrapper: one method per billing operation, each answering the wrapper's boolean. The listeners are Java
/// proxies of the billing library's listener interfaces and hear on the library's threads.
class GooglePay {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.google.GooglePay";
    static constexpr const char* ProductTypeInApp = "inapp";
    static constexpr const char* ProductTypeInSubs = "subs";

    /// Throws when the device has no wrapper.
    GooglePay();

    /// A Java failure is logged and gives false, except where noted.
    bool Initial(const Java::Object& updatedListener, const Java::Object& androidActivity = nullptr);
    /// A Java failure is thrown.
    bool StartConnection(const Java::Object& listener);
    bool EndConnection();
    bool IsProductListFeatureSupported();
    /// False at once for no ids. A Java failure is thrown.
    bool QueryProductDetailsAsync(const std::optional<std::vector<std::string>>& productIds,
                                  const std::string& productType, const Java::Object& listener);
    bool LaunchBillingFlow(const Java::Object& productDetails, const std::optional<std::string>& obfuscatedAccountId,
                           const std::optional<std::string>& obfuscatedProfileId,
                           const Java::Object& androidActivity = nullptr);
    /// A Java failure is thrown.
    bool QueryPurchasesAsync(const std::optional<std::string>& skuType, const Java::Object& listener);
    bool ConsumeAsync(const std::optional<std::string>& purchaseToken, const Java::Object& listener);
    bool AcknowledgePurchase(const std::optional<std::string>& purchaseToken, const Java::Object& listener);

private:
    Java::Object m_Object;
};

/// A Java array list that gathers the store's product-details objects for a later purchase.
class AndroidArrayList {
public:
    /// A negative capacity counts as none.
    explicit AndroidArrayList(int32_t size = 0);

    /// False when there is no list.
    bool AddAll(const Java::Object& list);
    /// -1 without the native array.
    [[nodiscard]] int32_t Size() const;
    void Clear();
    [[nodiscard]] Java::Object GetNativeAndroidJavaObject() const { return m_NativeArray; }

private:
    Java::Object m_NativeArray;
};

/// Hears one product-details query, reads the store's objects on the library's thread and answers on the main thread
/// with one product record per product: the product list's own record, when it has one, so that the list carries the
/// prices.
class ProductDetailsResponseListener final : public Java::Proxy {
public:
    ProductDetailsResponseListener(std::string skuType, NyxProductList::Products productListDict,
                                   OnSkuDetailsQueryResponse callback,
                                   std::shared_ptr<AndroidArrayList> resultCollector);

private:
    /// What the store said of one product.
    struct Priced {
        std::optional<std::string> ProductId;
        std::optional<std::string> Formatted;
        std::optional<std::string> Discount;
        std::optional<std::string> Currency;
        Base::ValueList Phases;
    };

    void OnProductDetailsResponse(const Java::Object& billingResult, const Java::Object& productDetailsList);
    [[nodiscard]] static Priced Read(const Java::Object& details);
    void Answer(SDKPayV3ErrorCode code, std::string message, std::optional<std::vector<Priced>> priced);

    const std::string m_SkuType;
    const NyxProductList::Products m_ProductListDict;
    const OnSkuDetailsQueryResponse m_Callback;
    const std::shared_ptr<AndroidArrayList> m_ResultCollector;
};

/// Prices a product list in two store queries, subscriptions first.
class GoogleBillingClient {
public:
    static constexpr int64_t QueryThrottleMs = 300;

    /// Answers once with the records of both queries; answers whether the first step started.
    static bool QuerySkuDetailsAsync(const std::shared_ptr<NyxProductList>& nyxProductList,
                                     OnSkuDetailsQueryResponse callback,
                                     const std::shared_ptr<GooglePay>& billingClient,
                                     const std::shared_ptr<AndroidArrayList>& nativeQueryResult);
    /// One query for one product type; an absent type is "inapp".
    static bool QuerySkuDetailsAsync(const std::optional<NyxProductList::Products>& productListDict,
                                     OnSkuDetailsQueryResponse callback, const std::optional<std::string>& skuType,
                                     const std::shared_ptr<GooglePay>& billingClient,
                                     const std::shared_ptr<AndroidArrayList>& resultCollector);
};

} // namespace NYX
