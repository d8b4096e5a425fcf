#pragma once

#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "sdk/core/GlobalUtil.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// Facts about the device. Each is read anew at every call, and answers a fallback instead of failing: the empty text,
/// -1 for memory and battery, 0 for sizes. Any thread, apart from the identifier.
class Foundation {
public:
    using VPNConnectState = NYX::VPNConnectState;
    enum class CheckEmulatorResult { Null = -2, Failed, False, True };
    enum class AndroidScreenAngle { Angle_0, Angle_90, Angle_180, Angle_270 };
    enum class RenderQuality { LowQuality, MediumQuality, HighQuality };

    using CheckEmulatorCallBack = std::function<void(CheckEmulatorResult state)>;
    using GoogleAdvertisingIDResponse = std::function<void(const std::string& advertisingID)>;
    using FireBaseInstanceResponse = std::function<void(const std::string& id)>;
    using OpenUUIDsResponse = std::function<void(const std::vector<std::string>& openUUIDs)>;

    /// One character of an emoji, in UTF-16 units and positions. The last two are -1 unless it is a surrogate pair.
    struct EmojiCodePoint {
        int32_t FirstPoint = -1;
        int32_t FirstPointIndex = -1;
        int32_t LastPoint = -1;
        int32_t LastPointIndex = -1;
        int32_t EmojiPoint = -1;
        int32_t Length = -1;
    };

    // The persistent identifier: see ZROpenUDID.
    static void Init(bool useAndroidID, std::function<void(bool)> callback = {});
    [[nodiscard]] static std::string GetUDID();
    static void SetUdidExceptionEnable(bool enable);

    /// The engine's identifier of the device.
    [[nodiscard]] static std::string AndroidID();
    /// One text: the system's "android_id".
    [[nodiscard]] static std::vector<std::string> OpenUUIDs();
    /// Answers at once, with one empty text.
    static bool RequestOpenUUIDs(const OpenUUIDsResponse& response);
    /// These two start a request while no answer has come, and are empty until then.
    [[nodiscard]] static std::string GoogleAdvertisingID();
    [[nodiscard]] static std::string FireBaseInstanceID();
    /// False, and `response` is never called, while another request waits. The answer comes on the main thread.
    static bool RequestGoogleAdvertisingIDAsync(GoogleAdvertisingIDResponse response);
    /// Likewise, but the answer comes on a Java thread. Without Firebase it is false, after an empty answer.
    static bool RequestFireBaseInstanceIDAsync(FireBaseInstanceResponse response);

    // The application.
    [[nodiscard]] static Engine::PlatformKind Platform();
    /// As servers know it: "ANDROID", "IOS", "Windows", "WindowsEditor", "OSXEditor", else empty.
    [[nodiscard]] static std::string PlatformName();
    [[nodiscard]] static std::string BundleIdentifier();
    [[nodiscard]] static std::string AppVersion();
    /// The link that started the activity.
    [[nodiscard]] static std::string GetURLScheme();

    // Not collected; servers expect these values.
    [[nodiscard]] static std::optional<std::string> uUdId() { return std::nullopt; }
    [[nodiscard]] static std::string IOSAdvertisingID() { return {}; }
    [[nodiscard]] static std::string IOSVendorID() { return {}; }
    [[nodiscard]] static std::string MobileSerialNumber() { return {}; }
    [[nodiscard]] static std::string MACAddress() { return {}; }
    [[nodiscard]] static int DeviceRootState() { return -1; }
    [[nodiscard]] static float Latitude() { return NoPosition; }
    [[nodiscard]] static float Longitude() { return NoPosition; }
    [[nodiscard]] static float Altitude() { return NoPosition; }

