// The checkout channel, and the native side of the studio's Java checkout wrapper.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/WalletPayments.h"

#include <memory>
#include <string>

namespace NYX {

/// The studio's Java checkout: set up once with the client's credentials, then one checkout per purchase, which ends
/// at the listener given to BuyItem, on the checkout's thread.
class PaypalCheckout {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.paypal.Paypal";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.paypal.PaypalPurchaseListener";

    /// Throws when the device has no checkout.
    PaypalCheckout();

    /// Whether the checkout took its configuration. A Java failure is thrown.
    bool Init(const Java::Object& application, const std::string& configJson);
    /// Whether the checkout started. A Java failure is thrown.
    bool BuyItem(const std::string& requestJson, const Java::Object& listener);

private:
    Java::Object m_Object;
};

/// Sells through the checkout. The pay service makes the checkout's order along with its own and hands it back as
/// the order's "prepay_info"; a finished checkout is answered to the game at once and sent to verification, which
/// goes its own way from there, the order waiting in its cache until the pay service has accepted it. The client id
/// and secret are the game's settings, handed over at run time.
class PaypalPay final : public SDKPayV3Proxy {
public:
    static constexpr const char* ReturnUrl = "paypal://return";

    explicit PaypalPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// The pay service's buy list for this channel, as a JSON text; `products` is not used.
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Checkout orders need no consumption: it only logs.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Forgets the kept payment: the pay service has accepted it.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    /// The Base64 form of the verification pairs, unescaped; empty for no order text.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;

private:
    [[nodiscard]] PaypalCheckout& Checkout();

    InitCallBack m_InitCallBack;
    std::unique_ptr<PaypalCheckout> m_Checkout;
    std::string m_PayPalEnv;
    std::string m_ClientId;
    std::string m_Secret;
    WalletPayments m_Payments{Provider::PAYPAL, "NYX_PAYPAL_PATH", "TimerId_PaypalPay_HeartBeat"};
};

} // namespace NYX
