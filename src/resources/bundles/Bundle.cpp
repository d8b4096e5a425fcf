#include "resources/bundles/Bundle.h"

#include "base/Renewable.h"
#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/download/WebRequestAssetBundle.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "resources/assets/MultipleSprite.h"
#include "resources/bundles/BundleKinds.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace KVN::ResourceManagement {

using Engine::AssetBundle;
using Engine::Ref;

namespace {

constexpr const char* LoadFailed = " LoadFromFile failed";

std::shared_ptr<WebRequest> MakeLoadRequest(const std::string& name) {
    const auto record = BundleManager::GetBundleData(name);
    return WebRequestAssetBundle::GetAssetBundle(BundleUtility::GetBundleUrl(name), BundleManager::GetBundleHash(name),
                                                 BundleManager::GetCrc32(name), true,
                                                 record ? record->MaxLength() : UINT64_MAX);
}

/// A copy that fails its checksum, cached or just transferred, is dropped by the request that found it: one more
/// request fetches it anew, so that damage on disk or on the way heals within the same load.
bool FoundDamaged(const WebRequest& request) {
    return request.IsDone() && request.Result.Code == ErrorCode::DataProcessFailed;
}

/// The bundles whose copy a load found damaged or gone, while they are fetched again. Main thread.
std::unordered_set<std::string>& Refetching() {
    static Base::Renewable<std::unordered_set<std::string>> s_Names(Content::ProcessStates());
    return *s_Names;
}

/// The bundles whose copy could not be fetched again, for the rest of the run: a synchronous load of one fails at once
/// rather than wait on the network, until a copy is cached by other means (the update, an asynchronous load). Main
/// thread.
std::unordered_set<std::string>& RefetchFailed() {
    static Base::Renewable<std::unordered_set<std::string>> s_Names(Content::ProcessStates());
    return *s_Names;
}

/// Why each bundle raised as Unavailable was lost, for the one who tells the player. Main thread.
std::unordered_map<std::string, ErrorCode>& LostWhy() {
    static Base::Renewable<std::unordered_map<std::string, ErrorCode>> s_Causes(Content::ProcessStates());
    return *s_Causes;
}

ErrorCode LastCause(const std::string& name) {
    const auto cause = LostWhy().find(name);
    return cause == LostWhy().end() ? ErrorCode::Unknown : cause->second;
}

void RaiseUnavailable(const std::string& name, ErrorCode cause) {
    LostWhy()[name] = cause;
    Engine::RaiseLogged(Bundle::Unavailable, name);
}

/// What a failed request tells of its bundle's loss: only the device's refusals are told apart.
ErrorCode CauseOf(const WebRequest& request) {
    const ErrorCode code = request.Result.Code;
    return code == ErrorCode::DiskFull || code == ErrorCode::IOException ? code : ErrorCode::Unknown;
}

/// Into the cache, without loading it, for the next load to find.
Base::Task<> FetchAgain(std::string name) {
    const auto record = BundleManager::GetBundleData(name);
    const auto request = WebRequestAssetBundle::GetAssetBundle(
        BundleUtility::GetBundleUrl(name), BundleManager::GetBundleHash(name), BundleManager::GetCrc32(name), false,
        record ? record->MaxLength() : UINT64_MAX);
    const Base::ScopeExit done([&] {
        request->Dispose();
        Refetching().erase(name);
    });
    // Only this fetch knows whether the bundle is lost: the loads that it failed meanwhile raised nothing.
    const auto lost = [&](ErrorCode cause) {
        RefetchFailed().insert(name);
        RaiseUnavailable(name, cause);
    };
    try {
        request->SendWebRequest();
        co_await Engine::WaitUntil([request] { return request->IsDone(); });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Engine::Log::Exception(error);
        lost(HResult::CauseOf(error));
        co_return;
    }
    if (request->Result.Code != ErrorCode::Success) {
        D::Error("[Bundle] {0} could not be fetched again: {1}", name, request->Result.Error);
        lost(CauseOf(*request));
    } else {
        D::Log("[Bundle] {0} was fetched again", name);
        RefetchFailed().erase(name);
    }
}

/// Whether a synchronous load of that bundle would wait on the network for a copy that was found damaged or gone: one
/// is being fetched again in the background, or that fetch failed, and no copy is cached yet.
bool OnlyTheNetworkHas(const std::string& name) {
    return (Refetching().contains(name) || RefetchFailed().contains(name)) &&
           !CacheWatcher::IsVersionCached(BundleManager::GetBundleHash(name));
}

/// Starts the fetch in the background of a copy found damaged or gone, unless one is under way.
void StartFetchAgain(const std::string& name) {
    if (Refetching().insert(name).second) {
        // Logged as it starts and as it ends, either way, so that one at the screen can tell what a window waits for.
        D::Log("[Bundle] {0} is fetched again", name);
        FetchAgain(name).Forget();
    }
}

/// Whether the cache kept a copy of the bundle and holds it no more, its entry removed out of sight: then it is fetched
/// again in the background, as a damaged one is. A bundle never fetched, as one of content loaded on demand, is not.
bool FetchAgainIfGone(const std::string& name) {
    const std::string hash = BundleManager::GetBundleHash(name);
    if (!CacheWatcher::IsVersionCached(hash) ||
        Base::File::Exists(DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl(name), hash))) {
        return false;
    }
    D::Warning("[Bundle] The cached copy of {0} is gone; it is fetched again", name);
    CacheWatcher::RemoveCached(hash);
    StartFetchAgain(name);
    return true;
}

