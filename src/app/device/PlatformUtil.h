#pragma once

#include "base/Event.h"
#include "base/async/Routine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KVN {

/// The process and the device it runs on. What the Java side throws reaches the caller. Main thread only.
class PlatformUtil {
public:
    /// The last chance to act before QuitGame ends the process.
    static inline Base::Event<> OnQuitGame;

    /// Whether the Android build runs on a PC. The device is asked once.
    [[nodiscard]] static bool IsGooglePCSimulator();
    [[nodiscard]] static bool IsGooglePC();
    [[nodiscard]] static bool IsPC() { return IsGooglePC(); }

    /// Has an alarm start the application a second from now, and ends the process.
    static void RestartApp();
    /// Starts the activity as a new task, and ends the process.
    static void RestartGame();
    static void QuitGame();

    /// Asks the player, and ends only once the permission is granted.
    static Base::Routine RequestPermission(std::string permission);

    // Not collected.
    [[nodiscard]] static std::string GetIDFA() { return {}; }
    [[nodiscard]] static std::string GetIDFV() { return {}; }
    [[nodiscard]] static int32_t GetDeviceState() noexcept { return 0; }
    [[nodiscard]] static bool IsSimulator() noexcept { return false; }

    /// "wifi", "wwan" or empty.
    [[nodiscard]] static std::string GetNetworkType();
    /// "ENGINE" in the editor, "IOS", "ANDROID", else empty.
    [[nodiscard]] static std::string GetPlatformName();
    /// 1 on iOS, 2 on Android, else 0.
    [[nodiscard]] static int32_t GetPublishChannelCode();

    /// Degrees Celsius and MiB; -1 when the device does not tell.
    [[nodiscard]] static float GetCPUTemperature();
    [[nodiscard]] static float GetBatteryTemperature();
    [[nodiscard]] static float GetTotalMemorySize();
    [[nodiscard]] static float GetCurrentAppUsedMemory();
    [[nodiscard]] static float GetUnusedMemory();
    /// The name of the chip, or else the processor type. Read once.
    [[nodiscard]] static std::string GetCpuHardware();
    /// What the last "Hardware" line of the system's processor description names.
    [[nodiscard]] static std::optional<std::string> FindCpuHardware(std::string_view cpuInfo);
};

} // namespace KVN
