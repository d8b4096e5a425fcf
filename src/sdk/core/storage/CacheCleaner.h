#pragma once

#include <cstdint>
#include <string>

namespace NYX::Utils {

/// Empties and measures the SDK's caches, for a settings screen. Failures are logged, never thrown.
class CacheCleaner {
public:
    static void CleanAllCache();
    /// Our HTTP client keeps no responses, so there is nothing to clear or to count.
    static void CleanHttpCache() {}
    static void CleanLogCache();
    static void CleanAvatarCache();

    /// In bytes. The log and the older avatar folder are cleaned but not counted.
    [[nodiscard]] static int64_t GetTotalCacheSize();
    /// With all subfolders; after a failure, the sum so far.
    [[nodiscard]] static int64_t GetDirectorySize(const std::string& directoryPath);
};

} // namespace NYX::Utils