/// The caller waits for the cached copy to be read, never for the network: a copy that fails its checksum, or that is
/// gone, is dropped and fetched again in the background, and this load fails at once, as does every load of it until
/// the new copy is in place, or, if that fetch failed, until a copy is cached, so that a stalled CDN freezes no frame.
/// A bundle never fetched is downloaded here, as the caller asked.
Ref<AssetBundle> LoadBlocking(const std::string& name, ErrorCode& cause) {
    if (OnlyTheNetworkHas(name)) {
        // Failed for the cause that the fetch again met, if it has ended.
        cause = LastCause(name);
        return nullptr;
    }
    if (FetchAgainIfGone(name)) {
        return nullptr;
    }
    const auto request = MakeLoadRequest(name);
    const Base::ScopeExit dispose([&] { request->Dispose(); });
    request->SendWebRequest().WaitForComplete();
    if (FoundDamaged(*request)) {
        StartFetchAgain(name);
    }
    cause = CauseOf(*request);
    return WebRequestHandlerAssetBundle::GetContent(request);
}

} // namespace

Base::Task<> Bundle::Refetched(std::string name, Base::CancellationToken cancel) {
    while (Refetching().contains(name)) {
        co_await Engine::NextFrame(cancel);
    }
}

bool Bundle::IsRefetching(const std::string& name) {
    return Refetching().contains(name);
}

std::optional<std::string> Bundle::RefetchingFor(std::string_view assetPath) {
    for (std::string& bundle : BundleManager::BundlesNeededBy(assetPath)) {
        if (IsRefetching(bundle)) {
            return std::move(bundle);
        }
    }
    return std::nullopt;
}

bool Bundle::AnyRefetching() {
    return !Refetching().empty();
}

ErrorCode Bundle::WhyLost(const std::string& name) {
    return LastCause(name);
}

ErrorCode Bundle::WhyLostFor(std::string_view assetPath) {
    for (const std::string& bundle : BundleManager::BundlesNeededBy(assetPath)) {
        if (!BundleManager::IsBundleInPackOrCached(bundle, BundleManager::GetBundleHash(bundle))) {
            return WhyLost(bundle);
        }
    }
    return ErrorCode::Unknown;
}

Bundle::Bundle(std::string bundleName)
    : m_Name(std::move(bundleName)), m_DependencyNames(BundleManager::GetBundleDependencies(m_Name)) {}

void Bundle::Initialize() {
    ErrorCode cause = ErrorCode::Unknown;
    const Ref<AssetBundle> loaded = LoadBlocking(m_Name, cause);
    FinishLoad(loaded, cause);
}

void Bundle::FinishLoad(Ref<AssetBundle> loaded, ErrorCode cause) {
    m_AssetBundle = loaded;
    if (!loaded && Refetching().contains(m_Name)) {
        // Not yet lost: the fetch under way raises Unavailable if it fails.
        m_Error = m_Name + LoadFailed;
    } else if (!loaded) {
        Fail(m_Name + LoadFailed, cause);
    }
    LoadDependencies(false);
}

void Bundle::Fail(std::string reason, ErrorCode cause) {
    m_Error = std::move(reason);
    RaiseUnavailable(m_Name, cause);
}

