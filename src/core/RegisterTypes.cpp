#include "core/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "core/routines/CoroutineMgr.h"
#include "core/sdk/Bugly.h"
#include "core/sdk/SDKManager.h"
#include "core/values/StringMixedDictionary.h"
#include "platform/RegisterTypes.h"

#include <mutex>

namespace KVN::Core {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Engine::RegisterTypes();
        const Reflect::ModuleScope module(ModuleName);
        BuglyConfig::RegisterType();
        CoroutineMgr::RegisterType();
        SDKBehaviour::RegisterType();
        StringMixedDictionary::RegisterType();
    });
}

} // namespace KVN::Core
