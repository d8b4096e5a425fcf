// The payment channel of the studio's Android channel SDK.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// Sells through whichever store the build's Android channel chose. On a mainland channel it drives the channel's own
/// payment through the channel SDK's pay actions; on the global channel it hands every operation to the channel of
/// the global pay provider.
///
/// A Flexion purchase made through the mainland channel waits in the channel's cache of paid purchases until the pay
/// service has confirmed it, and every Init sends the cache to verification again. On each return to the foreground
/// the channel is asked for purchases still open, unless a purchase result came in meanwhile.
///
/// Every callback is answered once, on the main thread; the channel's listeners read its objects on their own
/// threads and post the rest there.
class AndroidPay final : public SDKPayV3Proxy, public std::enable_shared_from_this<AndroidPay> {
public:
    explicit AndroidPay(std::string mode);
    ~AndroidPay() override;

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();
    [[nodiscard]] static std::string ChannelCompletePaymentPath();

    /// A decimal number; 0, logged, for one that does not read.
    [[nodiscard]] static double ParseAmount(const std::string& text);
    /// A 16-bit count; 1, logged, for one that does not read. One too large to fit throws OverflowException.
    [[nodiscard]] static int ParseCount(const std::string& text);

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Consumes the purchase whose "iap_data" the order text holds.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Removes the confirmed order's record from the channel's cache.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    /// The Base64 form of the verification pairs of the channel's provider; empty for a provider without them.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;
    [[nodiscard]] std::string GetCurrentProvider() override;

private:
    /// The channel's listener of purchases; `callBack` may be empty.
    [[nodiscard]] Java::Object BuyListener(std::string payEnv, BuyItemCallBack callBack);
    void OnPurchased(const PaymentRecord& record, const BuyItemCallBack& callBack);
    /// A paid purchase reported after the run of the channel whose listener heard it: a mainland Flexion one waits in
    /// the channel's cache for a later Init to send it, as a kill would leave it; nothing of either run hears of it.
    static void KeepPurchasedAfterRun(const PaymentRecord& record);
    void OnForegroundChanged();
    void OnBackgroundChanged();

    std::atomic<bool> m_IsInit = false;
    /// A purchase result came since the application last went to the background. Shared with the listeners, which set
    /// it on the store's thread, also after the channel has gone.
    std::shared_ptr<std::atomic<bool>> m_PurchaseUpdated = std::make_shared<std::atomic<bool>>(false);
    std::string m_PayEnv;
};

} // namespace NYX
