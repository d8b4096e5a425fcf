#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/assets/Asset.h"
#include "resources/assets/AssetRef.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Sprite;
class Texture;
} // namespace Engine

namespace KVN::UI {

/// One picture on a pack's texture. Only Name and Uv are read; the rest serves the editing tools.
struct SpriteInfor {
    int Id = 0;
    std::string Name;
    Engine::Vector2 Pivot{0};
    Engine::Rect Rect;
    Engine::Ref<Engine::Sprite> Sprite;
    std::string Tag;
    /// Top left, top right, bottom right, bottom left.
    std::vector<Engine::Vector2> Uv;
};

/// What a tag names. Its first sprite is the one shown.
struct SpriteInforGroup {
    std::string Tag;
    std::vector<SpriteInfor> ListSpriteInfor;
    /// As a multiple of Size, which is the height.
    float Width = 1;
    float Size = 24;
    int YOffset = 0;
    int XOffset = 0;

    [[nodiscard]] bool ContainsSprite(std::string_view name) const;
};

/// A sprite pack: a texture, and the groups that rich texts can name under the pack's number.
class KVNSpriteAsset : public Engine::DataAsset {
public:
    int id = 0;
    bool isStatic = false;
    ResourceManagement::AssetRef texSource;
    std::vector<SpriteInforGroup> listSpriteGroup;

    /// Loaded on first use and held for as long as the pack lives; null when it cannot be.
    [[nodiscard]] Engine::Ref<Engine::Texture> TexSource();
    void SetTexSource(Engine::Texture* texture);

    /// The first group with a sprite of that name; `tag` is emptied when there is none.
    bool TryFindTagBySpriteName(std::string_view spriteName, std::string& tag) const;
    /// Names the groups by their places, in decimal: "01", "02"...
    void ConvertHexadecimalTag();

    static void RegisterType();

private:
    Engine::Ref<Engine::Texture> m_TextureSource;
};

} // namespace KVN::UI
