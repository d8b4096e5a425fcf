#include "content/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "core/RegisterTypes.h"
#include "resources/bundles/ResourceSettings.h"

#include <mutex>

namespace KVN::Content {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Core::RegisterTypes();
        const Reflect::ModuleScope module("KVN.Content");
        ResourceManagement::ResourceSettings::RegisterType();
    });
}

} // namespace KVN::Content
