#include "integrations/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "content/RegisterTypes.h"
#include "integrations/hub/NamesSettings.h"
#include "net/RegisterTypes.h"
#include "sdk/RegisterTypes.h"

namespace KVN::Integrations {
namespace {

void RegisterHub() {
    NamesSettings::RegisterType();
}

} // namespace

void RegisterTypes() {
    static bool s_Registered = false;
    if (std::exchange(s_Registered, true)) {
        return;
    }
    Content::RegisterTypes();
    ::Net::RegisterTypes();
    NYX::RegisterTypes();

    const Reflect::ModuleScope module("KVN.Integrations");
    RegisterHub();
}

} // namespace KVN::Integrations
