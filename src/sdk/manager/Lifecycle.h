#pragma once

#include "platform/engine/Component.h"

namespace NYX {

/// Writes the SDK's buffered log lines when the application quits.
class NYXLifeCycleDelegator final : public Engine::Component {
public:
    /// Finds or creates the delegator, once.
    static void CheckInstance();
    [[nodiscard]] static Engine::Ref<NYXLifeCycleDelegator> Instance();
    [[nodiscard]] static bool IsCreated() noexcept { return s_IsCreated; }

    static void RegisterType();

private:
    void OnApplicationQuit() override;

    static inline bool s_IsCreated = false;
};

/// Turns the activity's foreground changes into SDK events.
class ForegroundChangeTool {
public:
    /// For the application to call once as it starts. Throws JavaException on a device without the SDK's library.
    static void BootstrapInit() { NyxAppDelegateSetCallBack(); }
    static void NyxAppDelegateSetCallBack();
    /// The background event is raised at once, on the calling thread; the foreground event on the main thread.
    static void OnForegroundChanged(bool foreground);
};

} // namespace NYX
