#include "sdk/device/channel/GlobalSDK.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/channel/NativeCallbacks.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

namespace NYX {
namespace {

using Java::Object;

constexpr const char* GlobalClass = "com.nyx.framework.channel.global.GlobalSDK";
constexpr int NoJavaObject = 2005;

Engine::Guarded<Object>& ChannelObject() {
    static RunState<Engine::Guarded<Object>> s_Object;
    return *s_Object;
}

Object Activity() {
    return CommonUtil::GetAndroidCurrentActivity();
}

template <class Callback>
void AnswerLater(const Callback& callback, bool success, int code, std::string msg) {
    if (callback) {
        NyxThreadMgr::RunInMainThread(
            [callback, success, code, msg = std::move(msg)] { callback(success, code, msg, ""); });
    }
}

} // namespace

GlobalSDK& GlobalSDK::Instance() {
    static Base::Immortal<GlobalSDK> s_Instance;
    return *s_Instance;
}

Object GlobalSDK::GetAndroidChannelObject() {
    if (Object cached = ChannelObject().Read()) {
        return cached;
    }
    try {
        NYX_LOG("Create android global sdk instance.");
        Object object = Java::Class(GlobalClass).CallStatic<Object>("getInstance");
        ChannelObject().Set(object);
        NYX_LOG("Finish android global sdk instance.{0}", static_cast<bool>(object));
        return object;
    } catch (const std::exception& error) {
        NYX_LOG("Exception create android global sdk instance.e={0}", Base::Describe(error));
        return nullptr;
    }
}

void GlobalSDK::NotifyGetCodeResult(bool isSuccess, int errorCode, const std::string& message) {
    if (const Object channel = GetAndroidChannelObject()) {
        NYX_LOG("To call native callGetCodeListener.");
        channel.Call("callGetCodeListener", isSuccess, errorCode, message);
    } else {
        NYX_LOG("Fail NotifyGetCodeResult while androidJavaObject null.");
    }
}

bool GlobalSDK::InitialForAuth(OnNyxSDKFinish<std::string> callback, const std::optional<std::string>& args,
                               bool /*force*/) {
    NYX_LOG("Global sdk is ready for auth.");
    if (callback) {
        NyxThreadMgr::RunInMainThread([callback = std::move(callback), data = args.value_or("")] {
            callback(true, 2000, "Global sdk initial for auth success.", data);
        });
    }
    return true;
}

bool GlobalSDK::InitialForPay(OnNyxSDKFinish<std::string> callback) {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        NYX_LOG("Fail initial global sdk for pay while androidJavaObject null.");
        AnswerLater(callback, false, NoJavaObject, "AndroidJavaObject null.");
        return false;
    }
    NYX_LOG("To call native initial global sdk for pay.");
    return channel.Call<bool>("init", Activity(), std::string(), false,
                              Object(std::make_shared<AndroidNativeSDKCallback>(std::move(callback))),
                              Object(std::make_shared<NativeInvoker>()));
}

bool GlobalSDK::Initial(OnNyxSDKFinish<std::string> callback, const std::optional<std::string>& /*args*/,
                        bool /*force*/) {
    NYX_LOG("GlobalSDK.Initial called (deprecated, recommend using InitialForAuth or InitialForPay).");
    return InitialForPay(std::move(callback));
}

std::string GlobalSDK::GetGlobalPayProvider() {
    const std::string configProvider = GetCustomParams("PayProvider").value_or("");
    if (!Base::IsBlank(configProvider)) {
        NYX_LOG("Get global sdk pay provider from config.configProvider={0}", configProvider);
        return configProvider;
    }
    if (const Object channel = GetAndroidChannelObject()) {
        NYX_LOG("Select global sdk pay provider.configProvider={0}", configProvider);
        // The empty provider is the callers' failure: they answer the game that no channel can pay.
        try {
            return channel.Call<std::string>("getPayProvider", Activity());
        } catch (const std::exception& error) {
            NYX_LOG("Fail get global sdk pay provider from the channel.{0}", Base::Describe(error));
            return {};
        }
    }
    NYX_LOG("Fail get global sdk pay provider while androidJavaObject null.configProvider={0}", configProvider);
    return {};
}

