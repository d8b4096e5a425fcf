#include "sdk/device/channel/NyxSdk.h"

#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "platform/java/Proxy.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/Fallback.h"
#include "sdk/device/channel/GlobalSDK.h"

#include <algorithm>

namespace NYX {
namespace {

using Detail::IgnoreFailure;
using Detail::ReadOr;
using Java::Object;
using Login::Platform;

constexpr const char* InternalChannel = "internal";

struct StoreChannel {
    std::string_view Name;
    Platform LoginPlatform;
    const char* PayProvider;
};

constexpr StoreChannel StoreChannels[] = {
    {"huawei", Platform::HuaweiHms, "huaweihms"},
    {"mi", Platform::XiaoMi, "xiaomi"},
    {"oppo", Platform::Oppo, "oppo"},
    {"jiuyou", Platform::NineGame, "ninegame"},
    {"flexion", Platform::GooglePlusV3, "flexion"},
};

const StoreChannel* FindStore(std::string_view name) {
    const auto* found = std::ranges::find(StoreChannels, name, &StoreChannel::Name);
    return found != std::end(StoreChannels) ? found : nullptr;
}

/// Keeps the first object that `lookUp` answers; null, and tried again next time, while it fails.
Object Cached(Engine::Guarded<Object>& cache, Object (*lookUp)()) {
    Object object = cache.Read();
    if (!object && (object = ReadOr(lookUp))) {
        cache.Set(object);
    }
    return object;
}

Object GetInstance() {
    static RunState<Engine::Guarded<Object>> s_Instance;
    return Cached(*s_Instance,
                  [] { return Java::Class("com.nyx.framework.NyxSdk").CallStatic<Object>("getInstance"); });
}

Object EngineActivity() {
    static RunState<Engine::Guarded<Object>> s_Activity;
    Object activity = Cached(*s_Activity, Java::CurrentActivity);
    if (!activity) {
        NYX_ERROR("mEngineActivity error!");
    }
    return activity;
}

/// Empty without the channel's SDK.
std::string ReadText(const char* method) {
    const Object sdk = GetInstance();
    return sdk ? sdk.Call<std::string>(method) : "";
}

template <class... Args>
void CallWithActivity(NyxSdk::Action action, const Args&... arguments) {
    if (const Object sdk = GetInstance()) {
        sdk.Call(Base::ToText(action), EngineActivity(), arguments...);
    }
}

std::string ListenerInterface(const char* name) {
    return std::string("com.nyx.framework.listener.") + name;
}

Object OutcomeListener(const char* interfaceName, const std::string& operation, SDKContext::ManagerCallback report) {
    const auto listener = std::make_shared<Java::Proxy>(ListenerInterface(interfaceName));
    listener->On("onSuccess", [operation, report] {
        NYX_LOG("Android channel sdk {0} success.", operation);
        if (report) {
            report(true, operation + " game success", "");
        }
    });
    listener->On("onFailed", [operation, report](const std::string& msg) {
        NYX_LOG("Android channel sdk {0} fail.msg={1}", operation, msg);
        if (report) {
            report(false, operation + " game fail, msg=" + msg, "");
        }
    });
    return listener;
}

void SetListener(const char* setter, const char* interfaceName, const char* method, std::function<void()> handler) {
    IgnoreFailure(
        [&] { GetInstance().Call(setter, Java::Listener(ListenerInterface(interfaceName), method, handler)); });
}

void SetExitListener(const char* setter, const char* interfaceName, const char* method, Login::ResultCode code,
                     Login::ExitCallBack callBack) {
    SetListener(setter, interfaceName, method, [method, code, callBack = std::move(callBack)] {
        NYX_LOG("Android channel sdk {0}.", method);
        if (callBack) {
            callBack(code, "");
        }
    });
}

} // namespace

std::string NyxSdk::GetChannelClassName() {
    return ReadOr([] { return ReadText("getCcn"); });
}

bool NyxSdk::IsDomesticChannel() {
    const std::string name = GetChannelClassName();
    return !Base::IsBlank(name) && Base::ToLower(name) != CHANNEL_GLOBAL;
}

std::optional<std::string> NyxSdk::GetCustomParams(const std::string& key) {
    try {
        const Object sdk = GetInstance();
        return sdk ? sdk.Call<std::optional<std::string>>("getCustomParams", key) : std::nullopt;
    } catch (const std::exception& error) {
        NYX_LOG("NyxSdk GetCustomParams Exception:{0}", error.what());
        return std::nullopt;
    }
}

Platform NyxSdk::GetPlatformFromCcn(Platform def) {
    const std::string name = ReadText("getCcn");
    if (Base::IsBlank(name)) {
        NYX_LOG("Fail parser ccn value 2 platform which channelName invalid." + name);
        return def;
    }
    if (const StoreChannel* store = FindStore(name)) {
        return store->LoginPlatform;
    }
    if (name == InternalChannel) {
        const Base::Value info = PlainJSON::Deserialize(ReadText("getLoginExtraInfo"));
        return Login::ParsePlatform(PlainJSON::SafeGetString(info, "login_type")).value_or(Platform::Unknown);
    }
    NYX_LOG("Fail parser ccn value 2 platform which not defined." + name);
    return def;
}

std::optional<std::string> NyxSdk::GetProviderFromCcn() {
    if (!IsDomesticChannel()) {
        return GlobalSDK::Instance().GetGlobalPayProvider();
    }
    const std::string name = ReadText("getCcn");
    if (const StoreChannel* store = FindStore(name)) {
        return store->PayProvider;
    }
    if (name == InternalChannel) {
        const Base::Value info = PlainJSON::Deserialize(ReadText("getPayExtraInfo"));
        return info.IsMap() ? PlainJSON::SafeGetString(info, "pay_type") : name;
    }
    NYX_LOG("Fail parser ccn value 2 provider which not defined." + name);
    return "";
}

void NyxSdk::Init() {
    IgnoreFailure([] { Call(Action::Init, OutcomeListener("IInitListener", "init", {})); });
}

bool NyxSdk::HasChannelExitDialog() {
    return ReadOr([] { return GetInstance().Call<bool>(Base::ToText(Action::IsChannelHasExitDialog)); });
}

void NyxSdk::ExitGame(SDKContext::ManagerCallback callback) {
    IgnoreFailure([&] { Call(Action::Exit, OutcomeListener("IExitListener", "exit", std::move(callback))); });
}

void NyxSdk::SubmitRoleInfo(int type, const std::string& roleId, const std::string& roleName, int64_t roleLevel,
                            int64_t roleCreateTime, const std::string& zoneId, const std::string& zoneName) {
    IgnoreFailure([&] {
        const Object role = Java::New("com.nyx.framework.bean.RoleInfo");
        role.Call("setRoleId", roleId);
        role.Call("setRoleName", roleName);
        role.Call("setRoleLevel", std::to_string(roleLevel));
        role.Call("setRoleCreateTime", std::to_string(roleCreateTime));
        role.Call("setServerId", zoneId);
        role.Call("setServerName", zoneName);
        GetInstance().Call("submitRoleInfo", EngineActivity(), role, type);
    });
}

void NyxSdk::SetUserInfoUid(const std::string& uid) {
    IgnoreFailure([&] { GetInstance().Call<Object>("getUserInfo").Call("setUid", uid); });
}

void NyxSdk::SetAntiAddictionListener(Login::ExitCallBack exitCallBack) {
    SetExitListener("setAntiAddictionListener", "IAntiAddictionListener", "onAntiAddiction",
                    Login::ResultCode::AntiAddiction, std::move(exitCallBack));
}

void NyxSdk::SetMustUpdateListener(Login::ExitCallBack exitCallBack) {
    SetExitListener("setMustUpdateListener", "IMustUpdateListener", "onMustUpdate", Login::ResultCode::MustUpdate,
                    std::move(exitCallBack));
}

void NyxSdk::SetRejectPrivacyListener(Login::ExitCallBack exitCallBack) {
    SetExitListener("setRejectPrivacyListener", "IRejectPrivacyListener", "onRejectPrivacy",
                    Login::ResultCode::RejectPrivacyProtocol, std::move(exitCallBack));
}

void NyxSdk::SetOnLogoutRequestedCallback(std::function<void()> onLogoutRequestedCallBack) {
    SetListener("setOnLogoutRequestedListener", "IOnLogoutRequestedListener", "onLogoutRequested",
                [callBack = std::move(onLogoutRequestedCallBack)] {
                    NYX_LOG("Android channel sdk notify logout.");
                    NyxThreadMgr::RunInMainThread(callBack);
                });
}

void NyxSdk::Call(Action action, const Object& proxy) {
    CallWithActivity(action, proxy);
}

void NyxSdk::CallWithOutActivity(Action action, const Object& proxy) {
    if (const Object sdk = GetInstance()) {
        sdk.Call(Base::ToText(action), proxy);
    }
}

void NyxSdk::Call(Action action, const Object& javaObject, const Object& proxy) {
    CallWithActivity(action, javaObject, proxy);
}

void NyxSdk::Call(Action action, const std::string& data) {
    CallWithActivity(action, data);
}

} // namespace NYX
