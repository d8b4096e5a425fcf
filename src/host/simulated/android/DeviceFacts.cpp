#include "host/simulated/android/DeviceFacts.h"

#include "base/io/File.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/SdkCore.h"
#include "platform/engine/Advertising.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"

#include <mutex>
#include <unistd.h>

namespace Simulated {
namespace {

using Base::ValueMap;
using Java::Object;

constexpr int64_t BytesPerMB = 1024 * 1024;
constexpr int AppMemoryKB = 256 * 1024;
constexpr int NetworkTypeLte = 13;
constexpr int BatteryDischarging = 3;
constexpr int StatusBarHeightId = 0x01050001;
constexpr int StatusBarHeight = 48;

Object ObjectOf(StandIn& standIn) {
    return standIn.Make();
}

/// The device answers the engine's advertising request on a worker, with its id.
void AnswerAdvertising() {
    Engine::Advertising::SetSource([](const Engine::Advertising::Callback& answer) {
        // The source returns at once and the answer follows from a worker thread. The callback is
        // captured by copy, because the reference passed in need not outlive this call.
        DeviceThreads::PostToWorker([answer] { answer({AdvertisingId, true, {}}); });
        return true;
    });
}

void DefineIdentity() {
    Define("android.os.Build").StaticField("MANUFACTURER", "Generic");
    Define(BuildVersionClass).StaticField("RELEASE", "13").StaticField("SDK_INT", 33);
    Define(ActivityClass).Method("getContentResolver", [] {
        return ObjectOf(Define("android.content.ContentResolver"));
    });
    // Names other than android_id get an empty value. The id is read at the call, so one given to
    // SetAndroidId after installation is reported from then on.
    Define(SystemSettingsClass).Static("getString", [](const Object&, const std::string& name) {
        return name == "android_id" ? Base::Value(CurrentAndroidId()) : Base::Value();
    });
    AnswerAdvertising();
    // A source that a test put in place may reach into that test.
    Detail::DeviceStates().Add(AnswerAdvertising);
}

void DefineResources() {
    // One locale object backs both the configuration's locale field and the single entry of
    // getLocales, so either way of asking leads to the same country.
    const Base::Value locale =
        Java::ToValue(ObjectOf(Define(LocaleClass).Answer("getCountry", "US").Answer("getScript", "")));
    const Object configuration = ObjectOf(Define("android.content.res.Configuration")
                                              .Field("locale", locale)
                                              .Answer("getLocales", Java::ToValue(MakeList({locale}))));
    // getIdentifier knows one name and answers 0, Android's value for no such resource, for the
    // rest. The pixel size is a fixed answer that is not derived from the id.
    Define(ResourcesClass)
        .Answer("getConfiguration", Java::ToValue(configuration))
        .Method("getIdentifier", [](const std::string& name, const std::string&,
                                    const std::string&) { return name == "status_bar_height" ? StatusBarHeightId : 0; })
        .Answer("getDimensionPixelSize", StatusBarHeight);
    Define(ActivityClass).Method("getResources", [] { return ObjectOf(Define(ResourcesClass)); });
}

void DefineMemory() {
    // A caller makes an empty MemoryInfo and hands it to getMemoryInfo, which fills both fields in
    // place instead of returning something.
    Define("android.app.ActivityManager$MemoryInfo").Constructor().Field("totalMem", 0).Field("availMem", 0);
    Define("android.os.Process").Static("myPid", [] { return getpid(); });
    Define("android.os.Debug").Static("dumpReferenceTables", [] {});
    const Object usage = ObjectOf(Define("android.os.Debug$MemoryInfo").Answer("getTotalPrivateDirty", AppMemoryKB));
    Define(ActivityManagerClass)
        .Method("getMemoryInfo",
                [](const Object& info) {
                    // BytesPerMB is 64 bits wide, so the product does not overflow an int: 4096 MB
                    // gives 4294967296 bytes, of which half, 2147483648, is reported as available.
                    const int64_t total = Engine::SystemInfo::Get().SystemMemoryMB * BytesPerMB;
                    info.Set("totalMem", total);
                    info.Set("availMem", total / 2);
                })
        .Method("getProcessMemoryInfo",
                [usage](const std::vector<int>& pids) { return std::vector(pids.size(), usage); });
    SetSystemService("activity", ObjectOf(Define(ActivityManagerClass)));
}

Object BatteryBroadcast() {
    const std::shared_ptr<Instance> intent = Define(IntentClass).Make();
    // The extras have to be stored as a ValueMap, since that is the state which getIntExtra takes
    // as its first parameter. Level 80 on a scale of 100 makes 80 percent.
    intent->With<ValueMap>([](ValueMap& extras) {
        extras = {{"level", 80}, {"scale", 100}, {"status", BatteryDischarging}, {"temperature", 285}};
    });
    return intent;
}

void DefineIntents() {
    Define("android.content.IntentFilter").Constructor([](const std::string&) {});
    Define(IntentClass)
        .Method("getIntExtra",
                [](ValueMap& extras, const std::string& name, const Base::Value& fallback) {
                    // A missing extra gives the caller's own fallback, as it does for the intent
                    // from getIntent, on which no extras are set.
                    const Base::Value* extra = extras.Find(name);
                    return extra ? *extra : fallback;
                })
        .Method("getData", [] {
            // The link is looked up at each call. Without one the result is a null object, so
            // callers have to check it before use.
            const std::string link = Engine::Application::LaunchUrl();
            return link.empty() ? Object() : Java::New("java.lang.String", link);
        });
    // registerReceiver returns the battery state directly, whichever receiver and filter it is
    // given, and does not call the receiver.
    Define(ActivityClass)
        .Method("getIntent", [] { return ObjectOf(Define(IntentClass)); })
        .Method("registerReceiver", [](const Object&, const Object&) { return BatteryBroadcast(); });
}

/// In quarter turns from upright.
int DisplayRotation() {
    switch (Engine::Screen::Orientation()) {
    case Engine::ScreenOrientation::LandscapeLeft:
        return 1;
    case Engine::ScreenOrientation::PortraitUpsideDown:
        return 2;
    case Engine::ScreenOrientation::LandscapeRight:
        return 3;
    // Upright portrait lands here, together with any orientation not named above.
    default:
        return 0;
    }
}

void DefineServices() {
    // DisplayRotation is passed as a function, so the rotation is worked out at each call although
    // the display object is made once.
    const Object display = ObjectOf(Define("android.view.Display").Method("getRotation", DisplayRotation));
    SetSystemService(
        "window", ObjectOf(Define("android.view.WindowManager").Answer("getDefaultDisplay", Java::ToValue(display))));
    SetSystemService("phone", ObjectOf(Define(TelephonyManagerClass).Answer("getNetworkType", NetworkTypeLte)));
}

void DefineStorage() {
    Define(EnvironmentClass).Static("getExternalStorageDirectory", [] {
        const std::string folder = Engine::Application::PersistentDataPath() + "/external";
        // The folder is created before its File is handed out, so that a caller finds it in place.
        Base::Directory::Create(folder);
        return MakeFile(folder);
    });
    // The device has one thermal sensor, so that what it reports does not depend on the machine that runs it.
    Define("java.io.RandomAccessFile")
        .Constructor([](const std::string& path, const std::string&) {
            // Opening any other path, thermal_zone1 for example, throws with that path as the
            // message, so a search through the zones ends after the first.
            if (path != "/sys/class/thermal/thermal_zone0/temp") {
                throw Java::JavaException("java.io.FileNotFoundException", path);
            }
        })
        .Answer("readLine", "41000")
        .Answer("close");
}

struct ChosenId {
    std::mutex Mutex;
    std::string Id = AndroidId;
};

ChosenId& Chosen() {
    static DeviceState<ChosenId> s_Chosen;
    return *s_Chosen;
}

} // namespace

void SetAndroidId(std::string id) {
    const std::lock_guard lock(Chosen().Mutex);
    Chosen().Id = std::move(id);
}

std::string CurrentAndroidId() {
    const std::lock_guard lock(Chosen().Mutex);
    // The copy to return is made before the lock is released, so a concurrent SetAndroidId cannot
    // change the text while it is being read.
    return Chosen().Id;
}

void InstallDeviceFacts() {
    DefineIdentity();
    DefineResources();
    DefineMemory();
    DefineIntents();
    DefineServices();
    DefineStorage();
    // A test that answers the engine's advertising request itself leaves its own answer behind.
    Detail::DeviceStates().Add(AnswerAdvertising);
}

} // namespace Simulated
