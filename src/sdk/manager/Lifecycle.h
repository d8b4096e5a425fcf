#pragma once

#include "platform/engine/Component.h"

namespace NYX {

/// Writes the SDK's buffered log lines when the application quits.
class NYXLifeCycleDelegator final : public Engine::Component {
public:
    /// Finds or creates the delegator, unless the one it made is still alive: one whose object was destroyed is made
    /// again.
    static void CheckInstance();
    [[nodiscard]] static Engine::Ref<NYXLifeCycleDelegator> Instance();
    [[nodiscard]] static bool IsCreated() noexcept { return static_cast<bool>(Instance()); }

    static void RegisterType();

private:
    void OnApplicationQuit() override;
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
