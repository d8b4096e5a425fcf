/*
 * Builds the merged manifest, which says what bundle and version each asset comes from, and
 * answers lookups in it. At start the package's manifests and the cached ones are read together,
 * the cached content is merged over the package's, and the result replaces the manifest in the
 * shared State along with its source versions. Lookups by address go from asset path to bundle
 * name to record. Questions of presence compare a hash with the package's list, which has a lock
 * of its own, and with the cache index. Before the first manifest is read, lookups run against an
 * empty one.
 */
#include "resources/bundles/BundleManager.h"

#include "base/Immortal.h"
#include "base/text/Strings.h"
#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/TaskCancelExtension.h"
#include "content/manifest/BundleManifestRequest.h"
#include "content/manifest/BundleSourceMgr.h"
#include "core/log/D.h"
#include "resources/bundles/ResourceSettings.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace KVN::ResourceManagement {
namespace {

using ManifestPtr = std::shared_ptr<BundleManifest>;
using Manifests = std::vector<ManifestPtr>;
using HashByName = Base::StringMap<std::string>;

struct State {
    ManifestPtr Manifest = std::make_shared<BundleManifest>();
    /// The version of each source that the merged manifest has taken in, as it was merged.
    BundleManager::Versions Running;
    // Guards the pointer below, not the map: a map is filled before it is published and not
    // changed afterwards, so a reader copies the pointer under the lock and searches without it.
    std::mutex LocalBundlesMutex;
    std::shared_ptr<const HashByName> LocalBundles = std::make_shared<HashByName>();
};

State& GetState() {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

BundleManifest& Merged() {
    return *GetState().Manifest;
}

/// What the merged manifest says of the bundle; a blank record for one that it lacks.
const BundleData& RecordOf(std::string_view bundleName) {
    static Base::Immortal<BundleData> s_Unknown;
    const auto* record = Merged().Datas().Find(bundleName);
    // The reference leads into a record of the merged manifest, which a merge or a replacement may
    // drop. The getters below therefore copy the field out at once.
    return record ? **record : *s_Unknown;
}

// Answers a copy of the list, empty for a null one, so that a caller can walk it while sources are
// removed from the original, as PullCachedOrForget does.
BundleManager::Sources SourcesOf(const BundleSourceMgr::Sources& list) {
    return list ? list->sources : BundleManager::Sources();
}

/// The pulled manifests of the remote sources whose update type passes the test, in order.
Manifests RemoteManifests(const std::function<bool(UpdateType)>& wanted) {
    Manifests found;
    for (const auto& source : SourcesOf(BundleSourceMgr::Remote())) {
        if (source->manifests && wanted(source->update_type)) {
            std::ranges::copy(*source->manifests, std::back_inserter(found));
        }
    }
    std::erase(found, nullptr);
    return found;
}

void MergeOldestFirst(BundleManifest& target, Manifests manifests) {
    // Nulls go first because the comparison reads both versions. The sort is stable, so manifests
    // of equal version are merged in the order they were given.
    std::erase(manifests, nullptr);
    std::stable_sort(manifests.begin(), manifests.end(),
                     [](const ManifestPtr& a, const ManifestPtr& b) { return a->Version() < b->Version(); });
    for (const ManifestPtr& manifest : manifests) {
        target.Merge(manifest.get());
    }
}

/// Side by side; the first failure cancels the rest.
Base::Task<Manifests> PullAll(Base::OrderedMap<std::string, std::string> sourceToVersion,
                              Base::CancellationToken token) {
    // Linked to the caller's token, so that a cancellation from outside reaches each pull as well.
    const auto cancellation = Base::CancellationSource::Linked({token});
    std::vector<Base::Task<ManifestPtr>> pulls;
    for (const auto& [name, version] : sourceToVersion) {
        pulls.push_back(BundleManager::PullBundleManifest(name, version, cancellation.Token()));
    }
    co_await TaskCancelExtension::WhenAllLinked(pulls, cancellation);
    Manifests manifests;
    // Results are taken in the order of the sources, not in the order in which the pulls ended.
    for (const auto& pull : pulls) {
        manifests.push_back(pull.Result());
    }
    co_return manifests;
}

void SetLocalBundles(const BundleManifest& package) {
    // Filled before the lock is taken, so readers on other threads wait just for the pointer to
    // change. One that still holds the former map can finish its search in it.
    const auto hashes = std::make_shared<HashByName>();
    for (const auto& [name, record] : package.Datas()) {
        hashes->emplace(name, record->bundleHash);
    }
    const std::lock_guard lock(GetState().LocalBundlesMutex);
    GetState().LocalBundles = hashes;
}

Base::Task<ManifestPtr> ReadLocalBundleManifests() {
    Base::OrderedMap<std::string, std::string> packaged;
    for (const auto& source : SourcesOf(BundleSourceMgr::Local())) {
        // Packaged sources that are not marked for automatic loading are left out of the package
        // manifest and so out of the list of local bundles too.
        if (source->autoLoad) {
            packaged.Set(source->name, "");
        }
    }
    const Manifests manifests = co_await PullAll(std::move(packaged), {});
    const auto package = std::make_shared<BundleManifest>();
    for (const ManifestPtr& manifest : manifests) {
        package->Merge(manifest.get());
    }
    // Both UsePackageManifest and UseCachedManifest come through here, so each of them also renews
    // what IsBundleInPack answers.
    SetLocalBundles(*package);
    co_return package;
}

/// The versions that the sources bring to a merge, where they have manifests.
void NoteVersions(BundleManager::Versions& versions, const BundleManager::Sources& sources) {
    for (const auto& source : sources) {
        // A source without manifests is passed over, and a version noted for it earlier stays as
        // it was.
        if (source && source->manifests && !source->manifests->empty()) {
            versions.Set(source->name, source->LatestVersion());
        }
    }
}

/// A cached manifest that cannot be read, which the pull removed, leaves its source as if it were not cached: the
/// installed content stands in, and the update brings the source from the CDN.
Base::Task<> PullCachedOrForget(std::shared_ptr<BundleSource> source) {
    try {
        co_await source->PullBundleManifest();
    } catch (const BundleManifestRequestException& error) {
        D::Warning("[BundleManager] {0} The update fetches {1}.", error.Message(), source->name);
        // The list is asked for again after the wait instead of being held across it. Other kinds
        // of exception are not caught here and reach the caller.
        if (const auto cached = BundleSourceMgr::Cached()) {
            std::erase(cached->sources, source);
        }
    }
}

/// Notes in `versions` those that it merges.
Base::Task<ManifestPtr> ReadCachedBundleManifests(std::shared_ptr<BundleManager::Versions> versions) {
    BundleManager::Sources sources = SourcesOf(BundleSourceMgr::Cached());
    // On-demand sources are neither pulled nor merged here, and their versions do not appear among
    // the running ones.
    std::erase_if(sources, [](const auto& source) { return source->update_type == UpdateType::UpdateOnDemand; });
    std::vector<Base::Task<>> pulls;
    for (const auto& source : sources) {
        pulls.push_back(PullCachedOrForget(source));
    }
    co_await Base::WhenAll(pulls);
    // Drops the sources whose pull failed. This must come before the merge and the noting of
    // versions, so that both see the same set.
    std::erase_if(sources, [](const auto& source) { return !source->manifests; });
    const auto cached = std::make_shared<BundleManifest>();
    BundleManager::MergeBundleManifest(cached.get(), sources);
    NoteVersions(*versions, sources);
    co_return cached;
}

/// A newer installation may have replaced a packaged bundle that the cached manifest still names in its old version,
/// which was never downloaded: until the update says which to use, the installed one stands in for it, so that what
/// the boot reads first (its texts among it) can be read.
void KeepInstalledOverUnreachable(BundleManifest& merged, const IgnoreCaseMap<std::shared_ptr<BundleData>>& installed) {
    for (const auto& [name, record] : installed) {
        const auto* named = merged.Datas().Find(name);
        // The named record stays if it is the installed one itself, is in the package, or is
        // cached. Say the package holds a bundle with hash B and the cached manifest names it with
        // hash A: if A is on the device in neither way, the record with B is put back.
        if (!named || *named == record || (*named)->bundleInPack ||
            CacheWatcher::IsVersionCached((*named)->bundleHash)) {
            continue;
        }
        KVN_LOG("[BundleManager] The cached manifest names {0} {1}, which is neither installed nor cached; the "
                "installed {2} stands in until the update",
                name, (*named)->bundleHash, record->bundleHash);
        merged.SetData(record);
    }
}

template <class Table>
bool AllOnDevice(const Table& records) {
    // An empty table passes, so a manifest that lists no bundles counts as complete.
    return std::ranges::all_of(records, [](const auto& entry) {
        return BundleManager::IsBundleInPackOrCached(entry.first, entry.second->bundleHash);
    });
}

} // namespace

Base::Task<> BundleManager::Initialize() {
    EngineCacheMgr::Init(ResourceSettings::Current().engineCacheCount);
    // Not awaited: the steps below go on while it runs.
    CacheWatcher::Start().Forget();
    Reset();
    // Must end before the next step, which reads the local and cached source lists.
    co_await BundleSourceMgr::Init();
    co_await UseCachedManifest();
}

Base::Task<> BundleManager::UsePackageManifest() {
    // The old manifest stays in use until the read succeeds; a failure leaves both it and the
    // running versions untouched.
    GetState().Manifest = co_await ReadLocalBundleManifests();
    GetState().Running = {};
}

Base::Task<> BundleManager::UseCachedManifest() {
    // Collected apart from the shared state, so that a start that fails halfway does not change
    // what RunningVersions answers.
    const auto versions = std::make_shared<Versions>();
    const auto local = ReadLocalBundleManifests();
    const auto cached = ReadCachedBundleManifests(versions);
    co_await Base::WhenAll(std::vector{local, cached});
    const ManifestPtr merged = local.Result();
    // A copy, not a reference: the merge on the next line changes this table in place, and the
    // installed records would be lost to the comparison after it.
    const IgnoreCaseMap<std::shared_ptr<BundleData>> installed = merged->Datas();
    merged->Merge(cached.Result().get());
    KeepInstalledOverUnreachable(*merged, installed);
    // No wait lies between these two assignments, so main-thread code sees the new manifest
    // together with its versions.
    GetState().Manifest = merged;
    GetState().Running = *versions;
}

const BundleManager::Versions& BundleManager::RunningVersions() {
    return GetState().Running;
}

ManifestPtr BundleManager::Manifest() {
    return GetState().Manifest;
}

// The reference belongs to the manifest of the moment. Code that waits while using it should hold
// Manifest() as well, since a Use call puts another manifest in its place.
const IgnoreCaseMap<std::shared_ptr<BundleData>>& BundleManager::Datas() {
    return Merged().Datas();
}

std::shared_ptr<const HashByName> BundleManager::LocalBundles() {
    const std::lock_guard lock(GetState().LocalBundlesMutex);
    return GetState().LocalBundles;
}

const std::string& BundleManager::UsingVariant() {
    return BundleManifest::AddressGroup();
}

void BundleManager::SetUsingVariant(std::string variant) {
    BundleManifest::SetAddressGroup(std::move(variant));
}

void BundleManager::MergeBundleManifest(BundleManifest* target, const Sources& sources) {
    if (!target) {
        return;
    }
    // The manifests of all sources are pooled before they are sorted, so age counts across
    // sources: with versions 1 and 4 from one source and 2 from another, the order is 1, 2, 4.
    Manifests manifests;
    for (const auto& source : sources) {
        if (source && source->manifests) {
            std::ranges::copy(*source->manifests, std::back_inserter(manifests));
        }
    }
    MergeOldestFirst(*target, std::move(manifests));
}

// Changes the shared manifest in place and notes the versions, which the overload with a target
// leaves to its caller.
void BundleManager::MergeBundleManifest(const Sources& sources) {
    MergeBundleManifest(&Merged(), sources);
    NoteVersions(GetState().Running, sources);
}

// The strings are taken by value because the coroutine may still need them after the caller's own
// are gone.
Base::Task<ManifestPtr> BundleManager::PullBundleManifest(std::string manifestName, std::string version,
                                                          Base::CancellationToken token) {
    const auto request = BundleManifestRequest::Get(std::move(manifestName), std::move(version));
    co_await request->Send(std::move(token));
    co_return request->data();
}

Base::Task<ManifestPtr> BundleManager::PullBundleManifest(Base::OrderedMap<std::string, std::string> sourceToVersion,
                                                          Base::CancellationToken token) {
    Manifests manifests = co_await PullAll(std::move(sourceToVersion), std::move(token));
    const auto merged = std::make_shared<BundleManifest>();
    MergeOldestFirst(*merged, std::move(manifests));
    co_return merged;
}

std::string BundleManager::GetAssetPath(std::string_view addressableName) {
    return Merged().GetAssetPath(addressableName);
}

// The address is first resolved to an asset path, by which the manifest keeps its bundle names.
std::shared_ptr<BundleName> BundleManager::GetBundleName(std::string_view addressableName) {
    return Merged().GetBundleName(GetAssetPath(addressableName));
}

std::shared_ptr<SpriteInfo> BundleManager::GetSpriteInfo(std::string_view addressableName) {
    return Merged().GetSpriteInfo(GetAssetPath(addressableName));
}

bool BundleManager::IsAtlasSprite(std::string_view addressableName, std::shared_ptr<SpriteInfo>& spriteInfo) {
    // The output is overwritten even when the answer is false: it is then null, or a sprite
    // without an atlas path.
    spriteInfo = GetSpriteInfo(addressableName);
    return spriteInfo && !spriteInfo->atlasPath.empty();
}

std::shared_ptr<BundleData> BundleManager::GetBundleData(std::string_view addressableName) {
    const auto name = GetBundleName(addressableName);
    // Null when the address has no bundle name, or when the manifest has no record under that
    // name.
    return name ? Merged().GetBundleData(name->bundleName) : nullptr;
}

std::vector<std::string> BundleManager::GetBundleGroups(std::string_view addressableName) {
    const auto record = GetBundleData(addressableName);
    return record ? record->Groups() : std::vector<std::string>();
}

std::string BundleManager::GetBundleHash(std::string_view bundleName) {
    return RecordOf(bundleName).bundleHash;
}

Engine::Hash128 BundleManager::GetHash128(std::string_view bundleName) {
    return RecordOf(bundleName).bundleHash128();
}

uint32_t BundleManager::GetCrc32(std::string_view bundleName) {
    return RecordOf(bundleName).bundleCrc;
}

// Reads the flag of the merged record. IsBundleInPack instead compares a given hash with the
// package's own list.
bool BundleManager::IsInternalBundle(std::string_view bundleName) {
    return RecordOf(bundleName).bundleInPack;
}

std::vector<std::string> BundleManager::GetBundleDependencies(std::string_view bundleName) {
    return RecordOf(bundleName).bundleDependencies;
}

std::string BundleManager::GetAtlasPath(std::string_view atlasName) {
    return Merged().GetAtlasPath(atlasName);
}

void BundleManager::GetBundleAssets(std::string_view bundleName, std::vector<std::string>& list,
                                    const std::function<bool(const std::string&)>& filter) {
    std::string asset;
    // Walks every named asset in the manifest, so the cost grows with the whole content and not
    // with the bundle. Names are compared without regard to case.
    for (const auto& [path, record] : Merged().Names()) {
        if (Base::EqualsIgnoreCase(record->bundleName, bundleName)) {
            asset.assign(path);
            if (!filter || filter(asset)) {
                list.push_back(asset);
            }
        }
    }
}

void BundleManager::GetBundleAssets(std::string_view bundleName, std::unordered_set<std::string>& set) {
    std::vector<std::string> paths;
    GetBundleAssets(bundleName, paths);
    set.insert(paths.begin(), paths.end());
}

std::string BundleManager::ConvertEditorPathToBundleName(std::string_view editorPath) {
    // "Assets/Art/Hero.prefab" becomes "Assets.Art.Hero.prefab.ab", while "Art/Hero.prefab" gains
    // the prefix and becomes "assets.Art.Hero.prefab.ab".
    const char* prefix = Base::StartsWithIgnoreCase(editorPath, "assets") ? "" : "assets.";
    return prefix + Base::Replace(editorPath, "/", ".") + ".ab";
}

bool BundleManager::IsBundleInPack(std::string_view bundleName, std::string_view bundleHash) {
    // Holding the map here keeps the iterator valid if another thread publishes a new list
    // meanwhile. A bundle of the same name but another hash does not count as packaged.
    const auto packaged = LocalBundles();
    const auto found = packaged->find(bundleName);
    return found != packaged->end() && found->second == bundleHash;
}

bool BundleManager::IsBundleInPackOrCached(std::string_view bundleName, std::string_view bundleHash) {
    return IsBundleInPack(bundleName, bundleHash) || CacheWatcher::IsVersionCached(bundleHash);
}

bool BundleManager::LostBundleOf(std::string_view addressableName) {
    // An address that the manifest does not name yields an empty list, and so the answer false:
    // unknown is not lost.
    return std::ranges::any_of(BundlesNeededBy(addressableName), [](const std::string& name) {
        return !IsBundleInPackOrCached(name, GetBundleHash(name));
    });
}

std::vector<std::string> BundleManager::BundlesNeededBy(std::string_view addressableName) {
    std::vector<std::string> needed;
    if (const auto bundle = GetBundleData(addressableName)) {
        needed.push_back(bundle->bundleName);
    }
    // By position, as the list grows while it is walked; a cycle of dependencies ends at a name already listed.
    for (size_t next = 0; next < needed.size(); ++next) {
        // The dependencies come as a copy, so their names can be moved out, and growth of the list
        // does not disturb this loop. If A needs B and C, and B needs C and A, the result is A, B,
        // C.
        for (std::string& dependency : GetBundleDependencies(needed[next])) {
            if (std::ranges::find(needed, dependency) == needed.end()) {
                needed.push_back(std::move(dependency));
            }
        }
    }
    return needed;
}

bool BundleManager::IsAllBundlesInPackOrCached(const BundleDataMap& bundleDatas) {
    return AllOnDevice(bundleDatas);
}

bool BundleManager::IsAllBundlesInPackOrCached(const BundleManifest* manifest) {
    return manifest && AllOnDevice(manifest->Datas());
}

bool BundleManager::IsAllBundlesInPackOrCached(const BundleSource* bundleSource) {
    if (!bundleSource || !bundleSource->manifests || bundleSource->manifests->empty()) {
        return false;
    }
    // Each manifest of the source must be whole by itself. If two of them name the same bundle
    // with different hashes, both versions have to be on the device.
    return std::ranges::all_of(*bundleSource->manifests,
                               [](const ManifestPtr& manifest) { return IsAllBundlesInPackOrCached(manifest.get()); });
}

void BundleManager::GetRemoteBundleDatas(BundleDataMap& datas, UpdateType updateType,
                                         const std::function<bool(const BundleData&)>& predicate) {
    // The manifests come in source order and are not sorted by version. Entries already in the map
    // under other names are kept, so calls for several update types can fill one map.
    for (const ManifestPtr& manifest : RemoteManifests([=](UpdateType type) { return type == updateType; })) {
        for (const auto& [name, record] : manifest->Datas()) {
            if (!predicate || predicate(*record)) {
                datas.Set(name, record);
            }
        }
    }
}

std::string BundleManager::GetRemoteBundleHash(std::string_view bundleName) {
    for (const auto& manifest : RemoteManifests([](UpdateType type) { return type != UpdateType::UpdateDisabled; })) {
        const auto entry = manifest->Datas().FindEntry(bundleName);
        // The table is searched without regard to case, but the name must match exactly: a query
        // for "hero.ab" passes over an entry "Hero.ab" and goes on to the next manifest. The first
        // exact match in source order gives the hash, whatever the later manifests say.
        if (entry != manifest->Datas().end() && entry->first == bundleName) {
            return entry->second->bundleHash;
        }
    }
    return {};
}

} // namespace KVN::ResourceManagement
