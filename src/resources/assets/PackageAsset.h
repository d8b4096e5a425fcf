#pragma once

#include "platform/engine/assets/SceneLoader.h"
#include "resources/assets/Asset.h"

#include <exception>
#include <memory>
#include <string>

namespace Engine {
class AssetRequest;
}

namespace KVN::ResourceManagement {

/// An asset that is loaded from its bundle inside Initialize.
class PackageAsset : public Asset {
public:
    using Asset::Asset;

    void Initialize() override;

protected:
    void OnDispose() override;
};

/// An asset whose load advances each time it is polled.
class PackageAssetAsync : public PackageAsset {
public:
    using PackageAsset::PackageAsset;

    [[nodiscard]] bool isDone() override;
    [[nodiscard]] float progress() const override;
    void Initialize() override;
    /// Throws InvalidOperationException before Initialize.
    void WaitForComplete() override;

protected:
    enum class LoadState { NotLoading, Loading, Loaded };

    void OnDispose() override;

    virtual void ReportEmptyBundle(const std::string& message) const;
    /// Called once the bundle is there; null when nothing can be started.
    [[nodiscard]] virtual std::shared_ptr<Engine::AsyncOperation> StartOperation();
    virtual void TakeResult();

    LoadState m_LoadState = LoadState::NotLoading;
    std::shared_ptr<Engine::AsyncOperation> m_Operation;

private:
    void Advance();

    std::shared_ptr<Engine::AssetRequest> m_AssetBundleRequest;
    bool m_Initialized = false;
};

/// A scene of a scene bundle. Disposing the handle leaves the scene loaded.
class ScenePackageAssetAsync final : public PackageAssetAsync {
public:
    ScenePackageAssetAsync(std::string assetPath, std::string bundleName, Engine::SceneLoadMode mode) noexcept
        : PackageAssetAsync(std::move(assetPath), std::move(bundleName), nullptr), m_Mode(mode) {}

    /// Loads the scene anew if this handle has finished and the engine does not hold it.
    void RestartIfUnloaded(Engine::SceneLoadMode mode);
    [[nodiscard]] bool Succeeded() const noexcept { return m_Succeeded; }
    /// What the engine threw, if it got as far as trying.
    [[nodiscard]] const std::exception_ptr& LoadError() const noexcept { return m_LoadError; }

private:
    void ReportEmptyBundle(const std::string& message) const override;
    std::shared_ptr<Engine::AsyncOperation> StartOperation() override;
    void TakeResult() override;

    Engine::SceneLoadMode m_Mode;
    bool m_Succeeded = false;
    std::exception_ptr m_LoadError;
};

} // namespace KVN::ResourceManagement
