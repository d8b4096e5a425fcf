#pragma once

#include "base/async/Task.h"
#include "platform/ui/graphics/Graphic.h"
#include "ui/widgets/text/InlineRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace KVN::UI {

class KVNSpriteAsset;

/// Draws, in one mesh, the sprites that all rich texts of a manager take from one pack.
class KVNSpriteGraphic : public Engine::Graphic {
public:
    Engine::Ref<KVNSpriteAsset> MKVNSpriteAsset;

    /// The pack's number; 0 without a pack.
    [[nodiscard]] int ID() const;
    [[nodiscard]] const std::shared_ptr<MeshInfo>& GetMeshInfo() const noexcept { return m_MeshInfo; }
    /// Null empties the one it holds. Marks nothing for redraw.
    void SetMeshInfo(std::shared_ptr<MeshInfo> mesh);

    [[nodiscard]] Engine::Ref<Engine::Texture> MainTexture() override;
    void Rebuild(Engine::CanvasUpdate stage) override;

    static void RegisterType();

protected:
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    static Base::Task<> RedrawOnceRefetched(Engine::Ref<KVNSpriteGraphic> self, std::vector<std::string> paths);

    std::shared_ptr<MeshInfo> m_MeshInfo;
    bool m_AwaitsTexture = false;
};

} // namespace KVN::UI
