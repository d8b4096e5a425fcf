// The Android classes that describe the device: build, settings, locale, memory, battery, display and storage.
#pragma once

#include <string>

namespace Simulated {

inline constexpr const char* BuildVersionClass = "android.os.Build$VERSION";
inline constexpr const char* SystemSettingsClass = "android.provider.Settings$System";
inline constexpr const char* LocaleClass = "java.util.Locale";
inline constexpr const char* ResourcesClass = "android.content.res.Resources";
inline constexpr const char* IntentClass = "android.content.Intent";
inline constexpr const char* ActivityManagerClass = "android.app.ActivityManager";
inline constexpr const char* TelephonyManagerClass = "android.telephony.TelephonyManager";
inline constexpr const char* EnvironmentClass = "android.os.Environment";

/// The device's "android_id" setting, unless SetAndroidId gave another.
inline constexpr const char* AndroidId = "7c3e91a4b05d62f8";

/// Makes this another device, with an account of its own, from now on: the "android_id" that the device reports, 16
/// hex digits. Any thread.
void SetAndroidId(std::string id);
/// AndroidId, or the one set.
[[nodiscard]] std::string CurrentAndroidId();

/// Also has the engine's advertising request answered; Engine::Advertising::SetSource makes it late or silent.
void InstallDeviceFacts();

} // namespace Simulated
