/*
 * Moves stored cache entries from the folders of the previous layout to those the current folder
 * count assigns. A run lists the misplaced entries, migrates them batch by batch on the thread
 * pool while reporting progress between batches, and then trims the emptied folders. The new count
 * is recorded only after all of that, so a failed run leaves the work due and the next call takes
 * up the entries that remain. After two failed attempts the caches are cleared instead.
 */
#include "content/cache/EngineCacheAsset.h"

#include "base/ErrorText.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleData.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <span>

namespace KVN::ResourceManagement {
namespace {

namespace Directory = Base::Directory;
using Folders = std::vector<std::string>;
using Entries = std::vector<EngineCacheAsset>;

// The third attempt is the first to clear.
constexpr int AttemptsBeforeClearing = 2;
// Serves both as the rough number of batches and as the top of the progress range.
constexpr size_t Percent = 100;

/// One unreadable folder must not hold up the others.
template <class Work>
void IgnoreFileErrors(Work work) {
    try {
        work();
    } catch (const Base::IOException&) {
    }
}

void CopyDirectory(const std::string& sourceDir, const std::string& destDir) {
    Directory::Create(destDir);
    for (const std::string& file : Directory::Files(sourceDir)) {
        Base::File::Copy(file, Base::Path::Combine(destDir, Base::Path::FileName(file)));
    }
    for (const std::string& folder : Directory::Directories(sourceDir)) {
        CopyDirectory(folder, Base::Path::Combine(destDir, Base::Path::FileName(folder)));
    }
}

Folders StoredFolders() {
    // The stored count is used, since the entries still lie where the old layout put them. Going
    // from four folders to two, all four must be searched.
    const int count =
        std::min(Engine::Preferences::GetInt(EngineCacheMigrator::CacheCountKey, 1), EngineCacheMgr::MaxCacheCount);
    Folders folders;
    for (int index = 0; index < count; ++index) {
        // Needs the unsigned overload; the clamped one would name a folder in use again instead of
        // one that was dropped.
        folders.push_back(EngineCacheMgr::GetCachePath(static_cast<uint32_t>(index)));
    }
    return folders;
}

void CollectMisplaced(const std::string& prefixFolder, Entries& entries) {
    for (const std::string& folder : Directory::Directories(prefixFolder)) {
        // Checked first, because the EngineCacheAsset constructor throws for any other name.
        if (!IsBundleHash(Base::Path::FileName(folder))) {
            continue;
        }
        if (EngineCacheAsset entry(folder); !entry.Stable()) {
            entries.push_back(std::move(entry));
        }
    }
}

Entries CalculateMigrateCacheAssets(const Folders& caches) {
    Entries entries;
    for (const std::string& cache : caches) {
        // A missing cache folder counts as empty. A failure to list the cache itself is not
        // swallowed here and ends the attempt, unlike one inside a prefix folder.
        for (const std::string& prefix : Directory::Exists(cache) ? Directory::Directories(cache) : Folders()) {
            IgnoreFileErrors([&] { CollectMisplaced(prefix, entries); });
        }
    }
    return entries;
}

bool HasAnyFile(const std::string& path) {
    bool found = false;
    IgnoreFileErrors([&] {
        found = !Directory::Files(path).empty() || std::ranges::any_of(Directory::Directories(path), HasAnyFile);
    });
    return found;
}

void TrimEngineCache(const std::string& cache) {
    // Removed first, or this file alone would make HasAnyFile keep an otherwise empty cache.
    Base::File::Delete(Base::Path::Combine(cache, DownloadUtil::InfoFileName));
    if (!HasAnyFile(cache)) {
        Directory::Delete(cache);
        return;
    }
    for (const std::string& prefix : Directory::Directories(cache)) {
        IgnoreFileErrors([&] {
            if (Directory::Files(prefix).empty() && Directory::Directories(prefix).empty()) {
                Directory::Delete(prefix);
            }
        });
    }
}

Base::Task<> MoveEntries(std::function<void(float)> onProgress) {
    const Folders caches = StoredFolders();
    const Entries entries = co_await Base::RunOnThreadPool([caches] { return CalculateMigrateCacheAssets(caches); });
    if (entries.empty()) {
        onProgress(Percent);
        co_return;
    }
    // 250 entries give batches of 2, and 40 entries give batches of 1. The lower bound of 1 keeps
    // the loop advancing.
    const size_t step = std::max<size_t>(entries.size() / Percent, 1);
    for (size_t moved = 0; moved < entries.size();) {
        const auto batch = std::span(entries).subspan(moved, std::min(step, entries.size() - moved));
        // The batch is copied into the lambda, so the work on the pool owns its entries.
        co_await Base::RunOnThreadPool([batch = Entries(batch.begin(), batch.end())] {
            std::ranges::for_each(batch, &EngineCacheAsset::Migrate);
        });
        moved += batch.size();
        onProgress(static_cast<float>(moved) / static_cast<float>(entries.size()) * Percent);
    }
    // Trimming waits until the last batch has ended, and a file error in it does not fail the
    // migration.
    co_await Base::RunOnThreadPool([caches] {
        for (const std::string& cache : caches) {
            IgnoreFileErrors([&] { TrimEngineCache(cache); });
        }
    });
}

void TraceDuration(const std::string& name, int64_t startMilliseconds, int tryCount) {
    const int64_t elapsed = Engine::Time::RealMilliseconds() - startMilliseconds;
    ResourceMgr::Trace(name, Base::Format("duration:{0}ms, tryCount:{1}", elapsed, tryCount), false);
}

} // namespace

EngineCacheAsset::EngineCacheAsset(std::string sourcePath) : m_Path(std::move(sourcePath)) {
    // Stable compares the paths as text, and the target is built with forward slashes, so a
    // backslash would make an entry in its place look misplaced.
    std::ranges::replace(m_Path, '\\', '/');
    m_Hash = Base::Path::FileName(m_Path);
    m_TargetPath = EngineCacheMgr::GetCacheDirectory(m_Hash);
}

void EngineCacheAsset::Migrate() const {
    // A source that is already gone makes this a no-op, so repeating a move does no harm.
    if (Stable() || !Directory::Exists(m_Path)) {
        return;
    }
    // Delete tells whether a target was there. If so, nothing is copied and the source goes as
    // well; such a pair remains when a run stops between the move and the last delete.
    if (!Directory::Delete(m_TargetPath)) {
        const std::string copy = m_TargetPath + "_temp";
        CopyDirectory(m_Path, copy);
        // The rename comes after the full copy, and the source is deleted last, so an interruption
        // before this point leaves the original entry whole.
        Directory::Move(copy, m_TargetPath);
    }
    Directory::Delete(m_Path);
}

Base::Task<> EngineCacheMigrator::Run(std::function<void(float)> onProgress) {
    if (IsDone()) {
        co_return;
    }
    BundleManifestDownloader::Clear();
    // Counted before the work, so an attempt that throws counts too.
    const int tryCount = ++m_TryCount;
    if (tryCount > AttemptsBeforeClearing) {
        const int64_t start = Engine::Time::RealMilliseconds();
        // With the caches empty no entry is misplaced. If clearing fails, the state stays not done
        // and the next call clears again.
        SetIsDone(EngineCacheMgr::ClearCache());
        TraceDuration("EngineCache Migrate Clear", start, tryCount);
        co_return;
    }
    if (!onProgress) {
        onProgress = [](float) {};
    }
    onProgress(0);
    co_await Engine::NextFrame();
    const int64_t start = Engine::Time::RealMilliseconds();
    co_await MoveEntries(onProgress);
    TraceDuration("EngineCache Migrate", start, tryCount);
    SetIsDone(true);
}

Base::Task<> EngineCacheMgr::Migrate(std::function<void(float)> onProgress) {
    try {
        co_await EngineCacheMigrator::Run(std::move(onProgress));
    } catch (...) {
        // Only traces the failure; the caller still receives it.
        ResourceMgr::Trace("EngineCache Migrate Exception", Base::TextOf(std::current_exception()).Message, false);
        throw;
    }
}

} // namespace KVN::ResourceManagement
