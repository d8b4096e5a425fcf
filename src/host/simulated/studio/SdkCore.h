// The Java classes that the SDK's core calls: debug log, activity lifecycle, advertising identifier, Play services.
#pragma once

#include <string>

namespace Simulated {

inline constexpr const char* DebugClass = "com.nyx.sdk.debug.Debug";
inline constexpr const char* ActivityLifecycleClass = "com.nyx.sdk.activity.ActivityLifecycle";
inline constexpr const char* AdvertisingIdClass = "com.nyx.sdk.google.ads.AdvertisingId";
inline constexpr const char* GoogleApiAvailabilityClass = "com.google.android.gms.common.GoogleApiAvailability";

/// What the device answers when asked for its advertising identifier.
inline constexpr const char* AdvertisingId = "5d1c7a52-93e4-4b0f-8c6a-2f7e10b9d348";

void InstallSdkCore();

/// Tells the lifecycle listeners, on the UI thread, that the activity came to the front or left it.
void SetForeground(bool foreground);
/// A line of the studio's Java library. It reaches the debug listener while the library's log is on.
void WriteNativeLog(const std::string& line);

} // namespace Simulated
