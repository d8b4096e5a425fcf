#pragma once

#include "core/settings/ProjectSettings.h"
#include <chrono>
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
    /// Seconds after which a download on which no byte has arrived fails, to be retried as any failure is; 0 waits for
    /// ever. A download that keeps moving has no time limit.
    int downloadStallTimeout = DefaultDownloadStallTimeout;

    static constexpr int DefaultDownloadStallTimeout = 30;

    /// The record; throws NullReferenceException when the application has none. Main thread.
    [[nodiscard]] static const ResourceSettings& Current();

    /// The stall time of the current record, or the default one where the application has none.
    [[nodiscard]] static std::chrono::seconds DownloadStallTimeout();

    static void RegisterType();
};

} // namespace KVN::ResourceManagement
