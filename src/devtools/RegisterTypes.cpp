#include "devtools/RegisterTypes.h"

#include "devtools/gm/KelvoGMAPISettings.h"

#include <mutex>

namespace KVN::DevTools {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { Q9::KelvoGMAPISettings::RegisterType(); });
}

} // namespace KVN::DevTools
