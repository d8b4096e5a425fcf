#pragma once

#include "base/async/Cancellation.h"
#include "core/assets/TextAssetEx.h"
#include "resources/assets/AssetManager.h"
#include "resources/facade/AssetOwner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Image;
class Material;
class SceneObject;
class Sprite;
class Texture;
} // namespace Engine

namespace KVN {

class WebAsset;
class WebAssetText;
class WebAssetTexture;

namespace ResourceManagement {
enum class AssetType : int32_t { LocalAsset = 0, LocalBundle = 1, RemoteBundle = 2 };
struct BundleData;
} // namespace ResourceManagement

/// Loads assets by path or address. Main thread only.
///
/// Every load takes one reference. The forms with an owner tie it to that owner, and it is released some seconds after
/// the owner goes; a load that fails gives it back instead. After the others, call BindAsset or Unload. A bad path is
/// logged and answered with null. An object template is answered with a new copy, and `framing` lets that copy wait for
/// a frame with time to spare.
class ResourceMgr {
public:
    using AssetPtr = ResourceManagement::AssetPtr;
    using AssetManager = ResourceManagement::AssetManager;
    template <class T>
    using Callback = std::function<void(Engine::Ref<T>)>;
    using GameObjectCallback = std::function<void(const std::string& assetPath, Engine::Ref<Engine::SceneObject>)>;

    // Start-up and state.

    /// Reads the manifests, then lets the settings service load from bundles.
    static Base::Task<> Init();
    [[nodiscard]] static bool Initialized() noexcept;
    static void SetInitialized(bool initialized) noexcept;
    /// There is one mode; setting another changes nothing.
    [[nodiscard]] static ResourceManagement::AssetType LoadType() noexcept {
        return ResourceManagement::AssetType::RemoteBundle;
    }
    static void SetLoadType(ResourceManagement::AssetType) noexcept {}
    [[nodiscard]] static bool CaseSensitive();
    /// With `localExist`, the bundle must also be in the package or the cache.
    [[nodiscard]] static bool Exists(std::string_view assetPath, bool localExist = false);

    [[nodiscard]] static int AssetCount() { return AssetManager::AssetCount(); }
    [[nodiscard]] static int UnusedAssetCount() { return AssetManager::UnusedAssetCount(); }
    [[nodiscard]] static const AssetManager::AssetTable& AllAssets() { return AssetManager::AllAssets(); }
    static void Collect() { AssetManager::Collect(); }

    static inline AssetManager::LoadHook& GenericLoad = AssetManager::GenericLoad;
    static inline AssetManager::LoadedHook& GenericOnLoaded = AssetManager::GenericOnLoaded;
    /// Called first in the resource system's work of each frame.
    static inline std::function<void()> OnUpdate;

    // Loads. T is a registered class.

    template <class T>
    static AssetPtr LoadAsset(std::string_view path, AssetManager::LoadedCallback onLoaded = {}, bool asyncMode = false,
                              bool returnOnCacheHit = true) {
        return AssetManager::LoadAsset<T>(path, std::move(onLoaded), asyncMode, returnOnCacheHit);
    }
    template <class T>
    static Engine::Ref<T> LoadResource(std::string_view path) {
        return LoadResource(path, Reflect::TypeOf<T>()).template As<T>();
    }
    static Engine::Ref<Engine::Object> LoadResource(std::string_view path, const Reflect::Type& type);
    /// Binds to `owner` only what was found, and a failure gives its reference back: a failed handle held for the owner
    /// would answer every later load of the path with the same failure, even once its bundle is whole again.
    template <class T>
    static Engine::Ref<T> Load(const AssetOwner& owner, std::string_view path) {
        return Load(owner, path, Reflect::TypeOf<T>()).template As<T>();
    }
    static Engine::Ref<Engine::Object> Load(const AssetOwner& owner, std::string_view path, const Reflect::Type& type);

