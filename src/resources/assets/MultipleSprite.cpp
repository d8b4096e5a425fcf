/*
 * Sorts the objects of a loaded sheet into a map of sprites by name and one texture, and serves
 * lookups from that map.
 */
#include "resources/assets/MultipleSprite.h"

#include "base/reflect/Class.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace KVN::ResourceManagement {

using Engine::Ref;
using Engine::Sprite;

Ref<MultipleSprite> MultipleSprite::Create(Sheet sheet) {
    if (sheet.empty()) {
        return nullptr;
    }
    // A new engine object that belongs to no bundle, so whoever keeps it must destroy it;
    // PackageAsset does so on dispose.
    const auto created = Engine::Create<MultipleSprite>();
    created->Init(sheet);
    return created;
}

void MultipleSprite::Init(Sheet sheet) {
    spriteList.Clear();
    for (const Ref<Engine::Object>& object : sheet) {
        if (const auto sprite = object.As<Sprite>()) {
            // TryAdd leaves an existing entry alone, so a second sprite of the same name is
            // dropped.
            spriteList.TryAdd(sprite->Name(), sprite);
        } else if (!texture) {
            // An object of another type casts to null, so the search goes on with the next one.
            texture = object.As<Engine::Texture>();
        }
    }
}

Ref<Sprite> MultipleSprite::GetSprite(std::string_view name) const {
    // Find gives a pointer into the map, null for an unknown name, which becomes a null reference
    // here.
    const Ref<Sprite>* sprite = spriteList.Find(name);
    return sprite ? *sprite : Ref<Sprite>();
}

void MultipleSprite::GetAllSprites(std::vector<Ref<Sprite>>& sprites) const {
    sprites.clear();
    for (const auto& [name, sprite] : spriteList) {
        sprites.push_back(sprite);
    }
}

std::vector<Ref<Sprite>> MultipleSprite::GetAllSprites() const {
    std::vector<Ref<Sprite>> sprites;
    GetAllSprites(sprites);
    return sprites;
}

bool MultipleSprite::IsType(const Reflect::Type* type) noexcept {
    // Compares for the exact type; a null type is no match.
    return type && type->Info() == typeid(MultipleSprite);
}

void MultipleSprite::RegisterType() {
    Reflect::Class<MultipleSprite>().Base<Engine::DataAsset>().Field("texture", &MultipleSprite::texture);
}

} // namespace KVN::ResourceManagement
