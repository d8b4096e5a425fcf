#pragma once

#include "platform/engine/Object.h"
#include "platform/engine/assets/AsyncOperation.h"
#include "platform/engine/assets/Hash128.h"

#include <exception>
#include <string>

namespace Engine {

class AssetRequest;
class AssetStore;
class BundleArchive;
class BundleRequest;

/// A loaded bundle file. Its assets are made on first request, and the same objects answer later ones. What cannot be
/// loaded is logged as an error and answered with null; an asset that is merely absent is null without a word.
class AssetBundle final : public Object {
public:
    /// `crc` is the CRC-32 of the whole file, or 0 for no such check.
    [[nodiscard]] static Ref<AssetBundle> LoadFromFile(const std::string& path, uint32_t crc = 0);
    [[nodiscard]] static std::shared_ptr<BundleRequest> LoadFromFileAsync(std::string path, uint32_t crc = 0);
    /// Loads an entry of the BundleCache and marks it used. Without such an entry the request fails.
    [[nodiscard]] static std::shared_ptr<BundleRequest> LoadFromCacheAsync(std::string_view name, const Hash128& hash,
                                                                           uint32_t crc = 0);

    explicit AssetBundle(BundleArchive archive);
    ~AssetBundle() override;

    /// Whether it holds scenes, which SceneLoader finds for as long as the bundle is loaded.
    [[nodiscard]] bool IsSceneBundle() const noexcept { return m_IsSceneBundle; }
    [[nodiscard]] bool Contains(std::string_view name) const;
    /// The paths of the assets it holds, in the file's order.
    [[nodiscard]] std::vector<std::string> GetAllAssetNames() const;

    /// `name` is an asset path, or a file name with or without its extension. The result is the first object of that
    /// type among the main asset, its sub-assets and, for a layout, the components of its root.
    [[nodiscard]] Ref<Object> LoadAsset(std::string_view name, const Reflect::Type* type = nullptr);
    template <class T>
    [[nodiscard]] Ref<T> LoadAsset(std::string_view name) {
        return LoadMatching(name, &Detail::IsInstance<T>).template As<T>();
    }
    /// The main asset first.
    [[nodiscard]] std::vector<Ref<Object>> LoadAssetWithSubAssets(std::string_view name);

    [[nodiscard]] std::shared_ptr<AssetRequest> LoadAssetAsync(std::string name, const Reflect::Type* type = nullptr);
    [[nodiscard]] std::shared_ptr<AssetRequest> LoadAssetWithSubAssetsAsync(std::string name);

    /// Destroys the bundle. Assets that are spared live on until UnloadUnusedAssets finds them unused.
    void Unload(bool unloadAllLoadedObjects);

private:
    void OnDestroy() override;
    [[nodiscard]] AssetStore& Store() const;
    Ref<Object> LoadMatching(std::string_view name, const std::function<bool(Object&)>& matches);

    std::unique_ptr<AssetStore> m_Store;
    bool m_IsSceneBundle;
};

/// A bundle being read on a pool thread. IsDone() turns true without the frame loop, so a caller may spin on it.
class BundleRequest final : public AsyncOperation {
public:
    BundleRequest(std::string path, uint32_t crc);

    [[nodiscard]] bool IsDone() override;
    /// Finishes the load at once if need be. Null when it failed.
    [[nodiscard]] Ref<AssetBundle> GetBundle();
    /// Why it failed, once it is done.
    [[nodiscard]] const std::string& Error() const noexcept { return m_Error; }
    /// What the read of the file threw, which keeps the device's code where it refused the file; null until it failed.
    [[nodiscard]] const std::exception_ptr& Failure() const noexcept { return m_Failure; }

private:
    friend class AssetBundle;
    struct Reading;

    void ReadInBackground();

    std::shared_ptr<Reading> m_Reading;
    Ref<AssetBundle> m_Bundle;
    std::string m_Error;
    std::exception_ptr m_Failure;
};

/// An asset that will be loaded in the next frame. Asking for the result loads it at once.
class AssetRequest final : public AsyncOperation {
public:
    using Loader = std::function<std::vector<Ref<Object>>()>;

    explicit AssetRequest(Loader load) noexcept : m_Load(std::move(load)) {}

    [[nodiscard]] Ref<Object> GetAsset();
    [[nodiscard]] const std::vector<Ref<Object>>& AllAssets();

private:
    void Step() override;

    Loader m_Load;
    std::vector<Ref<Object>> m_Assets;
};

} // namespace Engine
