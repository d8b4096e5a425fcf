/*
 * Answers questions about the Android device from two sources: values read through Java, and
 * tables of model names. The Java values are gathered together when one of them is first asked
 * for, then kept for the life of the process. The model tables live in one shared object, which
 * InitDeviceList fills and the lookups read. The manual adjustments are in place as soon as that
 * object exists, while the other two tables need InitDeviceList first.
 */
#include "ui/helpers/AndroidDevice.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Object.h"

#include <array>

namespace KVN::UI {
namespace {

// clang-format off
constexpr const char* NotchModels[] = {
    "samsung SM-G973F", "samsung SM-G975F", "samsung SM-A505FN", "Xiaomi Redmi Note 7", "OPPO CPH1909",
    "samsung SM-A105FN", "samsung SM-A705FN", "samsung SM-G970F", "samsung SM-A202F", "samsung SM-N975F",
    "Xiaomi Redmi Note 8 Pro", "OPPO CPH1803", "samsung SM-A505F", "samsung SM-A105G", "OPPO CPH1825",
    "samsung SM-A107F", "OPPO CPH1912", "HUAWEI ANE-LX1", "samsung SM-G975U", "OPPO CPH1937", "OPPO CPH1819",
    "Xiaomi Redmi Note 8", "HUAWEI MAR-LX1A", "HUAWEI VOG-L29", "samsung SM-A507FN", "samsung SM-A207F",
    "samsung SM-A205U", "samsung SM-N975U", "samsung SM-G973U", "samsung SM-A305F", "OPPO CPH1931", "OPPO CPH1911",
    "samsung SM-A205F", "HUAWEI POT-LX1", "Xiaomi Redmi 7", "HUAWEI ELE-L29", "HUAWEI CLT-L29", "samsung SM-G970U",
    "Xiaomi Redmi 8", "realme RMX1971", "OPPO CPH1823", "samsung SM-A705F", "Xiaomi POCOPHONE F1", "OPPO CPH1933",
    "HUAWEI SNE-LX1", "OPPO CPH1903", "samsung SM-N970F", "Realme RMX1941", "HUAWEI EML-L29", "OPPO CPH1853",
    "samsung SM-A505GN", "Xiaomi MI 9", "samsung SM-M205G", "Xiaomi MI 8 Lite", "HUAWEI LYA-L29",
    "motorola moto g(7) power", "realme RMX1911", "samsung SM-A307GN", "Xiaomi Redmi Note 6 Pro", "Google Pixel 3 XL",
    "Xiaomi MI 8", "HUAWEI CLT-L09", "Xiaomi Redmi Note 8T", "samsung SM-N976B", "HUAWEI INE-LX2", "HUAWEI MRD-LX1",
    "samsung SM-G973W", "Xiaomi Mi A3", "OPPO CPH1905", "HUAWEI EML-L09", "Xiaomi Mi A2 Lite", "samsung SM-N970U",
    "samsung SM-A205GN", "realme RMX2030", "samsung SM-A705MN", "samsung SM-G975W", "samsung SM-G977B",
    "samsung SM-A705W", "HUAWEI VOG-L09", "samsung SM-A505U", "HUAWEI MRD-LX2", "OPPO CPH1941", "OPPO CPH1901",
    "samsung SM-A505W", "samsung SM-A205YN", "samsung SM-A305GN", "HUAWEI DUB-LX1", "samsung SM-A102U",
    "Xiaomi Redmi Note 7 Pro", "HUAWEI YAL-L21", "motorola moto z4", "HUAWEI LYA-L09", "HUAWEI HMA-L29",
    "OnePlus HD1903", "Realme RMX1851", "OPPO CPH1859", "Xiaomi MI 8 SE", "Xiaomi Mi 9 Lite", "OPPO CPH1920",
    "Xiaomi Mi Note 10", "OPPO CPH1979", "samsung SM-G970W", "HUAWEI JKM-LX2", "OPPO CPH1851", "Xiaomi Redmi 6 Pro",
    "HUAWEI INE-LX2r", "samsung SM-N975W", "HUAWEI MAR-LX2", "OnePlus GM1900", "OPPO CPH1821", "HUAWEI DUB-LX2",
    "Xiaomi Redmi 8A", "samsung SM-A105F", "samsung SM-G975U1", "samsung SM-A307FN", "samsung SM-N975U1",
    "samsung SM-N976V", "HUAWEI ANE-LX2", "realme RMX1921", "HUAWEI AMN-LX9", "HUAWEI ELE-L09", "WIKO W_C800",
    "motorola motorola one vision", "samsung SM-N976U", "samsung SM-A908B", "samsung SM-A205W", "samsung SM-M307FN",
    "OPPO PBAM00", "samsung SM-M205FN", "samsung SM-A305YN", "motorola moto g(7)", "samsung SM-G973U1", "vivo V1818A",
    "samsung SM-A705YN", "samsung SM-A505YN", "OPPO PBEM00", "realme RMX1931", "motorola moto g(7) play",
    "Xiaomi Mi Note 10 Pro", "samsung SM-M105G", "OnePlus HD1900", "OPPO CPH1831", "Xiaomi MI 8 Pro",
};
// clang-format on
constexpr std::array<const char*, 0> FullScreenModels{};

// API level numbers as SDK_INT reports them: 26 is Android 8.0 and 27 is Android 8.1.
constexpr int Android8 = 26;
constexpr int Android81 = 27;

// Does all its reading in the constructor. The API level is stored before the size is tried, so a
// failure in ReadRealSize still leaves a usable level.
struct DeviceFacts {
    int ApiLevel = 0;
    int RealWidth = 0;
    int RealHeight = 0;

