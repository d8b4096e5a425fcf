#pragma once

#include "base/Event.h"
#include "platform/render/Texture.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// An area of a texture. A packed sprite is stored apart from its atlas and finds its texture through it.
class Sprite final : public Asset {
public:
    static constexpr float DefaultPixelsPerUnit = 100;

    /// `pivot` is a fraction of the area, `border` is (left, bottom, right, top) in pixels.
    /// Throws ArgumentException when there is no texture or the area does not lie inside it.
    [[nodiscard]] static Ref<Sprite> Create(Ref<Texture> texture, const Rect& area, Vector2 pivot = {0.5f, 0.5f},
                                            float pixelsPerUnit = DefaultPixelsPerUnit, Vector4 border = {});
    /// Stands for the sprite of that name in the atlas with that tag.
    [[nodiscard]] static Ref<Sprite> CreatePacked(std::string name, std::string atlasTag, Vector2 size,
                                                  Vector2 pivot = {0.5f, 0.5f},
                                                  float pixelsPerUnit = DefaultPixelsPerUnit, Vector4 border = {});
    static void RegisterType();

    /// A packed sprite whose atlas is not registered raises SpriteAtlas::Requested, once, and has no texture until the
    /// atlas comes: what shows it listens to SpriteAtlas::Registered.
    [[nodiscard]] Ref<Texture> GetTexture();
    /// In the texture's pixels.
    [[nodiscard]] const Rect& Area() const noexcept { return m_Area; }
    [[nodiscard]] Vector2 Pivot() const noexcept { return m_Pivot; }
    [[nodiscard]] Vector4 Border() const noexcept { return m_Border; }
    [[nodiscard]] float PixelsPerUnit() const noexcept { return m_PixelsPerUnit; }

    /// (left, bottom, right, top) in texture coordinates: of the whole area, and of what lies inside the border.
    [[nodiscard]] Vector4 OuterUV();
    [[nodiscard]] Vector4 InnerUV();

private:
    void BindToAtlas();
    Vector4 InsetUV(Vector4 inset);

    Ref<Texture> m_Texture;
    Rect m_Area;
    Vector2 m_Pivot{0.5f, 0.5f};
    Vector4 m_Border;
    float m_PixelsPerUnit = DefaultPixelsPerUnit;
    std::string m_AtlasTag;
    bool m_AtlasRequested = false;
    bool m_ReportedMissing = false;
};

/// Sprites that share a texture, by name.
class SpriteAtlas final : public Asset {
public:
    using Receiver = std::function<void(Ref<SpriteAtlas>)>;

    /// A packed sprite needs the atlas with this tag. Hand it to the receiver, now or later.
    static inline Base::Event<const std::string&, const Receiver&> Requested;
    /// An atlas has been loaded or handed to a receiver.
    static inline Base::Event<Ref<SpriteAtlas>> Registered;

    /// The tag is also its name.
    [[nodiscard]] static Ref<SpriteAtlas> Create(std::string tag, std::vector<Ref<Sprite>> sprites);
    /// Makes it the atlas that packed sprites with its tag use, and raises Registered unless it already was.
    static void Register(Ref<SpriteAtlas> atlas);
    [[nodiscard]] static Ref<SpriteAtlas> FindRegistered(const std::string& tag);
    static void RegisterType();

    [[nodiscard]] const std::string& Tag() const noexcept { return m_Tag; }
    [[nodiscard]] const std::vector<Ref<Sprite>>& Sprites() const noexcept { return m_Sprites; }
    void Add(Ref<Sprite> sprite) { m_Sprites.push_back(sprite); }
    /// None when it has no such sprite.
    [[nodiscard]] Ref<Sprite> GetSprite(std::string_view name) const;

private:
    std::string m_Tag;
    std::vector<Ref<Sprite>> m_Sprites;
};

} // namespace Engine
