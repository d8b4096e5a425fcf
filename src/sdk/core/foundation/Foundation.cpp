#include "sdk/core/foundation/Foundation.h"

#include "base/codec/Json.h"
#include "base/time/TimeZone.h"
#include "platform/engine/SystemInfo.h"
#include "platform/java/Object.h"
#include "sdk/core/foundation/FoundationNative.h"
#include "sdk/core/foundation/ZRIso639.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/util/Fallback.h"

#include <array>
#include <atomic>

namespace NYX {
namespace {

using Detail::ReadOr;
using Engine::Application;
using Engine::Reachability;
using Engine::SystemInfo;
using Java::Object;

constexpr const char* VersionClass = "android.os.Build$VERSION";
constexpr int FirstApiWithScripts = 21;
constexpr int FirstApiWithLocaleLists = 24;
constexpr int64_t BytesPerMB = 1024 * 1024;
constexpr int KBPerMB = 1024;
constexpr int NotMeasured = -1;

constexpr std::array ThermalSensorFiles = {
    "/sys/devices/system/cpu/cpu0/cpufreq/cpu_temp",
    "/sys/devices/system/cpu/cpu0/cpufreq/FakeShmoo_cpu_temp",
    "/sys/class/thermal/thermal_zone1/temp",
    "/sys/class/i2c-adapter/i2c-4/4-004c/temperature",
    "/sys/devices/platform/tegra-i2c.3/i2c-4/4-004c/temperature",
    "/sys/devices/platform/omap/omap_temp_sensor.0/temperature",
    "/sys/devices/platform/tegra_tmon/temp1_input",
    "/sys/kernel/debug/tegra_thermal/temp_tj",
    "/sys/devices/platform/s5p-tmu/temperature",
    "/sys/class/thermal/thermal_zone0/temp",
    "/sys/devices/virtual/thermal/thermal_zone0/temp",
    "/sys/class/hwmon/hwmon0/device/temp1_input",
    "/sys/devices/virtual/thermal/thermal_zone1/temp",
    "/sys/devices/platform/s5p-tmu/curr_temp",
};

std::atomic<bool> s_OpenGooglePlayServices = true;

Object SystemService(const char* name) {
    return Java::CurrentActivity().Call<Object>("getSystemService", name);
}

int ApiLevel() {
    return Java::Class(VersionClass).GetStatic<int>("SDK_INT");
}

Object CurrentLocale(int apiLevel) {
    const auto configuration = Java::CurrentActivity().Call<Object>("getResources").Call<Object>("getConfiguration");
    return apiLevel >= FirstApiWithLocaleLists ? configuration.Call<Object>("getLocales").Call<Object>("get", 0)
                                               : configuration.Get<Object>("locale");
}

std::string ReadScriptCode() {
    const int apiLevel = ApiLevel();
    const Object locale = CurrentLocale(apiLevel);
    std::string script = apiLevel >= FirstApiWithScripts ? locale.Call<std::string>("getScript") : "";
    if (script == "Hant" || script == "Hans") {
        return script;
    }
    const auto country = locale.Call<std::string>("getCountry");
    if (country == "TW" || country == "HK" || country == "MO") {
        return "Hant";
    }
    return country == "CN" || country == "SG" ? "Hans" : "";
}

template <class F>
auto Measure(const char* operation, F read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception& error) {
        NYX_ERROR("ZRFoundation error : {0} error -> {1}", operation, Base::Describe(error));
        return NotMeasured;
    }
}

int64_t SystemMemoryMB(const char* field) {
    const Object info = Java::New("android.app.ActivityManager$MemoryInfo");
    SystemService("activity").Call("getMemoryInfo", info);
    return info.Get<int64_t>(field) / BytesPerMB;
}

/// The battery's state is a sticky broadcast, so registering no receiver answers the latest one.
Object BatteryIntent() {
    return Java::CurrentActivity().Call<Object>(
        "registerReceiver", nullptr,
        Java::New("android.content.IntentFilter", "android.intent.action.BATTERY_CHANGED"));
}

int IntExtra(const Object& intent, const char* name) {
    return intent.Call<int>("getIntExtra", name, 0);
}

std::string ReadFirstLine(const char* path) {
    const Object file = Java::New("java.io.RandomAccessFile", path, "r");
    const std::string line = ReadOr([&] { return file.Call<std::string>("readLine"); });
    Detail::IgnoreFailure([&] { file.Call("close"); });
    return line;
}

bool CheckAndroidVPN() {
    const auto read = [] {
        return Java::Class("com.nyx.sdk.utils.NyxNetworkUtil")
            .CallStatic<bool>("isVPNConnected", Java::CurrentActivity());
    };
    return ReadOr(read, false, "Android VPN status check failed: ");
}

} // namespace