    template <class T>
    static Base::Task<Engine::Ref<T>> LoadResourceAsync(std::string_view path, bool framing = true) {
        return Typed<T>(LoadResourceAsync(path, Reflect::TypeOf<T>(), framing));
    }
    static Base::Task<Engine::Ref<Engine::Object>> LoadResourceAsync(std::string_view path, const Reflect::Type& type,
                                                                     bool framing);
    /// `onOver` gets null after a failure. For an empty path it is not called, and there is no handle.
    template <class T>
    static AssetPtr LoadResourceAsync(std::string_view path, Callback<T> onOver, bool framing) {
        return LoadResourceAsync(path, Reflect::TypeOf<T>(), Untyped(std::move(onOver)), framing);
    }
    static AssetPtr LoadResourceAsync(std::string_view path, const Reflect::Type& type, Callback<Engine::Object> onOver,
                                      bool framing);
    /// The handle is bound to `owner` at once, and the binding taken back should the load fail, before `onOver` hears
    /// of it. `onOver` is called even when the owner has gone by then.
    template <class T>
    static AssetPtr LoadAsync(AssetOwner owner, std::string_view path, Callback<T> onOver = {}) {
        return LoadAsync(std::move(owner), path, Reflect::TypeOf<T>(), Untyped(std::move(onOver)));
    }
    static AssetPtr LoadAsync(AssetOwner owner, std::string_view path, const Reflect::Type& type,
                              Callback<Engine::Object> onOver);

    // Loads for a caller that keeps what it gets. A failure gives its reference back at once: a failed handle held
    // would answer every later load of the path with the same failure, even once its bundle is whole again.

    template <class T>
    static Engine::Ref<T> TryLoadResource(std::string_view path) {
        return TryLoadResource(path, Reflect::TypeOf<T>()).template As<T>();
    }
    static Engine::Ref<Engine::Object> TryLoadResource(std::string_view path, const Reflect::Type& type);
    template <class T>
    static Base::Task<Engine::Ref<T>> TryLoadResourceAsync(std::string_view path, bool framing = true) {
        return Typed<T>(TryLoadResourceAsync(path, Reflect::TypeOf<T>(), framing));
    }
    static Base::Task<Engine::Ref<Engine::Object>> TryLoadResourceAsync(std::string_view path,
                                                                        const Reflect::Type& type, bool framing);
    /// `onOver` gets null after a failure. For an empty path it is not called, and there is no handle.
    template <class T>
    static AssetPtr TryLoadResourceAsync(std::string_view path, Callback<T> onOver, bool framing) {
        return TryLoadResourceAsync(path, Reflect::TypeOf<T>(), Untyped(std::move(onOver)), framing);
    }
    static AssetPtr TryLoadResourceAsync(std::string_view path, const Reflect::Type& type,
                                         Callback<Engine::Object> onOver, bool framing);

    // Copies found damaged. A synchronous read whose bundle's cached copy is being fetched again fails at once, rather
    // than hold the frame for the CDN; these let its caller read again once the copy is back.

    /// A bundle behind one of those assets whose copy is being fetched again, if there is one.
    [[nodiscard]] static std::optional<std::string> RefetchingFor(const std::vector<std::string>& assetPaths);
    /// Waits until no bundle behind those assets is being fetched again, then runs `again`, and does so once more
    /// while it answers false and another of them is being fetched again by then. Answers whether `again` succeeded:
    /// false at once when none is being fetched again, and false when a fetch failed, which tells the player itself.
    /// Cancelling `cancel` fails the task.
    static Base::Task<bool> RunOnceRefetched(std::vector<std::string> assetPaths, std::function<bool()> again,
                                             Base::CancellationToken cancel = {});
    /// The same for a read on behalf of `owner`, such as an image that shows what it reads: `again` runs only while
    /// the owner lives, and the wait ends, answering false, once the owner is gone.
    static Base::Task<bool> RunOnceRefetched(AssetOwner owner, std::vector<std::string> assetPaths,
                                             std::function<bool()> again);

