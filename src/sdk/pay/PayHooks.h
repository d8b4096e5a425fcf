// Where payments call the web checkout, which its own channel fills when it registers. Each hook is listed in
// docs/architecture.md.
#pragma once

#include "base/Delegate.h"
#include "base/Value.h"
#include "sdk/pay/PayRecords.h"

#include <string>

namespace NYX::Hooks {

/// The web checkout's language: "zhHant" or "zhHans" for Chinese, else the locale's language code. Empty text
/// until the web checkout fills it.
inline Base::Delegate<std::string()> GetWebCheckoutLanguage;
/// Hands the web checkout the last buy list and opens its page for an order, on the main thread.
inline Base::Delegate<void(const Base::ValueList& productList)> SetWebCheckoutProducts;
inline Base::Delegate<void(BuyItemInfoPtr info, const std::string& orderId)> OpenWebCheckout;

[[nodiscard]] inline std::string WebCheckoutLanguage() {
    return GetWebCheckoutLanguage ? GetWebCheckoutLanguage() : std::string();
}

} // namespace NYX::Hooks
