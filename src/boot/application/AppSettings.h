#pragma once

#include "core/settings/RecordOrDefaults.h"

#include <string>

namespace KVN {

/// The keys, addresses and permissions of a build.
class AppSettings final : public Settings::KVNProjectSetting<AppSettings> {
public:
    // What the platform SDK's servers know the game by, in each environment.
    std::string DevClientKey = "QmorTadeLp";
    std::string BetaClientKey = "BranKelpoW";
    std::string ReleaseClientKey = "TeqoMandRu";

    /// Whether a link may switch on debug mode, the remote evaluator or the automation agent. Anybody can send a link.
    bool AllowDebugLinks = false;
    /// Whether the remote evaluator of a debug run listens on every interface and answers discovery, so that any host
    /// on the network may call the game's methods; otherwise it listens on loopback only.
    bool EvaluatorOnNetwork = false;
    /// An HTTPS address that answers only inside the studio, where it switches on the developer tools. Empty: none.
    std::string InternalNetworkUrl;

    // Where a player gets a newer client.
    std::string AppStoreId;
    std::string DomesticAppStoreId;
    std::string MainDownloadUrl;
    std::string TouTiaoUrl;
    std::string HuaweiUrl;
    std::string TapTapUrl;
    std::string HaoYouUrl;
    std::string OneStoreUrl;
    /// On platforms without a store. The application's identifier is appended.
    std::string SearchUrl;

    /// The record, or the defaults where there is none.
    [[nodiscard]] static const AppSettings& Current() { return Settings::RecordOrDefaults<AppSettings>(); }
};

} // namespace KVN
