/*
 * Creates sprites that either hold an area of a texture from the start or carry an atlas tag and
 * find their texture on demand. GetTexture drives the second kind: it looks the tag up in a shared
 * registry, raises Requested if no atlas is there, and copies texture and area from the packed
 * sprite of the same name. The UV methods go through GetTexture as well, so asking for coordinates
 * can also bind a sprite.
 */
#include "platform/render/Sprite.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>
#include <unordered_map>

namespace Engine {
namespace {

std::unordered_map<std::string, Ref<SpriteAtlas>>& Atlases() {
    static Base::Immortal<std::unordered_map<std::string, Ref<SpriteAtlas>>> s_Atlases;
    return *s_Atlases;
}

void CheckPixelsPerUnit(float pixelsPerUnit) {
    // Written as a negation so that NaN, for which each comparison is false, is refused as well;
    // the area check in Sprite::Create does the same.
    if (!(pixelsPerUnit > 0)) {
        throw Base::ArgumentException("A sprite's pixels per unit must be above zero.");
    }
}

} // namespace

Ref<Sprite> Sprite::Create(Ref<Texture> texture, const Rect& area, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
    if (!texture) {
        throw Base::ArgumentNullException("A sprite needs a texture.");
    }
    // Edges may touch: in a texture 128 wide, X = 96 with width 32 ends at 128 and passes. An
    // empty area is allowed.
    if (!(area.X >= 0 && area.Y >= 0 && area.Width >= 0 && area.Height >= 0 && area.XMax() <= texture->Width() &&
          area.YMax() <= texture->Height())) {
        throw Base::ArgumentException(fmt::format("The area ({}, {}, {}, {}) is not inside a texture of {} x {}.",
                                                  area.X, area.Y, area.Width, area.Height, texture->Width(),
                                                  texture->Height()));
    }
    // Checks the pixels per unit and sets the shared fields; the area, which starts at the origin
    // there, is then replaced by the real one.
    const auto sprite = CreatePacked({}, {}, area.Size(), pivot, pixelsPerUnit, border);
    sprite->m_Texture = texture;
    sprite->m_Area = area;
    return sprite;
}

Ref<Sprite> Sprite::CreatePacked(std::string name, std::string atlasTag, Vector2 size, Vector2 pivot,
                                 float pixelsPerUnit, Vector4 border) {
    CheckPixelsPerUnit(pixelsPerUnit);
    const auto sprite = Engine::Create<Sprite>();
    sprite->SetName(std::move(name));
    sprite->m_AtlasTag = std::move(atlasTag);
    sprite->m_Area = {0, 0, size.x, size.y};
    sprite->m_Pivot = pivot;
    sprite->m_PixelsPerUnit = pixelsPerUnit;
    sprite->m_Border = border;
    return sprite;
}

void Sprite::RegisterType() {
    Reflect::Class<Sprite>()
        .Base<Asset>()
        .Field("m_Texture", &Sprite::m_Texture)
        .Field("m_Area", &Sprite::m_Area)
        .Field("m_Pivot", &Sprite::m_Pivot)
        .Field("m_Border", &Sprite::m_Border)
        .Field("m_PixelsPerUnit", &Sprite::m_PixelsPerUnit)
        .Field("m_AtlasTag", &Sprite::m_AtlasTag);
}

Ref<Texture> Sprite::GetTexture() {
    if (!m_Texture && !m_AtlasTag.empty()) {
        BindToAtlas();
    }
    return m_Texture;
}

Vector4 Sprite::OuterUV() {
    return InsetUV({});
}

Vector4 Sprite::InnerUV() {
    return InsetUV(m_Border);
}

void Sprite::BindToAtlas() {
    // Raised once while the atlas is absent, although GetTexture comes here on each call until
    // there is a texture.
    if (!SpriteAtlas::FindRegistered(m_AtlasTag) && !std::exchange(m_AtlasRequested, true)) {
        RaiseLogged(SpriteAtlas::Requested, m_AtlasTag, SpriteAtlas::Receiver(&SpriteAtlas::Register));
    }
    // Looked up again because a handler may have registered the atlas during the event. If it
    // arrives later, the next GetTexture finds it.
    const auto atlas = SpriteAtlas::FindRegistered(m_AtlasTag);
    if (!atlas) {
        return;
    }

    // Allows a new request should the atlas be gone when the sprite has to bind again.
    m_AtlasRequested = false;
    if (const auto packed = atlas->GetSprite(Name())) {
        m_Texture = packed->m_Texture;
        // Pivot, border and pixels per unit remain this sprite's own.
        m_Area = packed->m_Area;
    } else if (!std::exchange(m_ReportedMissing, true)) {
        Log::Error(fmt::format("The sprite '{}' is missing from the atlas '{}'.", Name(), m_AtlasTag));
    }
}

Vector4 Sprite::InsetUV(Vector4 inset) {
    // Must precede any use of m_Area, which binding to an atlas replaces.
    const auto texture = GetTexture();
    if (!texture) {
        return {0, 0, 1, 1};
    }
    const Vector2 size(texture->Width(), texture->Height());
    // Lower corner, then upper corner, as fractions of the texture. An area at (32, 0) of size 64
    // x 64 in a 128 x 128 texture, with 8 inset on each side, gives (40, 8, 88, 56) / 128 =
    // (0.3125, 0.0625, 0.6875, 0.4375).
    return {(m_Area.Min() + Vector2(inset.x, inset.y)) / size, (m_Area.Max() - Vector2(inset.z, inset.w)) / size};
}

Ref<SpriteAtlas> SpriteAtlas::Create(std::string tag, std::vector<Ref<Sprite>> sprites) {
    const auto atlas = Engine::Create<SpriteAtlas>();
    atlas->SetName(tag);
    atlas->m_Tag = std::move(tag);
    atlas->m_Sprites = std::move(sprites);
    return atlas;
}

void SpriteAtlas::Register(Ref<SpriteAtlas> atlas) {
    // Stored before the event, so handlers can already find it. A different atlas with the same
    // tag replaces the old one; registering the same atlas again raises nothing.
    if (atlas && std::exchange(Atlases()[atlas->m_Tag], atlas) != atlas) {
        RaiseLogged(Registered, atlas);
    }
}

Ref<SpriteAtlas> SpriteAtlas::FindRegistered(const std::string& tag) {
    // Uses find because operator[] would add an empty entry for each unknown tag.
    const auto found = Atlases().find(tag);
    return found != Atlases().end() ? found->second : Ref<SpriteAtlas>();
}

void SpriteAtlas::RegisterType() {
    Reflect::Class<SpriteAtlas>()
        .Base<Asset>()
        .Field("m_Tag", &SpriteAtlas::m_Tag)
        .Field("m_Sprites", &SpriteAtlas::m_Sprites);
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (const Ref<Sprite>& sprite : m_Sprites) {
        // Empty references are skipped, and of several sprites with one name the first wins.
        if (sprite && sprite->Name() == name) {
            return sprite;
        }
    }
    return nullptr;
}

} // namespace Engine
