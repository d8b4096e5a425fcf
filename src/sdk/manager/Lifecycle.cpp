/*
 * Connects the application's quit and foreground changes to the SDK. CheckInstance, called from
 * the manager's Init, sees to it that a scene object kept across scenes carries the quit handler,
 * which flushes the payment files and, when log collection is on, the log cache. Separately, a
 * Java listener registered with the activity lifecycle singleton passes each change to
 * OnForegroundChanged, which fires it as an event on V3SDKManager.
 */
#include "sdk/manager/Lifecycle.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"

namespace NYX {

namespace {

// The single shared reference. CheckInstance assigns it, and Instance hands out a copy.
Engine::Ref<NYXLifeCycleDelegator>& Held() {
    static Base::Immortal<Engine::Ref<NYXLifeCycleDelegator>> s_Instance;
    return *s_Instance;
}

} // namespace

Engine::Ref<NYXLifeCycleDelegator> NYXLifeCycleDelegator::Instance() {
    return Held();
}

void NYXLifeCycleDelegator::CheckInstance() {
    constexpr const char* ObjectName = "NYX Life Cycle Delegator";
    // Made once; a delegator destroyed since, with every other object of an app started afresh, is made again.
    if (s_IsCreated && Held()) {
        return;
    }
    try {
        // An object of that name already in the scene is reused. Held is tested again below, so a
        // found object that yields no component still leads to a new one.
        if (const auto found = Engine::SceneObject::Find(ObjectName)) {
            Held() = found->GetComponent<NYXLifeCycleDelegator>();
        }
        if (!Held()) {
            const auto object = Engine::SceneObject::Create(ObjectName);
            object->KeepAcrossScenes();
            Held() = object->AddComponent<NYXLifeCycleDelegator>();
        }
        // Set last, so that a throw above leaves it as it was.
        s_IsCreated = true;
        NYX_LOG("NYXLifeCycleDelegator Instance Created!");
    } catch (const std::exception& error) {
        NYX_ERROR("NYXLifeCycleDelegator Instance Created Failed,Error is {0}", Base::Describe(error));
    }
}

void NYXLifeCycleDelegator::RegisterType() {
    Reflect::Class<NYXLifeCycleDelegator>().Base<Engine::Component>();
}

void NYXLifeCycleDelegator::OnApplicationQuit() {
    // A paid purchase recorded just before the quit must be on disk to be verified at the next start.
    PayFiles::Flush();
    if (LogUtil::GetCollectLogEnable()) {
        LogCache::Instance().FlushAndWait();
    }
}

void ForegroundChangeTool::NyxAppDelegateSetCallBack() {
    const Java::Object listener =
        Java::Listener("com.nyx.sdk.activity.OnForegroundChange", "onForegroundChange",
                       [](bool foreground, const Java::Object& /*activity*/) { OnForegroundChanged(foreground); });
    Java::Class("com.nyx.sdk.activity.ActivityLifecycle")
        .CallStatic<Java::Object>("getInstance")
        .Call("put", "ActivityLifecycleKey", listener);
}

void ForegroundChangeTool::OnForegroundChanged(bool foreground) {
    using Event = V3SDKManager::V3EventType;
    Engine::Log::Info(foreground ? "进入--------前台" : "进入--------后台");
    if (foreground) {
        NyxThreadMgr::RunInMainThread([] { V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground); });
    } else {
        // Handlers of this event run on the thread that reported the change and must not count on
        // the main thread.
        V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    }
}

} // namespace NYX
