/*
 * Brings the content up to date during the boot and readies what depends on it.
 * HotResourcesProcess is the main path: it settles the CDN, updates and merges the manifests
 * through LoadRes, loads the code patches, starts streaming, then drops what was read from the old
 * content. Failures travel up as exceptions to the caller, except those of the pre-download, which
 * runs on unawaited. During the update, HandleDownloadException can hold a failed download until
 * the player retries. The cancellation token is checked again after steps that do not take it.
 */
#include "boot/controller/ResourceStage.h"

#include "app/quality/GameQuality.h"
#include "app/quality/ShaderVariantMgr.h"
#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/text/Parse.h"
#include "boot/ProcessState.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/application/LowMemoryMonitor.h"
#include "boot/controller/CdnChoice.h"
#include "boot/controller/CodePatches.h"
#include "boot/controller/GameBoot.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LoginUIProxy.h"
#include "config/localization/LocalizationMgr.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/streaming/StreamingManager.h"
#include "core/log/D.h"
#include "integrations/hub/CustomerService.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "resources/bundles/BundleManager.h"
#include "resources/web/WebAssetManager.h"
#include "ui/windows/UIMgr.h"

#include <algorithm>

namespace KVN::Boot {
namespace {

using namespace ResourceManagement;
using Base::CancellationToken;
using Base::Task;
using Localization::LocalizationMgr;
using ::UI::LoginUIProxy;

constexpr double MigrationPauseSeconds = 0.5;
// The bar counts as full at this share of the total bytes.
constexpr float FullBarShare = 0.9f;

void OnManifestPullFailed(const std::string& error) {
    SDKHandler::TraceApplicationLog("Pull BundleManifest Error", "ip: " + Entrance::ClientIP() + ", error: " + error);
}

void OnStreamingDownloadException(const std::string& group, const RetrieveResult& result) {
    // A result without a target is reported under its group's name.
    SDKHandler::TraceApplicationLog("Streaming Exception",
                                    (result.Target.empty() ? group : result.Target) + ": " + result.Error);
}

// Gives nullopt both when there are no sources and when they lack the hotfix source, so two such
// results compare equal.
std::optional<std::string> LatestHotfixVersion(const BundleSourceMgr::Sources& sources) {
    const auto hotfix = sources ? sources->Get(AppInfos::HotfixSourceName) : nullptr;
    return hotfix ? std::optional(hotfix->LatestVersion()) : std::nullopt;
}

/// In ascending order, each followed by a comma.
std::string CompleteVersions(const BundleSource& source) {
    std::vector<std::string> versions = source.SplitVersions();
    // Sorted by number, since as text "10" would come before "9".
    std::ranges::sort(versions, {}, [](const std::string& version) { return Base::Parse<int64_t>(version); });
    std::string text;
    // Pairs the i-th sorted version with the i-th manifest, which relies on the manifests standing
    // in ascending order too; the shorter list sets the end. With versions 9, 10 and 11, where a
    // bundle of 10 is absent, the text is "9,11,". The caller makes sure that manifests is not
    // null.
    for (size_t i = 0; i < std::min(versions.size(), source.manifests->size()); ++i) {
        if (BundleManager::IsAllBundlesInPackOrCached((*source.manifests)[i].get())) {
            text += versions[i] + ',';
        }
    }
    return text;
}

Task<> ProcessRemoteResources(CancellationToken cancel) {
    cancel.ThrowIfCancellationRequested();
    co_await ResourceMgr::PullManifest(
        {UpdateType::UpdateInLogo, UpdateType::UpdateInGame, UpdateType::UpdateOnDemand});
}

/// What the update at this boot has fetched so far.
struct Fetched {
    int Bundles = 0;
    uint64_t Bytes = 0;
};

Fetched& FetchedByUpdate() {
    static Base::Renewable<Fetched> s_Fetched(ProcessStates());
    return *s_Fetched;
}

// Has the parameters that AssetDownloaded passes, but needs only the size.
void NoteFetched(const std::string&, float, uint64_t bytes) {
    ++FetchedByUpdate().Bundles;
    FetchedByUpdate().Bytes += bytes;
}

/// One line of what this boot runs, by the manifests merged, and what its update fetched, for whoever reads the log.
void ReportContent() {
    std::string versions;
    for (const auto& [source, version] : BundleManager::RunningVersions()) {
        versions += Base::Format("{0}{1} {2}", versions.empty() ? "" : ", ", source, version);
    }
    // Takes the totals since LoadRes last reset them. One bundle of 3145728 bytes reads as "1
    // bundle, 3.00 MB".
    const Fetched fetched = FetchedByUpdate();
    const std::string update = fetched.Bundles == 0 ? std::string("the update fetched nothing")
                                                    : Base::Format("the update fetched {0} bundle{1}, {2:F2} MB",
                                                                   fetched.Bundles, fetched.Bundles == 1 ? "" : "s",
                                                                   static_cast<double>(fetched.Bytes) / 1024 / 1024);
    Engine::Log::Info(
        Base::Format("[Boot] Running content {0} ({1})", versions.empty() ? "as installed" : versions, update));
}

void WarmUpShaderVariants() {
    LowMemoryMonitor::Init();
    ShaderVariantMgr::WarmUp("Loading");
}

// Takes the path by value because a coroutine outlives the call's temporaries: a reference could
// dangle after the first suspension.
Task<> LoadRes(std::string rootPath, CancellationToken cancel) {
    KVN_LOG("[Logo] LoadRes, resource path: " + rootPath);
    ReportStage("Updating the content from " + rootPath);
    // Comes before the update starts, because DownloadStatistics opens its group on a root change
    // and ignores downloads that match no group.
    ResourceMgr::SetRootPath(rootPath);
    co_await Engine::RunRoutine(WebAssetManager::Instance()->Initialize());
    // A retried boot runs this again in the same process, so its count must start from zero.
    FetchedByUpdate() = {};
    // The pre-download's manifest comes later, and its partial downloads are named by no source.
    BundleManager::KeepPartialDownloads(Entrance::PreDownloadingConfig().has_value());
    ResourceMgr::AssetDownloaded.Add(&NoteFetched);
    // Detaches the counter when the coroutine ends, also by an exception or a cancel. Left
    // attached, it could count downloads made after the update, or count twice once a retried boot
    // adds it again.
    const Base::ScopeExit stopCounting([] { ResourceMgr::AssetDownloaded.Remove(&NoteFetched); });
    co_await ResourceMgr::UpdateChanges(&OnAssetsDownloading, {}, &HandleDownloadException, cancel);
    LogHotfixResVersion();
    GameQuality::Init();
    co_await ProcessRemoteResources(cancel);
    // Once the update's manifests are merged: a version whose bundles did not all arrive is not among them.
    ReportContent();
    ResourceMgr::Refresh();
    WarmUpShaderVariants();
}

Task<> PullResources(std::string rootPath, CancellationToken cancel) {
    cancel.ThrowIfCancellationRequested();
    co_await LoadRes(std::move(rootPath), cancel);
    // The manifest pull at the end of LoadRes takes no token, so a cancel that came during it is
    // noticed here, before any patch is loaded.
    cancel.ThrowIfCancellationRequested();
}

Task<> InitStreamingManager(CancellationToken cancel) {
    // Attached before Init, so that failures during the initialization can be reported too.
    StreamingManager::OnDownloadException.AddOnce(&OnStreamingDownloadException);
    co_await StreamingManager::Init(cancel);
    // Stops a cancelled boot before it hooks streaming to the application's pause and quit.
    cancel.ThrowIfCancellationRequested();
    GameApp::ApplicationPauseEvent.AddOnce(&StreamingManager::OnApplicationPause);
    GameApp::I().ApplicationQuitEvent.AddOnce(&StreamingManager::OnApplicationQuit);
    LoadingVideoMgr::RegisterHotUpdate();
}

Task<> OnExitResourcesHotUpdate(CancellationToken cancel) {
    co_await Engine::NextFrame(cancel);
    // The texts read so far came from the content as it was before the update, through a bundle that it may have
    // replaced, or that failed to load then: they are read again, from the bundle that the manifest now names.
    LocalizationMgr::ReleaseLanguage();
    if (ResourceMgr::LoadType() == AssetType::RemoteBundle) {
        const std::string language = LocalizationMgr::LocateLanguageAsset(LocalizationMgr::CurrentLanguage());
        // The lookup may find no bundle for the language file; then there is nothing to unload.
        if (const auto bundle = BundleManager::GetBundleName(language)) {
            BundleManager::UnloadAssetBundle(bundle->bundleName);
        }
    }
    BundleManager::UnloadAssetBundle("shadervariants.ab");
    BundleManager::UnloadUnusedBundles();
    // Writes the cache only when the hotfix version differs: 105 against 104 saves, and so does a
    // version on one side with none on the other. Equal versions, or none on either side, skip the
    // write.
    if (LatestHotfixVersion(BundleSourceMgr::Remote()) != LatestHotfixVersion(BundleSourceMgr::Cached())) {
        co_await BundleSourceMgr::SaveRemoteSourceManifestToCache(true);
    }
    UIMgr::InitMergeUI();
}

void OnPreDownloadComplete(const Entrance::TextMap& versions) {
    Base::ValueMap members;
    for (const auto& [source, version] : versions) {
        members[source] = version;
    }
    const std::string text = Base::Json::Write(std::move(members));
    SDKHandler::TraceApplicationLog("PreDownload Complete", text);
    KVN_LOG("PreDownload Complete: " + text);
    // Uses the same two names as the registration. It stands last because versions belongs to the
    // callback being removed, and should not be read after this.
    StreamingManager::UnregisterGroupRetrieveEvent(GameBoot::PreDownloadGroup, std::string(GameBoot::PreDownloadGroup));
}

Task<> OnProcessPreDownloadStreaming(CancellationToken cancel) {
    const std::optional<Entrance::TextMap> versions = Entrance::PreDownloadingConfig();
    if (!versions) {
        co_return;
    }
    // Catches everything, a cancel included, and only logs it: the pre-download is for coming
    // content, and its failure must not stop the present boot.
    try {
        const std::string group(GameBoot::PreDownloadGroup);
        const auto manifest = co_await BundleManager::PullBundleManifest(*versions, cancel);
        // If the group is not added, neither the download nor its listener is started.
        if (co_await StreamingManager::AddGroup(group, manifest, cancel)) {
            StreamingManager::RetrieveGroup(group, RetrieveTiming::AnyTime, RetrieveType::Background);
            StreamingManager::RegisterGroupRetrieveEvent(group, group, {},
                                                         [versions] { OnPreDownloadComplete(*versions); }, {});
        }
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
}

} // namespace

void RegisterManifestCallback() {
    // Called once by GameBoot::Create, before the boot sequence pulls its manifests.
    BundleManifestDownloader::onDownloadFailed.AddOnce(&OnManifestPullFailed);
}

Task<> EngineCacheMigrate() {
    co_await EngineCacheMgr::Migrate([](float progress) {
        LoginUIProxy::ShowProgress(progress, LocalizationMgr::Get("LC_EVENT_Enginecache_support_desc"));
    });
    // Leaves the last progress on the screen for a moment before the boot goes on.
    co_await Engine::Delay(MigrationPauseSeconds);
}

void SetCacheWatcherCollectTag() {
    CacheWatcher::SetCollect(Entrance::InitCacheData());
    CacheWatcher::SetCollectSync(Entrance::InitCacheDataSync());
}

// Each step rests on the one before: the URL is awaited before the update that uses it, and
// streaming starts only after the update and the patches. An exception from an awaited step skips
// the rest and reaches the caller. Record marks each milestone as it is passed.
Task<> HotResourcesProcess(CancellationToken cancel) {
    PullBundleSources();
    co_await PullResources(co_await DetermineCDNUrl(cancel), cancel);
    Record("Resource Manifests Pulled");

    co_await LoadPatches();
    Record("Code Patch Loaded");
    PostLoadPatches();
    // The provider may be absent; customer service then keeps the configuration it has.
    if (const auto provider = GameApp::I().SDKInfoProvider) {
        CustomerServices::Instance().UpdateConfig(*provider);
    }

    ReportStage("Starting the background downloads");
    co_await InitStreamingManager(cancel);
    Record("StreamingManager Initialized");
    GameApp::ApplyGameQuality();
    co_await OnExitResourcesHotUpdate(cancel);
    // Not awaited, so the boot does not wait for content that is fetched ahead of time. The
    // function handles its own exceptions, so none is lost here.
    OnProcessPreDownloadStreaming(cancel).Forget();
    Record("HotResourcesProcess Done");
}

void OnAssetsDownloading(float downloaded, float total) {
    // With a total of 100, 45 gives 50 percent and 90 gives 100, while the text beside it shows
    // the real sizes. A total of 0 means nothing to fetch and gives 100 without dividing by zero.
    const float percent = total > 0 ? downloaded / (total * FullBarShare) * 100 : 100;
    LoginUIProxy::ShowProgress(percent, Base::Format("{0:F2}M/{1:F2}M", downloaded / 1024 / 1024, total / 1024 / 1024));
}

// Not a coroutine itself: it returns the task that the updater should wait for. For a full disk or
// a refused write, that task ends when the player taps retry; for other errors it returns an empty
// task and shows no box.
Task<> HandleDownloadException(RetrieveResult result) {
    SDKHandler::TraceApplicationLog("Update on Launch Exception", result.Error);
    if (result.Code == ErrorCode::DiskFull) {
        return AwaitFreedSpace();
    }
    // The device refused the copy for another reason: no further try mends that unseen, and the network is not to
    // blame. The player is told, and the retry writes it again.
    if (result.Code == ErrorCode::IOException) {
        // The callback captures a copy that shares its state with this one, so the tap completes
        // the task returned below even though this local is gone by then.
        const Base::CompletionSource<> retried;
        TellOfContentFailure(result.Code, result.Error, [retried] { retried.TrySetResult(); });
        return retried.GetTask();
    }
    return {};
}

// Chooses the box by cause, and treats every code but DiskFull and IOException as a network
// failure; GameBoot passes Unknown for that. The text in why goes to the report, not to the
// player.
void TellOfContentFailure(ErrorCode cause, const std::string& why, std::function<void()> retry) {
    if (cause == ErrorCode::DiskFull) {
        ReportStop("The disk is full: " + why);
        ::UI::CommonMsgUIProxy::ShowCommonRetryMessage(std::move(retry), LocalizationMgr::Get(DiskFullTextKey));
    } else if (cause == ErrorCode::IOException) {
        ReportStop("The device's storage failed: " + why);
        ::UI::CommonMsgUIProxy::ShowCommonRetryMessage(std::move(retry), LocalizationMgr::Get(StorageFailedTextKey));
    } else {
        ReportStop("Network error: " + why);
        ::UI::CommonMsgUIProxy::ShowNetworkError(std::move(retry));
    }
}

// Ends on the player's tap and measures no space itself, so a disk that is still full shows itself
// only when the write is tried again.
Task<> AwaitFreedSpace() {
    const Base::CompletionSource<> retried;
    ReportStop("The disk is full");
    ::UI::CommonMsgUIProxy::ShowCommonRetryMessage([retried] { retried.TrySetResult(); },
                                                   LocalizationMgr::Get(DiskFullTextKey));
    return retried.GetTask();
}

void LogHotfixResVersion() {
    SDKHandler::SetFirebaseCrashlyticsCustomKey("hotfix", AppInfos::CachedHotfixVersion());
    const auto cached = BundleSourceMgr::Cached();
    const auto patch = cached ? cached->Get("patch") : nullptr;
    // Guards the dereference of manifests in CompleteVersions.
    if (!patch || !patch->manifests) {
        return;
    }
    // With no complete patch version, the key is left as it was rather than set to an empty text.
    if (const std::string versions = CompleteVersions(*patch); !versions.empty()) {
        SDKHandler::SetFirebaseCrashlyticsCustomKey("patch", versions);
    }
}

} // namespace KVN::Boot