    static Engine::Ref<Engine::Texture> LoadTexture(const AssetOwner& owner, std::string_view assetPath);
    static Engine::Ref<Engine::Texture> LoadTexture(std::string_view assetPath);
    static Base::Task<Engine::Ref<Engine::Texture>> LoadTextureAsync(std::string_view assetPath);
    static Engine::Ref<Engine::Material> LoadMaterial(std::string_view assetPath);
    /// The copy owns the reference; a failure gives it back.
    static Engine::Ref<Engine::SceneObject> LoadGameObject(std::string_view assetPath);
    static AssetPtr LoadGameObjectAsync(std::string assetPath, GameObjectCallback onOver, bool framing);
    static Base::Task<Engine::Ref<Engine::SceneObject>> LoadGameObjectAsync(std::string assetPath, bool framing = true);

    /// A scene that cannot load fails the task, and `onComplete` is not called.
    static Base::Task<> LoadSceneAsync(std::string path, Engine::SceneLoadMode mode = Engine::SceneLoadMode::Single);
    static void LoadSceneAsync(std::string path, Engine::SceneLoadMode mode, std::function<void()> onComplete);
    static void UnloadScene(std::string path);
    static Base::Task<> UnloadSceneAsync(std::string path);

    /// These two destroy the object; the first hides it at once.
    static void Unload(Engine::SceneObject* obj);
    static void Unload(Engine::SceneObject* obj, float delayTime);
    /// Releases one reference.
    static void Unload(std::string_view assetName);

    /// Looks up a material's shader again by its name.
    static void FixAssetInEditor(Engine::Object* asset);

    // Sprites. `cacheImmediately` is the asset manager's `returnOnCacheHit`. In any mode, what is already loaded is
    // delivered before the call returns.

    using SheetCallback = std::function<void(const std::string& spritePath, const std::string& subSpriteName,
                                             Engine::Ref<Engine::Sprite>)>;

    /// Plain white.
    [[nodiscard]] static Engine::Ref<Engine::Sprite> DefaultSprite();
    /// A packed sprite comes from its atlas, and a missing one is DefaultSprite.
    static Engine::Ref<Engine::Sprite> LoadSprite(std::string_view assetPath);
    static Engine::Ref<Engine::Sprite> LoadSprite(const AssetOwner& owner, std::string_view assetPath);
    /// A failure is logged, and `callback` does not hear of it.
    static void LoadSprite(std::string_view assetPath, Callback<Engine::Sprite> callback, bool asyncMode,
                           bool cacheImmediately);
    static void LoadSprite(const AssetOwner& owner, std::string_view assetPath, Callback<Engine::Sprite> callback,
                           bool asyncMode, bool cacheImmediately);
    /// Of several loads into one image the last asked for wins, whichever finishes first.
    static void LoadImage(Engine::Ref<Engine::Image> image, std::string_view assetPath, bool asyncMode,
                          bool cacheImmediately);
    static void LoadImage(const AssetOwner& owner, Engine::Ref<Engine::Image> image, std::string_view assetPath,
                          bool asyncMode, bool cacheImmediately);
    /// Null when the sheet or the sprite is missing.
    static Engine::Ref<Engine::Sprite> LoadSpriteFromSpriteSheet(std::string_view spritePath,
                                                                 std::string_view subSpriteName);
    static Engine::Ref<Engine::Sprite> LoadSpriteFromSpriteSheet(const AssetOwner& owner, std::string_view spritePath,
                                                                 std::string_view subSpriteName);
    static AssetPtr LoadSpriteFromSpriteSheetAsync(const std::string& spritePath, std::string subSpriteName,
                                                   SheetCallback onOver);
    static AssetPtr LoadSpriteFromSpriteSheetAsync(const AssetOwner& owner, const std::string& spritePath,
                                                   std::string subSpriteName, SheetCallback onOver);
    static Base::Task<Engine::Ref<Engine::Sprite>> LoadSpriteFromSpriteSheetAsync(std::string spritePath,
                                                                                  std::string subSpriteName);

    // Text assets. A failure is logged and answered with null or with nothing.

    /// Reads the asset's bytes in place and carries the load's reference: close or drop it on the main thread.
    using TextStream = std::unique_ptr<Misc::TextAssetExStream>;

