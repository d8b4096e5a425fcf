/*
 * Collects, once at creation, the textures of the sprites that the images show, and so holds
 * references to them; sprites assigned later are not followed.
 */
#include "resources/assets/HookSpriteTextures.h"

#include "base/reflect/Class.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/Image.h"

namespace KVN::ResourceManagement {

void HookSpriteTextures::OnCreate() {
    for (const auto& image : GetComponentsInChildren<Engine::Image>(true)) {
        // An image without a sprite adds nothing, and two images that share a texture list it
        // twice.
        if (const auto sprite = image->GetSprite()) {
            textures.push_back(sprite->GetTexture());
        }
    }
}

void HookSpriteTextures::RegisterType() {
    Reflect::Class<HookSpriteTextures>().Base<Engine::Component>().Field("textures", &HookSpriteTextures::textures);
}

} // namespace KVN::ResourceManagement
