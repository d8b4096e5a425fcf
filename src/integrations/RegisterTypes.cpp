#include "integrations/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "app/RegisterTypes.h"
#include "integrations/analytics/Records.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/SLSConfig.h"
#include "integrations/hub/NamesSettings.h"
#include "sdk/RegisterTypes.h"

namespace KVN::Integrations {
namespace {

void RegisterHub() {
    NamesSettings::RegisterType();
    KVNConfig::KinesisConfig::RegisterType();
    SLSConfig::RegisterType();
    Msg_Framework_bi_kinesis_pb_client::HotFix_Initlize();
}

} // namespace

void RegisterTypes() {
    static bool s_Registered = false;
    if (std::exchange(s_Registered, true)) {
        return;
    }
    App::RegisterTypes();
    NYX::RegisterTypes();

    const Reflect::ModuleScope module("KVN.Integrations");
    RegisterHub();
}

} // namespace KVN::Integrations
