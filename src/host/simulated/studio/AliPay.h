// The studio's Alipay wrapper, with Alipay's app behind it. Each payment the app is asked for is paid unless a test
// says otherwise; the wrapper echoes the request text it was given, as the real one does.
#pragma once

#include "host/simulated/studio/StudioAnswer.h"

#include <optional>
#include <string>

namespace Simulated {

inline constexpr const char* AliPayClass = "com.nyx.sdk.pay.ali.SDKPayAli";

/// Initialisations answer 1, "init success"; payments 1, "pay success" with a result text.
void InstallAliPay();

/// Replaces the answer of every initialisation or payment from now on; nothing brings back the usual answer. A
/// payment answer's Data is the result text.
void ScriptAliPayInit(std::optional<StudioAnswer> answer);
void ScriptAliPayBuy(std::optional<StudioAnswer> answer);
/// The texts that the last initialisation and payment were given.
[[nodiscard]] std::string AliPayInitText();
[[nodiscard]] std::string AliPayRequest();

} // namespace Simulated
