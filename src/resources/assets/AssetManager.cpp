/*
 * Keeps a table with one handle for each asset key, and leaves loading, existence checks and
 * updates to a back end. A load turns its path into a key, reuses the live handle there or
 * registers a new one, adds a reference and then waits or calls back. Unloading only drops a
 * reference; removing handles from the table is a separate step. Scenes share the table, and a set
 * of keys makes a scene's load wait until its unload has finished.
 */
#include "resources/assets/AssetManager.h"

#include "base/Exception.h"
#include "base/ScopeExit.h"
#include "content/ProcessState.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Waits.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "resources/assets/AssetMgrImpl_AB.h"
#include "resources/assets/AssetMgrProxy.h"
#include "resources/assets/PackageAsset.h"
#include "resources/assets/SpriteAtlasLoader.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/PathManager.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace KVN::ResourceManagement {
namespace {

struct State {
    std::unique_ptr<IAssetMgrImpl> BackEnd = std::make_unique<AssetMgrImpl_AB>();
    // Unset means that the path from the settings applies; an empty string that was set still
    // counts as set.
    std::optional<std::string> AssetRootPath;
    Engine::Ref<AssetMgrProxy> Proxy;
    AssetManager::AssetTable Assets;
    std::unordered_set<std::string> UnloadingScenes;
};

State& GetState() {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

IAssetMgrImpl& BackEnd() {
    return *GetState().BackEnd;
}

AssetMgrProxy& CreateProxyIfNeeded() {
    State& state = GetState();
    // The object outlives scene changes; if it is destroyed all the same, the next caller makes
    // another.
    if (!state.Proxy) {
        const auto host = Engine::SceneObject::Create("Assets");
        host->KeepAcrossScenes();
        state.Proxy = host->AddComponent<AssetMgrProxy>();
    }
    return *state.Proxy;
}

// Code that a sweep runs can meet a handle that is disposed but not yet removed.
AssetPtr FindLive(std::string_view key) {
    const AssetPtr* handle = GetState().Assets.Find(key);
    return handle && !(*handle)->disposed() ? *handle : nullptr;
}

// The handle comes back without a reference; the caller adds it.
AssetPtr Register(AssetPtr handle) {
    handle->Initialize();
    // A blocking load runs other code, which may have asked for the same path.
    if (AssetPtr rival = FindLive(handle->assetPath())) {
        // The handle already in the table wins, so that all callers share one count, and the
        // newcomer is disposed.
        handle->Dispose();
        return rival;
    }
    GetState().Assets.Set(handle->assetPath(), handle);
    return handle;
}

/// Whether nothing holds that handle, which failed with its bundle, and every bundle that it needs is on the device
/// again, as after a copy found damaged was fetched again: a load then makes it anew rather than meet the old failure.
bool FailedBeforeItsBundleCameBack(Asset& handle, std::string_view path) {
    // The count is tested first because isDone can advance a load by a step, which must not happen
    // to a handle in use here. A bundle error is required as well, so an object that is merely
    // absent from a sound bundle does not cause a new load each time.
    return handle.references() == 0 && handle.isDone() && !handle.asset() && handle.request() &&
           !handle.request()->error().empty() && !BundleManager::LostBundleOf(path);
}

AssetPtr AcquireAsset(std::string_view path, const Reflect::Type& type, bool async) {
    const std::string key = BundleManager::GetAssetPath(path);
    AssetPtr handle = FindLive(key);
    if (handle && FailedBeforeItsBundleCameBack(*handle, path)) {
        GetState().Assets.Remove(key);
        // Leaves the local pointer null, so the branch below makes the handle anew.
        std::exchange(handle, nullptr)->Dispose();
    }
    if (!handle) {
        if (const auto hook = AssetManager::GenericLoad) {
            // Heard only when a handle is about to be made, not when one is reused. The last
            // argument is 1 if the asset exists locally and 0 otherwise.
            hook(std::string(path), type, async, AssetManager::Exists(path, true) ? 1 : 0);
        }
        handle = Register(BackEnd().CreateAsset(key, type, async));
    }
    // Reused handles are counted too, so each load needs an Unload of its own.
    handle->Load();
    return handle;
}

// Unlike AcquireAsset, this hands the back end the path as given rather than the key, and does not
// call the GenericLoad hook.
AssetPtr LoadSceneAsset(std::string_view path, Engine::SceneLoadMode mode) {
    AssetPtr handle = FindLive(BundleManager::GetAssetPath(path));
    if (!handle) {
        handle = Register(BackEnd().CreateSceneAsset(path, mode));
    } else if (auto* scene = dynamic_cast<ScenePackageAssetAsync*>(handle.get())) {
        scene->RestartIfUnloaded(mode);
    }
    handle->Load();
    return handle;
}

void NotifyLoaded(const AssetPtr& handle, const AssetManager::LoadedCallback& onLoaded) {
    if (onLoaded) {
        onLoaded(handle);
    }
    // The event gets a copy of the path, since a handler that disposes the handle clears the
    // original. If the handle was disposed during the wait, the path is already empty.
    AssetManager::GenericOnLoaded.Raise(std::string(handle->assetPath()));
}

// Both parameters are taken by value, so the handle and the callback live until the wait ends.
// Disposal and failure end it too, so the callback may meet a handle without an object.
Base::Task<> WaitForAssetLoaded(AssetPtr handle, AssetManager::LoadedCallback overAction) {
    co_await handle->AsTask();
    NotifyLoaded(handle, overAction);
}

} // namespace

Base::Task<> AssetManager::Initialize() {
    CreateProxyIfNeeded();
    PathManager::Initialize();
    SpriteAtlasLoader::Init();
    co_await BackEnd().Initialize();
}

void AssetManager::DeInitialize() {
    // Forgets the handles without disposing them, unlike UnloadAll.
    GetState().Assets.Clear();
}

std::string AssetManager::AssetRootPath() {
    const auto& path = GetState().AssetRootPath;
    return path ? *path : ResourceSettings::Current().assetRootPath;
}

void AssetManager::SetAssetRootPath(std::string path) {
    GetState().AssetRootPath = std::move(path);
}

int AssetManager::AssetCount() {
    return static_cast<int>(AllAssets().size());
}

int AssetManager::UnusedAssetCount() {
    return static_cast<int>(
        std::ranges::count_if(AllAssets(), [](const auto& entry) { return entry.second->references() < 1; }));
}

const AssetManager::AssetTable& AssetManager::AllAssets() {
    return GetState().Assets;
}

AssetPtr AssetManager::LoadAsset(std::string_view path, const Reflect::Type& type, LoadedCallback onLoaded,
                                 bool asyncMode, bool returnOnCacheHit) {
    AssetPtr handle = AcquireAsset(path, type, asyncMode);
    // With returnOnCacheHit, a handle that is already done calls back before this returns; without
    // it, even such a handle goes through the waiting task. A blocking request for a handle that
    // is still loading completes it on the spot.
    if (asyncMode && (!returnOnCacheHit || !handle->isDone())) {
        WaitForAssetLoaded(handle, std::move(onLoaded)).Forget();
    } else {
        handle->WaitForComplete();
        NotifyLoaded(handle, onLoaded);
    }
    return handle;
}

AssetPtr AssetManager::FindAsset(std::string_view assetName) {
    const std::string key = BundleManager::GetAssetPath(assetName);
    return key.empty() ? nullptr : FindLive(key);
}

bool AssetManager::Exists(std::string_view path, bool localExist) {
    return BackEnd().Exists(path, localExist);
}

void AssetManager::Unload(const AssetPtr& asset) {
    if (asset) {
        asset->Unload();
    }
}

void AssetManager::Unload(std::string_view assetName) {
    Unload(FindAsset(assetName));
}

void AssetManager::UnloadAll() {
    // Disposes handles whatever their count. The table is emptied first, so code that a disposal
    // runs cannot disturb the loop, and what it loads goes into the new table.
    for (const auto& [path, handle] : std::exchange(GetState().Assets, {})) {
        handle->Dispose();
    }
}

void AssetManager::RemoveBundleAssets(std::string_view bundleName) {
    // Gathered first and disposed afterwards, as disposal may run code that changes the table.
    // References do not protect a handle here.
    std::vector<AssetPtr> doomed;
    for (const auto& [path, handle] : AllAssets()) {
        if (const auto record = BundleManager::GetBundleName(path); record && record->bundleName == bundleName) {
            doomed.push_back(handle);
        }
    }
    // Runs on leaving the function, even by an exception, so disposed handles do not stay in the
    // table.
    const Base::ScopeExit remove(&RemoveDisposedAssets);
    for (const AssetPtr& handle : doomed) {
        handle->Dispose();
    }
}

void AssetManager::RemoveDisposedAssets() {
    // Goes by the flag, because Dispose has cleared the path by which a handle could be looked up.
    GetState().Assets.RemoveIf([](const auto& entry) { return entry.second->disposed(); });
}

void AssetManager::Collect() {
    CreateProxyIfNeeded().UpdateImmediate();
}

void AssetManager::FixShader(Engine::SceneObject* go) {
    if (!go || !go->IsAlive()) {
        return;
    }
    if (const auto renderer = go->GetComponent<Engine::Renderer>()) {
        ResourceMgr::FixAssetInEditor(renderer->SharedMaterial());
    }
    for (Engine::Transform* child : go->GetTransform()->ChildView()) {
        // An inactive child is skipped with everything below it, whereas the object first passed
        // in is handled even if inactive.
        if (const auto object = child->GetSceneObject(); object->ActiveSelf()) {
            FixShader(object);
        }
    }
}

Base::Task<> AssetManager::LoadSceneAsync(std::string path, Engine::SceneLoadMode mode) {
    const std::string key = BundleManager::GetAssetPath(path);
    // Loading at once could pick up the handle of the scene that is on its way out.
    while (GetState().UnloadingScenes.contains(key)) {
        co_await Engine::NextFrame();
    }
    const AssetPtr handle = LoadSceneAsset(path, mode);
    co_await handle->AsTask();

    const auto* scene = dynamic_cast<const ScenePackageAssetAsync*>(handle.get());
    // A successful load keeps its reference, which UnloadSceneAsync later gives back; the failures
    // below return it themselves.
    if (scene && scene->Succeeded()) {
        co_return;
    }
    if (!handle->disposed()) {
        handle->Unload();
    }
    // The load's own error tells more than the general one, so it goes first.
    if (scene && scene->LoadError()) {
        std::rethrow_exception(scene->LoadError());
    }
    throw Base::InvalidOperationException("Failed to load scene: " + path);
}

void AssetManager::UnloadScene(std::string scenePath) {
    UnloadSceneAsync(std::move(scenePath)).Forget();
}

Base::Task<> AssetManager::UnloadSceneAsync(std::string scenePath) {
    const std::string key = BundleManager::GetAssetPath(scenePath);
    const auto operation = Engine::SceneLoader::UnloadAsync(key);
    // With no operation there is nothing to wait for, and only the reference is dropped.
    if (!operation) {
        Unload(scenePath);
        co_return;
    }
    {
        GetState().UnloadingScenes.insert(key);
        // Erases the key even if the wait throws; otherwise later loads of this scene would wait
        // forever.
        const Base::ScopeExit unloaded([&] { GetState().UnloadingScenes.erase(key); });
        co_await operation->AsTask();
    }
    // The reference goes before the sweep, so that the sweep can count the handle as unused.
    // Nothing is awaited from here on, so a load that waited for the key goes on only after these
    // steps.
    Unload(scenePath);
    Collect();
    Engine::UnloadUnusedAssets();
}

Base::Task<> AssetManager::UsePackageManifest() {
    return BackEnd().UsePackageManifest();
}

Base::Task<> AssetManager::PullManifest(std::vector<UpdateType> updateTypes) {
    co_await BackEnd().PullManifest(updateTypes);
    // Reached only if the pull did not throw.
    ManifestPulled.Raise(updateTypes);
}

int64_t AssetManager::GetChangedSize() {
    return BackEnd().GetChangedSize();
}

Base::Task<> AssetManager::UpdateChanges(UpdateProgressCallback onDownloading, UpdateFinishedCallback onFinished,
                                         UpdateErrorCallback error, Base::CancellationToken cancel) {
    co_await BundleManager::PullRemoteManifests({UpdateType::UpdateInLogo});
    // Cancelling during the pull ends the update here, before any bundle has been unloaded.
    cancel.ThrowIfCancellationRequested();
    BundleManager::UnloadChangedBundles();
    co_await BackEnd().UpdateChanges(std::move(onDownloading), std::move(onFinished), std::move(error), cancel);
    // A cancelled download must not get as far as saving the remote source manifest.
    cancel.ThrowIfCancellationRequested();
    co_await BundleSourceMgr::SaveRemoteSourceManifestToCache(true);
}

} // namespace KVN::ResourceManagement
