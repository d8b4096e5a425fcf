#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/Task.h"
#include "content/manifest/BundleDatas.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/BundleSource.h"
#include "resources/bundles/UpdateCallbacks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace KVN::ResourceManagement {

class Bundle;
class BundleSourceManifest;

/// The content that the boot cannot do without could not be downloaded. Shown as a network error.
struct BundleDownloadException : Base::Exception {
    using Exception::Exception;
};

/// Owns the merged manifest, the list of the package's bundles and the loaded bundles. No query fails on a name that
/// the manifest lacks: it answers null, empty, 0 or false. Main thread only, except where said.
class BundleManager {
public:
    using Sources = std::vector<std::shared_ptr<BundleSource>>;
    /// Versions by source name, in the order the sources came.
    using Versions = Base::OrderedMap<std::string, std::string>;

    static constexpr int MaxDownloadTryCount = 5;

    static Base::Task<> Initialize();
    /// Each replaces the merged manifest when it succeeds: by the package's own, or by that with the cached sources.
    static Base::Task<> UsePackageManifest();
    static Base::Task<> UseCachedManifest();
    [[nodiscard]] static bool IsDynamicBundleInitialized() noexcept { return false; }

    /// Never null. Pulls merge into it in place, so a worker needs a copy.
    [[nodiscard]] static std::shared_ptr<BundleManifest> Manifest();
    [[nodiscard]] static const IgnoreCaseMap<std::shared_ptr<BundleData>>& Datas();
    /// The hashes of the package's bundles by name, as they stand. Never null; any thread.
    [[nodiscard]] static std::shared_ptr<const Base::StringMap<std::string>> LocalBundles();
    /// The asset variant by which addresses are resolved.
    [[nodiscard]] static const std::string& UsingVariant();
    static void SetUsingVariant(std::string variant);

    /// Oldest version first, into `target` or the merged manifest.
    static void MergeBundleManifest(BundleManifest* target, const Sources& sources);
    static void MergeBundleManifest(const Sources& sources);
    /// By source, the latest version that the merged manifest has taken in: what runs, which after a failed update is
    /// not what the saved source list names. A source that only the package gives is not among them.
    [[nodiscard]] static const Versions& RunningVersions();

    // By asset path or address.
    [[nodiscard]] static std::string GetAssetPath(std::string_view addressableName);
    [[nodiscard]] static std::shared_ptr<BundleName> GetBundleName(std::string_view addressableName);
    [[nodiscard]] static std::shared_ptr<SpriteInfo> GetSpriteInfo(std::string_view addressableName);
    static bool IsAtlasSprite(std::string_view addressableName, std::shared_ptr<SpriteInfo>& spriteInfo);
    [[nodiscard]] static std::shared_ptr<BundleData> GetBundleData(std::string_view addressableName);
    [[nodiscard]] static std::vector<std::string> GetBundleGroups(std::string_view addressableName);

    // By bundle or atlas name.
    [[nodiscard]] static std::string GetBundleHash(std::string_view bundleName);
    [[nodiscard]] static Engine::Hash128 GetHash128(std::string_view bundleName);
    [[nodiscard]] static uint32_t GetCrc32(std::string_view bundleName);
    [[nodiscard]] static bool IsInternalBundle(std::string_view bundleName);
    [[nodiscard]] static std::vector<std::string> GetBundleDependencies(std::string_view bundleName);
    [[nodiscard]] static std::string GetAtlasPath(std::string_view atlasName);
    /// These add to what the container holds.
    static void GetBundleAssets(std::string_view bundleName, std::vector<std::string>& list,
                                const std::function<bool(const std::string&)>& filter = {});
    static void GetBundleAssets(std::string_view bundleName, std::unordered_set<std::string>& set);
    [[nodiscard]] static std::string ConvertEditorPathToBundleName(std::string_view editorPath);

    /// These two run on any thread.
    /// Whether the package holds a bundle of each name that the source lists, in whatever version.
    [[nodiscard]] static bool PackageHoldsEveryBundleOf(const BundleSource& source);
    [[nodiscard]] static bool IsBundleInPack(std::string_view bundleName, std::string_view bundleHash);
    [[nodiscard]] static bool IsBundleInPackOrCached(std::string_view bundleName, std::string_view bundleHash);
    [[nodiscard]] static bool IsAllBundlesInPackOrCached(const BundleDataMap& bundleDatas);
    /// False for null, and for a source with no pulled manifest.
    [[nodiscard]] static bool IsAllBundlesInPackOrCached(const BundleManifest* manifest);
    [[nodiscard]] static bool IsAllBundlesInPackOrCached(const BundleSource* bundleSource);
    [[nodiscard]] static bool IsAllBundlesInPackOrCached(const std::shared_ptr<BundleSource>& bundleSource) {
        return IsAllBundlesInPackOrCached(bundleSource.get());
    }
    /// Whether the content names the asset and its bundle, or one that it depends on, is on the device no more,
    /// neither installed nor cached: what a load leaves when a copy failed its checksum and could not be fetched again.
    [[nodiscard]] static bool LostBundleOf(std::string_view addressableName);
    /// The bundle that holds the asset, then every bundle that it depends on, each once; empty for an asset that the
    /// content does not name.
    [[nodiscard]] static std::vector<std::string> BundlesNeededBy(std::string_view addressableName);
    /// What of a remote source the device can run: itself when it is whole or need not be (only what the logo or the
    /// game fetches must be), else the source of that name and kind in `cached` when that one is whole, else null.
    [[nodiscard]] static std::shared_ptr<BundleSource> CompleteVersionOf(const std::shared_ptr<BundleSource>& remote,
                                                                         const BundleSourceManifest* cached);

