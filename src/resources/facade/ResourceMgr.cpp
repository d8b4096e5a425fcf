/*
 * Turns asset paths into live objects on top of AssetManager, which holds the handles and their
 * references. A synchronous load runs through LoadNow, and the asynchronous ones start in
 * BeginLoad and end in WaitForAssetLoadedImpl; both paths check the object's type with ObjectOf
 * and replace an object template by a new copy. What differs between the public forms is who ends
 * up with the load's reference: the caller, a bound owner, the copy itself, or nobody after a
 * failure. Init must finish before settings records can be read from bundles. The scene, variant,
 * manifest and update calls are mostly handed straight on to the managers below.
 */
#include "resources/facade/ResourceMgr.h"

#include "content/manifest/BundleManifestDownloader.h"
#include "core/log/D.h"
#include "core/settings/SerializedUtils.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "resources/assets/InstantiateMgr.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"

namespace KVN {

using namespace ResourceManagement;
using Engine::Object;
using Engine::Ref;
using Engine::SceneObject;
using Engine::Texture;

namespace {

// False from the start of Init until its last step, so a run of Init that fails leaves it false.
// SetInitialized can overwrite it at any time.
bool s_Initialized = false;

// Installed by Init as the loader of the settings service. A path that does not exist is answered
// with null before any load starts, so there is no reference to give back.
Ref<Engine::DataAsset> LoadSettingsRecord(const std::string& path) {
    if (!ResourceMgr::Exists(path, false)) {
        return nullptr;
    }
    // Reloading a record destroys it, and its handle lingers until the next sweep.
    if (const AssetPtr handle = AssetManager::FindAsset(path)) {
        handle->ReloadIfDestroyed();
    }
    // A record that failed with its bundle, refused or being fetched again, keeps no failed handle: once the bundle is
    // back, the next load finds it.
    const auto record = ResourceMgr::TryLoadResource<Engine::DataAsset>(path);
    // The record is its own owner: the reference that the load took is released after the record
    // itself is gone, and nobody has to call Unload for it.
    ResourceMgr::BindAsset(record, path);
    return record;
}

/// The handle's object as that type, or null. A sprite stands in for its texture.
Ref<Object> ObjectOf(const Asset& handle, const Reflect::Type& type) {
    Object* object = handle.asset();
    if (!object) {
        return nullptr;
    }
    // The test uses the object's dynamic type, so asking for a base class also finds an object of
    // a derived one. A class that is not registered has no entry here and falls through to the
    // sprite case.
    if (const Reflect::Type* actual = Reflect::Find(typeid(*object)); actual && actual->IsA(type)) {
        return object;
    }
    // Holds only when exactly Texture was asked for. A path whose main object is a Sprite, loaded
    // as Texture, fails the IsA test above and is answered here with the sprite's texture; loaded
    // as Material, it gives null.
    if (const auto sprite = handle.asset().As<Engine::Sprite>(); sprite && type.Info() == typeid(Texture)) {
        return sprite->GetTexture();
    }
    return nullptr;
}

/// Null, with an error that names `typeName`, for an empty path.
AssetPtr BeginLoad(std::string_view path, const Reflect::Type& type, std::string_view typeName) {
    if (path.empty()) {
        D::Error("Failed to load {0}, empty asset path", typeName);
        return nullptr;
    }
    // Asynchronous, without an early return on a cache hit and without a callback: the callers
    // learn of the end by awaiting the handle instead.
    return AssetManager::LoadAsset(path, type, nullptr, true, false);
}

/// With `giveBack`, a load that finds nothing lets go of the reference that it took for its caller.
Ref<Object> LoadNow(std::string_view path, const Reflect::Type& type, bool giveBack) {
    if (path.empty()) {
        D::Error("Failed to load T, empty path");
        return nullptr;
    }
    const AssetPtr handle = AssetManager::LoadAsset(path, type);
    const Ref<Object> object = ObjectOf(*handle, type);
    // An object of the wrong type counts as a failure too, and its reference is given back just
    // like that of a missing one.
    if (!object) {
        if (giveBack) {
            AssetManager::Unload(handle);
        }
        return nullptr;
    }
    // Callers may change or destroy what they get, so a template is never handed out itself. The
    // copy is made within this call, with no framing.
    return object.As<SceneObject>() ? Engine::Instantiate(object) : object;
}

// The common end of the asynchronous loads. The handle and the callback are taken by value because
// the coroutine outlives the call that started it; `type` is only a reference and must outlive the
// load.
Base::Task<Ref<Object>> WaitForAssetLoadedImpl(const Reflect::Type& type, AssetPtr handle,
                                               ResourceMgr::Callback<Object> onLoaded, bool framing,
                                               bool giveBack = false) {
    co_await handle->AsTask();
    const Ref<Object> object = ObjectOf(*handle, type);
    // Comes before the callback, so that a callback that hears of the failure and loads the path
    // again does not find the failed load's reference still held.
    if (!object && giveBack) {
        AssetManager::Unload(handle);
    }
    if (const auto objectTemplate = object.As<SceneObject>()) {
        // The callback goes along with the template, and this return keeps it from being called a
        // second time below.
        co_return co_await InstantiateMgr::I().Add(objectTemplate, std::move(onLoaded), framing, 0);
    }
    // Also reached with a null object, which is how `onLoaded` hears of a failure.
    if (onLoaded) {
        onLoaded(object);
    }
    co_return object;
}

/// RunOnceRefetched, for as long as `wanted` holds.
Base::Task<bool> RunWhenBack(std::vector<std::string> assetPaths, std::function<bool()> again,
                             std::function<bool()> wanted, Base::CancellationToken cancel) {
    // Suppose the assets lie in bundles A and B, and A is being fetched. Once A is back, `again`
    // runs; if it answers false because B has turned out damaged and is now being fetched, the
    // loop waits for B and runs `again` a second time. If it answers false with nothing being
    // fetched, the loop ends.
    while (ResourceMgr::RefetchingFor(assetPaths)) {
        do {
            if (!wanted()) {
                co_return false;
            }
            co_await Engine::NextFrame(cancel);
        } while (ResourceMgr::RefetchingFor(assetPaths));
        // Asked once more after the last wait, since the owner may have gone during that very
        // frame and `again` must not run for it.
        if (!wanted()) {
            co_return false;
        }
        if (again()) {
            co_return true;
        }
        // A read may have found another copy damaged, which is on its way now.
    }
    // Reached without a single call of `again` when nothing was being fetched at the start.
    co_return false;
}

// A task that fails throws out of the await, so `onComplete` runs only after success.
Base::Task<> CallAfter(Base::Task<> task, std::function<void()> onComplete) {
    co_await task;
    if (onComplete) {
        onComplete();
    }
}

} // namespace

// The order matters: the settings loader asks AssetManager whether a path exists, so it is
// installed only once AssetManager is initialized, and the flag is raised last.
Base::Task<> ResourceMgr::Init() {
    s_Initialized = false;
    co_await AssetManager::Initialize();
    Settings::SerializedUtils::SerializedLoader = &LoadSettingsRecord;
    s_Initialized = true;
}

bool ResourceMgr::Initialized() noexcept {
    return s_Initialized;
}

// Sets the flag and nothing else; it neither initializes AssetManager nor installs the settings
// loader.
void ResourceMgr::SetInitialized(bool initialized) noexcept {
    s_Initialized = initialized;
}

bool ResourceMgr::CaseSensitive() {
    return ResourceSettings::Current().assetPathCaseSensitive;
}

bool ResourceMgr::Exists(std::string_view assetPath, bool localExist) {
    return !assetPath.empty() && AssetManager::Exists(assetPath, localExist);
}

// After a failure the reference stays taken, and the caller still has to release it by path.
// TryLoadResource differs only in giving it back.
Ref<Object> ResourceMgr::LoadResource(std::string_view path, const Reflect::Type& type) {
    return LoadNow(path, type, false);
}

Ref<Object> ResourceMgr::TryLoadResource(std::string_view path, const Reflect::Type& type) {
    return LoadNow(path, type, true);
}

// Built on TryLoadResource, so after a failure the reference is already gone and there is nothing
// to bind. On success the binding takes over the one reference of this load.
Ref<Object> ResourceMgr::Load(const AssetOwner& owner, std::string_view path, const Reflect::Type& type) {
    const Ref<Object> object = TryLoadResource(path, type);
    if (object) {
        BindAsset(owner, path);
    }
    return object;
}

Base::Task<Ref<Object>> ResourceMgr::LoadResourceAsync(std::string_view path, const Reflect::Type& type, bool framing) {
    const AssetPtr handle = BeginLoad(path, type, type.FullName());
    return handle ? WaitForAssetLoadedImpl(type, handle, nullptr, framing) : Base::Task<Ref<Object>>();
}

AssetPtr ResourceMgr::LoadResourceAsync(std::string_view path, const Reflect::Type& type, Callback<Object> onOver,
                                        bool framing) {
    AssetPtr handle = BeginLoad(path, type, type.FullName());
    if (handle) {
        WaitForAssetLoadedImpl(type, handle, std::move(onOver), framing).Forget();
    }
    return handle;
}

Base::Task<Ref<Object>> ResourceMgr::TryLoadResourceAsync(std::string_view path, const Reflect::Type& type,
                                                          bool framing) {
    const AssetPtr handle = BeginLoad(path, type, type.FullName());
    return handle ? WaitForAssetLoadedImpl(type, handle, nullptr, framing, true) : Base::Task<Ref<Object>>();
}

AssetPtr ResourceMgr::TryLoadResourceAsync(std::string_view path, const Reflect::Type& type, Callback<Object> onOver,
                                           bool framing) {
    AssetPtr handle = BeginLoad(path, type, type.FullName());
    if (handle) {
        WaitForAssetLoadedImpl(type, handle, std::move(onOver), framing, true).Forget();
    }
    return handle;
}

AssetPtr ResourceMgr::LoadAsync(AssetOwner owner, std::string_view path, const Reflect::Type& type,
                                Callback<Object> onOver) {
    AssetPtr handle = BeginLoad(path, type, type.FullName());
    if (handle) {
        // Bound at once, so that an owner that goes before the load ends lets go of it.
        BindAsset(owner, handle);
        // The path is copied into a string because the view may not outlive this call, while the
        // load does. The owner is moved only here, after the binding above has used it.
        WaitForAssetLoaded(type, std::string(path), handle, std::move(onOver), true, true, std::move(owner)).Forget();
    }
    return handle;
}

Base::Task<Ref<Object>> ResourceMgr::WaitForAssetLoaded(const Reflect::Type& type, std::string assetPath,
                                                        AssetPtr handle, Callback<Object> onLoaded, bool framing,
                                                        bool alwaysInvoke, AssetOwner boundTo) {
    // Awaits the load here first, so that a failed handle is taken back from its owner before
    // `onLoaded` runs; the wait below then finds the same load already ended. That wait is not
    // asked to give the reference back as well, which would release it twice.
    if (boundTo) {
        co_await handle->AsTask();
        GiveBackIfFailed(boundTo, handle);
    }
    if (alwaysInvoke) {
        co_return co_await WaitForAssetLoadedImpl(type, handle, std::move(onLoaded), framing);
    }
    // The callback is held back from the wait, so that a failure is logged here instead of
    // reaching it as null.
    const Ref<Object> object = co_await WaitForAssetLoadedImpl(type, handle, nullptr, framing);
    if (!object) {
        D::Error("Failed to load {0}: {1}", type.FullName(), assetPath);
    } else if (onLoaded) {
        onLoaded(object);
    }
    co_return object;
}

// Answers with the first match in the order of the paths, and with nothing for an empty list.
std::optional<std::string> ResourceMgr::RefetchingFor(const std::vector<std::string>& assetPaths) {
    for (const std::string& path : assetPaths) {
        if (std::optional<std::string> bundle = Bundle::RefetchingFor(path)) {
            return bundle;
        }
    }
    return std::nullopt;
}

// The wait has no condition of its own, so only `cancel` can end it early.
Base::Task<bool> ResourceMgr::RunOnceRefetched(std::vector<std::string> assetPaths, std::function<bool()> again,
                                               Base::CancellationToken cancel) {
    return RunWhenBack(std::move(assetPaths), std::move(again), [] { return true; }, cancel);
}

// The owner is tested before each frame's wait and again before `again` runs, which takes the
// place of a cancellation token.
Base::Task<bool> ResourceMgr::RunOnceRefetched(AssetOwner owner, std::vector<std::string> assetPaths,
                                               std::function<bool()> again) {
    return RunWhenBack(std::move(assetPaths), std::move(again), [owner = std::move(owner)] { return bool(owner); }, {});
}

Ref<Texture> ResourceMgr::LoadTexture(const AssetOwner& owner, std::string_view assetPath) {
    return Load<Texture>(owner, assetPath);
}

Ref<Texture> ResourceMgr::LoadTexture(std::string_view assetPath) {
    return LoadResource<Texture>(assetPath);
}

Base::Task<Ref<Texture>> ResourceMgr::LoadTextureAsync(std::string_view assetPath) {
    return LoadResourceAsync<Texture>(assetPath, true);
}

Ref<Engine::Material> ResourceMgr::LoadMaterial(std::string_view assetPath) {
    return LoadResource<Engine::Material>(assetPath);
}

// Each call takes one reference and makes one copy that owns it: after three calls for a path,
// three references are held, and each goes with its own copy.
Ref<SceneObject> ResourceMgr::LoadGameObject(std::string_view assetPath) {
    const auto copy = TryLoadResource<SceneObject>(assetPath);
    BindAsset(copy, assetPath);
    return copy;
}

AssetPtr ResourceMgr::LoadGameObjectAsync(std::string assetPath, GameObjectCallback onOver, bool framing) {
    const Reflect::Type& type = Reflect::TypeOf<SceneObject>();
    // Must come before the lambda below, which moves `assetPath` away.
    AssetPtr handle = BeginLoad(assetPath, type, type.Name());
    if (!handle) {
        return nullptr;
    }
    // Binds before calling `onOver`, so the copy already owns its reference whatever the callback
    // does with it. After a failure `onOver` still gets the path, with a null object.
    auto adopt = [assetPath = std::move(assetPath), onOver = std::move(onOver)](Ref<Object> copy) {
        BindAsset(copy, assetPath);
        if (onOver) {
            onOver(assetPath, copy.As<SceneObject>());
        }
    };
    WaitForAssetLoadedImpl(type, handle, std::move(adopt), framing, true).Forget();
    return handle;
}

// The path is taken by value because it is needed again after the await, when the caller's string
// may be gone.
Base::Task<Ref<SceneObject>> ResourceMgr::LoadGameObjectAsync(std::string assetPath, bool framing) {
    const Ref<SceneObject> copy = co_await TryLoadResourceAsync<SceneObject>(assetPath, framing);
    BindAsset(copy, assetPath);
    co_return copy;
}

Base::Task<> ResourceMgr::LoadSceneAsync(std::string path, Engine::SceneLoadMode mode) {
    return AssetManager::LoadSceneAsync(std::move(path), mode);
}

void ResourceMgr::LoadSceneAsync(std::string path, Engine::SceneLoadMode mode, std::function<void()> onComplete) {
    CallAfter(LoadSceneAsync(std::move(path), mode), std::move(onComplete)).Forget();
}

void ResourceMgr::UnloadScene(std::string path) {
    AssetManager::UnloadScene(std::move(path));
}

Base::Task<> ResourceMgr::UnloadSceneAsync(std::string path) {
    return AssetManager::UnloadSceneAsync(std::move(path));
}

// Null and already destroyed objects are ignored, so a second call for the same object does
// nothing.
void ResourceMgr::Unload(SceneObject* obj) {
    if (obj && obj->IsAlive()) {
        obj->SetActive(false);
        Engine::Destroy(obj);
    }
}

// Unlike the form without a delay, this does not deactivate the object first.
void ResourceMgr::Unload(SceneObject* obj, float delayTime) {
    Engine::Destroy(obj, delayTime);
}

void ResourceMgr::Unload(std::string_view assetName) {
    AssetManager::Unload(assetName);
}

// Accepts any object, and leaves alone what is not a material or has no shader whose name could be
// looked up.
void ResourceMgr::FixAssetInEditor(Object* asset) {
    if (const auto material = Ref(asset).As<Engine::Material>(); material && material->GetShader()) {
        material->SetShader(Engine::Shader::Find(material->GetShader()->Name()));
    }
}

// Setting the same value again raises no event. The new root is stored before the event, so
// handlers that read RootPath already see it.
void ResourceMgr::SetRootPath(const std::string& value) {
    if (value == RootPath()) {
        return;
    }
    Engine::Log::Info("Set resource root path: " + value);
    AssetManager::SetAssetRootPath(value);
    RootPathChanged.Raise(value);
}

const std::string& ResourceMgr::UsingVariant() {
    return BundleManager::UsingVariant();
}

void ResourceMgr::SetUsingVariant(std::string variant) {
    BundleManager::SetUsingVariant(std::move(variant));
}

Base::Task<> ResourceMgr::PullManifest(std::vector<UpdateType> updateTypes) {
    return AssetManager::PullManifest(std::move(updateTypes));
}

Base::Task<> ResourceMgr::UpdateChanges(UpdateProgressCallback onDownloading, UpdateFinishedCallback onFinished,
                                        UpdateErrorCallback error, Base::CancellationToken cancel) {
    return AssetManager::UpdateChanges(std::move(onDownloading), std::move(onFinished), std::move(error), cancel);
}

void ResourceMgr::Refresh() {
    BundleManifestDownloader::Dispose();
}

// The event carries the size unsigned, so `size` must not be negative: -1 would arrive as
// 18446744073709551615.
void ResourceMgr::TraceAssetDownload(const std::string& url, float speed, int64_t size) {
    AssetDownloaded.Raise(url, speed, static_cast<uint64_t>(size));
}

void ResourceMgr::Trace(const std::string& name, const std::string& message, bool stackTrace) {
    TraceEvent.Raise(name, message, stackTrace);
}

} // namespace KVN
