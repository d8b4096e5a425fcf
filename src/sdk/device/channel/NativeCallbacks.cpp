#include "sdk/device/channel/NativeCallbacks.h"

#include "sdk/core/native/CallHeld.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

constexpr const char* FinishInterface = "com.nyx.sdk.core.OnSDKFinish";
constexpr const char* FinishMethod = "onSdkFinish";

} // namespace

QueuedNativeCallback::QueuedNativeCallback(std::string interfaceName, std::string method,
                                           OnNyxSDKFinish<std::string> callback)
    : Proxy(std::move(interfaceName)), m_Callback(std::move(callback)) {
    On(std::move(method), [this](int code, const std::string& msg, const std::string& data) {
        NyxThreadMgr::RunInMainThread(
            [self = shared_from_this(), code, msg, data] { CallHeld(self->m_Callback, true, code, msg, data); });
    });
}

std::shared_ptr<QueuedNativeCallback> QueuedNativeCallback::SetCallback(OnNyxSDKFinish<std::string> callback) {
    m_Callback.Set(std::move(callback));
    return shared_from_this();
}

AndroidNativeCallback::AndroidNativeCallback(OnNyxSDKFinish<std::string> callback)
    : QueuedNativeCallback("com.nyx.sdk.core.OnAndroidNativeCallback", "OnAndroidNativeCallback", std::move(callback)) {
}

AndroidNativeSDKCallback::AndroidNativeSDKCallback(OnNyxSDKFinish<std::string> callback)
    : QueuedNativeCallback(FinishInterface, FinishMethod, std::move(callback)) {}

OnAndroidNativeSDKFinish::OnAndroidNativeSDKFinish(OnNyxFinish<std::string> callback)
    : Proxy(FinishInterface), m_Callback(std::move(callback)) {
    On(FinishMethod, [this](int code, const std::string& errorMessage, const std::string& data) {
        OnNativeSdkFinish(code, errorMessage, data);
        CallHeld(m_Callback, true, code, errorMessage, data);
    });
}

OnAndroidNativeChange::OnAndroidNativeChange(OnChange<std::string> callback)
    : Proxy("com.nyx.sdk.core.OnSDKChange"), m_Callback(std::move(callback)) {
    On("onSdkChanged", [this](const std::string& data) { CallHeld(m_Callback, data); });
}

} // namespace NYX
