#include "devtools/RegisterTypes.h"

#include "boot/Hooks.h"
#include "devtools/gm/KelvoGMAPISettings.h"
#include "devtools/remote/BootEvaluator.h"

#include <mutex>

namespace KVN::DevTools {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Q9::KelvoGMAPISettings::RegisterType();
        Boot::Hooks::EvaluationService = std::make_shared<Vexar::BootEvaluator>();
    });
}

} // namespace KVN::DevTools
