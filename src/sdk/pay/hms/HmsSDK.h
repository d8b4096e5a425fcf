// The studio's Java class that runs Huawei's in-app purchases: the only calls the payment channel makes into it.
#pragma once

#include "platform/java/Object.h"

#include <string>
#include <vector>

namespace NYX {

/// Static calls into "com.nyx.sdk.pay.hms.HmsSDK". The answers come back through the listener given to initialize,
/// a proxy of "com.nyx.sdk.pay.hms.HmsListener", on a Java thread. Each call throws when the device has no such
/// class or the Java side fails.
class HmsSDK {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.hms.HmsSDK";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.hms.HmsListener";

    static void initialize(const Java::Object& activity, const std::string& kind, const Java::Object& listener);
    static void getProductList(const std::vector<std::string>& productIds);
    static void buyItem(const std::string& productId, const std::string& orderId);
    static void consumePurchase(const std::string& purchaseData);
    /// Asks the Java side to deliver the owned purchases again, as purchase results.
    static void queryPurchaseData();
};

} // namespace NYX
