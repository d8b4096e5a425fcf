// The studio's wrapper of WeChat's web payment page. The page reports 2000 when it has finished, whatever the player
// did there: the pay service knows whether the order was paid.
#pragma once

#include "host/simulated/studio/StudioAnswer.h"

#include <optional>
#include <string>

namespace Simulated {

inline constexpr const char* WechatPayH5Class = "com.nyx.sdk.pay.wechat.h5.WechatSDKH5";

/// Initialisations answer 2000, "init success"; pages 2000, "page finished".
void InstallWechatPayH5();

/// Replaces the answer of every initialisation or page from now on; nothing brings back the usual answer.
void ScriptWechatPayH5Init(std::optional<StudioAnswer> answer);
void ScriptWechatPayH5Buy(std::optional<StudioAnswer> answer);
/// The purchase text of the last page.
[[nodiscard]] std::string WechatPayH5Purchase();

} // namespace Simulated