    [[nodiscard]] static TextStream LoadTextUnmanagedStream(std::string_view assetPath);
    [[nodiscard]] static std::optional<Base::Bytes> LoadTextBytes(std::string_view assetPath);
    [[nodiscard]] static std::string LoadText(std::string_view assetPath);
    static Base::Task<TextStream> LoadTextUnmanagedStreamAsync(std::string assetPath);
    /// `onLoaded` is not called after a failure.
    static void LoadTextUnmanagedStreamAsync(std::string_view assetPath, std::function<void(TextStream)> onLoaded);
    /// These two read the extracted file if there is one, and otherwise write it. A failure to write is thrown.
    [[nodiscard]] static std::unique_ptr<Base::Stream> LoadTextUnmanagedStreamFromCache(std::string_view assetPath);
    [[nodiscard]] static Base::Bytes LoadTextBytesFromCache(std::string_view assetPath);

    // The extract folder: copies of text assets that can be read without their bundles. An empty `targetPath` stands
    // for the asset's extract path.

    [[nodiscard]] static std::string ExtractDirectory();
    /// {folder}/{path without project root and extension}/{bundle hash}{extension}, or {folder}/{path} for an asset in
    /// no bundle. Throws ArgumentException for what would lie outside the folder.
    [[nodiscard]] static std::string GetExtractPath(std::string_view assetPath);
    /// The same for that version of the asset's bundle, whichever version is in play.
    [[nodiscard]] static std::string GetExtractPath(std::string_view assetPath, std::string_view bundleHash);
    /// Makes room for the file: creates its folder, and deletes it or else the asset's copies of other versions.
    static std::string EnsureExtractPath(std::string_view assetPath, std::string targetPath = {});
    static bool Extract(std::string_view assetPath, std::string targetPath = {}, bool localExistsOnly = false);
    /// With `safe`, a failure to write answers false instead of failing the task.
    static Base::Task<bool> ExtractAsync(std::string assetPath, std::string targetPath, bool safe);
    /// One asset after another; with `isStreamed`, each under its path cut at ".bytes". Answers true at once while
    /// another extraction of the same version of the bundle runs; one of another version does not hold it up.
    static Base::Task<bool> ExtractBundleAsync(std::string bundleName, bool isStreamed, bool safe);
    /// The same for the cached copy of the bundle that the record names, which a download has just brought and which
    /// may not be the version in play: each text asset is read from that very copy, never through the bundle's name,
    /// and written under that version's name; a path cut at ".bytes" that the bundle does not hold is placed, as the
    /// call by name places it, as an asset of no bundle. The copies of the version in play are kept. Without `safe`, a
    /// copy that cannot be loaded fails the task with what its read threw.
    static Base::Task<bool> ExtractBundleAsync(std::shared_ptr<const ResourceManagement::BundleData> record,
                                               bool isStreamed, bool safe);
    /// Whether an extraction of any version of the bundle runs.
    [[nodiscard]] static bool IsExtracting(const std::string& bundleName);
    /// These two mark the version in play.
    static void AddToExtracting(std::string bundleName);
    static void RemoveExtracting(const std::string& bundleName);

    // Files fetched by URL; see WebAssetManager. After a failure the callback gets what the asset held before.

    static std::shared_ptr<WebAsset> LoadWebAssetBytes(const std::string& url, std::string version,
                                                       std::function<void(const Base::Bytes&)> onLoaded);
    static std::shared_ptr<WebAssetTexture> LoadWebTexture(const std::string& url, std::string version,
                                                           Callback<Engine::Texture> onLoad);
    static std::shared_ptr<WebAssetText> LoadWebText(const std::string& url, std::string version,
                                                     std::function<void(const std::string&)> onLoad);

    // Owners. A binding adopts the reference that a load took; it takes none of its own.

    /// Seconds between two passes over the owners.
    static constexpr float UpdateInterval = 5;