std::string Foundation::AndroidID() {
    return SystemInfo::Get().DeviceUniqueIdentifier;
}

std::vector<std::string> Foundation::OpenUUIDs() {
    return {ReadOr([] {
        const auto resolver = Java::CurrentActivity().Call<Object>("getContentResolver");
        return Java::Class("android.provider.Settings$System")
            .CallStatic<std::string>("getString", resolver, "android_id");
    })};
}

// The iOS build asks its native library here (CS_ZR_Foundation_RequestOpenUUIDs); the others have no open identifiers.
bool Foundation::RequestOpenUUIDs(const OpenUUIDsResponse& response) {
    if (response) {
        response({std::string()});
    }
    return true;
}

Engine::PlatformKind Foundation::Platform() {
    return Application::Platform();
}

std::string Foundation::PlatformName() {
    switch (Platform()) {
    case Engine::PlatformKind::Android:
        return "ANDROID";
    case Engine::PlatformKind::IOS:
        return "IOS";
    case Engine::PlatformKind::Windows:
        return Application::IsEditor() ? "WindowsEditor" : "Windows";
    case Engine::PlatformKind::MacOS:
        return Application::IsEditor() ? "OSXEditor" : "";
    default:
        return {};
    }
}

std::string Foundation::BundleIdentifier() {
    return Application::Identifier();
}

std::string Foundation::AppVersion() {
    return Application::Version();
}

std::string Foundation::GetURLScheme() {
    return ReadOr([] {
        const auto link = Java::CurrentActivity().Call<Object>("getIntent").Call<Object>("getData");
        return link ? link.Call<std::string>("toString") : "";
    });
}

std::string Foundation::DeviceName() {
    return SystemInfo::Get().DeviceName;
}

std::string Foundation::GetDeviceModel() {
    return SystemInfo::Get().DeviceModel;
}

std::string Foundation::GetOperatingSystem() {
    return SystemInfo::Get().OperatingSystem;
}

std::string Foundation::OSVersion() {
    return ReadOr([] { return Java::Class(VersionClass).GetStatic<std::string>("RELEASE"); });
}

std::string Foundation::GetAndroidManufacturer() {
    return ReadOr([] { return Java::Class("android.os.Build").GetStatic<std::string>("MANUFACTURER"); });
}

std::string Foundation::GetProcessorType() {
    return SystemInfo::Get().ProcessorType;
}

std::string Foundation::GetProcessorCount() {
    return std::to_string(SystemInfo::Get().ProcessorCount);
}

std::string Foundation::GetProcessorFrequency() {
    return std::to_string(SystemInfo::Get().ProcessorFrequencyMHz);
}

std::string Foundation::GetGPUName() {
    return SystemInfo::Get().GraphicsDeviceName;
}

std::string Foundation::GetGPUType() {
    return SystemInfo::Get().GraphicsApi;
}

std::string Foundation::GetGPUMemorySize() {
    return std::to_string(SystemInfo::Get().GraphicsMemoryMB);
}

std::string Foundation::GraphicsDeviceVersion() {
    return SystemInfo::Get().GraphicsDeviceVersion;
}

std::string Foundation::DeviceInfo() {
    // Servers know the processor and graphics keys in this cut-off form.
    return Base::Json::Write(Base::ValueMap{
        {"model", GetDeviceModel()},
        {"memory", std::to_string(GetMemorySize())},
        {"os", GetOperatingSystem()},
        {"CPUCou", GetProcessorCount()},
        {"CPUFre", GetProcessorFrequency()},
        {"CPUTyp", GetProcessorType()},
        {"GPUNam", GetGPUName()},
        {"GPUMem", GetGPUMemorySize()},
        {"GPUTyp", GetGPUType()},
        {"GPUVersion", GraphicsDeviceVersion()},
        {"GameDefaultQuality", Base::ToText(GetDefaultQuality())},
        {"network", GetNetworkState()},
    });
}

std::string Foundation::LocaleCountryCode() {
    return ReadOr([] { return CurrentLocale(ApiLevel()).Call<std::string>("getCountry"); });
}

std::string Foundation::LocaleScriptCode() {
    return ReadOr(ReadScriptCode, {}, "Exception get locale script code.e=");
}

std::string Foundation::LocaleLanguageCode() {
    const auto& codes = ZRIso639::MapLanuage();
    const auto found = codes.find(Application::Language());
    return found != codes.end() ? found->second : "en";
}

std::string Foundation::LocalTimeZoneIdentifier() {
    return Base::LocalTimeZoneId();
}

int64_t Foundation::GetMemorySize() {
    return Measure("GetMemorySize", [] { return SystemMemoryMB("totalMem"); });
}

