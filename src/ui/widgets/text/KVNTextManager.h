#pragma once

#include "base/OrderedMap.h"
#include "platform/engine/Component.h"
#include "ui/widgets/text/KVNSpriteAsset.h"
#include "ui/widgets/text/KVNSpriteGraphic.h"

#include <functional>
#include <map>
#include <optional>
#include <span>

namespace KVN::UI {

class KVNRichText;

/// Stands above rich texts and has their sprites drawn, with one graphic for each pack.
class KVNTextManager : public Engine::Component {
public:
    using Pack = Base::StringMap<SpriteInforGroup>;

    /// The groups of every pack that an enabled manager has listed. The first pack under a number stays for the run.
    [[nodiscard]] static std::map<int, Pack>& IndexSpriteInfo();
    [[nodiscard]] static const SpriteInforGroup* FindGroup(int pack, std::string_view tag);

    /// Replaces the text's quads of that pack; no list at all takes the text off the pack.
    void UpdateTextInfo(KVNRichText& text, int id, std::optional<std::span<const SpriteTagInfo>> spriteTags);
    /// Redraws the packs that were updated since the last call: every graphic of each, or only its first.
    void UpdateRenderIndicesNew();
    void UpdateRenderIndices();

    void IterateAllSpriteGraphic(const std::function<void(KVNSpriteGraphic&)>& cb) const;

    static void RegisterType();

private:
    /// In the order of drawing.
    using TextMeshes = Base::OrderedMap<Engine::Ref<KVNRichText>, std::shared_ptr<MeshInfo>>;

    void OnEnable() override;
    [[nodiscard]] KVNSpriteGraphic* FindSpriteGraphic(int id) const;
    void Redraw(KVNSpriteGraphic& graphic);

    std::vector<Engine::Ref<KVNSpriteGraphic>> m_SpriteGraphics;
    std::map<int, TextMeshes> m_GraphicMeshes;
    std::vector<int> m_RenderIndices;
};

} // namespace KVN::UI