    /// With `useScript`, a scene object releases the moment it is destroyed, through a child named "AssetBinding".
    static void BindAsset(const AssetOwner& owner, std::string_view assetName, bool useScript = false);
    static void BindAsset(const AssetOwner& owner, const AssetPtr& asset, bool useScript = false);
    /// False for anything but a scene object.
    static bool BindAssetByScript(Engine::Object* engineObj, const AssetPtr& asset);
    static void BindWeakRefAsset(const std::weak_ptr<const void>& owner, const AssetPtr& asset);
    /// An owner that lasts until DestroyOwner, or null.
    [[nodiscard]] static std::shared_ptr<void> GetOwner(std::string_view name, bool createIfNotExist = true);
    static void DestroyOwner(std::string_view name);
    static void UnloadAssets(const AssetOwner& owner);
    static void UnloadWeakRefAssets(const std::weak_ptr<const void>& wr);

    /// Advances the timer of the passes by one frame, and says whether one is due.
    static bool NeedUpdate();
    static void Update();
    static void UpdateImmediate();
    /// Release what destroyed engine objects held, and what other owners that are gone did.
    static void TraverseAssets();
    static void TraverseWeakRefAssets();

    // Content updates, and the events by which statistics watch them.

    static inline auto& ManifestPulled = AssetManager::ManifestPulled;
    /// URL, average speed in KB/s, bytes.
    static inline Base::Event<const std::string&, float, uint64_t> AssetDownloaded;
    static inline Base::Event<const std::string&> RootPathChanged;
    /// Name, message, and whether the stack is wanted.
    static inline Base::Event<const std::string&, const std::string&, bool> TraceEvent;

    /// The CDN root.
    [[nodiscard]] static std::string RootPath() { return AssetManager::AssetRootPath(); }
    static void SetRootPath(const std::string& value);
    [[nodiscard]] static const std::string& UsingVariant();
    static void SetUsingVariant(std::string variant);
    static Base::Task<> PullManifest(std::vector<ResourceManagement::UpdateType> updateTypes);
    static Base::Task<> UpdateChanges(ResourceManagement::UpdateProgressCallback onDownloading = {},
                                      ResourceManagement::UpdateFinishedCallback onFinished = {},
                                      ResourceManagement::UpdateErrorCallback error = {},
                                      Base::CancellationToken cancel = {});
    /// Forgets the pulled manifests held in memory.
    static void Refresh();
    static void TraceAssetDownload(const std::string& url, float speed, int64_t size);
    static void Trace(const std::string& name, const std::string& message, bool stackTrace = false);

private:
    /// The handle's object, or a copy of it, once it is there. Without `alwaysInvoke` a failure is logged and
    /// `onLoaded` does not hear of it. A handle bound to `boundTo` whose load fails is first taken back from it.
    template <class T>
    static Base::Task<Engine::Ref<T>> WaitForAssetLoaded(std::string assetPath, AssetPtr handle, Callback<T> onLoaded,
                                                         bool framing, bool alwaysInvoke, AssetOwner boundTo = {}) {
        return Typed<T>(WaitForAssetLoaded(Reflect::TypeOf<T>(), std::move(assetPath), std::move(handle),
                                           Untyped(std::move(onLoaded)), framing, alwaysInvoke, std::move(boundTo)));
    }
    static Base::Task<Engine::Ref<Engine::Object>> WaitForAssetLoaded(const Reflect::Type& type, std::string assetPath,
                                                                      AssetPtr handle,
                                                                      Callback<Engine::Object> onLoaded, bool framing,
                                                                      bool alwaysInvoke, AssetOwner boundTo = {});
    /// Once a load has ended: a handle that `owner` holds and that failed to load is let go of, so that the next load
    /// of its path is made anew once its bundle is back. What the owner let go of already is left alone.
    static void GiveBackIfFailed(const AssetOwner& owner, const AssetPtr& handle);

    template <class T>
    static Callback<Engine::Object> Untyped(Callback<T> callback) {
        if (!callback) {
            return nullptr;
        }
        return [callback = std::move(callback)](Engine::Ref<Engine::Object> object) { callback(object.As<T>()); };
    }
    template <class T>
    static Base::Task<Engine::Ref<T>> Typed(Base::Task<Engine::Ref<Engine::Object>> load) {
        co_return (co_await load).template As<T>();
    }
};

} // namespace KVN
