/*
 * Asks the Android system, the engine and Foundation about the device, and restarts or ends the
 * process. Restarts and permission requests go through Java calls on the current activity, while
 * the memory and battery readings are Foundation's numbers converted to float. The chip name is
 * searched for in the system's processor description, with the engine's processor type as the
 * fallback, and is then kept. In the three methods that end the process, that call comes last,
 * because nothing after it can be relied on to run.
 */
#include "app/device/PlatformUtil.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "core/device/PcCheck.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/SystemInfo.h"
#include "platform/java/Object.h"
#include "sdk/core/foundation/Foundation.h"

namespace KVN {
namespace {

using Engine::Application;
using Engine::PlatformKind;
using Java::Object;
using NYX::Foundation;

// Android's constants.
constexpr int ActivitySingleTop = 0x20000000;
constexpr int UpdateCurrentIntent = 0x08000000;
constexpr int WallClockAlarm = 1;
constexpr int PermissionGranted = 0;

constexpr int RestartDelayMs = 1000;

Object PackageManager() {
    return Java::CurrentActivity().Call<Object>("getPackageManager");
}

// The process dies without unwinding: no destructor or exit handler runs, so whatever must be
// saved has to be saved before this call.
void KillOwnProcess() {
    const Java::Class process("android.os.Process");
    process.CallStatic("killProcess", process.CallStatic<int>("myPid"));
}

// Both a failed read and a description without a "Hardware" line end at the engine's processor
// type, so an IOException never leaves this function.
std::string ReadCpuHardware() {
    try {
        if (auto hardware = PlatformUtil::FindCpuHardware(Base::File::ReadText("/proc/cpuinfo"))) {
            return *hardware;
        }
    } catch (const Base::IOException& error) {
        KVN_WARNING_IN("GetCpuHardware", "[PlatformUtil] Read '/proc/cpuinfo' failed, e = " + error.Message());
    }
    return Engine::SystemInfo::Get().ProcessorType;
}

} // namespace

bool PlatformUtil::IsGooglePCSimulator() {
    return Android::RunsOnPlayGamesPc();
}

bool PlatformUtil::IsGooglePC() {
    return Android::RunsOnPc();
}

void PlatformUtil::RestartApp() {
    const Object activity = Java::CurrentActivity();
    const auto launch =
        PackageManager().Call<Object>("getLaunchIntentForPackage", activity.Call<std::string>("getPackageName"));
    launch.Call("setFlags", ActivitySingleTop);
    // The pending intent is handed to the alarm service, which lives outside this process and can
    // therefore start the activity after the process has gone.
    const auto pending = Java::Class("android.app.PendingIntent")
                             .CallStatic<Object>("getActivity", activity, 0, launch, UpdateCurrentIntent);
    const int64_t now = Base::DateTime::UtcNow().ToUnixMilliseconds();
    // This alarm type counts in wall-clock milliseconds since the Unix epoch, hence the UTC time
    // plus the delay. It must be set before the process is killed below.
    activity.Call<Object>("getSystemService", "alarm").Call("set", WallClockAlarm, now + RestartDelayMs, pending);
    D::Error("alarm_manager set time {0}{1}", now, RestartDelayMs);
    activity.Call("finish");
    KillOwnProcess();
}

void PlatformUtil::RestartGame() {
    const Object activity = Java::CurrentActivity();
    const Object intent = Java::New("android.content.Intent", activity, activity.Call<Object>("getClass"));
    activity.Call("startActivity",
                  intent.CallStatic<Object>("makeRestartActivityTask", intent.Call<Object>("getComponent")));
    Java::Class("java.lang.System").CallStatic("exit", 0);
}

void PlatformUtil::QuitGame() {
    // Handlers have to finish their work inside this call; what they leave to a later frame is
    // lost with the process.
    OnQuitGame.Raise();
    KillOwnProcess();
}

// The system's dialog is requested once, and the answer is found by checking again each frame
// rather than through a callback. A permission that is already granted ends the routine without a
// yield; after a refusal it keeps waiting, so a caller should not make vital progress depend on
// its end.
Base::Routine PlatformUtil::RequestPermission(std::string permission) {
    const Object activity = Java::CurrentActivity();
    activity.Call("requestPermissions", std::vector{permission}, 0);
    while (activity.Call<int>("checkSelfPermission", permission) != PermissionGranted) {
        co_yield Base::WaitForEndOfFrame();
    }
}

std::string PlatformUtil::GetNetworkType() {
    return Foundation::CurrentNetworkName();
}

std::string PlatformUtil::GetPlatformName() {
    if (Application::IsEditor()) {
        return "ENGINE";
    }
    return Application::IsMobilePlatform() ? Base::ToUpper(Application::PlatformName()) : std::string();
}

int32_t PlatformUtil::GetPublishChannelCode() {
    if (Application::IsEditor() || !Application::IsMobilePlatform()) {
        return 0;
    }
    // Desktop platforms have returned 0 by now, so 2 stands for every mobile platform other than
    // iOS.
    return Application::Platform() == PlatformKind::IOS ? 1 : 2;
}

// Only the first reading counts, and its size decides the unit: 0.045 becomes 45, 45000 becomes
// 45, and values from 1 to 100, both included, pass unchanged.
float PlatformUtil::GetCPUTemperature() {
    const std::vector<std::string> readings = Foundation::GetCPUTemperature();
    if (readings.empty()) {
        return -1;
    }
    // Sensors report in degrees, in thousandths of one, or in thousands.
    const auto reading = Base::Parse<float>(readings.front());
    if (reading < 1) {
        return reading * 1000;
    }
    return reading > 100 ? reading * 0.001f : reading;
}

float PlatformUtil::GetBatteryTemperature() {
    return static_cast<float>(Foundation::GetBatteryTemperature());
}

float PlatformUtil::GetTotalMemorySize() {
    return static_cast<float>(Foundation::GetMemorySize());
}

float PlatformUtil::GetCurrentAppUsedMemory() {
    return static_cast<float>(Foundation::GetCurrentAppUsedMemory());
}

float PlatformUtil::GetUnusedMemory() {
    return static_cast<float>(Foundation::GetUnusedMemory());
}

std::string PlatformUtil::GetCpuHardware() {
    // Initialised by the first call, under the language's guard for local statics. A fallback
    // result is kept just the same, so the file is not tried again later.
    static Base::Immortal<std::string> s_Hardware(ReadCpuHardware());
    return *s_Hardware;
}

std::optional<std::string> PlatformUtil::FindCpuHardware(std::string_view cpuInfo) {
    std::optional<std::string> hardware;
    for (const std::string& line : Base::SplitLines(cpuInfo)) {
        if (Base::StartsWithIgnoreCase(line, "Hardware")) {
            // Takes the text after the last colon, so "Hardware : Chip 12" gives "Chip 12". The
            // loop goes on, which lets a later matching line replace an earlier one.
            hardware = Base::Trim(Base::Split(line, ':').back());
        }
    }
    return hardware;
}

} // namespace KVN