    /// From the manifests of the remote sources that have been pulled so far.
    static void GetRemoteBundleDatas(BundleDataMap& datas, UpdateType updateType,
                                     const std::function<bool(const BundleData&)>& predicate = {});
    [[nodiscard]] static std::string GetRemoteBundleHash(std::string_view bundleName);

    /// Never null; takes one reference. A root load visits each bundle below it once; dependencies are no roots.
    static std::shared_ptr<Bundle> LoadBundle(std::string bundleName, bool isRoot = true);
    static std::shared_ptr<Bundle> LoadBundleAsync(std::string bundleName, bool isRoot = true);
    [[nodiscard]] static std::shared_ptr<Bundle> FindBundle(std::string_view bundleName);
    [[nodiscard]] static bool IsInDependenciesLoadingChain(std::string_view bundleName);

    /// Spares the objects already loaded from it.
    static void UnloadAssetBundle(std::string_view bundleName);
    static void UnloadUnusedBundles();
    static void UnloadAllBundles(bool unloadAllLoadedObjects);
    static void UnloadChangedBundles();

    /// These two leave the merged manifest alone.
    static Base::Task<std::shared_ptr<BundleManifest>> PullBundleManifest(std::string manifestName, std::string version,
                                                                          Base::CancellationToken token = {});
    static Base::Task<std::shared_ptr<BundleManifest>>
    PullBundleManifest(Base::OrderedMap<std::string, std::string> sourceToVersion, Base::CancellationToken token = {});
    /// Fills the `manifests` of the remote sources of those kinds. One whose manifests cannot be pulled stays without
    /// them where the saved list holds a complete version of it, which the device goes on with; otherwise the pull's
    /// failure is thrown. Fails when the server has announced none yet.
    /// A new version's manifest that could not be pulled while a complete older version was kept, or one whose bundle
    /// stalled, is not asked for again in the same run: its later pulls go on with the older version at once.
    static Base::Task<> PullRemoteManifests(std::vector<UpdateType> updateTypes);
    /// Lets the next pulls and updates ask again for those versions, as a retry that the player asks for does.
    static void AskAgainForGivenUpVersions();
    /// A logo or in-game source whose bundles are not all there gives way to its complete cached version, or is left
    /// out: pull again after the download. A logo source with neither, that the package cannot stand in for, fails
    /// with BundleDownloadException, or with the device's IOException where it refused the last try of a bundle of
    /// that source that did not arrive; the failure named is always one of that source's bundles.
    static Base::Task<> PullAndMergeBundleManifest(std::vector<UpdateType> updateTypes);

    /// The changed bundles are those of the remote logo sources that are neither in the package nor cached.
    [[nodiscard]] static int ChangedCount();
    [[nodiscard]] static int64_t GetChangedBundleSize();
    /// For the repair path: the next UpgradeChangedBundles first reads every cached copy of the remote logo sources and
    /// drops each that fails its checksum, so that it counts as changed and is fetched again.
    static void CheckCachedCopiesOnNextUpgrade() noexcept;
    /// Settles each cache entry that lost its info file: one that a manifest of the remote or cached sources names,
    /// where the downloader looks for it, and whose data passes its checksum, gets its info again; any other is
    /// removed. Removes too each partial download that none of those manifests names. The checksums are read on the
    /// thread pool. An entry that cannot be read or removed is logged as a warning and left for the next sweep; it
    /// fails no update.
    static Base::Task<> SettleCacheEntriesWithoutInfo();
    /// While a download that the sources' manifests do not name may resume (a pre-download of a coming version), the
    /// sweep leaves partial downloads alone.
    static void KeepPartialDownloads(bool keep) noexcept;
    /// One at a time. A bundle that fails MaxDownloadTryCount times is skipped, and the update still finishes; the
    /// other bundles of that version of its source are not fetched, since it cannot be merged. Where the device holds a
    /// complete older version of the source, one try that stalls gives the bundle up, and the run fetches nothing more
    /// of that version. A try that the device refused in a way that may pass (for want of room, an I/O error) is told
    /// through `errorCallback`, which is to return once the player retries, and then spends no try; a callback that
    /// returns at once, and a refusal that lasts (rights, a folder in a file's place, a bad argument), spend one.
    static Base::Task<> UpgradeChangedBundles(UpdateProgressCallback onDownloading = {},
                                              UpdateFinishedCallback onDownloadFinished = {},
                                              UpdateErrorCallback errorCallback = {});

private:
    friend class AssetMgrProxy;

    static void Reset();
    static std::shared_ptr<Bundle> LoadBundle(std::string bundleName, bool async, bool isRoot);
    /// Unloads every finished bundle that was not marked since the last sweep.
    static void Sweep();
};

} // namespace KVN::ResourceManagement
