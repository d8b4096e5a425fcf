#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/WalletPayments.h"

#include <memory>
#include <mutex>
#include <string>

namespace NYX {

/// The studio's Java wrapper of Alipay's app payment: what this channel calls of it. Each call answers the wrapper's
/// boolean, which nothing reads; the listeners hear on the wrapper's thread.
class AliPayWrapper {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.ali.SDKPayAli";
    static constexpr const char* InitListenerInterface = "com.nyx.sdk.pay.OnSDKPayInitFinish";
    static constexpr const char* PurchaseListenerInterface = "com.nyx.sdk.pay.ali.AliPurchaseListener";

    /// Throws when the device has no wrapper.
    AliPayWrapper();

    /// `initText` is a JSON object of "appId", "privateKey" and "env"; the listener hears
    /// onSdkPayInitFinish(code, errorMessage, data), 1 meaning ready.
    bool Init(const std::string& initText, const Java::Object& listener) const;
    /// The listener hears onFinish(code, errorInfo, request, response): 1 paid, -1 cancelled, and `request` is the
    /// text given here.
    bool BuyItem(const std::string& requestText, const Java::Object& listener) const;

private:
    Java::Object m_Object;
};

/// Sells through Alipay. The pay service signs each order and hands the signed data back in the order's prepay
/// record; the wrapper runs the payment with it, and a paid order goes to verification. Its products are the pay
/// service's buy list: Alipay has no catalogue of its own. A paid order waits in its cache until the pay service has
/// accepted it.
class AliPay final : public SDKPayV3Proxy {
public:
    explicit AliPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// The pay service's buy list for this provider; the ids asked for do not narrow it.
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Alipay has nothing to consume.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Forgets the kept payment: the pay service has accepted it.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;

    /// The purchase request handed to the wrapper: the order, the product and the signed data of the prepay record.
    [[nodiscard]] static std::string PurchaseRequest(const Base::ValueMap& prepay, const std::string& orderID,
                                                     const BuyItemInfo& info);
    /// What a paid request is verified with: its "sdkOrderId" and "productId".
    [[nodiscard]] static std::string VerifyRecord(const std::string& requestText);

private:
    /// The wrapper, made on first use and kept; null when the device has none.
    std::shared_ptr<AliPayWrapper> Wrapper();

    std::mutex m_Mutex;
    std::shared_ptr<AliPayWrapper> m_Wrapper;
    std::string m_AppId;
    std::string m_PrivateKey;
    std::string m_Env = "online";
    WalletPayments m_Payments{Provider::ALIPAY, "NYX_ALIPAY_PATH", "TimerId_AliPay_HeartBeat"};
};

} // namespace NYX
