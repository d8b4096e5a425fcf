#include "devtools/RegisterTypes.h"

#include "base/Decimal.h"
#include "base/reflect/Class.h"
#include "boot/Hooks.h"
#include "devtools/gm/KelvoGMAPISettings.h"
#include "devtools/menu/DevelopTools.h"
#include "devtools/remote/BootEvaluator.h"
#include "devtools/vexar/ReflectionUtilities.h"

#include <mutex>

namespace KVN::DevTools {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Q9::KelvoGMAPISettings::RegisterType();
        Vexar::RegisterValueTypes();
        // So that a scene can place the menu: the boot looks for it on its child "Dev".
        Reflect::Class<DevelopTools>("KVN.DevelopTools").Base<Engine::Component>();
        Boot::Hooks::EvaluationService = std::make_shared<Vexar::BootEvaluator>();
    });
}

} // namespace KVN::DevTools
