// Huawei's in-app purchases as a payment channel.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/core/util/KeptActivity.h"

#include <atomic>
#include <memory>
#include <string>

namespace NYX {

/// Sells store products through the studio's Huawei purchase class (HmsSDK), under the provider "huaweihms".
///
/// A thin channel: it maps the Java answers to the payment callbacks, cancels the server order of a failed purchase,
/// consumes a purchase by its purchase data, sends the Huawei cache of paid purchases to the pay service at each Init
/// and drops the records the pay service confirms, and asks for the owned purchases again on return to the
/// foreground. Each query and purchase replaces the stored callback of its kind, so only the last caller of each kind
/// is answered, once.
///
/// The Java side answers on its own thread; the listener reads the answer there and queues the callbacks and the
/// cancellation to the main thread, where the channel's callbacks live.
class HmsPay final : public SDKPayV3Proxy {
public:
    static constexpr int Success = 0;

    HmsPay();
    ~HmsPay() override;

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();
    /// The Huawei cache of paid purchases.
    [[nodiscard]] static std::string HmsCompletePaymentPath();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// A JSON array of "product_id", "formatted_price" and "price_country" (always empty).
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    using SDKPayV3Proxy::ProductList;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Consumes the purchase by the "iap_data" of the order's JSON text.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Drops the confirmed order's record from the Huawei cache.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    /// The Base64 form of the order's verification pairs, the signature form-encoded; empty for a blank parameter.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;
    [[nodiscard]] std::string GetCurrentProvider() override;

private:
    class Listener;

    [[nodiscard]] Java::Object EngineActivity();
    void OnForegroundChanged(const Base::ValueList& args);
    void OnBackgroundChanged(const Base::ValueList& args);

    // Main thread only.
    PendingAnswer<InitCallBack> _initCallBack;
    PendingAnswer<GetProductListCallBack> _getProductListCallBack;
    PendingAnswer<BuyItemCallBack> _buyItemCallBack;
    bool _isInit = false;
    /// Set on the Java thread, cleared on the one that reports the background.
    std::atomic<bool> _isEnterForegroundOnPurchaseUpdated = false;
    KeptActivity _engineActivity;
};

} // namespace NYX
