/*
 * Fills a global hook with a captureless forwarder to the payment manager's order verification.
 */
#include "sdk/pay/PayHooks.h"

#include "sdk/core/Hooks.h"
#include "sdk/pay/SDKPayV3.h"

namespace NYX {

void ConnectPayHooks() {
    Hooks::VerifyPurchaseOrder = [](const std::string& orderJson, const std::string& provider,
                                    OnNyxFinish<std::string> callback) {
        // The callback is moved on, so only the verification can answer it.
        SDKPayV3::HandleVerifyOrder(orderJson, provider, std::move(callback));
    };
}

} // namespace NYX
