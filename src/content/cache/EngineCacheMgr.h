#pragma once

#include "base/async/Task.h"
#include "platform/engine/assets/BundleCache.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

class BundleSource;

/// Spreads downloaded bundles over the engine's default cache folder and up to 15 more, by the first byte of the hash.
///
/// After Init the path operations run on any thread. They throw InvalidOperationException before it, and
/// ArgumentOutOfRangeException for a hash that fails IsBundleHash.
class EngineCacheMgr {
public:
    static constexpr int MaxCacheCount = 16;
    /// The preference that holds the day of the last MarkAsUsed pass.
    static constexpr std::string_view MarkCacheUsedKey = "MarkCacheUsedKey";

    /// The first call fixes the folders for the run; every call looks again whether a migration is due.
    static void Init(int count);
    [[nodiscard]] static bool IsInitialized() noexcept;
    [[nodiscard]] static int CacheCount() noexcept;

    [[nodiscard]] static int GetCacheIndex(std::string_view hash128);
    [[nodiscard]] static Engine::BundleCache GetCache(std::string_view hash128);
    [[nodiscard]] static std::string GetCachePath(std::string_view hash128);
    /// One of the folders in use; the index is clamped.
    [[nodiscard]] static std::string GetCachePath(int cacheIndex);
    /// The folder that the index would name under any count, such as that of an older layout.
    [[nodiscard]] static std::string GetCachePath(uint32_t index);
    /// The entry's folder, and its data file.
    [[nodiscard]] static std::string GetCacheDirectory(std::string_view hash128);
    [[nodiscard]] static std::string GetCacheFilePath(std::string_view hash128);
    static void GetAllCachePaths(std::vector<std::string>& cachePaths);

    static bool ClearCache();
    static bool ClearCache(int expiration);

    /// Puts off the expiry of a source's cached bundles; at most one pass a day, whatever the source.
    static void MarkAsUsed(std::string_view sourceName);
    static void MarkAsUsed(const BundleSource* bundleSource);

    /// Moves the stored entries to where the current folder count puts them, unless they are there.
    static Base::Task<> Migrate(std::function<void(float)> onProgress = {});
};

} // namespace KVN::ResourceManagement
