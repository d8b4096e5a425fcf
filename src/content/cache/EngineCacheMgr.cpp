/*
 * Fixes the list of cache folders once and then sends a bundle hash to one of them: its prefix,
 * read as a hex number, modulo the folder count gives the index. Init must come first, because the
 * path lookups read the list it fills and the migrator compares its stored count with the size of
 * that list. Paths are obtained in two ways, from the engine's cache objects for reading and by
 * naming rule for migration. Once a day a separate pass walks a source's manifests and marks their
 * bundles as used.
 */
#include "content/cache/EngineCacheMgr.h"

#include "base/Numeric.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "content/ProcessState.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/DownloadUtil.h"
#include "content/download/WebRequestAssetBundle.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::ResourceManagement {
namespace {

// The delay in the settings counts days, while the engine takes seconds.
constexpr int64_t SecondsPerDay = 86400;

/// Filled once, before any other thread asks.
struct Folders {
    std::vector<Engine::BundleCache> Caches;
    std::string PersistentDataPath;
};

Folders& TheFolders() {
    static Base::Renewable<Folders> s_Folders(Content::ProcessStates());
    return *s_Folders;
}

const Folders& InitializedFolders() {
    if (!EngineCacheMgr::IsInitialized()) {
        throw Base::InvalidOperationException("The bundle cache folders are not set up yet.");
    }
    return TheFolders();
}

// The default folder has index 0, so index 1 gives EngineCache0 and index 3 gives EngineCache2.
// Zero must not be passed, since the unsigned subtraction would wrap.
std::string AddedFolder(const std::string& dataPath, uint32_t index) {
    return dataPath + "/EngineCache" + std::to_string(index - 1);
}

Folders MakeFolders(int count) {
    Folders folders{{Engine::BundleCache::Default()}, Engine::Application::PersistentDataPath()};
    for (int index = 1; index < count; ++index) {
        const std::string path = AddedFolder(folders.PersistentDataPath, static_cast<uint32_t>(index));
        // What a cache folder holds can be fetched again, so a file that stands in its place is removed; the data
        // folder above it is the player's, and is left as it is. A folder that cannot be made now (a full disk) is
        // made by the first write into it, whose failure the boot shows the player.
        try {
            Base::Directory::ClearWayDownTo(path, Base::Path::Combine(path, "entry"));
            Base::Directory::Create(path);
        } catch (const Base::IOException& error) {
            Engine::Log::Warning(Base::Format("The bundle cache folder is made later: {0}", error.Message()));
        }
        // Added even when the folder could not be made. Leaving it out would shift the later
        // folders and lower the count, and hashes would then map to other places.
        const Engine::BundleCache cache = Engine::BundleCache::Add(path);
        // The product is capped at the int limit: 24856 days are 2147558400 seconds, just above
        // 2147483647, and without the cap the delay could turn negative.
        cache.SetExpirationDelay(
            Base::SaturatingCast<int>(ResourceSettings::Current().cacheExpirationDelay * SecondsPerDay));
        folders.Caches.push_back(cache);
    }
    return folders;
}

std::string EntryFolder(std::string cacheFolder, std::string_view hash) {
    return cacheFolder.append("/").append(HashPrefix(hash)).append("/").append(hash);
}

void MarkBundleAsUsed(const BundleData& bundle) {
    const std::string& hash = bundle.bundleHash;
    // The order matters: the hash is checked before its prefix is taken, and the engine is asked
    // last, so packed bundles never reach it.
    if (bundle.bundleInPack || !IsBundleHash(hash) ||
        Engine::BundleCache::MarkAsUsed(HashPrefix(hash), bundle.bundleHash128())) {
        return;
    }
    // A complete download that the engine does not know, for want of its info file.
    if (Base::File::Exists(EngineCacheMgr::GetCacheFilePath(hash))) {
        WebRequestHandlerAssetBundle::MarkAsLoaded(Base::Format("https://{0}/{1}", HashPrefix(hash), hash), hash);
    }
}

/// Whether there was a manifest to walk.
bool MarkSourceAsUsed(const BundleSource& source) {
    if (!source.manifests) {
        return false;
    }
    bool walked = false;
    for (const auto& manifest : *source.manifests) {
        if (!manifest) {
            continue;
        }
        for (const auto& [name, bundle] : manifest->Datas()) {
            MarkBundleAsUsed(*bundle);
        }
        // An empty manifest counts as walked too; only a source without a manifest leaves the day
        // open for another try.
        walked = true;
    }
    return walked;
}

} // namespace

