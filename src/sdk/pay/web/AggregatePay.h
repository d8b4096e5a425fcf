#pragma once

#include "base/Value.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"

#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// Sells through the pay service's web checkout, opened in the system browser. Its purchases do not go through Buy:
/// once the order exists, the payment manager answers the game and calls GotoBrowser, and the payment ends on the
/// web, where this channel hears nothing more of it.
class AggregatePay final : public SDKPayV3Proxy, public IBeforeCreateOrder {
public:
    explicit AggregatePay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    /// Nothing to prepare: answers success.
    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// Adds the game's choice of payment methods to the order, as "payment_filter".
    void BeforeCreateOrder(Base::ValueMap& paramsDict) override;

    /// Queues the opening of the checkout page for the order on the main thread.
    static void GotoBrowser(BuyItemInfoPtr info, const std::string& orderId);
    /// The checkout page's address for the order, or nothing when there is no base address at all.
    [[nodiscard]] static std::optional<std::string> CheckoutUrl(const BuyItemInfo& info, const std::string& orderId);
    /// The address as it may be logged: without the values of the character token and the purchase token.
    [[nodiscard]] static std::string LoggableUrl(const std::string& url);
    /// The price to show: the price of the product table's last matching entry, else the purchase's own.
    [[nodiscard]] static std::string GetTransformPrice(const BuyItemInfo& info);
    /// "zhHant" or "zhHans" for Chinese, else the locale's ISO 639-1 code.
    [[nodiscard]] static std::string GetCurrentLanguage();
    /// The order's extension info as a JSON object, with the game, the character and its server added where missing.
    [[nodiscard]] static std::string BuildExtraInfo(const std::string& text);
    /// Escapes what would end or change a query value: blanks, controls, bytes beyond ASCII, "&", "#", "%" and "+".
    [[nodiscard]] static std::string EscapeQueryValue(std::string_view value);

    /// The product table: entries of "cp_product" and a "currency_item" map whose "price" is the price to show. The
    /// payment manager hands it the last buy list of this provider; the game may change it. Main thread.
    static void SetProductList(Base::ValueList products);
    [[nodiscard]] static Base::ValueList ProductList();
};

} // namespace NYX
