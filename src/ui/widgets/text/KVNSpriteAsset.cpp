/*
 * Finds and numbers the sprite groups of a pack, and resolves the pack's texture when it is first
 * asked for.
 */
#include "ui/widgets/text/KVNSpriteAsset.h"

#include "base/reflect/Class.h"
#include "base/text/Format.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "resources/assets/MultipleSprite.h"

#include <algorithm>

namespace KVN::UI {

using namespace Engine;

bool SpriteInforGroup::ContainsSprite(std::string_view name) const {
    return std::ranges::any_of(ListSpriteInfor, [&](const SpriteInfor& sprite) { return sprite.Name == name; });
}

Ref<Texture> KVNSpriteAsset::TexSource() {
    // A failed load leaves the reference null, so the next call tries again; without a path there
    // is nothing to try.
    if (m_TextureSource || texSource.assetPath.empty()) {
        return m_TextureSource;
    }
    // A local asset is the texture itself; otherwise it is taken out of the sheet that the path
    // leads to.
    if (ResourceMgr::LoadType() == ResourceManagement::AssetType::LocalAsset) {
        m_TextureSource = texSource.Resolve<Texture>(this);
    } else if (const auto sheet = texSource.Resolve<ResourceManagement::MultipleSprite>(this)) {
        m_TextureSource = sheet->texture;
    }
    return m_TextureSource;
}

// A texture given here is handed out by TexSource without a load; after null, the next call loads
// from the path again.
void KVNSpriteAsset::SetTexSource(Texture* texture) {
    m_TextureSource = texture;
}

bool KVNSpriteAsset::TryFindTagBySpriteName(std::string_view spriteName, std::string& tag) const {
    const auto group =
        std::ranges::find_if(listSpriteGroup, [&](const auto& each) { return each.ContainsSprite(spriteName); });
    const bool found = group != listSpriteGroup.end();
    // The return value tells a missing sprite from a group whose own tag is empty.
    tag = found ? group->Tag : "";
    return found;
}

void KVNSpriteAsset::ConvertHexadecimalTag() {
    int place = 0;
    for (SpriteInforGroup& group : listSpriteGroup) {
        // Overwrites the tags that were there. Place 7 gives 07 and place 100 gives 100, as two
        // digits are the least.
        group.Tag = Base::Format("{0:D2}", ++place);
    }
}

void KVNSpriteAsset::RegisterType() {
    Reflect::Class<SpriteInfor>()
        .Field("Id", &SpriteInfor::Id)
        .Field("Name", &SpriteInfor::Name)
        .Field("Pivot", &SpriteInfor::Pivot)
        .Field("Rect", &SpriteInfor::Rect)
        .Field("Sprite", &SpriteInfor::Sprite)
        .Field("Tag", &SpriteInfor::Tag)
        .Field("Uv", &SpriteInfor::Uv);
    Reflect::Class<SpriteInforGroup>()
        .Field("Tag", &SpriteInforGroup::Tag)
        .Field("ListSpriteInfor", &SpriteInforGroup::ListSpriteInfor)
        .Field("Width", &SpriteInforGroup::Width)
        .Field("Size", &SpriteInforGroup::Size)
        .Field("YOffset", &SpriteInforGroup::YOffset)
        .Field("XOffset", &SpriteInforGroup::XOffset);
    Reflect::Class<KVNSpriteAsset>()
        .Base<DataAsset>()
        .Field("id", &KVNSpriteAsset::id)
        .Field("isStatic", &KVNSpriteAsset::isStatic)
        .Field("texSource", &KVNSpriteAsset::texSource)
        .Field("listSpriteGroup", &KVNSpriteAsset::listSpriteGroup);
}

} // namespace KVN::UI