    DeviceFacts() {
        // The exception must not leave the constructor: a static local whose construction throws
        // is built again on the next call, so each getter would repeat the failing Java calls.
        try {
            ApiLevel = Java::Class("android.os.Build$VERSION").GetStatic<int>("SDK_INT");
            if (ApiLevel == Android8 || ApiLevel == Android81) {
                ReadRealSize();
            }
        } catch (const std::exception& error) {
            Engine::Log::Error(error.what());
        }
    }

    // Android's getRealSize fills in the Point it is given instead of returning one, so the Point
    // is made first and read after the call. The size follows the rotation of the display at that
    // moment, and is not read again when the device turns.
    void ReadRealSize() {
        const auto windows = Java::CurrentActivity().Call<Java::Object>("getWindowManager");
        const auto display = windows.Call<Java::Object>("getDefaultDisplay");
        const Java::Object size = Java::New("android.graphics.Point");
        display.Call("getRealSize", size);
        RealWidth = size.Get<int>("x");
        RealHeight = size.Get<int>("y");
    }
};

// The static local is built on the first call, and the language guarantees that this happens once
// even when threads race for it.
const DeviceFacts& Facts() {
    static const DeviceFacts s_Facts;
    return s_Facts;
}

// Keys compare without regard to case but must match in full: "huawei mrx-w29" finds "HUAWEI
// MRX-W29", while "MRX-W29" alone does not.
template <class T>
using ModelMap = Base::OrderedMap<std::string, T, Base::IgnoreCaseHash, Base::IgnoreCaseEqual>;

struct DeviceLists {
    ModelMap<int> Notched;
    ModelMap<int> FullScreen;
    ModelMap<Engine::Vector2> Adjusted{{"HUAWEI MRX-W29", {-40, 0}}};
};

DeviceLists& Lists() {
    static Base::Immortal<DeviceLists> s_Lists;
    return *s_Lists;
}

// Writes to value in either case, so what the caller had there is lost; a miss gives zero. Only
// the returned flag tells a stored zero from a miss. T must be constructible from 0, as int and
// Vector2 are.
template <class T>
bool LookUp(const ModelMap<T>& models, const std::string& name, T& value) {
    const T* found = models.Find(name);
    value = found ? *found : T(0);
    return found != nullptr;
}

} // namespace

int AndroidDeviceInfo::SDK_INT() {
    return Facts().ApiLevel;
}

int AndroidDeviceInfo::RealScreenX() {
    return Facts().RealWidth;
}

int AndroidDeviceInfo::RealScreenY() {
    return Facts().RealHeight;
}

// Names in a table must differ by more than letter case, because adding a key that is already
// present throws. A second call therefore stops at the first model.
void AndroidDeviceStorage::InitDeviceList() {
    for (const char* model : NotchModels) {
        Lists().Notched.Add(model, 0);
    }
    for (const char* model : FullScreenModels) {
        Lists().FullScreen.Add(model, 0);
    }
}

// Each model is stored with 0, so notchSize comes out as 0 for a listed model too; the answer is
// in the returned flag.
bool AndroidDeviceStorage::IsInBlackList(const std::string& modelName, int& notchSize) {
    return LookUp(Lists().Notched, modelName, notchSize);
}

bool AndroidDeviceStorage::IsInWhiteList(const std::string& modelName) {
    return Lists().FullScreen.Find(modelName) != nullptr;
}

// Works without InitDeviceList. For "HUAWEI MRX-W29" it gives (-40, 0) and true, for other models
// (0, 0) and false.
bool AndroidDeviceStorage::IsInMannualAdjustAndroidDeviceList(const std::string& modelName, Engine::Vector2& offset) {
    return LookUp(Lists().Adjusted, modelName, offset);
}

} // namespace KVN::UI
