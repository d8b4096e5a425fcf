#include "launcher/Launcher.h"

#include "base/reflect/Class.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LogoLoading.h"

namespace Sample {

/// Chooses the screens that show the boot. They are needed before any code has been downloaded.
class Launcher : public Engine::Component {
    void OnCreate() override {
        KVN::LogoLoading::Init();
        KVN::LoadingVideoMgr::Init();
    }
};

void RegisterTypes() {
    const Reflect::ModuleScope module("Sample.Launcher");
    Reflect::Class<Launcher>().Base<Engine::Component>();
}

} // namespace Sample
