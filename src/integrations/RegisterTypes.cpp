/*
 * Registers this library's reflected types after those of the application and the SDK, once per
 * process. Three helpers group them by area, and all run under one module scope.
 */
#include "integrations/RegisterTypes.h"

#include "app/RegisterTypes.h"
#include "base/reflect/Class.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/Records.h"
#include "integrations/analytics/SLSConfig.h"
#include "integrations/audio/WwiseSettings.h"
#include "integrations/hub/NamesSettings.h"
#include "integrations/wrappers/AdjustSettings.h"
#include "integrations/wrappers/AdsSettings.h"
#include "integrations/wrappers/FirebaseGlobal.h"
#include "integrations/wrappers/MainlandAnalytics.h"
#include "platform/vendors/SoundEngine.h"
#include "sdk/RegisterTypes.h"

namespace KVN::Integrations {
namespace {

void RegisterHub() {
    NamesSettings::RegisterType();
    KVNConfig::KinesisConfig::RegisterType();
    SLSConfig::RegisterType();
    Msg_Framework_bi_kinesis_pb_client::HotFix_Initlize();
}

void RegisterWrappers() {
    KVNConfig::AdjustConfig::RegisterType();
    KVNConfig::AdjustSettings::RegisterType();
    ::SDK::AdsSettings::RegisterType();
    ::SDK::BaiduAppSettings::RegisterType();
    FirebaseGlobal::ServeInstanceIdToSdk();
}

void RegisterAudio() {
    ::SDK::Wwise::WwiseSettings::RegisterType();
    // These two are described here directly, each with Component as its base.
    Reflect::Class<Vendors::SoundObject>().Base<Engine::Component>();
    Reflect::Class<Vendors::SoundListener>().Base<Engine::Component>();
}

} // namespace

void RegisterTypes() {
    static bool s_Registered = false;
    // The flag is set before the work, so a call made from within a registration returns at once.
    // It is a plain bool, so first calls must not race on several threads.
    if (std::exchange(s_Registered, true)) {
        return;
    }
    App::RegisterTypes();
    NYX::RegisterTypes();

    // Opened after the other two libraries have registered, so that it spans only this library's
    // types.
    const Reflect::ModuleScope module("KVN.Integrations");
    RegisterHub();
    RegisterWrappers();
    RegisterAudio();
}

} // namespace KVN::Integrations
