// The studio's global channel: its configuration, custom parameters, payment provider, login-platform sheet and toasts.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Simulated {

inline constexpr const char* GlobalChannelClass = "com.nyx.framework.channel.global.GlobalSDK";
/// The provider that the channel picks when the configuration names none.
inline constexpr const char* GlobalPayProvider = "googleChannelPay";

/// An empty configuration and no custom parameters. A sheet stays open until the player closes it, the channel is
/// told to dismiss it, or a newer one takes its place.
void InstallGlobalChannel();

/// The JSON object that the channel reports as its configuration.
void SetGlobalConfig(std::string json);
void SetGlobalCustomParam(const std::string& key, std::string value);
/// Empty when it is not set.
[[nodiscard]] std::string GlobalCustomParam(const std::string& key);
/// The options of each sheet shown so far, oldest first.
[[nodiscard]] std::vector<std::string> LoginPlatformSheets();
[[nodiscard]] bool IsLoginPlatformSheetOpen();
/// Told the options of each sheet that opens, and nothing when the open one closes; on the thread that changed it.
void OnLoginPlatformSheetChange(std::function<void(const std::optional<std::string>& options)> watcher);
/// The player's choice on the open sheet (2000), or its closing (2003), told on the UI thread. False when none is
/// open.
bool AnswerLoginPlatformSheet(int code, const std::string& data);

/// The store's products, a JSON array of product objects with "productId"; a query answers 2000 with those it names,
/// in the store's order. Empty at first.
void SetGlobalStoreProducts(std::string json);
/// What the next billing flows answer: 2000 with the purchase of the product (its "productId", "purchaseToken" and the
/// obfuscated ids), or any other code with no purchase. 2000 at first.
void SetGlobalBillingResult(int code);

} // namespace Simulated
