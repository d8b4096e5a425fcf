// The studio's Java payment wrappers of the checkout, Catappult and Flexion stores, and the pay actions of the
// mainland channel's SDK. Each store keeps its purchases in a file beside the data folder, as a store keeps them, so a
// purchase made before the process died is still there after it. Listeners hear on a worker thread, as the stores'
// libraries call them.
#pragma once

#include <string>
#include <string_view>

namespace Simulated {

inline constexpr const char* PaypalCheckoutClass = "com.nyx.sdk.pay.paypal.Paypal";
inline constexpr const char* CatappultWrapperClass = "com.nyx.sdk.pay.catappult.CatappultPay";
inline constexpr const char* FlexionWrapperClass = "com.nyx.sdk.pay.flexion.FlexionSDK";

enum class PayStore { Paypal, Catappult, Flexion, Channel };

/// What a store answers to one kind of call: "init", "products" or "buy". A code of 0 succeeds; for the channel's
/// purchase 2 is a cancel and any other code a failure. 0 and "" at first. The checkout's "init" answers false for a
/// code that is not 0.
void SetPayStoreAnswer(PayStore store, std::string_view kind, int code, std::string message = {});
/// The store's products, a JSON array of objects with "id", "price" and "currency"; a query answers those it names,
/// in the store's order. Empty at first.
void SetPayStoreProducts(PayStore store, std::string json);
/// From now on a paid purchase is kept but not reported, as when the process dies between the store's payment and
/// its report; the channel still reports it when asked for open purchases.
void SetPayStoreSilent(PayStore store, bool silent);
/// The purchases the store holds, a JSON array of objects: "sku", "order_id", "token" and what else the store keeps
/// ("request" for the checkout; the order info's fields for the channel).
[[nodiscard]] std::string PayStorePurchases(PayStore store);

void InstallPayWrappers();

} // namespace Simulated