bool GlobalSDK::SetUiLanguage(const std::string& language) {
    if (Base::IsBlank(language)) {
        NYX_LOG("Clean android global ui language.{0}", language);
        Engine::Preferences::DeleteKey(LABEL_ANDROID_GLOBAL_LANGUAGE);
    } else {
        NYX_LOG("Set android global ui language.{0}", language);
        Engine::Preferences::SetString(LABEL_ANDROID_GLOBAL_LANGUAGE, language);
    }
    Engine::Preferences::Save();
    return true;
}

std::string GlobalSDK::GetLatestUiLanguage(const std::string& def) {
    return Engine::Preferences::GetString(LABEL_ANDROID_GLOBAL_LANGUAGE, def);
}

std::optional<std::string> GlobalSDK::GetCustomParams(const std::string& key) {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        return std::nullopt;
    }
    return channel.Call<std::string>("getCustomParams", Activity(), key);
}

std::optional<std::string> GlobalSDK::GetXmlConfigString() {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        return std::nullopt;
    }
    try {
        return channel.Call<std::string>("getXmlConfigString", Activity());
    } catch (const std::exception&) {
        return "";
    }
}

bool GlobalSDK::Toast(const std::string& key, const std::string& errorMsg) {
    NYX_LOG("To toast android channel message.key={0}", key);
    const Object channel = GetAndroidChannelObject();
    return channel && channel.Call<bool>("toast", Activity(), key, errorMsg);
}

bool GlobalSDK::SelectLoginPlatform(const std::string& selectOptionJson, OnNyxSDKFinish<std::string> callback) {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        return false;
    }
    return channel.Call<bool>("selectLoginPlatform", Activity(), selectOptionJson,
                              Object(std::make_shared<AndroidNativeSDKCallback>(std::move(callback))));
}

bool GlobalSDK::DismissSelectLoginPlatforms() {
    NYX_LOG("To dismiss android channel login select platforms.");
    const Object channel = GetAndroidChannelObject();
    return channel && channel.Call<bool>("dismissLoginPlatforms", Activity());
}

bool GlobalSDK::SetPayVerifyDedupEnabled(bool enabled) {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        NYX_LOG("Fail set pay verify dedup enabled while androidJavaObject null. enabled={0}", enabled);
        return false;
    }
    try {
        NYX_LOG("To set pay verify dedup enabled. enabled={0}", enabled);
        channel.Call("setPayVerifyDedupEnabled", enabled);
        return true;
    } catch (const std::exception& error) {
        NYX_LOG("Exception set pay verify dedup enabled. enabled={0} ex:{1}", enabled, Base::Describe(error));
        return false;
    }
}

bool GlobalSDK::ConsumePurchaseProduct(const std::string& consumingProductJson, OnNyxFinish<std::string> callback) {
    const Object channel = GetAndroidChannelObject();
    if (!channel) {
        NYX_LOG("Fail consume purchase product while android javaObject NULL.");
        AnswerLater(callback, false, NoJavaObject, "Android javaObject NULL.");
        return false;
    }
    try {
        return channel.Call<bool>("consumePurchaseProduct", consumingProductJson,
                                  Object(std::make_shared<OnAndroidNativeSDKFinish>()));
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay Exception ConsumePurchaseProduct google pay ex:{0}", Base::Describe(error));
        return false;
    }
}

NativeInvoker::NativeInvoker() : Proxy("com.nyx.framework.channel.global.GlobalOmvexInvoker") {
    On("getValue", [](const std::string& key) { return SDKAuthParameterTool::GetValueWithKey(key).value_or(""); });
    On("uploadCallback", [](const std::string& action, const std::string& code, const std::string& msg,
                            const std::string& platform, const std::string& extensionParam) {
        UploadLogUtil::Instance().UploadCallback(action, code, msg, platform, extensionParam);
        return true;
    });
    On("verifyPurchaseOrder", VerifyPurchaseOrder);
}

} // namespace NYX
