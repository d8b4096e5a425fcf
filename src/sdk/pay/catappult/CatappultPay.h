// The Catappult store's channel, and the native side of the studio's Java wrapper of its billing.
#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The studio's Java wrapper: three static methods, whose answers come to the listener given at Init, on the wrapper's
/// thread. Each throws when the device has no wrapper or Java fails.
class CatappultBilling {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.catappult.CatappultPay";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.catappult.CatappultPayListener";

    static void Init(const std::string& publicKey, const Java::Object& activity, const Java::Object& listener);
    static void GetProductList(const std::vector<std::string>& productIds);
    static void BuyItem(const std::string& productId, const std::string& orderId);
};

/// Sells through the Catappult store. Every paid purchase waits in a cache file of its own until the pay service has
/// confirmed it; a heartbeat sends the cache to verification every 15 s for as long as the application runs, so a
/// purchase whose verification failed, or whose process died, is verified later.
///
/// Only the latest request of each kind is answered: a second Buy before the first one's answer replaces its
/// callback. A product list or a purchase asked before the store has answered Init is refused, since the store reports
/// it only to the listener that Init gave. Everything but the listener runs on the main thread; the listener reads the
/// store's objects on its own thread and posts the rest there, where an answer that comes after its run has ended
/// reaches none of that run's callbacks, and a purchase paid then is still kept and verified.
class CatappultPay final : public SDKPayV3Proxy, public std::enable_shared_from_this<CatappultPay> {
public:
    static constexpr const char* TimerId = "TimerId_CatappultPay_HeartBeat";
    static constexpr int HeartBeatInterval = 15;

    explicit CatappultPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();
    [[nodiscard]] static std::string CompletePaymentPath();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Removes the confirmed order's record from the cache; the store consumes by itself.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// Removes the order's record as well: the pay service has taken it. An order that the service answers was
    /// delivered already hears no ConsumeProduct, and its record would otherwise be sent at every heartbeat.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;
    /// The Base64 form of the record's verification pairs, unescaped; empty for no record.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;

    /// Adds the record unless its order is cached already; true either way.
    bool SaveCompletePayment(const PaymentRecord& record);
    /// The cache; nothing when it is missing or cannot be read.
    [[nodiscard]] std::optional<PaymentRecords> DeserializeObject();
    /// Replaces the cache; an absent list writes nothing.
    void SerializeObject(const std::optional<PaymentRecords>& graph);

    /// Starts, or restarts, the heartbeat.
    void InitHeartBeat();
    void HeartBeatCallback();

private:
    void OnInit(int code, const std::string& message, const std::string& data);
    /// Answer on the main thread, to the channel only while it is the one of the run in force.
    static void AnswerProducts(std::weak_ptr<CatappultPay> weak, int code, const std::string& message,
                               std::string json);
    static void AnswerPurchase(std::weak_ptr<CatappultPay> weak, int code, const std::string& message,
                               std::optional<PaymentRecord> record);
    void VerifyCache();
    [[nodiscard]] Java::Object Listener();

    InitCallBack m_InitCallBack;
    GetProductListCallBack m_GetProductListCallBack;
    BuyItemCallBack m_BuyItemCallBack;
    bool m_Started = false;
    /// The order whose record VerifySuccess removed last: the ConsumeProduct that follows it finds nothing to warn of.
    std::string m_Verified;
};

} // namespace NYX
