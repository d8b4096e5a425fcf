#pragma once

#include "sdk/core/pay/SDKPayV3Proxy.h"

#include <memory>

namespace NYX {

/// Sells through the Play store by way of the studio's global channel, which runs the store's billing itself. The pay
/// service knows these orders under "gplay", so the requests made for this channel are rewritten to that provider.
class GoogleChannelPay final : public SDKPayV3Proxy,
                               public IBeforeGetBuyList,
                               public IBeforeVerifyOrder,
                               public IBeforeCreateOrder,
                               public IBeforeQueryNotVerifyOrder {
public:
    explicit GoogleChannelPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    void ProductList(const std::shared_ptr<NyxProductList>& nyxProductList, OnSkuDetailsQueryResponse callBack,
                     const Base::Value& extension) override;
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// Hands the order's JSON text to the channel, which consumes the purchase.
    void ConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                        const Base::Value& extensions) override;
    /// The Base64 form of the order's verification pairs; empty for a blank parameter. Throws FormatException for an
    /// order id that is a number which did not read: verification then fails and the purchase is kept for a later try.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;

    void BeforeGetBuyList(Base::ValueMap& params) override;
    void BeforeVerifyOrder(const std::string& routePath, Base::ValueMap& params) override;
    void BeforeCreateOrder(Base::ValueMap& params) override;
    void BeforeQueryNotVerifyOrder(Base::ValueMap& params) override;
};

} // namespace NYX
