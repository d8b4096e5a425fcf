/*
 * Records the references that an owner has taken over and gives each back through AssetManager.
 * Binding adds no reference to the handle: it adopts one that a load has made.
 */
#include "resources/assets/AssetBinding.h"

#include "base/reflect/Class.h"
#include "resources/assets/AssetManager.h"

#include <utility>

namespace KVN::ResourceManagement {

void BoundAssets::Release(const AssetPtr& asset) {
    const auto found = m_Counts.find(asset);
    if (found == m_Counts.end()) {
        return;
    }
    // The entry goes with its last reference, so a further Release finds nothing to unload.
    if (--found->second == 0) {
        m_Counts.erase(found);
    }
    AssetManager::Unload(asset);
}

void BoundAssets::ReleaseAll() {
    // The table is emptied first, so a repeated call releases nothing. A handle bound three times
    // is unloaded three times.
    for (const auto& [asset, count] : std::exchange(m_Counts, {})) {
        for (int32_t released = 0; released < count; ++released) {
            AssetManager::Unload(asset);
        }
    }
}

void AssetBinding::BindAsset(const AssetPtr& asset) {
    if (asset) {
        m_AssetBindings.Add(asset);
    }
}

void AssetBinding::BindAsset(std::string_view assetPath) {
    BindAsset(AssetManager::FindAsset(assetPath));
}

void AssetBinding::OnDestroy() {
    m_AssetBindings.ReleaseAll();
}

void AssetBinding::RegisterType() {
    Reflect::Class<AssetBinding>().Base<Engine::Component>();
}

} // namespace KVN::ResourceManagement
