/*
 * Hands out one shared asset per URL, so a repeated request updates the same object. Instance
 * finds or creates the component, and BeginLoad looks in m_Assets and starts the asset's routine.
 * Until Initialize has read the manifest, files cached in earlier runs go unnoticed.
 */
#include "resources/web/WebAssetManager.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "resources/web/WebAssetsCaching.h"

namespace KVN {
namespace {

constinit Engine::Ref<WebAssetManager> s_Instance;

Engine::Ref<WebAssetManager> FindOrCreate() {
    for (const auto& manager : Engine::AllObjectsOfType<WebAssetManager>()) {
        if (manager->GetSceneObject()->ActiveInHierarchy()) {
            return manager;
        }
    }
    const auto host = Engine::SceneObject::Create("WebAssets");
    host->KeepAcrossScenes();
    return host->AddComponent<WebAssetManager>();
}

} // namespace

Engine::Ref<WebAssetManager> WebAssetManager::Instance() {
    if (!s_Instance) {
        s_Instance = FindOrCreate();
    }
    return s_Instance;
}

Base::Routine WebAssetManager::Initialize() {
    m_Assets.clear();
    co_yield WebAssetsCaching::Initialize();
}

void WebAssetManager::RegisterType() {
    Reflect::Class<WebAssetManager>().Base<Engine::Component>();
}

void WebAssetManager::OnDestroy() {
    m_Assets.clear();
}

void WebAssetManager::OnApplicationQuit() {
    // The entry of a newly cached URL may exist in memory alone until this save.
    WebAssetsCaching::SaveManifest();
}

std::shared_ptr<WebAsset> WebAssetManager::BeginLoad(const std::string& url, std::string version,
                                                     WebAsset::Callback onLoaded,
                                                     std::shared_ptr<WebAsset> (*create)()) {
    if (const auto found = m_Assets.find(url); found != m_Assets.end()) {
        // A copy, since the routine may run a callback at once, and that could clear m_Assets and
        // the pointer in it.
        const std::shared_ptr<WebAsset> held = found->second;
        StartRoutine(held->UpdateAsset(std::move(version), std::move(onLoaded)));
        return held;
    }
    const std::shared_ptr<WebAsset> asset = create();
    asset->url = url;
    asset->version = std::move(version);
    // Stored before the load starts, so a callback that asks for the same URL finds this asset
    // instead of creating another.
    m_Assets.emplace(url, asset);
    StartRoutine(asset->Load(std::move(onLoaded)));
    return asset;
}

} // namespace KVN