void Bundle::LoadDependencies(bool async) {
    for (const std::string& dependency : m_DependencyNames) {
        if (!BundleManager::IsInDependenciesLoadingChain(dependency)) {
            m_Dependencies.push_back(async ? BundleManager::LoadBundleAsync(dependency, false)
                                           : BundleManager::LoadBundle(dependency, false));
        }
    }
}

Ref<AssetBundle> Bundle::HealthyBundle() {
    return m_Error.empty() ? assetBundle() : Ref<AssetBundle>();
}

Ref<Engine::Object> Bundle::LoadAsset(std::string_view assetName, const Reflect::Type* assetType) {
    const auto bundle = HealthyBundle();
    if (!bundle || bundle->IsSceneBundle()) {
        return nullptr;
    }
    const Ref<Engine::Object> object =
        MultipleSprite::IsType(assetType)
            ? Ref<Engine::Object>(MultipleSprite::Create(bundle->LoadAssetWithSubAssets(assetName)))
            : bundle->LoadAsset(assetName, assetType);
    if (!object) {
        ReportMissingAsset(assetName);
    }
    return object;
}

std::shared_ptr<Engine::AssetRequest> Bundle::LoadAssetAsync(std::string assetName, const Reflect::Type* assetType) {
    const auto bundle = HealthyBundle();
    if (!bundle || bundle->IsSceneBundle()) {
        return nullptr;
    }
    return MultipleSprite::IsType(assetType) ? bundle->LoadAssetWithSubAssetsAsync(std::move(assetName))
                                             : bundle->LoadAssetAsync(std::move(assetName), assetType);
}

void Bundle::ReportMissingAsset(std::string_view assetName) {
    if (const auto bundle = HealthyBundle(); bundle && bundle->Contains(assetName)) {
        return;
    }
    Engine::Log::Error("从Bundle加载资源失败: \"" + std::string(assetName) + "\", 请检查大小写和资源路径是否完全匹配");
}

void Bundle::Unload() {
    if (--m_References < 0) {
        Engine::Log::Error("[Bundle] Bundle '" + m_Name + "' ref count less than 0");
    }
}

void Bundle::GCMark() {
    markAlive = true;
    for (const std::string& dependency : m_DependencyNames) {
        if (const auto bundle = BundleManager::FindBundle(dependency); bundle && !bundle->markAlive) {
            bundle->GCMark();
        }
    }
}

void Bundle::Dispose(bool unloadAllLoadedObjects) {
    OnDispose(unloadAllLoadedObjects);
    for (const auto& dependency : std::exchange(m_Dependencies, {})) {
        dependency->Unload();
    }
}

void Bundle::DisposeSelf(bool unloadAllLoadedObjects) {
    if (const auto bundle = OwnBundle()) {
        bundle->Unload(unloadAllLoadedObjects);
    }
    m_AssetBundle = nullptr;
}

void BundleInternal::Initialize() {
    FinishLoad(AssetBundle::LoadFromFile(BundleUtility::GetInternalPath(name())));
}

bool PolledBundle::isDone() {
    if (m_IsDone || !m_Error.empty() || !HasRequest()) {
        return true;
    }
    for (const auto& dependency : dependencies()) {
        // Polling is how a dependency learns that it has failed, so it comes before the look at the error.
        const bool done = dependency->isDone();
        if (!dependency->error().empty()) {
            Fail("Failed to load dependency: " + dependency->name() + ", " + dependency->error(),
                 WhyLost(dependency->name()));
            return true;
        }
        if (!done) {
            return false;
        }
    }
    if (!IsRequestDone()) {
        return false;
    }
    m_IsDone = true;
    m_AssetBundle = OwnBundle();
    // A request may end with the error already told, as one whose copy could not be fetched again.
    if (!m_AssetBundle && m_Error.empty()) {
        Fail(ReportFailure(), FailureCause());
    }
    return true;
}

float PolledBundle::progress() const {
    if (m_IsDone || !m_Error.empty() || !HasRequest()) {
        return 1;
    }
    float sum = RequestProgress();
    for (const auto& dependency : dependencies()) {
        sum += dependency->progress();
    }
    return sum / static_cast<float>(dependencies().size() + 1);
}

Ref<AssetBundle> PolledBundle::assetBundle() {
    return isDone() && m_Error.empty() ? m_AssetBundle : Ref<AssetBundle>();
}