    // Hardware and system.
    [[nodiscard]] static std::string DeviceName();
    [[nodiscard]] static std::string GetDeviceModel();
    [[nodiscard]] static std::string GetOperatingSystem();
    [[nodiscard]] static std::string OSVersion();
    [[nodiscard]] static std::string OSVerison() { return OSVersion(); }
    [[nodiscard]] static std::string GetAndroidManufacturer();
    [[nodiscard]] static std::string GetProcessorType();
    [[nodiscard]] static std::string GetProcessorCount();
    /// In MHz.
    [[nodiscard]] static std::string GetProcessorFrequency();
    [[nodiscard]] static std::string GetGPUName();
    [[nodiscard]] static std::string GetGPUType();
    /// In MB.
    [[nodiscard]] static std::string GetGPUMemorySize();
    [[nodiscard]] static std::string GraphicsDeviceVersion();
    /// What the processor, the memory and the graphics device can bear.
    [[nodiscard]] static RenderQuality GetDefaultQuality();
    /// The reasons for the last GetDefaultQuality, as bits; 0 before the first.
    [[nodiscard]] static uint32_t DefaultQualityCheckCode();
    /// One JSON object of texts.
    [[nodiscard]] static std::string DeviceInfo();

    [[nodiscard]] static std::string LocaleCountryCode();
    /// "Hant", "Hans" or empty.
    [[nodiscard]] static std::string LocaleScriptCode();
    /// ISO 639-1; "en" for a language without a code.
    [[nodiscard]] static std::string LocaleLanguageCode();
    [[nodiscard]] static std::string LocalTimeZoneIdentifier();

    // Memory, in MB.
    [[nodiscard]] static int64_t GetMemorySize();
    [[nodiscard]] static int64_t GetUnusedMemory();
    [[nodiscard]] static int GetCurrentAppUsedMemory();
    /// From 0 to 1.
    [[nodiscard]] static double GetBattery();
    /// Android's status code.
    [[nodiscard]] static int GetBatteryStatus();
    /// In degrees Celsius.
    [[nodiscard]] static double GetBatteryTemperature();
    /// The first line of each sensor file that can be read; their units differ.
    [[nodiscard]] static std::vector<std::string> GetCPUTemperature();

    [[nodiscard]] static Engine::Reachability CurrentNetworkReachability();
    /// "wwan", "wifi" or empty.
    [[nodiscard]] static std::string CurrentNetworkName();
    /// "WIFI", "NoNetwork" or Android's number for the kind of carrier network.
    [[nodiscard]] static std::string GetNetworkState();
    [[nodiscard]] static VPNConnectState IsVPNConnected();
    [[nodiscard]] static bool IsPlayServicesAvailable();
    static void ProhibitGooglePlay(bool flag);

    [[nodiscard]] static Engine::Rect ScreenSafeArea();
    [[nodiscard]] static float ScreenSafeAreaMinX();
    [[nodiscard]] static float ScreenSafeAreaMinY();
    [[nodiscard]] static float ScreenSafeAreaMaxX();
    [[nodiscard]] static float ScreenSafeAreaMaxY();
    [[nodiscard]] static int ScreenWidth();
    [[nodiscard]] static int ScreenHeight();
    [[nodiscard]] static Engine::ScreenOrientation CurrentScreenOrientation();
    [[nodiscard]] static AndroidScreenAngle GetAndroidScreenAngle();
    [[nodiscard]] static int GetAndroidStatusBarHeight();

    /// The check runs once per process, and answers on the main thread. In the SDK's debug mode all three say False.
    static void CheckEmulatorAsync(CheckEmulatorCallBack callBack);
    [[nodiscard]] static CheckEmulatorResult CheckEmulatorBasic();
    /// CheckEmulatorBasic's number, but a failure is thrown.
    [[nodiscard]] static int SimulatorState();

    /// Writes each emoji as its code points in hexadecimal, joined by "_", between the tags. The list is replaced by
    /// the characters found, in order. `keepEmojiCode` has no effect.
    [[nodiscard]] static std::string ReplaceEmojiInStringWithTagEx(std::string_view originString,
                                                                   std::vector<EmojiCodePoint>& emojiCodePointList,
                                                                   std::string_view startTag, std::string_view endTag,
                                                                   bool keepEmojiCode = false);
    [[nodiscard]] static std::string ReplaceEmojiInStringWithTag(std::string_view originString,
                                                                 std::string_view startTag, std::string_view endTag,
                                                                 bool keepEmojiCode = false);
    /// Has the system write the Java references that the process holds to its log.
    static void DumpJniRefTable();

private:
    static constexpr float NoPosition = 9999.0f;
};

} // namespace NYX
