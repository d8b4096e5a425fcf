#pragma once

#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"

#include <string>
#include <vector>

namespace KVNConfig {

/// One application's identity at the attribution service.
class AdjustConfig final : public Engine::DataAsset {
public:
    /// The tokens of the events that the framework sends.
    struct TraceEvent {
        /// A new user.
        std::string dnu = "dnu001";
        std::string login = "lgn001";
        std::string purchase = "pur001";
        std::string retainPrediction = "ret001";
    };

    std::string appToken = "k7vq3mxr9wpz";
    /// The app secret: its id, then four numbers.
    std::vector<std::string> extraArgs = {"1", "0", "0", "0", "0"};
    TraceEvent traceEvent;

    /// The tokens of the game's cost-per-engagement events.
    [[nodiscard]] static const std::vector<std::string>& CpeTokens();

    static void RegisterType();
};

class AdjustSettings final : public KVN::Settings::KVNProjectSetting<AdjustSettings> {
public:
    using AdjustConfigs = KVN::SerializableDictionary<std::string, Engine::Ref<AdjustConfig>>;

    Engine::Ref<AdjustConfig> defaultConfig;
    /// By the application's package identifier.
    AdjustConfigs configs;

    /// This package's entry, or else the default one; null when neither exists.
    [[nodiscard]] Engine::Ref<AdjustConfig> Config() const;
    /// These three throw without a configuration.
    [[nodiscard]] std::string AppToken() const { return Config()->appToken; }
    [[nodiscard]] std::vector<std::string> AppSecret() const { return Config()->extraArgs; }
    [[nodiscard]] AdjustConfig::TraceEvent TraceEvent() const { return Config()->traceEvent; }

    /// The stored record's Config; null when there is no record either.
    [[nodiscard]] static Engine::Ref<AdjustConfig> CurrentConfig();

    static void RegisterType();
};

} // namespace KVNConfig
