#pragma once

#include "base/Event.h"
#include "base/async/Cancellation.h"
#include "base/reflect/Type.h"
#include "content/manifest/Address.h"
#include "content/manifest/BundleSource.h"
#include "platform/engine/assets/SceneLoader.h"
#include "resources/assets/Asset.h"
#include "resources/bundles/UpdateCallbacks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class SceneObject;
}

namespace KVN::ResourceManagement {

/// Turns asset paths and addresses into handles, and owns the table of those. Main thread only.
class AssetManager {
public:
    using AssetTable = IgnoreCaseMap<AssetPtr>;
    using LoadedCallback = std::function<void(const AssetPtr&)>;
    /// `local` is 1 when the asset's bundle is on the device, else 0.
    using LoadHook = std::function<void(const std::string& path, const Reflect::Type& type, bool async, int32_t local)>;
    using LoadedHook = Base::Event<const std::string&>;

    /// Raised after a pull has been merged.
    static inline Base::Event<const std::vector<UpdateType>&> ManifestPulled;
    /// Called before each new handle is made, and with the asset path whenever a load completes.
    static inline LoadHook GenericLoad;
    static inline LoadedHook GenericOnLoaded;

    static Base::Task<> Initialize();
    /// Empties the table without disposing the handles.
    static void DeInitialize();

    /// The CDN root: the one set, or else that of the resource settings.
    [[nodiscard]] static std::string AssetRootPath();
    static void SetAssetRootPath(std::string path);

    [[nodiscard]] static int AssetCount();
    [[nodiscard]] static int UnusedAssetCount();
    /// Any load or sweep invalidates its iterators.
    [[nodiscard]] static const AssetTable& AllAssets();

    /// Never null; one reference is the caller's. `onLoaded` runs before the return when the handle is done by then.
    static AssetPtr LoadAsset(std::string_view path, const Reflect::Type& type, LoadedCallback onLoaded = {},
                              bool asyncMode = false, bool returnOnCacheHit = true);
    template <class T>
    static AssetPtr LoadAsset(std::string_view path, LoadedCallback onLoaded = {}, bool asyncMode = false,
                              bool returnOnCacheHit = true) {
        return LoadAsset(path, Reflect::TypeOf<T>(), std::move(onLoaded), asyncMode, returnOnCacheHit);
    }
    /// Takes no reference; null when there is no such handle.
    [[nodiscard]] static AssetPtr FindAsset(std::string_view assetName);
    /// With `localExist`, the bundle must also be in the package or the cache.
    [[nodiscard]] static bool Exists(std::string_view path, bool localExist = false);

    /// Release one reference.
    static void Unload(const AssetPtr& asset);
    static void Unload(std::string_view assetName);
    /// These dispose handles whatever their references.
    static void UnloadAll();
    static void RemoveBundleAssets(std::string_view bundleName);
    /// Releases what dead owners held and sweeps handles and bundles, now.
    static void Collect();

    /// Looks up again, by name, the shaders of the renderers on the object and its active descendants.
    static void FixShader(Engine::SceneObject* go);

    /// The scene keeps one reference until it is unloaded here. A scene that cannot load fails the task.
    static Base::Task<> LoadSceneAsync(std::string path, Engine::SceneLoadMode mode);
    static void UnloadScene(std::string scenePath);
    static Base::Task<> UnloadSceneAsync(std::string scenePath);

    static Base::Task<> UsePackageManifest();
    static Base::Task<> PullManifest(std::vector<UpdateType> updateTypes);
    [[nodiscard]] static int64_t GetChangedSize();
    /// Downloads the bundles that the sources updated at the logo lack, then saves the source list for the next start.
    /// Once cancelled, as when the boot that asked for it has ended, it stops at the next step and keeps nothing more.
    static Base::Task<> UpdateChanges(UpdateProgressCallback onDownloading = {}, UpdateFinishedCallback onFinished = {},
                                      UpdateErrorCallback error = {}, Base::CancellationToken cancel = {});

private:
    friend class AssetMgrProxy;

    static void RemoveDisposedAssets();
};

} // namespace KVN::ResourceManagement
