#include "resources/bundles/BundleManager.h"

#include "base/ErrorText.h"
#include "base/Exception.h"
#include "base/Renewable.h"
#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/BundleExtraction.h"
#include "content/download/DownloadUtil.h"
#include "content/download/HashHelper.h"
#include "content/download/RetrieveResult.h"
#include "content/download/WebRequestAssetBundle.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/manifest/BundleSourceMgr.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/BundleCache.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace KVN::ResourceManagement {
namespace {

using Record = std::shared_ptr<BundleData>;
using ProgressHandler = std::function<void(float progress)>;

constexpr float BytesPerMegabyte = 1024 * 1024;

bool s_CheckCachedCopies = false;
bool s_KeepPartialDownloads = false;
using SourceVersion = std::pair<std::string, std::string>;
/// A bundle's name and hash.
using BundleVersion = std::pair<std::string, std::string>;

/// The bundles that the update could not fetch in all their tries, each with its address and how its last try failed,
/// for the boot to name the one of the content that failed and to tell it by its cause.
std::map<BundleVersion, RetrieveResult>& Unfetched() {
    static Base::Renewable<std::map<BundleVersion, RetrieveResult>> s_Unfetched(Content::ProcessStates());
    return *s_Unfetched;
}

/// The new versions, by source name and version, that this run gave up on while the device holds a complete older
/// one: their manifest could not be pulled, or a bundle of theirs was given up after its tries. The boot pulls the
/// manifests and fetches the changed bundles more than once in a run, and each would cost its whole time limit again:
/// the rest of the run goes on with the older version at once, until the player's retry asks again.
std::set<SourceVersion>& GivenUp() {
    static Base::Renewable<std::set<SourceVersion>> s_Versions(Content::ProcessStates());
    return *s_Versions;
}

/// The entry folders that hold a partial download and no whole data file, in every cache folder. A folder that
/// cannot be listed is logged and passed over.
std::vector<std::string> PartialDownloads() {
    const std::string partial = std::string(DownloadUtil::DataFileName) + std::string(DownloadUtil::TmpSuffix);
    std::vector<std::string> folders, entries;
    EngineCacheMgr::GetAllCachePaths(folders);
    for (const std::string& folder : folders) {
        std::vector<std::string> files;
        try {
            files = Base::Directory::Exists(folder)
                        ? Base::Directory::Files(folder, partial, Base::Directory::Depth::Recursive)
                        : std::vector<std::string>();
        } catch (const Base::IOException& error) {
            D::Warning("[BundleManager] Could not look for partial downloads in {0}: {1}", folder, error.what());
        }
        for (const std::string& file : files) {
            if (std::string entry = Base::Path::DirectoryName(file);
                !Base::File::Exists(entry + "/" + std::string(DownloadUtil::DataFileName))) {
                entries.push_back(std::move(entry));
            }
        }
    }
    return entries;
}

/// Pulls the manifests of every remote and cached source that the update has not pulled, such as the in-game and
/// on-demand ones, whose partial downloads the game resumes, and says whether each version of each is known.
Base::Task<bool> PullEveryManifest() {
    bool known = true;
    for (const auto& list : {BundleSourceMgr::Remote(), BundleSourceMgr::Cached()}) {
        if (!list) {
            continue;
        }
        try {
            co_await list->PullManifest();
        } catch (const std::exception& error) {
            D::Warning("[BundleManager] Partial downloads are kept, as a manifest could not be pulled: {0}",
                       Base::Describe(error));
        }
        for (const auto& source : list->sources) {
            known = known && source->manifests && source->manifests->size() == source->SplitVersions().size();
        }
    }
    co_return known;
}

BundleSourceMgr::Sources RequireRemote() {
    if (auto remote = BundleSourceMgr::Remote()) {
        return remote;
    }
    throw Base::InvalidOperationException("[BundleManager] The remote bundle sources have not been set.");
}

BundleDataMap GetChangedList() {
    BundleDataMap changed;
    BundleManager::GetRemoteBundleDatas(changed, UpdateType::UpdateInLogo, [](const BundleData& record) {
        return !BundleManager::IsBundleInPackOrCached(record.bundleName, record.bundleHash);
    });
    return changed;
}

/// Whether an entry's data file was written after the info file that vouches for it. A download or a store writes
/// the data first and its info after, and nothing writes the data again, so such a copy has been changed behind the
/// cache's back (or copied without its times) and is read before it is trusted. Any thread.
bool ChangedSinceKept(const std::string& entry) {
    std::error_code error;
    const auto data = std::filesystem::last_write_time(entry + "/" + std::string(DownloadUtil::DataFileName), error);
    if (error) {
        return false;
    }
    const auto info = std::filesystem::last_write_time(entry + "/" + std::string(DownloadUtil::InfoFileName), error);
    return !error && data > info;
}

struct CachedCopy {
    Record Bundle;
    std::string Url;
};

/// Reads the cached copies of what the logo fetches on the thread pool, a bundle at a time, and drops each whose
/// checksum differs, so that the update fetches it again; a copy without a checksum is taken as sound. `every` reads
/// them all, as the repair asks; otherwise only those changed since they were kept are read, and a sound one among
/// them is vouched for again.
Base::Task<> DropDamagedCopies(bool every) {
    BundleDataMap cached;
    BundleManager::GetRemoteBundleDatas(cached, UpdateType::UpdateInLogo, [](const BundleData& record) {
        return record.bundleCrc != 0 && !BundleManager::IsBundleInPack(record.bundleName, record.bundleHash) &&
               CacheWatcher::IsVersionCached(record.bundleHash);
    });
    std::vector<CachedCopy> copies;
    for (const auto& [name, record] : cached) {
        copies.push_back({record, BundleUtility::GetBundleUrl(record->bundleName, record->bundleHash)});
    }
    if (!every) {
        copies = co_await Base::RunOnThreadPool([copies = std::move(copies)]() mutable {
            std::erase_if(copies, [](const CachedCopy& copy) {
                return !ChangedSinceKept(DownloadUtil::GetCacheFolder(copy.Url, copy.Bundle->bundleHash));
            });
            return std::move(copies);
        });
    }
    int dropped = 0;
    for (const auto& [record, url] : copies) {
        // A copy that cannot be vouched for again is read again by the next update, and one that is forgotten but
        // cannot be removed is written over by its download: neither stops the update.
        try {
            // A copy that cannot be read is damaged too.
            const std::optional<uint32_t> crc = co_await Base::RunOnThreadPool(
                [path = DownloadUtil::GetCacheFilePath(url, record->bundleHash)]() -> std::optional<uint32_t> {
                    try {
                        return HashHelper::GetCRC32(path);
                    } catch (const Base::IOException&) {
                        return std::nullopt;
                    }
                });
            if (crc == record->bundleCrc) {
                if (!every) {
                    WebRequestHandlerAssetBundle::MarkAsLoaded(url, record->bundleHash);
                }
                continue;
            }
            D::Error("[BundleManager] The cached copy of {0} is damaged, hash: {1}", record->bundleName,
                     record->bundleHash);
            ++dropped;
            BundleManager::UnloadAssetBundle(record->bundleName);
            CacheWatcher::RemoveCached(record->bundleHash);
            Engine::BundleCache::RemoveEntry(DownloadUtil::GetCacheFolder(url, record->bundleHash));
        } catch (const std::exception& error) {
            D::Warning("[BundleManager] Could not settle the cached copy of {0}, hash {1}: {2}", record->bundleName,
                       record->bundleHash, Base::Describe(error));
        }
    }
    if (every || !copies.empty()) {
        KVN_LOG("[BundleManager] Checked {0} cached bundles, {1} of them damaged", copies.size(), dropped);
    }
}

int64_t TotalSize(const BundleDataMap& bundles) {
    // Unsigned, because the sizes come from outside.
    uint64_t total = 0;
    for (const auto& [name, record] : bundles) {
        total += static_cast<uint64_t>(record->bundleSize);
    }
    return static_cast<int64_t>(total);
}

std::optional<RetrieveResult> FailureToSend(WebRequest& request) {
    try {
        request.SendWebRequest();
        return std::nullopt;
    } catch (...) {
        const auto error = std::current_exception();
        return RetrieveResult{request.Url, Base::TextOf(error).Message, HResult::ToErrorCode(error)};
    }
}

/// The version of a source in the saved list that the device can run in its place, or null.
Base::Task<std::shared_ptr<BundleSource>> CompleteSavedVersionOf(std::shared_ptr<BundleSource> remote) {
    const auto cached = BundleSourceMgr::Cached();
    auto older = cached ? cached->Get(remote->name) : nullptr;
    if (!older || older == remote) {
        co_return nullptr;
    }
    try {
        co_await older->PullBundleManifest();
    } catch (const std::exception& error) {
        D::Warning("[BundleManager] The saved version {0} of {1} cannot be read: {2}", older->version, older->name,
                   Base::Describe(error));
        co_return nullptr;
    }
    co_return BundleManager::CompleteVersionOf(remote, cached.get()) == older ? older : nullptr;
}

/// Into the cache, without loading it.
Base::Task<RetrieveResult> UpgradeBundle(Record record, ProgressHandler onProgress) {
    const auto request =
        WebRequestAssetBundle::GetAssetBundle(BundleUtility::GetBundleUrl(record->bundleName, record->bundleHash),
                                              record->bundleHash, record->bundleCrc, false, record->MaxLength());
    const Base::ScopeExit dispose([&] { request->Dispose(); });
    const std::optional<RetrieveResult> unsent = FailureToSend(*request);
    while (!unsent && !request->IsDone()) {
        onProgress(request->Progress());
        co_await Engine::EndOfFrame();
    }

    const RetrieveResult result = unsent ? *unsent : request->Result;
    if (result.Code == ErrorCode::Success) {
        ResourceMgr::TraceAssetDownload(request->Url, request->SpeedAvg(), request->Size());
        onProgress(1);
    } else {
        D::Error("[Logo] Failed to download bundle: " + record->bundleName + ", hash: " + record->bundleHash +
                 ", error: " + result.Error);
    }
    co_return result;
}

/// The remote source whose manifests hold that very record, or null.
std::shared_ptr<BundleSource> SourceOf(const Record& record) {
    for (const auto& source : RequireRemote()->sources) {
        for (const auto& manifest : source->manifests.value_or(std::vector<std::shared_ptr<BundleManifest>>())) {
            if (const Record* held = manifest ? manifest->Datas().Find(record->bundleName) : nullptr;
                held && *held == record) {
                return source;
            }
        }
    }
    return nullptr;
}

/// The complete older version that the device goes on with where this run has given up on that version of a source,
/// or null. A version given up whose older one is no longer complete is tried again.
Base::Task<std::shared_ptr<BundleSource>> KeptInPlaceOf(std::shared_ptr<BundleSource> source) {
    const SourceVersion version{source->name, source->version};
    if (!GivenUp().contains(version)) {
        co_return nullptr;
    }
    auto older = co_await CompleteSavedVersionOf(source);
    if (!older) {
        GivenUp().erase(version);
    }
    co_return older;
}

/// Whether the bundle is in the cache at the end. A try that fails is tried again, since a stall or a cut may be
/// passing; where the device holds a complete older version of its source, a bundle given up after its tries gives up
/// its version for the run, which the older one then serves: the rest of its bundles would each cost their tries too.
/// A try that the device refused in a way that may pass (no room, an I/O error) is no failure of the network: told
/// through a callback that waits for the player's retry, it spends none of the tries, so that a disk freed after any
/// number of refusals gets the bundle rather than a network error. A refusal that lasts (rights, a read-only file
/// system, a folder in a file's place, a bad argument) meets every try alike, and a callback that returns at once asks
/// nobody: those spend a try, so that the update ends rather than trying once a frame for ever.
Base::Task<bool> UpgradeWithRetries(Record record, std::shared_ptr<BundleSource> source, ProgressHandler onProgress,
                                    UpdateErrorCallback errorCallback) {
    RetrieveResult result;
    for (int attempt = 0; attempt < BundleManager::MaxDownloadTryCount;) {
        result = co_await UpgradeBundle(record, onProgress);
        if (result.Code == ErrorCode::Success) {
            result = co_await ExtractDownloadedBundle(record);
        }
        if (result.Code == ErrorCode::Success) {
            co_return true;
        }
        bool waitedForThePlayer = false;
        if (errorCallback) {
            const Base::Task<> told = errorCallback(result);
            waitedForThePlayer = !told.IsCompleted();
            co_await told;
        }
        if (result.RefusalMayPass() && waitedForThePlayer) {
            // A refusal can come before the request is sent: a frame at least between tries, whatever the callback.
            co_await Engine::EndOfFrame();
        } else {
            ++attempt;
        }
        co_await Engine::WaitUntil(
            [] { return Engine::Application::NetworkReachability() != Engine::Reachability::None; });
    }
    if (source) {
        if (const auto older = co_await CompleteSavedVersionOf(source)) {
            D::Warning(
                "[BundleManager] {0} of {1} version {2} could not be fetched; the complete version {3} is played",
                record->bundleName, source->name, source->version, older->version);
            GivenUp().insert({source->name, source->version});
        }
    }
    result.Target = BundleUtility::GetBundleUrl(record->bundleName, record->bundleHash);
    Unfetched()[{record->bundleName, record->bundleHash}] = result;
    co_return false;
}

/// A version of a source with a bundle given up is not merged: no more of its bundles are fetched.
Base::Task<> UpgradeBundles(BundleDataMap bundles, UpdateProgressCallback onDownloading,
                            UpdateErrorCallback errorCallback) {
    const auto totalBytes = static_cast<float>(TotalSize(bundles));
    const float startTime = Engine::Time::RealTime();
    float earlierBytes = 0;
    std::set<SourceVersion> unmerged;
    for (const auto& [name, record] : bundles) {
        const auto source = SourceOf(record);
        const SourceVersion version = source ? SourceVersion{source->name, source->version} : SourceVersion();
        if (source && (unmerged.contains(version) || co_await KeptInPlaceOf(source))) {
            KVN_LOG("[BundleManager] {0} is not fetched: version {1} of {2} cannot be merged", name, source->version,
                    source->name);
            continue;
        }
        float bytes = 0;
        const auto onProgress = [&](float progress) {
            bytes = std::max(progress, 0.f) * static_cast<float>(record->bundleSize);
            if (onDownloading) {
                onDownloading(earlierBytes + bytes, totalBytes);
            }
        };
        if (!co_await UpgradeWithRetries(record, source, onProgress, errorCallback) && source) {
            unmerged.insert(version);
        }
        earlierBytes += bytes;
    }
    KVN_LOG("[Bundles] Upgrade Assets UseTime: {0} s", Engine::Time::RealTime() - startTime);
}

/// Whether the device refused to keep a manifest that came whole, for want of room or with its storage failing: no
/// incomplete version, but a failure the player is told of, with the box that says what to do.
bool RefusedByTheDevice(const std::exception_ptr& failure) {
    if (HResult::ToErrorCode(failure) == ErrorCode::DiskFull) {
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const BundleManifestRequestException& pull) {
        return pull.InnerException() && HResult::CauseOf(pull.InnerException()) == ErrorCode::IOException;
    } catch (...) {
        return HResult::CauseOf(failure) == ErrorCode::IOException;
    }
}

/// A source whose new manifests cannot be pulled is a source whose new version is incomplete: a device that holds a
/// complete version of it goes on with that one, which the merge and the saved list then take. Only a device without
/// one fails with the pull, and every device with a manifest that it refused to keep.
Base::Task<> PullOrKeepComplete(std::shared_ptr<BundleSource> remote) {
    if (const auto older = co_await KeptInPlaceOf(remote)) {
        KVN_LOG("[BundleManager] {0} version {1} was given up in this run; the complete version {2} is kept without "
                "asking again",
                remote->name, remote->version, older->version);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await remote->PullBundleManifest();
        co_return;
    } catch (const Base::OperationCanceledException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto older = RefusedByTheDevice(failure) ? nullptr : co_await CompleteSavedVersionOf(remote);
    if (!older) {
        std::rethrow_exception(failure);
    }
    GivenUp().insert({remote->name, remote->version});
    D::Warning(
        "[BundleManager] The manifest of {0} version {1} cannot be pulled; the complete version {2} is kept: {3}",
        remote->name, remote->version, older->version, Base::TextOf(failure).Message);
}

/// How the first bundle of the source that this run could not fetch failed, or nothing.
const RetrieveResult* UnfetchedOf(const BundleSource& source) {
    for (const auto& manifest : source.manifests.value_or(std::vector<std::shared_ptr<BundleManifest>>())) {
        if (!manifest) {
            continue;
        }
        for (const auto& [name, record] : manifest->Datas()) {
            if (const auto failed = Unfetched().find({record->bundleName, record->bundleHash});
                failed != Unfetched().end()) {
                return &failed->second;
            }
        }
    }
    return nullptr;
}

/// The content that the boot cannot do without did not all arrive: the failure told is that of a bundle of its own.
/// Where the device refused its last try's copy (no room, an I/O error), that is the failure, which the player is told
/// apart from the network's: no transfer mends it.
[[noreturn]] void ThrowUnfetched(const BundleSource& source) {
    const RetrieveResult* last = UnfetchedOf(source);
    const std::string message =
        Base::Format("The content could not be downloaded from {0}", last ? last->Target : ResourceMgr::RootPath());
    if (last && last->Code == ErrorCode::DiskFull) {
        throw Base::IOException(message + ": " + last->Error, Base::ResultCode::DiskFull);
    }
    if (last && last->Code == ErrorCode::IOException) {
        throw Base::IOException(message + ": " + last->Error);
    }
    throw BundleDownloadException(message);
}

} // namespace

Base::Task<> BundleManager::PullRemoteManifests(std::vector<UpdateType> updateTypes) {
    const auto remote = RequireRemote();
    std::vector<Base::Task<>> pulls;
    // A copy: a pull that fails at once raises the failure event, whose handlers may change the list.
    for (const auto sources = remote->sources; const auto& source : sources) {
        if (std::ranges::find(updateTypes, source->update_type) != updateTypes.end()) {
            pulls.push_back(PullOrKeepComplete(source));
        }
    }
    co_await Base::WhenAll(pulls);
}

void BundleManager::AskAgainForGivenUpVersions() {
    GivenUp().clear();
}

Base::Task<> BundleManager::PullAndMergeBundleManifest(std::vector<UpdateType> updateTypes) {
    co_await PullRemoteManifests(updateTypes);
    const auto remote = RequireRemote();
    Sources chosen;
    for (const auto& source : remote->sources) {
        if (std::ranges::find(updateTypes, source->update_type) == updateTypes.end()) {
            continue;
        }
        auto usable = CompleteVersionOf(source, BundleSourceMgr::Cached().get());
        // Without a complete version of what the logo fetches, downloaded or in the package, the game has no code and
        // no first state to run. A package that holds each of its bundles, in an older version, runs until a download
        // completes.
        if (!usable && source->update_type == UpdateType::UpdateInLogo && !PackageHoldsEveryBundleOf(*source)) {
            ThrowUnfetched(*source);
        }
        chosen.push_back(std::move(usable));
    }
    MergeBundleManifest(chosen);
}

std::shared_ptr<BundleSource> BundleManager::CompleteVersionOf(const std::shared_ptr<BundleSource>& remote,
                                                               const BundleSourceManifest* cached) {
    const UpdateType type = remote->update_type;
    if ((type != UpdateType::UpdateInLogo && type != UpdateType::UpdateInGame) || IsAllBundlesInPackOrCached(remote)) {
        return remote;
    }
    auto older = cached ? cached->Get(remote->name) : nullptr;
    return older && older->update_type == type && IsAllBundlesInPackOrCached(older) ? older : nullptr;
}

bool BundleManager::PackageHoldsEveryBundleOf(const BundleSource& source) {
    if (!source.manifests || source.manifests->empty()) {
        return false;
    }
    const auto packaged = LocalBundles();
    return std::ranges::all_of(*source.manifests, [&](const auto& manifest) {
        return manifest && std::ranges::all_of(manifest->Datas(), [&](const auto& entry) {
                   return packaged->find(entry.first) != packaged->end();
               });
    });
}

int BundleManager::ChangedCount() {
    return static_cast<int>(GetChangedList().size());
}

int64_t BundleManager::GetChangedBundleSize() {
    return TotalSize(GetChangedList());
}

void BundleManager::UnloadChangedBundles() {
    for (const auto& [name, record] : GetChangedList()) {
        UnloadAssetBundle(name);
    }
}

Base::Task<> BundleManager::SettleCacheEntriesWithoutInfo() {
    const std::vector<std::string> partials = s_KeepPartialDownloads ? std::vector<std::string>() : PartialDownloads();
    // Only sources whose every manifest is known can say that none of them names a partial download.
    const bool everyManifestKnown = partials.empty() || co_await PullEveryManifest();
    // The checksum of each bundle that a manifest names for download, by its hash.
    std::unordered_map<std::string, uint32_t> wanted;
    const auto want = [&](const BundleSource& source) {
        for (const auto& manifest : source.manifests.value_or(std::vector<std::shared_ptr<BundleManifest>>())) {
            if (!manifest) {
                continue;
            }
            for (const auto& [name, record] : manifest->Datas()) {
                if (!IsBundleInPack(name, record->bundleHash)) {
                    wanted.emplace(Base::ToLower(record->bundleHash), record->bundleCrc);
                }
            }
        }
    };
    for (const auto& list : {BundleSourceMgr::Remote(), BundleSourceMgr::Cached()}) {
        if (list) {
            for (const auto& source : list->sources) {
                want(*source);
            }
        }
    }
    // A partial download that no manifest names is of a version that is no longer published: nothing resumes it.
    for (const std::string& entry : everyManifestKnown ? partials : std::vector<std::string>()) {
        try {
            if (const std::string hash = Base::Path::FileName(entry); !wanted.contains(Base::ToLower(hash))) {
                KVN_LOG("[BundleManager] Removing the partial download {0}, which no manifest names", entry);
                Engine::BundleCache::RemoveEntry(entry);
            }
        } catch (const std::exception& error) {
            D::Warning("[BundleManager] Could not remove the partial download {0}: {1}", entry, Base::Describe(error));
        }
    }
    for (const std::string& entry : Engine::BundleCache::EntriesWithoutInfo()) {
        // The update that came before has succeeded: an entry that cannot be read or removed now waits for the next
        // sweep rather than failing it.
        try {
            const std::string hash = Base::Path::FileName(entry);
            const auto wantedCopy = IsBundleHash(hash) ? wanted.find(Base::ToLower(hash)) : wanted.end();
            // Only where the downloader looks for it: a copy in another folder is never found again.
            bool sound = wantedCopy != wanted.end() &&
                         std::filesystem::path(entry).lexically_normal() ==
                             std::filesystem::path(EngineCacheMgr::GetCacheDirectory(hash)).lexically_normal();
            if (sound && wantedCopy->second != 0) {
                sound = co_await Base::RunOnThreadPool([data = entry + "/" + std::string(DownloadUtil::DataFileName)] {
                            return HashHelper::GetCRC32(data);
                        }) == wantedCopy->second;
            }
            if (sound) {
                KVN_LOG("[BundleManager] The cached copy {0} had lost its info file; its data is sound and kept",
                        entry);
                WebRequestHandlerAssetBundle::MarkAsLoaded(Base::Format("https://{0}/{1}", HashPrefix(hash), hash),
                                                           hash);
                continue;
            }
            KVN_LOG("[BundleManager] Removing the cached copy {0}, which had lost its info file", entry);
            CacheWatcher::RemoveCached(hash);
            Engine::BundleCache::RemoveEntry(entry);
        } catch (const std::exception& error) {
            D::Warning("[BundleManager] Could not settle the cached copy {0}, which had lost its info file: {1}", entry,
                       Base::Describe(error));
        }
    }
}

void BundleManager::KeepPartialDownloads(bool keep) noexcept {
    s_KeepPartialDownloads = keep;
}

void BundleManager::CheckCachedCopiesOnNextUpgrade() noexcept {
    s_CheckCachedCopies = true;
}

Base::Task<> BundleManager::UpgradeChangedBundles(UpdateProgressCallback onDownloading,
                                                  UpdateFinishedCallback onDownloadFinished,
                                                  UpdateErrorCallback errorCallback) {
    Unfetched().clear();
    co_await DropDamagedCopies(std::exchange(s_CheckCachedCopies, false));
    if (BundleDataMap changed = GetChangedList(); !changed.empty()) {
        KVN_LOG("[BundleManager] {0} bundles need update, total size: {1}MB", changed.size(),
                static_cast<float>(TotalSize(changed)) / BytesPerMegabyte);
        co_await UpgradeBundles(std::move(changed), std::move(onDownloading), std::move(errorCallback));
    }
    if (onDownloadFinished) {
        onDownloadFinished();
    }
}

} // namespace KVN::ResourceManagement
