#include "ui/widgets/text/KVNSpriteGraphic.h"

#include "base/Numeric.h"
#include "base/reflect/Class.h"
#include "platform/render/Texture.h"
#include "ui/widgets/text/KVNSpriteAsset.h"

#include <algorithm>

namespace KVN::UI {

using namespace Engine;

int KVNSpriteGraphic::ID() const {
    return MKVNSpriteAsset ? MKVNSpriteAsset->id : 0;
}

void KVNSpriteGraphic::SetMeshInfo(std::shared_ptr<MeshInfo> mesh) {
    if (mesh) {
        m_MeshInfo = std::move(mesh);
    } else if (m_MeshInfo) {
        m_MeshInfo->Clear();
    }
}

Ref<Texture> KVNSpriteGraphic::MainTexture() {
    const Ref<Texture> texture = MKVNSpriteAsset ? MKVNSpriteAsset->TexSource() : nullptr;
    return texture ? texture : Texture::White();
}

// The rich texts hand over their quads in the stage before.
void KVNSpriteGraphic::Rebuild(CanvasUpdate stage) {
    Graphic::Rebuild(stage);
    const auto renderer = GetCanvasRenderer();
    if (stage == CanvasUpdate::LatePreRender && IsActive() && renderer && !renderer->Cull()) {
        UpdateGeometry();
    }
}

void KVNSpriteGraphic::OnPopulateMesh(VertexBuilder& mesh) {
    if (!m_MeshInfo) {
        return;
    }
    const MeshInfo& info = *m_MeshInfo;
    const size_t count = std::min({info.vertices.size(), info.uvs.size(), info.colors.size()});
    std::array<Vertex, 4> quad{};
    for (size_t i = 0; i < count; ++i) {
        // Sprites fade with their text, but keep their own colours.
        const auto alpha = Base::SaturatingCast<uint8_t>(info.colors[i].A * 255);
        quad[i % 4] = {info.vertices[i], {255, 255, 255, alpha}, info.uvs[i], {}};
        if (i % 4 == 3) {
            mesh.AddQuad(quad);
        }
    }
}

void KVNSpriteGraphic::RegisterType() {
    Reflect::Class<KVNSpriteGraphic>().Base<Graphic>().Field("MKVNSpriteAsset", &KVNSpriteGraphic::MKVNSpriteAsset);
}

} // namespace KVN::UI
