/*
 * Loads single sprites, atlas sprites and sprites of a sheet, either at once, through a callback
 * or as a task, and can place the result in an image. Overloads without an owner forward a null
 * one, for which BindAsset holds nothing. The blocking LoadSprite falls back to a shared default
 * sprite, while the sheet loads yield null and a failed image load leaves the image as it was.
 * Waiting coroutines and callbacks carry their own copies of paths and handles, because they may
 * outlive the call that started them.
 */
#include "resources/facade/ResourceMgr.h"

#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/Image.h"
#include "resources/assets/ImageLoadSessionManager.h"
#include "resources/assets/MultipleSprite.h"
#include "resources/bundles/BundleManager.h"

namespace KVN {

using namespace ResourceManagement;
using Engine::Image;
using Engine::Ref;
using Engine::Sprite;

namespace {

// Created by DefaultSprite at first need, and again whenever the reference tests false.
constinit Ref<Sprite> s_DefaultSprite;

/// Binds only what it finds: a failed handle held for the owner would fail every later load of the sprite, even once
/// its bundle is whole again.
Ref<Sprite> FindSprite(const AssetOwner& owner, std::string_view assetPath) {
    if (!BundleManager::GetBundleName(assetPath)) {
        Engine::Log::Error("bundleName is Null " + std::string(assetPath));
        return nullptr;
    }
    if (std::shared_ptr<SpriteInfo> info; BundleManager::IsAtlasSprite(assetPath, info)) {
        // For an atlas sprite the owner is passed with the load of the whole atlas; the sprite is
        // then picked from it by name.
        const auto atlas = ResourceMgr::Load<Engine::SpriteAtlas>(owner, info->atlasPath);
        return atlas ? atlas->GetSprite(info->spriteName) : nullptr;
    }
    return ResourceMgr::Load<Sprite>(owner, assetPath);
}

/// `loaded` runs first once the load has ended.
Base::Task<> WaitForSpriteLoaded(Ref<Image> image, std::string assetPath, AssetPtr handle,
                                 std::function<void()> loaded) {
    co_await handle->AsTask();
    // Runs before any outcome is examined, so a failed handle is given back even when the image
    // has gone too.
    loaded();
    const auto sprite = handle->asset().As<Sprite>();
    if (!sprite) {
        D::Error("Failed to load Sprite: {0}", assetPath);
    } else if (!image) {
        // LoadImage checked the image already, but it may have been destroyed during the wait.
        D::Error("Null target image. when LoadAsset :{0}", assetPath);
    } else if (ImageLoadSessionManager::ValidateLoadingSession(image, assetPath)) {
        image->SetSprite(sprite);
    }
}

Ref<Sprite> SpriteOf(const Ref<MultipleSprite>& sheet, std::string_view name) {
    return sheet ? sheet->GetSprite(name) : nullptr;
}

} // namespace

Ref<Sprite> ResourceMgr::DefaultSprite() {
    if (!s_DefaultSprite) {
        const auto white = Engine::Texture::White();
        // The rectangle spans the whole texture: one of 4 by 4 gives {0, 0, 4, 4}.
        s_DefaultSprite =
            Sprite::Create(white, {0, 0, static_cast<float>(white->Width()), static_cast<float>(white->Height())});
    }
    return s_DefaultSprite;
}

Ref<Sprite> ResourceMgr::LoadSprite(std::string_view assetPath) {
    return LoadSprite(nullptr, assetPath);
}

// A failed load is hidden behind the default sprite, so a caller cannot detect it by testing for
// null.
Ref<Sprite> ResourceMgr::LoadSprite(const AssetOwner& owner, std::string_view assetPath) {
    const Ref<Sprite> sprite = FindSprite(owner, assetPath);
    return sprite ? sprite : DefaultSprite();
}

void ResourceMgr::LoadSprite(std::string_view assetPath, Callback<Sprite> callback, bool asyncMode,
                             bool cacheImmediately) {
    LoadSprite(nullptr, assetPath, std::move(callback), asyncMode, cacheImmediately);
}

// Goes straight to AssetManager, without the bundle name check and atlas lookup that the blocking
// form makes through FindSprite.
void ResourceMgr::LoadSprite(const AssetOwner& owner, std::string_view assetPath, Callback<Sprite> callback,
                             bool asyncMode, bool cacheImmediately) {
    const AssetPtr handle = AssetManager::LoadAsset<Sprite>(assetPath, nullptr, asyncMode, cacheImmediately);
    // Bound first, because the callback may run at once and destroy the owner.
    BindAsset(owner, handle);
    WaitForAssetLoaded<Sprite>(std::string(assetPath), handle, std::move(callback), true, false, owner).Forget();
}

void ResourceMgr::LoadImage(Ref<Image> image, std::string_view assetPath, bool asyncMode, bool cacheImmediately) {
    LoadImage(nullptr, image, assetPath, asyncMode, cacheImmediately);
}

void ResourceMgr::LoadImage(const AssetOwner& owner, Ref<Image> image, std::string_view assetPath, bool asyncMode,
                            bool cacheImmediately) {
    // Both checks come before the session is touched, so a rejected call does not disturb an
    // earlier load for the same image.
    if (!image) {
        D::Error("Null target image.");
        return;
    }
    if (assetPath.empty()) {
        D::Error("[LoadImage]: Asset path is null or empty.");
        return;
    }
    // Must be recorded before the wait starts: a load that has already ended can reach the session
    // check within the call to WaitForSpriteLoaded.
    ImageLoadSessionManager::UpdateLoadingSession(image, std::string(assetPath));
    const AssetPtr handle = AssetManager::LoadAsset<Sprite>(assetPath, nullptr, asyncMode, cacheImmediately);
    BindAsset(owner, handle);
    // The owner holds the handle during the load; if no asset came of it, the binding is undone so
    // that a later load is not stuck with the failure.
    WaitForSpriteLoaded(image, std::string(assetPath), handle, [owner, handle] {
        GiveBackIfFailed(owner, handle);
    }).Forget();
}

Ref<Sprite> ResourceMgr::LoadSpriteFromSpriteSheet(std::string_view spritePath, std::string_view subSpriteName) {
    return LoadSpriteFromSpriteSheet(nullptr, spritePath, subSpriteName);
}

// Null when the sheet did not load; the default sprite is not used here.
Ref<Sprite> ResourceMgr::LoadSpriteFromSpriteSheet(const AssetOwner& owner, std::string_view spritePath,
                                                   std::string_view subSpriteName) {
    return SpriteOf(Load<MultipleSprite>(owner, spritePath), subSpriteName);
}

AssetPtr ResourceMgr::LoadSpriteFromSpriteSheetAsync(const std::string& spritePath, std::string subSpriteName,
                                                     SheetCallback onOver) {
    return LoadSpriteFromSpriteSheetAsync(nullptr, spritePath, std::move(subSpriteName), std::move(onOver));
}

AssetPtr ResourceMgr::LoadSpriteFromSpriteSheetAsync(const AssetOwner& owner, const std::string& spritePath,
                                                     std::string subSpriteName, SheetCallback onOver) {
    // The path and name are handed back with the sprite, so one callback can serve several
    // requests. The sprite is null if the sheet is.
    auto pick = [spritePath, name = std::move(subSpriteName), onOver = std::move(onOver)](Ref<MultipleSprite> sheet) {
        if (onOver) {
            onOver(spritePath, name, SpriteOf(sheet, name));
        }
    };
    return LoadAsync<MultipleSprite>(owner, spritePath, std::move(pick));
}

// Takes no owner and binds nothing here. Both strings are by value, as the name is read only after
// the sheet has been awaited.
Base::Task<Ref<Sprite>> ResourceMgr::LoadSpriteFromSpriteSheetAsync(std::string spritePath, std::string subSpriteName) {
    co_return SpriteOf(co_await LoadResourceAsync<MultipleSprite>(spritePath, true), subSpriteName);
}

} // namespace KVN
