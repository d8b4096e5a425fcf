/*
 * Chooses the Adjust configuration that belongs to the running package and registers the settings
 * types with reflection. Callers normally enter through CurrentConfig, which fetches the project's
 * record and lets it do the lookup.
 */
#include "integrations/wrappers/AdjustSettings.h"

#include "base/Immortal.h"
#include "core/settings/RegisterSetting.h"
#include "platform/engine/Application.h"

namespace KVNConfig {

const std::vector<std::string>& AdjustConfig::CpeTokens() {
    // Built on the first call; every caller gets a reference to the same list.
    static Base::Immortal<std::vector<std::string>> s_Tokens(std::vector<std::string>{
        "cpe001", "cpe002", "cpe003", "cpe004", "cpe005", "cpe006", "cpe007", "cpe008", "cpe009", "cpe010", "cpe011",
        "cpe012", "cpe013", "cpe014", "cpe015", "cpe016", "cpe017", "cpe018", "cpe019", "cpe020", "cpe021", "cpe022"});
    return *s_Tokens;
}

void AdjustConfig::RegisterType() {
    // AdjustConfig holds a value of this type in its traceEvent field, registered below.
    Reflect::Class<TraceEvent>()
        .Field("dnu", &TraceEvent::dnu)
        .Field("login", &TraceEvent::login)
        .Field("purchase", &TraceEvent::purchase)
        .Field("retainPrediction", &TraceEvent::retainPrediction);
    Reflect::Class<AdjustConfig>()
        .Base<Engine::DataAsset>()
        .Field("appToken", &AdjustConfig::appToken)
        .Field("extraArgs", &AdjustConfig::extraArgs)
        .Field("traceEvent", &AdjustConfig::traceEvent);
}

Engine::Ref<AdjustConfig> AdjustSettings::Config() const {
    const Engine::Ref<AdjustConfig>* own = configs.Find(Engine::Application::Identifier());
    // An entry that exists wins even if its reference is null; only a missing key leads to the
    // default.
    return own ? *own : defaultConfig;
}

Engine::Ref<AdjustConfig> AdjustSettings::CurrentConfig() {
    const auto settings = KVN::Settings::ProjectSettings::Get<AdjustSettings>();
    return settings ? settings->Config() : Engine::Ref<AdjustConfig>();
}

void AdjustSettings::RegisterType() {
    KVN::Settings::RegisterSetting<AdjustSettings>()
        .Field("defaultConfig", &AdjustSettings::defaultConfig)
        .Field("configs", &AdjustSettings::configs);
}

} // namespace KVNConfig
