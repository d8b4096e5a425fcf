// The studio's channel SDK, which here is the global channel, and its device checks.
#pragma once

namespace Simulated {

inline constexpr const char* ChannelSdkClass = "com.nyx.framework.NyxSdk";
inline constexpr const char* RoleInfoClass = "com.nyx.framework.bean.RoleInfo";
inline constexpr const char* EmulatorCheckerClass = "com.nyx.sdk.device.EmulatorChecker";
inline constexpr const char* NetworkUtilClass = "com.nyx.sdk.utils.NyxNetworkUtil";

enum class ChannelNotice { AntiAddiction, MustUpdate, RejectPrivacy, LogoutRequested };

void InstallChannel();

/// Tells the listener that was set for it, on the UI thread.
void RaiseChannelNotice(ChannelNotice notice);

} // namespace Simulated
