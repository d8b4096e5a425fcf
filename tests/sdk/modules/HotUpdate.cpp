// A downloadable SDK module that leaves a mark when it is entered.
#include "base/reflect/Class.h"
#include "platform/code/CodeLoader.h"
#include "platform/engine/Log.h"

namespace NYX::HotUpdate {

struct HotUpdateManager {
    static void Start() { Engine::Log::Info("The SDK's module has started."); }
};

} // namespace NYX::HotUpdate

KVN_CODE_MODULE() {
    Reflect::Class<NYX::HotUpdate::HotUpdateManager>().Method("Start", &NYX::HotUpdate::HotUpdateManager::Start);
}