void PolledBundle::WaitForComplete() {
    if (isDone()) {
        return;
    }
    WaitForRequest();
    for (const auto& dependency : std::vector(dependencies())) {
        dependency->WaitForComplete();
    }
    static_cast<void>(isDone());
}

void BundleAsync::Initialize() {
    // A copy that is being fetched again is waited for, rather than downloaded a second time beside that fetch, and so
    // is one whose cached file is gone, rather than downloaded inside this load, which one in the frame may join.
    if (FetchAgainIfGone(name()) ||
        (Refetching().contains(name()) && !CacheWatcher::IsVersionCached(BundleManager::GetBundleHash(name())))) {
        m_AwaitsFetchAgain = m_FetchedAgain = true;
    } else {
        m_WebRequest = MakeLoadRequest(name());
        m_WebRequest->SendWebRequest();
    }
    LoadDependencies(true);
}

void BundleAsync::OnDispose(bool unloadAllLoadedObjects) {
    Bundle::OnDispose(unloadAllLoadedObjects);
    if (const auto request = std::exchange(m_WebRequest, nullptr)) {
        request->Dispose();
    }
}

Ref<AssetBundle> BundleAsync::OwnBundle() {
    if (!m_WebRequest || !m_WebRequest->IsDone() || m_WebRequest->Result.Code != ErrorCode::Success) {
        return nullptr;
    }
    return WebRequestHandlerAssetBundle::GetContent(m_WebRequest);
}

bool BundleAsync::IsRequestDone() {
    if (!m_FetchedAgain && FoundDamaged(*m_WebRequest)) {
        // Fetched again as a synchronous load does, so that one joining this load fails at once, not on the CDN.
        m_AwaitsFetchAgain = m_FetchedAgain = true;
        StartFetchAgain(name());
    }
    if (m_AwaitsFetchAgain) {
        const bool cached = CacheWatcher::IsVersionCached(BundleManager::GetBundleHash(name()));
        if (!cached && Refetching().contains(name())) {
            return false;
        }
        m_AwaitsFetchAgain = false;
        if (!cached) {
            // That fetch has raised Unavailable.
            m_Error = name() + LoadFailed;
            return true;
        }
        if (const auto damaged = std::exchange(m_WebRequest, MakeLoadRequest(name()))) {
            damaged->Dispose();
        }
        m_WebRequest->SendWebRequest();
    }
    return m_WebRequest->IsDone();
}

float BundleAsync::RequestProgress() const {
    return m_WebRequest && !m_AwaitsFetchAgain ? m_WebRequest->Progress() : 0;
}

void BundleAsync::WaitForRequest() {
    // A synchronous caller waits for a cached copy to be read, or for a first download, but never for a copy that was
    // found damaged or gone to come back from the network: for it the load fails at once, and goes on in the
    // background.
    while (!IsRequestDone() && !OnlyTheNetworkHas(name())) {
        const auto request = m_WebRequest;
        request->WaitForComplete();
    }
}

ErrorCode BundleAsync::FailureCause() const {
    return m_WebRequest ? CauseOf(*m_WebRequest) : ErrorCode::Unknown;
}

std::string BundleAsync::ReportFailure() {
    const std::string cause = m_WebRequest ? m_WebRequest->Result.Error : std::string();
    D::Error(name());
    D::Error(cause);
    return cause.empty() ? name() + LoadFailed : cause;
}

void BundleInternalAsync::Initialize() {
    m_Request = AssetBundle::LoadFromFileAsync(BundleUtility::GetInternalPath(name()));
    if (!m_Request) {
        Fail(ReportFailure());
    }
    LoadDependencies(true);
}

void BundleInternalAsync::OnDispose(bool unloadAllLoadedObjects) {
    Bundle::OnDispose(unloadAllLoadedObjects);
    m_Request = nullptr;
}

Ref<AssetBundle> BundleInternalAsync::OwnBundle() {
    return m_Request ? m_Request->GetBundle() : Ref<AssetBundle>();
}

bool BundleInternalAsync::IsRequestDone() {
    // A bundle whose dependencies have all arrived is not waited for any longer: OwnBundle finishes it on the spot.
    return m_Request->IsDone() || !dependencyNames().empty();
}

void BundleInternalAsync::WaitForRequest() {
    m_AssetBundle = OwnBundle();
}

} // namespace KVN::ResourceManagement
