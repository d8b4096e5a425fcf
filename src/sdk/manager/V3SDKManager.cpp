#include "sdk/manager/V3SDKManager.h"

namespace NYX {

V3SDKManager& V3SDKManager::Instance() {
    static Base::Immortal<V3SDKManager> s_Instance;
    return *s_Instance;
}

// The shared state has no object of its own: it is the manager's, made on first use by either name. The services
// reach it through this declaration without knowing the manager.
SDKContext& SDKContext::Instance() {
    return V3SDKManager::Instance();
}

} // namespace NYX
