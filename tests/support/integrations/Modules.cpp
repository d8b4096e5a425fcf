#include "support/integrations/Modules.h"

#include "core/sdk/SDKManager.h"
#include "core/timers/TimerManager.h"
#include "sdk/core/runtime/RunState.h"

namespace Testing {

void ForgetEarlierModules() {
    while (const auto module = KVN::SDKManager::Get<KVN::SDKBase>()) {
        KVN::SDKManager::Unregister(module);
    }
    KVN::SDKManager::SetContext(nullptr);
    KVN::TimerManager::Clear();
    NYX::ForgetRun();
}

} // namespace Testing
