/*
 * Answers the engine's atlas requests by turning the tag into an asset path, loading the atlas
 * synchronously and handing it to the callback within the same call.
 */
#include "resources/assets/SpriteAtlasLoader.h"

#include "base/ScopeExit.h"
#include "core/log/D.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN {

void SpriteAtlasLoader::Init() {
    Engine::SpriteAtlas::Requested.AddOnce(&OnAtlasRequested);
}

void SpriteAtlasLoader::DeInit() {
    // Has to name the same function as Init for the handler to be found.
    Engine::SpriteAtlas::Requested.Remove(&OnAtlasRequested);
}

void SpriteAtlasLoader::OnAtlasRequested(const std::string& tag, const Engine::SpriteAtlas::Receiver& callback) {
    DExtensions::Assert(D::I(), !tag.empty(), "[SpriteAtlasLoader] Null sprite atlas tag");
    const std::string atlasPath = ResourceManagement::BundleManager::GetAtlasPath(tag);
    const auto atlas = ResourceMgr::TryLoadResource<Engine::SpriteAtlas>(atlasPath);
    if (!atlas) {
        D::Error("[SpriteAtlasLoader] Failed to load atlas = " + tag + ", atlasPath = " + atlasPath);
        return;
    }
    // Set up only after a successful load, so a failed one releases nothing. It runs once the
    // callback has returned or thrown, so the load's reference lasts through the call.
    const Base::ScopeExit release([&] { ResourceManagement::AssetManager::Unload(atlasPath); });
    callback(atlas);
}

} // namespace KVN
