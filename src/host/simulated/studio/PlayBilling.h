// The Play store's billing library behind the studio's Java wrapper "com.nyx.sdk.pay.google.GooglePay". Purchases
// are kept in a file beside the data folder, as the store keeps them, so a purchase made before the process died is
// still there after it. Listeners hear on a worker thread of their own, as the library's do.
#pragma once

#include <string>

namespace Simulated {

inline constexpr const char* PlayBillingClass = "com.nyx.sdk.pay.google.GooglePay";

/// The store's products, a JSON array of objects with "productId", "type", and for a one-time product
/// "oneTimePurchaseOfferDetails" (an object of "formattedPrice", "priceAmountMicros", "priceCurrencyCode"), for a
/// subscription "subscriptionOfferDetails" (an array of objects with "pricingPhases", an array of phase objects).
/// A query answers those it names, in the store's order. Empty at first.
void SetPlayBillingProducts(std::string json);
/// The response code and debug message that the next queries answer; 0 and "" at first.
void SetPlayBillingQueryResult(int code, std::string debugMessage);
/// The purchases the store holds, as a JSON array of objects with "productId", "purchaseToken",
/// "obfuscatedAccountId", "obfuscatedProfileId" and "acknowledged".
[[nodiscard]] std::string PlayBillingPurchases();

void InstallPlayBilling();

} // namespace Simulated
