#pragma once

#include "core/settings/ProjectSettings.h"
#include <string>
#include <vector>

namespace KVN::ResourceManagement {

/// The resource system's project settings.
class ResourceSettings final : public Settings::KVNProjectSetting<ResourceSettings> {
public:
    std::string projectName;
    /// Removed from asset paths to form extract paths.
    std::string projectRoot;
    /// Removed from asset paths to form bundle names.
    std::string resRoot;
    /// Names the saved source list; the application's version stands in when it is empty.
    std::string appVersion;
    std::string videoSavePath;
    std::string emojiPath;
    std::vector<std::string> proxyPaths;
    std::vector<std::string> variants;
    /// Spreads the copying of object templates over frames, `instantiateTime` milliseconds in each.
    bool frameInstantiate = false;
    float instantiateTime = 6;
    bool assetPathCaseSensitive = false;
    /// The CDN root until one is set at run time.
    std::string assetRootPath = "https://cdn.invalid/";
    /// Days after which an unused cached bundle may go.
    int cacheExpirationDelay = 30;
    int engineCacheCount = 8;

    /// The record; throws NullReferenceException when the application has none. Main thread.
    [[nodiscard]] static const ResourceSettings& Current();

    static void RegisterType();
};

} // namespace KVN::ResourceManagement
