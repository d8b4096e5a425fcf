#include "sdk/services/push/PushChannels.h"

#include "base/Exception.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/device/channel/NativeCallbacks.h"
#include "sdk/services/push/SDKPush.h"

#include <filesystem>

namespace NYX {

// ---- The channel base and its registry.

namespace Push {
namespace {

struct Registry {
    std::mutex Mutex;
    std::map<Mode, std::shared_ptr<Proxy>> Proxies;
};

Registry& Channels() {
    static RunState<Registry> s_Registry;
    return *s_Registry;
}

} // namespace

const char* NameOf(Mode mode) noexcept {
    switch (mode) {
    case Mode::FCM:
        return "FCM";
    case Mode::APNS:
        return "APNS";
    case Mode::JPush:
        return "JPush";
    case Mode::Android:
        return "Android";
    case Mode::HuaweiHms:
        return "HuaweiHms";
    }
    return "Unknown";
}

const char* NameOf(ResultCode code) noexcept {
    return code == ResultCode::OK ? "OK" : "Error";
}

void Proxy::Init(InitCallBack, const std::optional<std::string>&, const std::optional<std::string>&, bool) {}
void Proxy::AddTokenReceived(OnTokenReceived) {}
void Proxy::RemoveTokenReceived(const OnTokenReceived&) {}
void Proxy::AddMessageReceived(OnMessageReceived) {}
void Proxy::RemoveMessageReceived(const OnMessageReceived&) {}
std::string Proxy::GetDeviceType() {
    return {};
}

void Proxy::Register(const std::shared_ptr<Proxy>& p) {
    const std::lock_guard lock(Channels().Mutex);
    if (!Channels().Proxies.emplace(p->mode, p).second) {
        throw Base::Exception(std::string("A push channel is registered already for ") + NameOf(p->mode));
    }
}

std::shared_ptr<Proxy> Proxy::P(Mode mode) {
    const std::lock_guard lock(Channels().Mutex);
    const auto found = Channels().Proxies.find(mode);
    return found == Channels().Proxies.end() ? nullptr : found->second;
}

void BootstrapChannels() {
    AndroidPushProxy::BootstrapInit();
    FirebasePushProxy::BootstrapInit();
    HuaweiHmsPush::BootstrapInit();
    JPushPushProxy::BootstrapInit();
}

PushMessageReceivedEventArgs ReadFirebaseMessage(const std::string& text) {
    PushMessageReceivedEventArgs args;
    if (!Base::IsBlank(text)) {
        if (auto map = CommonUtil::String2dict(text)) {
            args.Message = std::move(*map);
        }
    }
    return args;
}

PushMessageReceivedEventArgs ReadHuaweiMessage(const std::optional<std::string>& message) {
    PushMessageReceivedEventArgs args;
    if (message && !Base::IsBlank(*message)) {
        if (auto map = CommonUtil::String2dict(*message)) {
            args.Message = std::move(*map);
        } else {
            args.Message = *message;
        }
    }
    return args;
}

} // namespace Push

namespace {

using Push::InitCallBack;
using Push::PushTokenReceivedEventArgs;
using Push::ResultCode;

/// Hands a token event to the handlers on the main thread, where the list is read again.
void QueueTokenEvent(const Push::HandlerList<Push::OnTokenReceived>& handlers, PushTokenReceivedEventArgs event) {
    if (!handlers.Empty()) {
        NyxThreadMgr::RunInMainThread(
            [&handlers, event = std::move(event)] { handlers.Raise(static_cast<Push::Proxy*>(nullptr), event); });
    }
}

} // namespace

// ---- The vendor plug-in.

void AndroidPushProxy::BootstrapInit() {
    RegisterOnce<Push::Proxy, AndroidPushProxy>();
}

std::optional<std::string> AndroidPushProxy::GetAssetPushConfigFileName() {
    const std::string folder =
        std::string("nyx-plugin") + static_cast<char>(std::filesystem::path::preferred_separator) + "push";
    const Java::Object assets = CommonUtil::GetAndroidCurrentActivity().Call<Java::Object>("getAssets");
    const auto listing = assets.Call<std::optional<std::vector<std::string>>>("list", folder);
    if (!listing) {
        return std::nullopt;
    }
    if (listing->empty()) {
        throw Base::Exception("The push plug-in folder " + folder + " is empty.");
    }
    return listing->front();
}

std::string AndroidPushProxy::GetDeviceType() {
    return GetAssetPushConfigFileName().value_or(std::string());
}

Java::Class AndroidPushProxy::AndroidPushJavaObject() {
    const std::lock_guard lock(_pluginMutex);
    return Java::Class("com.nyx.plugin.push." + _pluginName + ".PushSDK");
}

void AndroidPushProxy::AndroidPushInitialize() {
    const std::string name = GetAssetPushConfigFileName().value_or(std::string());
    {
        const std::lock_guard lock(_pluginMutex);
        _pluginName = name;
    }
    NYX_LOG("AndroidPushInitialize start...pluginName: " + name);
    auto listener = std::make_shared<Java::Proxy>("com.nyx.plugin.push." + name + ".listener.IPushTokenListener");
    listener->On("getPushToken", [](const std::string& platform, const std::optional<std::string>& pushToken,
                                    const std::string& extraInfo) {
        NYX_LOG("android push callback pf: " + platform + ", pt: " + pushToken.value_or("") + ", ex: " + extraInfo);
        QueueTokenEvent(_tokenReceivedAndroid, {.Token = pushToken});
    });
    const Java::Class plugin = AndroidPushJavaObject();
    (void)plugin.Construct({});
    plugin.CallStatic("setPushTokenListener", Java::Object(listener));
    plugin.CallStatic("init", CommonUtil::GetAndroidCurrentActivity());
}

void AndroidPushProxy::Init(InitCallBack cb, const std::optional<std::string>&, const std::optional<std::string>&,
                            bool) {
    NYX_LOG("Initial android push sdk");
    try {
        AndroidPushInitialize();
        AnswerIfAny(cb, ResultCode::OK, "", Base::Value());
    } catch (const std::exception& error) {
        AnswerIfAny(cb, ResultCode::Error, Base::Describe(error), Base::Value());
    }
}

void AndroidPushProxy::AddTokenReceived(Push::OnTokenReceived handler) {
    NYX_LOG("android AddTokenReceived");
    _tokenReceivedAndroid.Add(std::move(handler));
}

void AndroidPushProxy::RemoveTokenReceived(const Push::OnTokenReceived& handler) {
    NYX_LOG("android RemoveTokenReceived");
    _tokenReceivedAndroid.Remove(handler);
}

// ---- Firebase.

FirebaseAndroidObject& FirebaseAndroidObject::Instance() {
    static RunState<FirebaseAndroidObject> s_Instance;
    return *s_Instance;
}

FirebaseAndroidObject::FirebaseAndroidObject() {
    try {
        androidInstance = Java::Class("com.nyx.sdk.push.firebase.FirebasePush").CallStatic<Java::Object>("getInstance");
        if (!androidInstance) {
            NYX_LOG("Fail new firebase push android instance.");
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception new firebase push android instance.{0}", Base::Describe(error));
        androidInstance = nullptr;
    }
}

namespace {

void Missing(const OnNyxFinish<std::string>& callback) {
    if (callback) {
        callback(false, 2007, "Android instance null.", std::string());
    }
}

} // namespace

bool FirebaseAndroidObject::Initial() {
    return androidInstance && androidInstance.Call<bool>("initial", CommonUtil::GetAndroidCurrentActivity(), nullptr);
}

bool FirebaseAndroidObject::AuthInitEnabled(bool enable) {
    return androidInstance && androidInstance.Call<bool>("authInitEnabled", enable);
}

void FirebaseAndroidObject::CheckDependencyAvailable(OnNyxFinish<std::string> callback) {
    if (!androidInstance) {
        NYX_LOG("Fail check firebase dependency available while android instance null.");
        return Missing(callback);
    }
    androidInstance.Call("checkDependencyAvailable", CommonUtil::GetAndroidCurrentActivity(),
                         Java::Object(std::make_shared<OnAndroidNativeSDKFinish>(std::move(callback))));
}

bool FirebaseAndroidObject::SetTokenReceivedListener(std::function<void(const std::string&)> callback) {
    auto proxy = std::make_shared<OnAndroidNativeChange>([callback](const std::string& token) {
        if (callback) {
            callback(token);
        }
    });
    {
        const std::lock_guard lock(_pending->Lock);
        _pending->TokenProxy = proxy;
    }
    return androidInstance && androidInstance.Call<bool>("setTokenUpdateListener", Java::Object(proxy));
}

bool FirebaseAndroidObject::SetMessageReceivedListener(
    std::function<void(const Push::PushMessageReceivedEventArgs&)> callback) {
    auto proxy = std::make_shared<OnAndroidNativeChange>([callback](const std::string& text) {
        const Push::PushMessageReceivedEventArgs args = Push::ReadFirebaseMessage(text);
        if (callback) {
            callback(args);
        }
    });
    {
        const std::lock_guard lock(_pending->Lock);
        _pending->MessageReceivedProxy = proxy;
    }
    return androidInstance && androidInstance.Call<bool>("setMessageReceivedListener", Java::Object(proxy));
}

Java::Object FirebaseAndroidObject::CreatePendingFinishProxy(OnNyxFinish<std::string> callback) {
    const std::lock_guard lock(_pending->Lock);
    const int32_t key = ++_pending->NextKey;
    auto proxy = std::make_shared<OnAndroidNativeSDKFinish>(
        [weak = std::weak_ptr<Pending>(_pending), key, callback](bool success, int code, const std::string& message,
                                                                 const std::string& data) {
            // An answer to a run that has ended reaches no one: its table went with the run.
            const std::shared_ptr<Pending> pending = weak.lock();
            if (!pending) {
                return;
            }
            {
                const std::lock_guard answered(pending->Lock);
                pending->Proxies.erase(key);
            }
            if (callback) {
                callback(success, code, message, data);
            }
        });
    _pending->Proxies[key] = proxy;
    return proxy;
}

bool FirebaseAndroidObject::RequestToken(OnNyxFinish<std::string> callback) {
    if (!androidInstance) {
        NYX_LOG("Fail request firebase push token while android instance null.");
        Missing(callback);
        return false;
    }
    const Java::Object proxy = CreatePendingFinishProxy(std::move(callback));
    return androidInstance.Call<bool>("requestToken", CommonUtil::GetAndroidCurrentActivity(), proxy);
}

bool FirebaseAndroidObject::RequestPermission(OnNyxFinish<std::string> callback) {
    if (!androidInstance) {
        NYX_LOG("Fail request firebase permission id while android instance null.");
        Missing(callback);
        return false;
    }
    const Java::Object proxy = CreatePendingFinishProxy(std::move(callback));
    return androidInstance.Call<bool>("requestPermission", CommonUtil::GetAndroidCurrentActivity(), proxy);
}

bool FirebaseAndroidObject::RequestInstanceId(OnNyxFinish<std::string> callback) {
    if (!androidInstance) {
        NYX_LOG("Fail request firebase instance id while android instance null.");
        Missing(callback);
        return false;
    }
    return androidInstance.Call<bool>("requestInstanceId", CommonUtil::GetAndroidCurrentActivity(),
                                      Java::Object(std::make_shared<OnAndroidNativeSDKFinish>(std::move(callback))));
}

size_t FirebaseAndroidObject::PendingCount() const {
    const std::lock_guard lock(_pending->Lock);
    return _pending->Proxies.size();
}

std::vector<int32_t> FirebaseAndroidObject::PendingKeys() const {
    const std::lock_guard lock(_pending->Lock);
    std::vector<int32_t> keys;
    for (const auto& [key, proxy] : _pending->Proxies) {
        keys.push_back(key);
    }
    return keys;
}

void FirebasePushProxy::BootstrapInit() {
    RegisterOnce<Push::Proxy, FirebasePushProxy>();
}

namespace {

/// The channel, while it is the run's own. Main thread.
std::shared_ptr<FirebasePushProxy> RunsChannel(const std::weak_ptr<FirebasePushProxy>& weak) {
    std::shared_ptr<FirebasePushProxy> channel = weak.lock();
    if (!channel || Push::Proxy::P(Push::Mode::FCM).get() != channel.get()) {
        return nullptr;
    }
    return channel;
}

} // namespace

std::shared_ptr<FirebasePushProxy> FirebasePushProxy::Instance() {
    return std::static_pointer_cast<FirebasePushProxy>(Push::Proxy::P(Push::Mode::FCM));
}

void FirebasePushProxy::Init(InitCallBack cb, const std::optional<std::string>&, const std::optional<std::string>&,
                             bool) {
    NYX_LOG("Initial firebase push sdk.");
    FirebaseAndroidObject::Instance().CheckDependencyAvailable(
        [weak = weak_from_this(), cb](bool requestSucceed, int code, const std::string& errMsg,
                                      const std::string& data) {
            // Decided on the main thread, where a quit ends the run: the wrapper's thread may answer as the run ends,
            // and the answer must then neither call that run back nor give the next run's wrapper the listeners of
            // a channel that has gone.
            NyxThreadMgr::RunInMainThread([weak, cb, requestSucceed, code, errMsg, data] {
                const std::shared_ptr<FirebasePushProxy> self = RunsChannel(weak);
                if (!self) {
                    return;
                }
                self->OnDependencies(cb, requestSucceed && code == 2000,
                                     Base::Format("code={0} errMsg={1} data={2}", code, errMsg, data));
            });
        });
}

void FirebasePushProxy::OnDependencies(const InitCallBack& cb, bool available, const std::string& answer) {
    if (!available) {
        const std::string message = "Could not resolve all Firebase dependencies." + answer;
        NYX_ERROR(message);
        return AnswerIfAny(cb, ResultCode::Error, message, Base::Value());
    }
    NYX_LOG("Succeed initialed firebase push sdk.");
    AnswerIfAny(cb, ResultCode::OK, "", Base::Value());
    FirebaseAndroidObject& firebase = FirebaseAndroidObject::Instance();
    (void)firebase.AuthInitEnabled(true);
    // The wrapper raises these on its own thread, and keeps them past a quit: each is taken on the main thread, where
    // a quit ends the run, and only while this is still the run's channel, which is then let go of there too.
    const std::weak_ptr<FirebasePushProxy> weak = weak_from_this();
    (void)firebase.SetTokenReceivedListener([weak](const std::string& token) {
        NyxThreadMgr::RunInMainThread([weak, token] {
            if (const std::shared_ptr<FirebasePushProxy> channel = RunsChannel(weak)) {
                channel->NotifyTokenReceived(token);
            }
        });
    });
    (void)firebase.SetMessageReceivedListener([weak](const Push::PushMessageReceivedEventArgs& args) {
        NyxThreadMgr::RunInMainThread([weak, args] {
            if (const std::shared_ptr<FirebasePushProxy> channel = RunsChannel(weak)) {
                channel->NotifyMessageReceived(args);
            }
        });
    });
    (void)firebase.RequestToken({});
    (void)firebase.RequestPermission(
        [](bool success, int permissionCode, const std::string& message, const std::string& permissionData) {
            NYX_LOG("Finish request firebase push permission.{0} {1} {2} {3}", success, permissionCode, message,
                    permissionData);
        });
}

void FirebasePushProxy::NotifyTokenReceived(const std::string& token) {
    if (Base::IsBlank(token)) {
        return;
    }
    NYX_LOG("Get firebase push token." + token);
    tokenReceivedFm.Raise(static_cast<Push::Proxy*>(this), PushTokenReceivedEventArgs{.Token = token});
    if (const SDKPush::TokenCallback once = SDKPush::TakeReceivedTokenCallback()) {
        once(token);
    }
}

void FirebasePushProxy::NotifyMessageReceived(const Push::PushMessageReceivedEventArgs& args) {
    messageReceivedFm.Raise(static_cast<Push::Proxy*>(this), args);
}

// ---- Huawei.

namespace {

Java::Object MainActivity(bool warn) {
    static RunState<KeptActivity> s_Activity;
    return s_Activity->Get(&Java::CurrentActivity, [warn](const std::string& error) {
        if (warn) {
            Engine::Log::Warning("Fail get main activity." + error);
        } else {
            NYX_ERROR("Fail get main activity." + error);
        }
    });
}

} // namespace

void HuaweiHmsPush::BootstrapInit() {
    RegisterOnce<Push::Proxy, HuaweiHmsPush>();
}

void HuaweiHmsPush::Init(InitCallBack cb, const std::optional<std::string>& arg0, const std::optional<std::string>&,
                         bool) {
    NYX_LOG("Initial huaweihms push sdk");
    if (!arg0 || arg0->empty()) {
        NYX_LOG("Initial huaweihms failed,app id is null");
        return AnswerIfAny(cb, ResultCode::Error, "Initial huaweihms failed,app id is null", Base::Value());
    }
    try {
        HuaweiHmsPushInitialize(*arg0);
        AnswerIfAny(cb, ResultCode::OK, "", Base::Value());
    } catch (const std::exception& error) {
        AnswerIfAny(cb, ResultCode::Error, Base::Describe(error), Base::Value());
    }
}

void HuaweiHmsPush::HuaweiHmsPushInitialize(const std::string& appId) {
    NYX_LOG("HuaweiHms PushInitialize start");
    auto listener = std::make_shared<Java::Proxy>("com.nyx.sdk.push.huaweihms.HuaweiHmsPushListener");
    listener->On("receiveToken", [](const std::optional<std::string>& token) {
        NYX_LOG("huawehms OnTokenReceived");
        QueueTokenEvent(TokenReceivedHuaweiHms, {.Token = token});
    });
    listener->On("receiveMessage", [](const std::optional<std::string>& message) {
        NYX_LOG("huawehms OnMessageReceived");
        QueueTokenEvent(TokenReceivedHuaweiHms, {.Token = std::nullopt, .Message = message});
        // The message handlers hear it too, as a map when it is a JSON object and else as its text.
        if (!MessageReceivedHuaweiHms.Empty()) {
            const Push::PushMessageReceivedEventArgs args = Push::ReadHuaweiMessage(message);
            NyxThreadMgr::RunInMainThread(
                [args] { MessageReceivedHuaweiHms.Raise(static_cast<Push::Proxy*>(nullptr), args); });
        }
    });
    const Java::Class wrapper("com.nyx.sdk.push.huaweihms.HuaweiHmsPush");
    (void)wrapper.Construct({});
    wrapper.CallStatic("init", appId, AndroidMainActivity(), Java::Object(listener));
}

Java::Object HuaweiHmsPush::AndroidMainActivity() {
    return MainActivity(false);
}

void HuaweiHmsPush::AddTokenReceived(Push::OnTokenReceived handler) {
    NYX_LOG("huawehms AddTokenReceived");
    TokenReceivedHuaweiHms.Add(std::move(handler));
}

void HuaweiHmsPush::RemoveTokenReceived(const Push::OnTokenReceived& handler) {
    NYX_LOG("huawehms RemoveTokenReceived");
    TokenReceivedHuaweiHms.Remove(handler);
}

void HuaweiHmsPush::AddMessageReceived(Push::OnMessageReceived handler) {
    NYX_LOG("huawehms AddMessageReceived");
    MessageReceivedHuaweiHms.Add(std::move(handler));
}

void HuaweiHmsPush::RemoveMessageReceived(const Push::OnMessageReceived& handler) {
    NYX_LOG("huawehms RemoveMessageReceived");
    MessageReceivedHuaweiHms.Remove(handler);
}

// ---- JPush.

namespace {
constexpr const char* JPushClass = "com.nyx.framework.channel.internal.push.JPushChannelSDK";
}

void JPushPushProxy::BootstrapInit() {
    RegisterOnce<Push::Proxy, JPushPushProxy>();
}

void JPushPushProxy::Init(InitCallBack cb, const std::optional<std::string>&, const std::optional<std::string>&, bool) {
    NYX_LOG("Initial JPush sdk (channel)");
    try {
        JPushInitialize();
        AnswerIfAny(cb, ResultCode::OK, "", Base::Value());
    } catch (const std::exception& error) {
        AnswerIfAny(cb, ResultCode::Error, Base::Describe(error), Base::Value());
    }
}

void JPushPushProxy::JPushInitialize() {
    NYX_LOG("JPushInitialize start");
    auto listener = std::make_shared<Java::Proxy>("com.nyx.framework.channel.internal.push.JPushChannelListener");
    for (const char* method : {"onInitCallback", "onRegistrationId"}) {
        listener->On(method, [](const std::optional<std::string>& registrationId) {
            NYX_LOG("JPush registrationId callback : " + registrationId.value_or(""));
            QueueTokenEvent(_tokenReceivedJPush, {.Token = registrationId});
        });
    }
    const Java::Class wrapper = AndroidJPushChannelJavaObject();
    (void)wrapper.Construct({});
    wrapper.CallStatic("Init", AndroidMainActivity(), Java::Object(listener));
}

Java::Object JPushPushProxy::AndroidMainActivity() {
    return MainActivity(true);
}

Java::Class JPushPushProxy::AndroidJPushChannelJavaObject() {
    return Java::Class(JPushClass);
}

void JPushPushProxy::SetAlias(const std::string& alias) {
    AndroidJPushChannelJavaObject().CallStatic("SetAlias", alias);
}

void JPushPushProxy::SetDebugMode(bool debug) {
    AndroidJPushChannelJavaObject().CallStatic("SetDebug", debug);
}

void JPushPushProxy::AddTokenReceived(Push::OnTokenReceived handler) {
    NYX_LOG("JPush AddTokenReceived");
    _tokenReceivedJPush.Add(std::move(handler));
}

void JPushPushProxy::RemoveTokenReceived(const Push::OnTokenReceived& handler) {
    NYX_LOG("JPush RemoveTokenReceived");
    _tokenReceivedJPush.Remove(handler);
}

} // namespace NYX
