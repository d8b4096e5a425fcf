#pragma once

#include "content/manifest/BundleSource.h"
#include "core/settings/RecordOrDefaults.h"

#include <string>
#include <vector>

namespace KVN {

/// A bundle source that exists, at the build's version, even when the entrance does not name it.
struct AddtionalBundleSource {
    std::string sourceName;
    ResourceManagement::UpdateType updateType = ResourceManagement::UpdateType::UpdateDisabled;
};

class GameBootConfig final : public Settings::KVNProjectSetting<GameBootConfig> {
public:
    std::vector<AddtionalBundleSource> additionalBundleSources;
    /// Besides "Main", the bundle groups whose code modules are loaded at the boot rather than on their arrival.
    std::vector<std::string> InstalledAssemblyGroups;

    /// The record, or the defaults where there is none. Do not keep it across a Reload.
    [[nodiscard]] static const GameBootConfig& Current() { return Settings::RecordOrDefaults<GameBootConfig>(); }
};

} // namespace KVN
