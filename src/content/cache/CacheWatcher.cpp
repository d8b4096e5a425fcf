/*
 * Keeps an index in memory of the bundle hashes that are cached or being downloaded, so that
 * lookups need not go to the disk. Start runs Init, which opens a temporary set for marks, waits
 * for the migration, scans the cache folders and has FinishStartUp merge both. From then on the
 * scanned set decides. If the scan is off or fails, the index is not valid, and lookups fall back
 * on the bundle cache or the file system. The index sits behind Guarded, while the start-up state
 * is for the main thread alone.
 */
#include "content/cache/CacheWatcher.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/ErrorLog.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleData.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/BundleCache.h"

#include <unordered_set>

namespace KVN::ResourceManagement {
namespace {

using HashSet = std::unordered_set<std::string>;

// Mark keeps a hash in one of the two sets. The scan can put it in both, when its folder holds a
// data file and also a file with a longer name.
struct Entries {
    HashSet Cached;
    HashSet Downloading;
};

// Ready says that a start-up has ended, and Valid that the scanned set decides. A start-up whose
// scan failed is ready but not valid.
struct Index {
    bool Ready = false;
    bool Valid = false;
    /// Both are absent before start-up and after Release.
    std::optional<Entries> Scanned;
    /// Takes the marks while the index is not valid.
    std::optional<Entries> Temporary;
    /// Present during the scan: hashes forgotten meanwhile, which it may have seen already.
    std::optional<HashSet> Removed;

