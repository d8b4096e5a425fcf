// The studio's WeChat wrapper, with the WeChat app behind it. A login hands out a fresh authorisation code of the form
// "wxcode.<player>.<n>", which the devserver's WeChat service trades for the player's tokens.
#pragma once

#include "host/simulated/studio/StudioAnswer.h"

#include <optional>
#include <string>

namespace Simulated {

inline constexpr const char* WechatSdkClass = "com.nyx.sdk.pay.wechat.WechatSDK";
inline constexpr const char* WechatCodePrefix = "wxcode.";

/// The app installed, the player "player-1", and answers that succeed. An initialisation without an app id fails with
/// code -1.
void InstallWechat();

void SetWechatInstalled(bool installed);
void SetWechatPlayer(std::string player);
/// Replaces the answer of every initialisation or login from now on; nothing brings back the usual answer.
void ScriptWechatInit(std::optional<StudioAnswer> answer);
void ScriptWechatLogin(std::optional<StudioAnswer> answer);
/// A payment answers 0, "pay success" and the order text {"order_id", "mch_id"} unless scripted; a scripted answer
/// whose Data is empty answers no order text.
void ScriptWechatBuy(std::optional<StudioAnswer> answer);
/// The prepay text of the last payment.
[[nodiscard]] std::string WechatPrepay();
/// The app id of the last initialisation.
[[nodiscard]] std::string WechatAppId();

} // namespace Simulated
