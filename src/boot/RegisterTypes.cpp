#include "boot/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "integrations/RegisterTypes.h"
#include "ui/RegisterTypes.h"

#include <mutex>

namespace KVN::Boot {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Integrations::RegisterTypes();
        KVN::UI::RegisterTypes();
        const Reflect::ModuleScope module("KVN.Boot");
    });
}

} // namespace KVN::Boot