void EngineCacheMgr::Init(int count) {
    if (!IsInitialized()) {
        // A count above 16 is cut to 16, and one of zero or less still yields the default folder.
        TheFolders() = MakeFolders(std::min(count, MaxCacheCount));
    }
    // Runs after the folders are set, because it compares the stored count with CacheCount, which
    // reports 1 while the list is empty.
    EngineCacheMigrator::Init();
}

bool EngineCacheMgr::IsInitialized() noexcept {
    return !TheFolders().Caches.empty();
}

int EngineCacheMgr::CacheCount() noexcept {
    return std::max(static_cast<int>(TheFolders().Caches.size()), 1);
}

int EngineCacheMgr::GetCacheIndex(std::string_view hash128) {
    if (!IsBundleHash(hash128)) {
        throw Base::ArgumentOutOfRangeException(Base::Format("'{0}' is not a bundle hash.", hash128));
    }
    // With four folders, prefix 1f is 31 and gives index 3; with two it gives 1. This is why a new
    // folder count makes entries move.
    return static_cast<int>(Base::TryParseHex(HashPrefix(hash128)).value()) % CacheCount();
}

Engine::BundleCache EngineCacheMgr::GetCache(std::string_view hash128) {
    return InitializedFolders().Caches[static_cast<size_t>(GetCacheIndex(hash128))];
}

std::string EngineCacheMgr::GetCachePath(std::string_view hash128) {
    return GetCachePath(GetCacheIndex(hash128));
}

// The argument's type picks the overload: a signed index is clamped to the folders in use, so 20
// among four folders means the last one, while an unsigned 20 names EngineCache19 whether or not
// it is in use.
std::string EngineCacheMgr::GetCachePath(int cacheIndex) {
    return InitializedFolders().Caches[static_cast<size_t>(std::clamp(cacheIndex, 0, CacheCount() - 1))].Path();
}

std::string EngineCacheMgr::GetCachePath(uint32_t index) {
    const Folders& folders = InitializedFolders();
    return index == 0 ? folders.Caches.front().Path() : AddedFolder(folders.PersistentDataPath, index);
}

// By rule, as the migration computes where an entry belongs.
std::string EngineCacheMgr::GetCacheDirectory(std::string_view hash128) {
    // The cast selects the overload that builds the path by rule.
    return EntryFolder(GetCachePath(static_cast<uint32_t>(GetCacheIndex(hash128))), hash128);
}

// Where the engine, which reads the file, says its folder is.
std::string EngineCacheMgr::GetCacheFilePath(std::string_view hash128) {
    return EntryFolder(GetCachePath(hash128), hash128).append("/").append(DownloadUtil::DataFileName);
}

void EngineCacheMgr::GetAllCachePaths(std::vector<std::string>& cachePaths) {
    // Appends to what the caller's vector already holds.
    std::ranges::move(Engine::BundleCache::AllPaths(), std::back_inserter(cachePaths));
}

bool EngineCacheMgr::ClearCache() {
    return Engine::BundleCache::Clear();
}

bool EngineCacheMgr::ClearCache(int expiration) {
    return Engine::BundleCache::Clear(expiration);
}

void EngineCacheMgr::MarkAsUsed(std::string_view sourceName) {
    if (const auto cached = BundleSourceMgr::Cached(); cached && !sourceName.empty()) {
        MarkAsUsed(cached->Get(sourceName).get());
    }
}

void EngineCacheMgr::MarkAsUsed(const BundleSource* bundleSource) {
    const std::string today = Base::DateTime::Now().ToString("yyyy-MM-dd");
    // Compares for equality only, so a clock set back also starts a new pass.
    if (!bundleSource || Engine::Preferences::GetString(MarkCacheUsedKey) == today) {
        return;
    }
    const int64_t start = Engine::Time::RealMilliseconds();
    if (MarkSourceAsUsed(*bundleSource)) {
        // Recorded after the walk, so a pass that throws is tried again the same day.
        Engine::Preferences::SetString(MarkCacheUsedKey, today);
        Engine::Preferences::Save();
    }
    const auto elapsed = Engine::Time::RealMilliseconds() - start;
    const std::string text = Base::Format("MarkCacheUsed took {0} ms", elapsed);
    Engine::Log::Info(text);
    ResourceMgr::Trace("MarkCacheUsed", text, false);
}

} // namespace KVN::ResourceManagement
