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
/// A query answers those it names, in the store's order. Until this is called the store sells what the file
/// "play-store/products.json" beside the data folder lists, as the store's console would have it; nothing without it.
void SetPlayBillingProducts(std::string json);
/// The response code and debug message that the next queries answer; 0 and "" at first.
void SetPlayBillingQueryResult(int code, std::string debugMessage);
/// What the next connection setups answer, and whether the store then gives product details; 0, "" and true at first.
void SetPlayBillingSetupResult(int code, std::string debugMessage, bool featureSupported = true);
/// What the next purchase dialogs answer: 0 buys; any other code closes the dialog without a purchase.
void SetPlayBillingLaunchResult(int code, std::string debugMessage);
/// From now on a paid purchase is kept but not reported, as when the process dies between the store's payment and
/// its report; a query of the owned purchases still finds it.
void SetPlayBillingSilent(bool silent);
/// The purchases the store holds, as a JSON array of objects with "productId", "purchaseToken",
/// "obfuscatedAccountId", "obfuscatedProfileId", "acknowledged", the store's "orderId" ("GPA." and the profile id),
/// "purchaseState" and "signature". Each purchase's getOriginalJson is its object. The activity's preferences are
/// kept on disk beside them.
[[nodiscard]] std::string PlayBillingPurchases();

void InstallPlayBilling();

} // namespace Simulated
