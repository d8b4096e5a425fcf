#pragma once

#include "base/async/Task.h"
#include <string>
#include <string_view>

namespace KVN::ResourceManagement {

/// An index of the bundle hashes in the cache folders, filled by one scan and kept current by the marks. Until it is
/// Valid the answers come from the engine and the disk. Queries and marks run on any thread, the rest on the main one.
/// A hash that fails IsBundleHash is never cached.
class CacheWatcher {
public:
    /// Makes Ready true ahead of time.
    static inline bool ReadyTemp = false;

    /// Waits for the cache migration, then scans. A call while that runs shares it; one after it does nothing.
    static Base::Task<> Start();
    /// Cancels the scan, which leaves the index ready but not valid.
    static void Stop();
    /// Drops the index and abandons a start-up under way. Also runs on quit.
    static void Release();

    /// Start-up is over, whether or not the scan succeeded.
    [[nodiscard]] static bool Ready();
    [[nodiscard]] static bool Valid();
    static void SetValid(bool valid);
    /// Whether to scan at all, and whether on the main thread.
    [[nodiscard]] static bool Collect() noexcept { return s_Collect; }
    static void SetCollect(bool collect) noexcept { s_Collect = collect; }
    [[nodiscard]] static bool CollectSync() noexcept { return s_CollectSync; }
    static void SetCollectSync(bool sync) noexcept { s_CollectSync = sync; }

    [[nodiscard]] static bool IsVersionCached(std::string_view hash);
    /// Takes the hash from the path of an entry's data file. Throws ArgumentException for an empty path.
    static bool IsVersionCached(std::string_view cacheFilePath, std::string& hash, bool& dataExists);
    /// The complete data file is there.
    [[nodiscard]] static bool Exists(std::string_view hash);
    /// There may be a complete or a partial data file.
    [[nodiscard]] static bool Contains(std::string_view hash);

    static void MarkCached(std::string_view hash);
    static void MarkDownloading(std::string_view hash);
    static void RemoveCached(std::string_view hash);

private:
    static inline bool s_Collect = true;
    static inline bool s_CollectSync = false;
};

} // namespace KVN::ResourceManagement
