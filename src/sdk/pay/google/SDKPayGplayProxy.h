// The Play store's own billing channel: products, purchases and the cache of paid purchases that waits for the pay
// service.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/pay/PayFiles.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class GooglePay;
class NyxProductList;

/// Sells the store's one-time products and subscriptions through the studio's Java wrapper of the billing library,
/// under the provider "gplay".
///
/// The billing service is connected on the first product query or purchase, which waits for the setup and is then
/// served, or failed, once. Every purchase the store reports, whether from the purchase dialog or from a query of the
/// owned purchases, is first written to the cache of paid purchases and only then consumed or acknowledged; the cache
/// is sent to the pay service again by a 15 s heartbeat and by every purchase query, and a record leaves it when the
/// pay service confirms the order or when the purchase can never be verified.
///
/// The store's listeners hear on the library's threads. They read the Java objects there and hand everything else
/// to the main thread, where the channel's state lives; only the foreground flag is shared, and it is atomic.
class SDKPayGplayProxy final : public SDKPayV3Proxy {
public:
    static constexpr const char* NYX_PAY_ORDER = "NYX_PAY_ORDER";
    static constexpr const char* timerId = "TimerId_Gpay_HeartBeat";
    static constexpr int heartBeatInterval = 15;

    SDKPayGplayProxy();
    ~SDKPayGplayProxy() override;

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// One-time products' details by id: a JSON array of "product_id", "formatted_price", "price_country" and
    /// "discount_price".
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    /// Subscriptions and one-time products of the server's list, priced by the store.
    void ProductList(const std::shared_ptr<NyxProductList>& nyxProductList, OnSkuDetailsQueryResponse callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Consumes or acknowledges the confirmed purchase again and drops its record from the cache.
    void ConsumeProduct(const std::string& CPProductID, const std::string& NYXOrderID,
                        const Base::Value& Extensions) override;
    /// The Base64 form of the record's verification pairs; empty for a blank parameter.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& Info, const std::string& JsonParam) override;

    /// What the store reports of one purchase, read on the library's thread.
    struct StorePurchase {
        std::optional<std::string> ProductId;
        std::string PurchaseToken;
        int32_t PurchaseState = 0;
        std::string Signature;
        bool Acknowledged = false;
        std::string OriginalJson;
        std::string ObfuscatedAccountId;
        std::string ObfuscatedProfileId;
    };
    using StorePurchases = std::vector<StorePurchase>;

    /// A disconnected service: code -1, or a debug message that says so.
    [[nodiscard]] static bool IsServiceDisconnected(int32_t code, const std::string& message);

    /// The kept record of the purchase under way, which names its product and its server order.
    [[nodiscard]] static std::string PendingOrderRecord(const std::string& product, const std::string& orderId);
    /// The server order that a kept record names; empty for none, or for a record that is no JSON object.
    [[nodiscard]] static std::string PendingOrderId(const std::string& record);

private:
    class Listeners;
    struct ProductListRequest {
        std::shared_ptr<NyxProductList> NyxProductList;
        Base::Value Extension;
        OnSkuDetailsQueryResponse ProductListCallBack;
        void NotifyProductListFinish(SDKPayV3ErrorCode code, const std::string& message) const;
    };
    struct ProductDetailsAnswer;

    // Connection.
    [[nodiscard]] Java::Object EngineActivity();
    [[nodiscard]] std::shared_ptr<GooglePay> GetGooglePay();
    void startSetup();
    void StartServiceConnection();
    void EndConnection();
    [[nodiscard]] bool IsProductListFeatureSupported();
    void OnBillingSetupFinished(int32_t code, const std::string& debug);
    void OnBillingServiceDisconnected();
    /// Fails every request that waits for the setup, each once, with `code` and the message of its kind.
    void FailWaiting(SDKPayV3ErrorCode code, const std::string& productText, const std::string& buyText,
                     const std::string& retryProductText, const std::string& retryBuyText);
    void AnswerProductList(SDKPayV3ErrorCode code, const std::string& message, const std::string& data);
    void AnswerBuy(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data);

    // Requests.
    void NativeGetProductList(const std::vector<std::string>& ids, bool isSdkInternalInvoke);
    void OnProductDetailsResponse(const ProductDetailsAnswer& answer);
    void NativeBuyItem(const BuyItemInfoPtr& Info, const std::string& orderID, bool isSdkInternalInvoke);
    void OnForegroundChanged(const Base::ValueList& args);
    void OnBackgroundChanged(const Base::ValueList& args);
    [[nodiscard]] std::string ReadPendingOrder();
    void WritePendingOrder(const std::string& value);

    // Purchase results.
    void OnPurchasesUpdated(int32_t code, const std::string& debug, const std::optional<StorePurchases>& purchases,
                            bool fromQuery);
    void HandlePayResultSuccess(const std::optional<StorePurchases>& purchases, const std::string& callFrom);
    void HandlePayResultFailure(const std::string& Reason);
    [[nodiscard]] PaymentRecords GetSuccessOrderInfo(const std::optional<StorePurchases>& purchases);
    [[nodiscard]] PaymentRecord MakeRecord(const StorePurchase& purchase, const std::optional<std::string>& goodsType);
    void GplayVerifyOrder(const PaymentRecords& records, const std::string& callFrom);
    void NativeConsumePurchase(const std::string& goods_type, const std::string& isAcknowledged,
                               const std::string& purchaseState, const std::string& PurchaseToken);
    void consumePurchase(const std::string& purchaseToken);
    void acknowledgedPurchase(const std::string& purchaseToken);
    void QueryPurchaseAsync();
    void InitHeartBeat();
    void HeartBeatCallback();

    PendingAnswer<GetProductListCallBack> _getProductListCallback;
    std::optional<std::vector<std::string>> _productListCache;
    bool isGetProductListSetup = false;
    bool isBuyItemSetup = false;
    PendingAnswer<BuyItemCallBack> _buyItemCallback;
    BuyItemInfoPtr _buyItemInfoCache;
    std::string _orderIdCache;
    bool isSdkInternalInvokeBuyItem = false;
    bool _billingClientReady = false;
    bool _isBuyItemRetry = false;
    /// Set on the library's thread and cleared on the one that reports the background.
    std::atomic<bool> _isEnterForegroundOnPurchaseUpdated = false;
    std::optional<ProductListRequest> _productListRequest;
    std::optional<ProductRecords> _globalProductList;
    std::shared_ptr<GooglePay> _googlePay;
    KeptActivity _engine_activity;
    Java::Object mProductDetailsList;
    std::unique_ptr<Listeners> m_Listeners;
};

} // namespace NYX
