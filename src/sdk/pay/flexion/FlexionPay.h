// The Flexion store's channel, and the native side of the studio's Java wrapper of its billing.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The studio's Java wrapper: static methods whose answers come to the listener given at Initialize, on the
/// wrapper's thread. Each throws when the device has no wrapper or Java fails.
class FlexionBilling {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.flexion.FlexionSDK";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.flexion.FlexionListener";

    /// Prepares the store for a build whose global channel sells through it.
    static void InitAndSetUp(const Java::Object& activity);
    static void Initialize(const Java::Object& activity, const Java::Object& listener);
    static void GetProductList(const std::vector<std::string>& productIds);
    static void BuyItem(const std::string& productId, const std::string& orderId);
    static void ConsumePurchase(const std::string& productId);
    /// The payment channel that the store pays through; empty for none.
    [[nodiscard]] static std::string GetPaymentChannel(const Java::Object& activity);
};

/// Sells through the Flexion store, directly or as the global channel's pay provider. A paid purchase is kept in a
/// cache file of its own until the pay service has answered it, and goes to verification at once while its run
/// stands; each Init sends the cache again, so a purchase whose verification failed, whose process died before the
/// answer, or that was paid after its run had ended is verified by a later start, under the session then in force.
///
/// Only the latest request of each kind is answered. A product list or a purchase asked before the store has answered
/// Init is refused, since the store reports it only to the listener that Init gave. Everything but the listener runs on
/// the main thread; the listener reads the store's objects on its own thread and posts the rest there.
class FlexionPay final : public SDKPayV3Proxy, public std::enable_shared_from_this<FlexionPay> {
public:
    explicit FlexionPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start, and prepares the store when the global channel pays through it; later
    /// calls do nothing.
    static void BootstrapInit();
    [[nodiscard]] static std::string CompletePaymentPath();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Consumes the product of a confirmed order; an id of one character or none is no product.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Forgets the cached purchase of the order: the pay service has accepted it.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    /// The Base64 form of the record's verification pairs, unescaped; empty for no record.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;
    /// The store's payment channel at this moment.
    [[nodiscard]] std::string GetExtraParams() override;

private:
    [[nodiscard]] Java::Object Listener();
    /// Answer on the main thread, to the channel only while it is the one of the run in force. `started` says the
    /// store has answered Init.
    static void AnswerInit(std::weak_ptr<FlexionPay> weak, bool started, SDKPayV3ErrorCode code,
                           const std::string& message, const std::string& data);
    static void AnswerProducts(std::weak_ptr<FlexionPay> weak, SDKPayV3ErrorCode code, const std::string& message,
                               std::string json);
    static void AnswerPurchase(std::weak_ptr<FlexionPay> weak, int code, const std::string& message,
                               std::optional<PaymentRecord> record);

    std::string m_FlexionEnv = "live";
    InitCallBack m_InitCallBack;
    GetProductListCallBack m_GetProductListCallBack;
    BuyItemCallBack m_BuyItemCallBack;
    bool m_Started = false;
};

} // namespace NYX
