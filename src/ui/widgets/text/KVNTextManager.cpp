/*
 * Collects the sprite quads of rich texts and merges them into one mesh for a sprite graphic to
 * draw. Enabling a manager indexes the sprite groups of its graphics in a table shared by all
 * managers, which FindGroup reads. UpdateTextInfo stores a text's quads under a pack number and
 * notes that number as changed. Nothing reaches the screen until UpdateRenderIndices or
 * UpdateRenderIndicesNew runs, which has Redraw join the stored meshes and then empties the list
 * of changed numbers.
 */
#include "ui/widgets/text/KVNTextManager.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/widgets/text/Utility.h"

#include <algorithm>

namespace KVN::UI {
namespace {

// Leaves out a group without sprites or whose first sprite has fewer than four UVs, so FindGroup
// answers null for its tag. Later sprites of the group are not checked. Of two groups with the
// same tag the first stays, because try_emplace does not overwrite.
KVNTextManager::Pack DrawableGroups(const KVNSpriteAsset& asset) {
    KVNTextManager::Pack pack;
    for (const SpriteInforGroup& group : asset.listSpriteGroup) {
        if (!group.ListSpriteInfor.empty() && group.ListSpriteInfor.front().Uv.size() >= 4) {
            pack.try_emplace(group.Tag, group);
        }
    }
    return pack;
}

template <class T, class Range>
void Append(std::vector<T>& list, const Range& more) {
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

std::map<int, KVNTextManager::Pack>& KVNTextManager::IndexSpriteInfo() {
    static Base::Immortal<std::map<int, Pack>> s_Packs;
    return *s_Packs;
}

const SpriteInforGroup* KVNTextManager::FindGroup(int pack, std::string_view tag) {
    const auto groups = IndexSpriteInfo().find(pack);
    if (groups == IndexSpriteInfo().end()) {
        return nullptr;
    }
    const auto group = groups->second.find(tag);
    return group == groups->second.end() ? nullptr : &group->second;
}

void KVNTextManager::OnEnable() {
    IterateAllSpriteGraphic([](const KVNSpriteGraphic& graphic) {
        // Testing for the number first spares building a pack that emplace would then discard.
        if (graphic.MKVNSpriteAsset && !IndexSpriteInfo().contains(graphic.ID())) {
            IndexSpriteInfo().emplace(graphic.ID(), DrawableGroups(*graphic.MKVNSpriteAsset));
        }
    });
}

void KVNTextManager::IterateAllSpriteGraphic(const std::function<void(KVNSpriteGraphic&)>& cb) const {
    for (const auto& graphic : m_SpriteGraphics) {
        if (cb && graphic) {
            cb(*graphic);
        }
    }
}

KVNSpriteGraphic* KVNTextManager::FindSpriteGraphic(int id) const {
    for (KVNSpriteGraphic* graphic : m_SpriteGraphics) {
        if (graphic && graphic->MKVNSpriteAsset && graphic->ID() == id) {
            return graphic;
        }
    }
    return nullptr;
}

void KVNTextManager::UpdateTextInfo(KVNRichText& text, int id,
                                    std::optional<std::span<const SpriteTagInfo>> spriteTags) {
    // The number is noted before the early returns below, so taking a text off a pack also leads
    // to a redraw, which is what removes its quads from the picture.
    if (std::ranges::find(m_RenderIndices, id) == m_RenderIndices.end()) {
        m_RenderIndices.push_back(id);
    }
    const Engine::Ref<KVNRichText> key(&text);
    TextMeshes& meshes = m_GraphicMeshes[id];
    if (!spriteTags) {
        if (const auto* mesh = meshes.Find(key)) {
            (*mesh)->Release();
            meshes.Remove(key);
        }
        return;
    }
    const KVNSpriteGraphic* graphic = FindSpriteGraphic(id);
    if (!graphic) {
        return;
    }
    std::shared_ptr<MeshInfo>& mesh = meshes[key];
    if (!mesh) {
        mesh = MeshInfo::Take();
    }
    // The mesh is refilled from nothing on each update, so an empty list leaves the text
    // registered with no quads, unlike a missing list.
    mesh->Clear();
    const Engine::Transform& space = *graphic->GetTransform();
    for (const SpriteTagInfo& sprite : *spriteTags) {
        for (const Engine::Vector3& corner : sprite.positions) {
            // Corners arrive in world space and are stored in the graphic's own space. If the
            // graphic moves relative to the text, the text has to be updated again.
            mesh->vertices.push_back(Utility::TransformWorld2Point(space, corner));
            mesh->colors.push_back(text.GetColor());
        }
        Append(mesh->uvs, sprite.uvs);
    }
}

void KVNTextManager::UpdateRenderIndicesNew() {
    IterateAllSpriteGraphic([this](KVNSpriteGraphic& graphic) {
        if (graphic.MKVNSpriteAsset && std::ranges::find(m_RenderIndices, graphic.ID()) != m_RenderIndices.end()) {
            Redraw(graphic);
        }
    });
    m_RenderIndices.clear();
}

void KVNTextManager::UpdateRenderIndices() {
    // The list is emptied before the first redraw, so a number added during the loop waits for the
    // next call.
    for (const int id : std::exchange(m_RenderIndices, {})) {
        if (KVNSpriteGraphic* graphic = FindSpriteGraphic(id)) {
            Redraw(*graphic);
        }
    }
}

void KVNTextManager::Redraw(KVNSpriteGraphic& graphic) {
    // A graphic that already has a mesh gets that one refilled. With no texts left in the pack the
    // result is an empty mesh, which clears the graphic.
    const auto merged = graphic.GetMeshInfo() ? graphic.GetMeshInfo() : MeshInfo::Take();
    merged->Clear();
    for (const auto& [text, mesh] : m_GraphicMeshes[graphic.ID()]) {
        Append(merged->vertices, mesh->vertices);
        Append(merged->uvs, mesh->uvs);
        Append(merged->colors, mesh->colors);
    }
    graphic.SetMeshInfo(merged);
    graphic.SetVerticesDirty();
}

void KVNTextManager::RegisterType() {
    Reflect::Class<KVNTextManager>().Base<Engine::Component>().Field("m_spriteGraphics",
                                                                     &KVNTextManager::m_SpriteGraphics);
}

} // namespace KVN::UI
