// Huawei's in-app purchases behind the studio's Java class "com.nyx.sdk.pay.hms.HmsSDK". Purchases are kept in a file
// beside the data folder, as the store keeps them, until they are consumed; the listener hears on a worker thread,
// as the Java side's does.
#pragma once

#include "platform/java/Object.h"

#include <string>

namespace Simulated {

/// The same class as the Huawei login wrapper's.
inline constexpr const char* HuaweiPurchasesClass = "com.nyx.sdk.pay.hms.HmsSDK";

/// The store's products, a JSON array of objects with "productId" and "price". Empty at first.
void SetHuaweiProducts(std::string json);
/// What the next "initialize" answers; 0 and "" at first.
void SetHuaweiInitResult(int code, std::string message);
/// What the next product queries answer; a failure comes without a product list when `withList` is false.
void SetHuaweiProductListResult(int code, std::string message, bool withList = true);
/// What the next purchases answer: 0 buys, any other code fails with that code and message.
void SetHuaweiBuyResult(int code, std::string message);
/// The purchases the store holds, as a JSON array of objects with "order_id", "product_id", "purchase_token" and
/// "iap_data" (the purchase data that "consumePurchase" takes).
[[nodiscard]] std::string HuaweiPurchases();

void InstallHuaweiPurchases();
/// The class's "initialize" for the kind "pay", which the login stand-in of the same class hands over.
void InitializeHuaweiPurchases(const Java::Object& listener);

} // namespace Simulated
