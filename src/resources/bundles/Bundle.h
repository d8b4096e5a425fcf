#pragma once

#include "base/Event.h"
#include "base/async/Cancellation.h"
#include "base/async/Task.h"
#include "base/async/YieldObject.h"
#include "content/download/RetrieveResult.h"
#include "platform/engine/assets/AssetBundle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

/// One loaded bundle, made by BundleManager. This base blocks while it loads from the cache, downloading first if it
/// must. Failures are not thrown: they show in `error`. Main thread only.
class Bundle : public Base::IYieldObject {
public:
    /// Raised with the bundle's name when it fails for good: its copy can be neither read nor fetched again, a
    /// packaged copy cannot be read, or a dependency's cannot. Every kind of load (layouts, tables, templates,
    /// shaders, textures, audio, scenes) ends here, so one listener hears them all; an asset that a sound bundle does
    /// not hold raises nothing. A load that fails while its bundle is fetched again in the background raises
    /// nothing: that fetch raises it if it fails.
    static inline Base::Event<const std::string&> Unavailable;

    /// Ends once no copy of that bundle is being fetched again in the background, as a load that found its copy
    /// damaged leaves it, or once `cancel` is; whether a copy is then cached says how the fetch went.
    static Base::Task<> Refetched(std::string name, Base::CancellationToken cancel = {});
    /// Whether a copy of that bundle is being fetched again in the background, failing its synchronous loads.
    [[nodiscard]] static bool IsRefetching(const std::string& name);
    /// The bundle that holds that asset, or one that it depends on, if a copy of it is being fetched again: until it
    /// is back, a synchronous read of the asset fails at once rather than hold the frame for the CDN.
    [[nodiscard]] static std::optional<std::string> RefetchingFor(std::string_view assetPath);
    /// Whether any is, so that whether the player is told of a lost bundle is not yet known.
    [[nodiscard]] static bool AnyRefetching();
    /// Why that bundle was last raised as Unavailable: DiskFull or IOException when the device refused its copy, which
    /// the player frees room for or is told of apart from the network; Unknown otherwise, or if it never was.
    [[nodiscard]] static ResourceManagement::ErrorCode WhyLost(const std::string& name);
    /// The same for the first bundle that holds that asset, or one that it depends on, and is neither packaged nor
    /// cached.
    [[nodiscard]] static ResourceManagement::ErrorCode WhyLostFor(std::string_view assetPath);

    /// Set by the mark pass and cleared by the sweep, which goes by this and not by `references`.
    bool markAlive = false;

    [[nodiscard]] const std::string& name() const noexcept { return m_Name; }
    [[nodiscard]] int32_t references() const noexcept { return m_References; }
    /// Empty while healthy.
    [[nodiscard]] const std::string& error() const noexcept { return m_Error; }
    /// All that the manifest lists, and those of them that this bundle loaded itself.
    [[nodiscard]] const std::vector<std::string>& dependencyNames() const noexcept { return m_DependencyNames; }
    [[nodiscard]] const std::vector<std::shared_ptr<Bundle>>& dependencies() const noexcept { return m_Dependencies; }

    [[nodiscard]] virtual bool isDone() { return true; }
    [[nodiscard]] bool IsDone() final { return isDone(); }
    [[nodiscard]] virtual float progress() const { return 1; }
    [[nodiscard]] virtual Engine::Ref<Engine::AssetBundle> assetBundle() { return m_AssetBundle; }
    virtual void WaitForComplete() {}

    /// Null for a failed bundle or one of scenes; a missing asset is also logged.
    [[nodiscard]] Engine::Ref<Engine::Object> LoadAsset(std::string_view assetName, const Reflect::Type* assetType);
    template <class T>
    [[nodiscard]] Engine::Ref<T> LoadAsset(std::string_view assetName) {
        const auto bundle = HealthyBundle();
        return bundle ? bundle->template LoadAsset<T>(assetName) : nullptr;
    }
    [[nodiscard]] std::shared_ptr<Engine::AssetRequest> LoadAssetAsync(std::string assetName,
                                                                       const Reflect::Type* assetType);

    void Load() noexcept { ++m_References; }
    void Unload();
    /// Marks this bundle and its loaded dependencies.
    void GCMark();
    /// Also releases the dependencies. Taking it out of the manager's table is left to the caller.
    void Dispose(bool unloadAllLoadedObjects);
    void DisposeSelf(bool unloadAllLoadedObjects);

    /// Says that the bundle holds no asset of that name, asking to check its letter case and path; for an asset that
    /// it holds but that failed to load, whose loader has said why, it says nothing.
    void ReportMissingAsset(std::string_view assetName);

protected:
    friend class BundleManager;

    explicit Bundle(std::string bundleName);

    virtual void Initialize();
    virtual void OnDispose(bool unloadAllLoadedObjects) { DisposeSelf(unloadAllLoadedObjects); }
    /// What this bundle's own load has produced, whatever has become of its dependencies.
    [[nodiscard]] virtual Engine::Ref<Engine::AssetBundle> OwnBundle() { return m_AssetBundle; }

    /// Ends a blocking load.
    void FinishLoad(Engine::Ref<Engine::AssetBundle> loaded, ErrorCode cause = ErrorCode::Unknown);
    void LoadDependencies(bool async);
    /// Records why the bundle failed and raises Unavailable.
    void Fail(std::string reason, ErrorCode cause = ErrorCode::Unknown);

    std::string m_Error;
    Engine::Ref<Engine::AssetBundle> m_AssetBundle;

private:
    [[nodiscard]] Engine::Ref<Engine::AssetBundle> HealthyBundle();

    std::string m_Name;
    std::vector<std::string> m_DependencyNames;
    std::vector<std::shared_ptr<Bundle>> m_Dependencies;
    int32_t m_References = 0;
};

} // namespace KVN::ResourceManagement