    // Empty before Init has opened the sets and after Release; marks made then are dropped.
    [[nodiscard]] std::optional<Entries>& Current() { return Valid ? Scanned : Temporary; }
    [[nodiscard]] bool IsCached(std::string_view hash) const {
        const std::optional<Entries>& entries = Valid ? Scanned : Temporary;
        return entries && entries->Cached.contains(std::string(hash));
    }
};

Engine::Guarded<Index>& TheIndex() {
    static Base::Immortal<Engine::Guarded<Index>> s_Index;
    return *s_Index;
}

/// Main thread only.
struct StartUp {
    // Stopped ends only the scan, while Released abandons the whole start-up.
    Base::CancellationSource Stopped;
    Base::CancellationSource Released;
    Base::Task<> Task;
};

StartUp& TheStartUp() {
    static Base::Immortal<StartUp> s_StartUp;
    return *s_StartUp;
}

void Mark(std::string_view hash, HashSet Entries::* into, HashSet Entries::* outOf) {
    if (!IsBundleHash(hash)) {
        return;
    }
    // Both changes happen in one Edit, so no reader finds the hash in neither set halfway through
    // a move.
    TheIndex().Edit([&, key = std::string(hash)](Index& index) {
        if (std::optional<Entries>& entries = index.Current()) {
            (*entries.*into).insert(key);
            (*entries.*outOf).erase(key);
        }
    });
}

/// Folders come and go during the scan; one that cannot be listed counts as empty.
std::vector<std::string> TryList(decltype(Base::Directory::Files) list, const std::string& folder,
                                 const std::string& pattern = "*") {
    try {
        return list(folder, pattern, Base::Directory::Depth::TopOnly);
    } catch (const Base::IOException&) {
        return {};
    }
}

/// An entry that cannot be read goes now, so that the update counts it as missing and fetches it.
void CollectEntry(const std::string& folder, Entries& found) {
    const std::string hash = Base::Path::FileName(folder);
    if (!IsBundleHash(hash) || Engine::BundleCache::RemoveIfUnreadable(folder)) {
        return;
    }
    // The pattern also finds names that go on after DataFileName, and those count as downloading.
    // A folder with no matching file puts its hash in neither set.
    for (const std::string& file :
         TryList(Base::Directory::Files, folder, std::string(DownloadUtil::DataFileName) + "*")) {
        (file.ends_with(DownloadUtil::DataFileName) ? found.Cached : found.Downloading).insert(hash);
    }
}

Entries CollectFiles(const std::vector<std::string>& cachePaths, const Base::CancellationToken& stopped) {
    Entries found;
    for (const std::string& cachePath : cachePaths) {
        // Stop takes effect only here, between two cache paths; the scan of a path that has begun
        // runs to its end.
        stopped.ThrowIfCancellationRequested();
        for (const std::string& prefix : TryList(Base::Directory::Directories, cachePath)) {
            for (const std::string& entry : TryList(Base::Directory::Directories, prefix)) {
                CollectEntry(entry, found);
            }
        }
    }
    return found;
}

/// Nothing when the scan is off or fails.
Base::Task<std::optional<Entries>> InitFromCache(Base::CancellationToken stopped, Base::CancellationToken released) {
    if (!CacheWatcher::Collect()) {
        co_return std::nullopt;
    }
    try {
        const Engine::BundleCache cache = Engine::BundleCache::CurrentForWriting();
        co_await Engine::WaitUntil([cache] { return cache.IsValid() && cache.IsReady(); }, released);
        // A start-up released while it waited must leave the index of the next one alone.
        released.ThrowIfCancellationRequested();
        const int64_t start = Engine::Time::RealMilliseconds();
        // Opened before the scan starts, so that a hash forgotten after the scan has passed its
        // folder is still on record.
        TheIndex().Edit([](Index& index) { index.Removed.emplace(); });
        std::vector<std::string> paths;
        EngineCacheMgr::GetAllCachePaths(paths);
        // The paths and the token are captured by value, as the scan may run on another thread.
        const auto scan = [paths, stopped] { return CollectFiles(paths, stopped); };
        Entries found = CacheWatcher::CollectSync() ? scan() : co_await Base::RunOnThreadPool(scan);
        KVN_LOG("CacheWatcher InitFromCache took {0} ms", Engine::Time::RealMilliseconds() - start);
        co_return found;
    } catch (const std::exception&) {
        // A release is an expected way out and is not logged. A scan cancelled by Stop is logged
        // like any other failure.
        if (!released.IsCancellationRequested()) {
            LogCaught("[CacheWatcher] InitFromCache failed: ", "\n");
        }
        co_return std::nullopt;
    }
}

void FinishStartUp(Index& index, std::optional<Entries> found) {
    if (found) {
        // This must come before the merge. A hash removed and then downloaded again during the
        // scan is in both Removed and Temporary, and has to end up as cached.
        std::erase_if(found->Cached, [&](const std::string& hash) { return index.Removed->contains(hash); });
        found->Cached.merge(index.Temporary->Cached);
        found->Downloading.merge(index.Temporary->Downloading);
        index.Temporary.reset();
    }
    // Without a result, Temporary stays and goes on taking marks, and Scanned is left empty. Ready
    // is set in both cases.
    index.Valid = found.has_value();
    index.Scanned = std::move(found).value_or(Entries());
    index.Removed.reset();
    index.Ready = true;
}

// The tokens are taken by value because the coroutine goes on after the caller's temporaries are
// gone.
Base::Task<> Init(Base::CancellationToken stopped, Base::CancellationToken released) {
    // The sets are opened before the first wait, so marks made while the migration runs are kept.
    TheIndex().Edit([](Index& index) {
        index.Scanned = Entries();
        index.Temporary = Entries();
    });
    co_await Engine::WaitUntil([&] { return released.IsCancellationRequested() || EngineCacheMigrator::IsDone(); });
    std::optional<Entries> found = co_await InitFromCache(stopped, released);
    // Release has reset the index by then, and a new start-up may be filling it, so a late result
    // is thrown away.
    if (!released.IsCancellationRequested()) {
        TheIndex().Edit([&](Index& index) { FinishStartUp(index, std::move(found)); });
    }
}

} // namespace

Base::Task<> CacheWatcher::Start() {
    StartUp& startUp = TheStartUp();
    // While a start-up runs or once the index is ready, callers get the existing task.
    if (startUp.Task.IsCompleted() && !TheIndex().Read(&Index::Ready)) {
        // Removing the handler first keeps it registered only once when Start runs again after a
        // Release.
        Engine::Application::Quitting.Remove(&Release);
        Engine::Application::Quitting.Add(&Release);
        // New sources are needed, as one that was cancelled before would end the new start-up at
        // once.
        startUp = StartUp();
        startUp.Task = Init(startUp.Stopped.Token(), startUp.Released.Token());
    }
    return startUp.Task;
}

void CacheWatcher::Stop() {
    TheStartUp().Stopped.Cancel();
}

void CacheWatcher::Release() {
    Stop();
    // The state is replaced before the old source is cancelled, so whatever runs in answer to the
    // cancellation already finds a fresh one.
    std::exchange(TheStartUp(), {}).Released.Cancel();
    TheIndex().Edit([](Index& index) { index = Index(); });
}

bool CacheWatcher::Ready() {
    return ReadyTemp || TheIndex().Read(&Index::Ready);
}

bool CacheWatcher::Valid() {
    return TheIndex().Read(&Index::Valid);
}

void CacheWatcher::SetValid(bool valid) {
    TheIndex().Set(&Index::Valid, valid);
}

bool CacheWatcher::IsVersionCached(std::string_view hash) {
    const auto [valid, cached] =
        TheIndex().Read([&](const Index& index) { return std::pair(index.Valid, index.IsCached(hash)); });
    // A valid index settles both a yes and a no. One that is not valid settles only a yes;
    // otherwise the bundle cache is asked, and a find is marked for later calls.
    if (valid || cached) {
        return cached;
    }
    if (!IsBundleHash(hash) || !Engine::BundleCache::IsVersionCached(HashPrefix(hash), Engine::Hash128::Parse(hash))) {
        return false;
    }
    MarkCached(hash);
    return true;
}

bool CacheWatcher::IsVersionCached(std::string_view cacheFilePath, std::string& hash, bool& dataExists) {
    dataExists = false;
    hash.clear();
    if (cacheFilePath.empty()) {
        throw Base::ArgumentException("Invalid cache file path");
    }
    // The hash is the name of the folder that holds the file: "x/ab/abcd/file" gives "abcd".
    hash = Base::Path::FileName(Base::Path::DirectoryName(cacheFilePath));
    dataExists = IsVersionCached(hash);
    return dataExists;
}

bool CacheWatcher::Exists(std::string_view hash) {
    if (Valid()) {
        return TheIndex().Read([&](const Index& index) { return index.IsCached(hash); });
    }
    // Unlike IsVersionCached, this looks for the file itself and leaves no mark in the index.
    return IsBundleHash(hash) && Base::File::Exists(EngineCacheMgr::GetCacheFilePath(hash));
}

// Leans towards yes: while the index is not valid, any well-formed hash counts as contained, and
// with a valid one so do those still downloading.
bool CacheWatcher::Contains(std::string_view hash) {
    return IsBundleHash(hash) && TheIndex().Read([&](const Index& index) {
        return !index.Valid || index.IsCached(hash) ||
               (index.Scanned && index.Scanned->Downloading.contains(std::string(hash)));
    });
}

void CacheWatcher::MarkCached(std::string_view hash) {
    Mark(hash, &Entries::Cached, &Entries::Downloading);
}

void CacheWatcher::MarkDownloading(std::string_view hash) {
    Mark(hash, &Entries::Downloading, &Entries::Cached);
}

void CacheWatcher::RemoveCached(std::string_view hash) {
    TheIndex().Edit([key = std::string(hash)](Index& index) {
        // Either set may hold the hash, whatever Valid says, so both are cleared. The Downloading
        // marks stay.
        for (std::optional<Entries>* entries : {&index.Scanned, &index.Temporary}) {
            if (*entries) {
                (*entries)->Cached.erase(key);
            }
        }
        if (index.Removed) {
            index.Removed->insert(key);
        }
    });
}

} // namespace KVN::ResourceManagement
