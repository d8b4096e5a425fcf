/*
 * Runs one pass per frame: the update hook, the release of what dead owners held, then a sweep of
 * handles and, if none is still loading, of bundles. Releasing first lets those references count
 * in the same pass. AssetModified stays raised until a bundle sweep has run, so a pass that met a
 * loading handle is repeated after another interval.
 */
#include "resources/assets/AssetMgrProxy.h"

#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "resources/assets/AssetCollectUtility.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::ResourceManagement {

void AssetMgrProxy::OnUpdate() {
    RunFrameWork(&ResourceMgr::Update);
}

void AssetMgrProxy::OnDestroy() {
    AssetManager::DeInitialize();
}

void AssetMgrProxy::UpdateImmediate() {
    // Opens both the timer and the change gate of SweepAssets; a sweep already under way still
    // turns this one away.
    m_MarkSweepTimer = MarkSweepInterval;
    AssetCollectUtility::AssetModified = true;
    RunFrameWork(&ResourceMgr::UpdateImmediate);
}

void AssetMgrProxy::RunFrameWork(void (*releaseOwners)()) {
    // The copy stays valid if the hook is replaced during its own call.
    if (const auto hook = ResourceMgr::OnUpdate) {
        hook();
    }
    releaseOwners();
    if (SweepAssets()) {
        GCMark();
        GCSweep();
    }
}

bool AssetMgrProxy::SweepAssets() {
    if (!AssetCollectUtility::AssetModified || m_IsSweepingAssets) {
        return false;
    }
    // Time counts only while a change is pending: from 0, at 0.5 s a frame, the fourth frame
    // reaches 2 and sweeps.
    m_MarkSweepTimer += Engine::Time::DeltaTime();
    if (m_MarkSweepTimer < MarkSweepInterval) {
        return false;
    }
    m_MarkSweepTimer = 0;
    m_IsSweepingAssets = true;
    // Runs on every way out, exceptions included. Disposed handles leave the table only here, so
    // positions hold during the loop.
    const Base::ScopeExit finish([this] {
        AssetManager::RemoveDisposedAssets();
        m_IsSweepingAssets = false;
    });

    // By position, because polling and disposing run code that may add to the table.
    const AssetManager::AssetTable& assets = AssetManager::AllAssets();
    bool loading = false;
    for (size_t index = 0; index < assets.size(); ++index) {
        const AssetPtr handle = assets.begin()[static_cast<ptrdiff_t>(index)].second;
        if (!handle->isDone()) {
            loading = true;
        } else if (handle->references() <= 0) {
            handle->Dispose();
        }
    }
    return !loading;
}

void AssetMgrProxy::GCMark() {
    // The marks must be set before GCSweep, which unloads bundles by them.
    for (const auto& [path, handle] : AssetManager::AllAssets()) {
        handle->GCMark();
    }
}

void AssetMgrProxy::GCSweep() {
    BundleManager::Sweep();
    AssetCollectUtility::AssetModified = false;
}

void AssetMgrProxy::RegisterType() {
    Reflect::Class<AssetMgrProxy>().Base<Engine::Component>();
}

} // namespace KVN::ResourceManagement
