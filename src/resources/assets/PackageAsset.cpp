/*
 * Loads an asset or a scene out of a bundle and holds that bundle until disposal. The plain handle
 * does it all in Initialize. The asynchronous ones only ask for the bundle there, and then move on
 * as isDone is polled: from not loading, to loading once the bundle is done, to loaded, which also
 * stands for failure. The scene handle shares these steps and replaces how the operation starts
 * and how its outcome is read.
 */
#include "resources/assets/PackageAsset.h"

#include "base/Exception.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "resources/assets/MultipleSprite.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"

#include <utility>

namespace KVN::ResourceManagement {

void PackageAsset::Initialize() {
    // Returns before any request is made, so the asset stays null and there is no bundle to give
    // back.
    if (bundleName().empty()) {
        D::Error("[BundleAsset] Empty bundle path for asset:" + assetPath());
        return;
    }
    m_Disposed = false;
    m_Request = BundleManager::LoadBundle(bundleName(), true);
    m_Asset = m_Request->LoadAsset(assetPath(), assetType());
}

void PackageAsset::OnDispose() {
    Asset::OnDispose();
    if (MultipleSprite::IsType(assetType())) {
        // Made for this handle, so no bundle would ever take it along.
        Engine::DestroyImmediate(m_Asset);
    }
    // Emptied before the call, so that one load is matched by one unload even if disposal runs
    // again.
    if (const auto bundle = std::exchange(m_Request, nullptr)) {
        bundle->Unload();
    }
}

void PackageAssetAsync::Initialize() {
    m_Initialized = true;
    m_Disposed = false;
    if (bundleName().empty()) {
        // Counts as loaded, without an asset, so that those who poll do not wait forever.
        m_LoadState = LoadState::Loaded;
        ReportEmptyBundle("Empty bundle path for asset: " + assetPath());
        return;
    }
    m_Request = BundleManager::LoadBundleAsync(bundleName(), true);
}

// Polling drives the load, one step per call: with the bundle ready, the first poll starts the
// operation and a later one takes its result. A disposed handle reports done and moves no further.
bool PackageAssetAsync::isDone() {
    if (m_Disposed) {
        return true;
    }
    if (m_Request && m_LoadState != LoadState::Loaded) {
        Advance();
    }
    return m_LoadState == LoadState::Loaded;
}

void PackageAssetAsync::Advance() {
    // Polling is how a bundle learns that it has failed, so it comes before the look at the error.
    const auto bundle = m_Request;
    const bool bundleIsDone = bundle->isDone();
    if (!bundle->error().empty()) {
        m_LoadState = LoadState::Loaded;
        Engine::Log::Error("[BundleAssetAsync] " + bundle->error());
    } else if (m_LoadState == LoadState::Loading && m_Operation->IsDone()) {
        TakeResult();
    } else if (m_LoadState == LoadState::NotLoading && bundleIsDone) {
        m_Operation = StartOperation();
        // With no operation there is nothing to wait for, so the load ends here without a result.
        m_LoadState = m_Operation ? LoadState::Loading : LoadState::Loaded;
    }
}

float PackageAssetAsync::progress() const {
    if (m_LoadState == LoadState::Loaded || (m_Request && !m_Request->error().empty())) {
        return 1;
    }
    // The mean of both parts: a bundle at 1 and an operation at 0.5 give 0.75. Until the operation
    // starts this is 0, however far the bundle has come.
    return m_LoadState == LoadState::Loading ? (m_Operation->Progress() + m_Request->progress()) * 0.5f : 0;
}

void PackageAssetAsync::WaitForComplete() {
    if (!m_Initialized) {
        throw Base::InvalidOperationException("[WaitForComplete] Asset not initialized yet.");
    }
    if (const auto bundle = m_Request) {
        bundle->WaitForComplete();
    }
    // The poll can start the asset request now that the bundle has been waited for, and the result
    // is then taken without waiting for the request to report done. A scene handle never sets this
    // request, so its load may still be running on return.
    if (!isDone() && m_AssetBundleRequest) {
        TakeResult();
    }
}

void PackageAssetAsync::OnDispose() {
    PackageAsset::OnDispose();
    // Back to the starting state, so that a later Initialize begins a fresh load.
    m_LoadState = LoadState::NotLoading;
    m_Operation = nullptr;
    m_AssetBundleRequest = nullptr;
}

void PackageAssetAsync::ReportEmptyBundle(const std::string& message) const {
    D::Error(message);
}

std::shared_ptr<Engine::AsyncOperation> PackageAssetAsync::StartOperation() {
    m_AssetBundleRequest = m_Request->LoadAssetAsync(assetPath(), assetType());
    return m_AssetBundleRequest;
}

void PackageAssetAsync::TakeResult() {
    const auto request = m_AssetBundleRequest;
    // A sheet is built from the texture and its sprites together, so it needs the whole list and
    // not the single asset.
    if (MultipleSprite::IsType(assetType())) {
        m_Asset = MultipleSprite::Create(request->AllAssets());
    } else {
        m_Asset = request->GetAsset();
    }
    m_LoadState = LoadState::Loaded;
    // A missing asset still ends the load; the bundle is told which path it lacked.
    if (!m_Asset && m_Request) {
        m_Request->ReportMissingAsset(assetPath());
    }
}

void ScenePackageAssetAsync::RestartIfUnloaded(Engine::SceneLoadMode mode) {
    // Leaves alone a load still under way, a handle without a bundle, and a scene that is still
    // there.
    if (m_LoadState != LoadState::Loaded || !m_Request || Engine::Scene::Find(assetPath())) {
        return;
    }
    m_Mode = mode;
    m_Succeeded = false;
    m_LoadError = nullptr;
    // The bundle request is kept, so the next poll that finds the bundle done starts the scene
    // again in the new mode.
    m_LoadState = LoadState::NotLoading;
}

void ScenePackageAssetAsync::ReportEmptyBundle(const std::string& message) const {
    if (D::I()) {
        DExtensions::Error(D::I(), message, "Initialize");
    }
}

std::shared_ptr<Engine::AsyncOperation> ScenePackageAssetAsync::StartOperation() {
    return Engine::SceneLoader::LoadAsync(assetPath(), m_Mode);
}

void ScenePackageAssetAsync::TakeResult() {
    // A scene gives no asset to fetch: a null error means success, and any other is kept for
    // later.
    m_LoadError = m_Operation->AsTask().Error();
    m_Succeeded = !m_LoadError;
    m_LoadState = LoadState::Loaded;
}

} // namespace KVN::ResourceManagement
