#pragma once

#include "base/Value.h"
#include "sdk/core/pay/PayRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class NyxProductList;

/// The merged product details of a product list: the server's records with the store's prices written into them.
using OnSkuDetailsQueryResponse =
    std::function<void(SDKPayV3ErrorCode code, const std::string& message, const std::optional<ProductRecords>& list)>;

/// The server's product objects, or nothing on a failure: how the payment manager answers a product list
/// (SDKPayV3::GetProductListCallBack) and the global channel its store's products.
using BuyListCallBack = std::function<void(SDKPayV3ErrorCode code, const std::string& message,
                                           const std::optional<Base::ValueList>& buyList)>;

/// The base of every payment channel: one subclass per store or payment service, registered once under its provider
/// text. The payment manager reaches a channel only through P() and the virtual operations here.
///
/// A channel answers each callback once. Store answers arrive on the store's own threads; a channel takes what it
/// needs from them there and answers on the SDK's main thread (NyxThreadMgr::RunInMainThread), as the manager's
/// callbacks to the game expect. The manager's operations that a channel calls back (HandleVerifyOrder, the cache
/// operations) may be called from any thread.
class SDKPayV3Proxy {
public:
    using InitCallBack =
        std::function<void(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data)>;
    /// The data is the store's product list as a JSON array text of objects with "product_id", "formatted_price" and
    /// "price_country".
    using GetProductListCallBack =
        std::function<void(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data)>;
    using BuyItemCallBack =
        std::function<void(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data)>;
    using CancelOrderCallBack = std::function<void(bool success)>;

    /// The provider texts.
    struct Provider {
        static constexpr const char* IOS = "ios";
        static constexpr const char* GOOGLE_PAY = "gplay";
        static constexpr const char* PAYPAL = "paypal";
        static constexpr const char* ALIPAY = "alipayv2";
        static constexpr const char* FLEXION = "flexion";
        static constexpr const char* WECHAT = "weixin";
        static constexpr const char* HMS = "huaweihms";
        static constexpr const char* WECHAT_H5 = "weixinh5";
        static constexpr const char* ANDROID = "android";
        static constexpr const char* XIAO_MI = "xiaomi";
        static constexpr const char* OPPO = "oppo";
        static constexpr const char* NINE_GAME = "ninegame";
        static constexpr const char* AGGREGATE = "aggregate";
        static constexpr const char* GOOGLE_CHANNEL_PAY = "googleChannelPay";
        static constexpr const char* CATAPPULT = "catappult";
    };

    /// The registry and its channels are the run's state: a channel keeps what its store answered for this run.
    static constexpr bool RenewedWithRun = true;

    explicit SDKPayV3Proxy(std::string mode) : m_Mode(std::move(mode)) {}
    virtual ~SDKPayV3Proxy() = default;
    SDKPayV3Proxy(const SDKPayV3Proxy&) = delete;
    SDKPayV3Proxy& operator=(const SDKPayV3Proxy&) = delete;

    [[nodiscard]] const std::string& Mode() const noexcept { return m_Mode; }

    /// Adds the channel under its Mode. A second channel under a text already taken throws ArgumentException, and
    /// the first stays. Registration happens at start, before the first payment call, on the main thread.
    static void Register(std::shared_ptr<SDKPayV3Proxy> proxy);
    /// The channel under `mode`, or null for none.
    [[nodiscard]] static SDKPayV3Proxy* P(std::string_view mode);
    /// Every channel, by provider text.
    [[nodiscard]] static std::vector<std::string> Providers();

    // What a channel overrides. The base does nothing, and answers nothing.
    virtual void Init(InitCallBack callBack, const Base::Value& extension);
    virtual void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                             const Base::Value& extension);
    /// Asks the first form for the in-app products' ids and hands on the objects of its JSON array, or nothing when
    /// it answers no array.
    virtual void ProductList(const std::shared_ptr<NyxProductList>& nyxProductList, OnSkuDetailsQueryResponse callBack,
                             const Base::Value& extension);
    /// Starts the store's purchase for the server's order.
    virtual void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                     const Base::Value& extension);
    /// Consumes, or acknowledges, the purchase of an order that the pay service accepted.
    virtual void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                                const Base::Value& extensions);
    /// Tells the channel that the pay service accepted the order.
    virtual void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                               const Base::Value& extensions);
    /// The verification payload made of the purchase and the store's JSON.
    [[nodiscard]] virtual std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam);
    [[nodiscard]] virtual std::string GetExtraParams();
    /// The provider that the channel really pays with.
    [[nodiscard]] virtual std::string GetCurrentProvider();

private:
    const std::string m_Mode;
};

// What a channel may also implement to change a request's parameters just before it goes out.
struct IBeforeGetBuyList {
    virtual ~IBeforeGetBuyList() = default;
    virtual void BeforeGetBuyList(Base::ValueMap& paramsDict) = 0;
};
struct IBeforeCreateOrder {
    virtual ~IBeforeCreateOrder() = default;
    virtual void BeforeCreateOrder(Base::ValueMap& paramsDict) = 0;
};
struct IBeforeVerifyOrder {
    virtual ~IBeforeVerifyOrder() = default;
    /// `routePath` is "/order/honour/ext" or "/order/honour/ext/without/paytoken".
    virtual void BeforeVerifyOrder(const std::string& routePath, Base::ValueMap& paramsDict) = 0;
};
struct IBeforeQueryNotVerifyOrder {
    virtual ~IBeforeQueryNotVerifyOrder() = default;
    virtual void BeforeQueryNotVerifyOrder(Base::ValueMap& paramsDict) = 0;
};

} // namespace NYX