int64_t Foundation::GetUnusedMemory() {
    return Measure("GetUnusedMemory", [] { return SystemMemoryMB("availMem"); });
}

int Foundation::GetCurrentAppUsedMemory() {
    return Measure("GetCurrentAppUsedMemory", [] {
        const std::vector pids{Java::Class("android.os.Process").CallStatic<int>("myPid")};
        const auto records = SystemService("activity").Call<std::vector<Object>>("getProcessMemoryInfo", pids);
        return records.at(0).Call<int>("getTotalPrivateDirty") / KBPerMB;
    });
}

double Foundation::GetBattery() {
    return Measure("GetBattery", []() -> double {
        const Object intent = BatteryIntent();
        const int scale = IntExtra(intent, "scale");
        return scale > 0 ? static_cast<double>(IntExtra(intent, "level")) / scale : NotMeasured;
    });
}

int Foundation::GetBatteryStatus() {
    return Measure("GetBatteryStatus", [] { return IntExtra(BatteryIntent(), "status"); });
}

double Foundation::GetBatteryTemperature() {
    constexpr double TenthsPerDegree = 10;
    return Measure("GetBatteryTemperature", [] { return IntExtra(BatteryIntent(), "temperature") / TenthsPerDegree; });
}

std::vector<std::string> Foundation::GetCPUTemperature() {
    std::vector<std::string> lines;
    for (const char* path : ThermalSensorFiles) {
        if (std::string line = ReadOr([path] { return ReadFirstLine(path); }); !line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

Reachability Foundation::CurrentNetworkReachability() {
    return Application::NetworkReachability();
}

std::string Foundation::CurrentNetworkName() {
    switch (CurrentNetworkReachability()) {
    case Reachability::Carrier:
        return "wwan";
    case Reachability::LocalNetwork:
        return "wifi";
    default:
        return {};
    }
}

std::string Foundation::GetNetworkState() {
    switch (CurrentNetworkReachability()) {
    case Reachability::Carrier:
        return std::to_string(ReadOr([] { return SystemService("phone").Call<int>("getNetworkType"); }, NotMeasured));
    case Reachability::LocalNetwork:
        return "WIFI";
    default:
        return "NoNetwork";
    }
}

VPNConnectState Foundation::IsVPNConnected() {
    return CheckAndroidVPN() ? VPNConnectState::Connected : VPNConnectState::Disconnected;
}

bool Foundation::IsPlayServicesAvailable() {
    const auto read = [] {
        return Java::Class("com.google.android.gms.common.GoogleApiAvailability")
                   .CallStatic<Object>("getInstance")
                   .Call<int>("isGooglePlayServicesAvailable", Java::CurrentActivity()) == 0;
    };
    return s_OpenGooglePlayServices && ReadOr(read);
}

void Foundation::ProhibitGooglePlay(bool flag) {
    s_OpenGooglePlayServices = !flag;
}

Engine::Rect Foundation::ScreenSafeArea() {
    return Engine::Screen::SafeArea();
}

float Foundation::ScreenSafeAreaMinX() {
    return ScreenSafeArea().X;
}

float Foundation::ScreenSafeAreaMinY() {
    return ScreenSafeArea().Y;
}

float Foundation::ScreenSafeAreaMaxX() {
    return ScreenSafeArea().XMax();
}

float Foundation::ScreenSafeAreaMaxY() {
    return ScreenSafeArea().YMax();
}

int Foundation::ScreenWidth() {
    return Engine::Screen::Width();
}

int Foundation::ScreenHeight() {
    return Engine::Screen::Height();
}

Engine::ScreenOrientation Foundation::CurrentScreenOrientation() {
    return Engine::Screen::Orientation();
}

Foundation::AndroidScreenAngle Foundation::GetAndroidScreenAngle() {
    return ReadOr([] {
        return SystemService("window").Call<Object>("getDefaultDisplay").Call<AndroidScreenAngle>("getRotation");
    });
}

int Foundation::GetAndroidStatusBarHeight() {
    return ReadOr([] {
        const auto resources = CommonUtil::GetAndroidCurrentActivity().Call<Object>("getResources");
        const int id = resources.Call<int>("getIdentifier", "status_bar_height", "dimen", "android");
        return id > 0 ? resources.Call<int>("getDimensionPixelSize", id) : 0;
    });
}

void Foundation::DumpJniRefTable() {
    try {
        Java::Class("android.os.Debug").CallStatic("dumpReferenceTables");
        NYX_LOG("Foundation.DumpJniRefTable triggered, see logcat 'art' tag for full ref table.");
    } catch (const std::exception& error) {
        NYX_LOG("Foundation.DumpJniRefTable fail.e=" + Base::Describe(error));
    }
}

} // namespace NYX
