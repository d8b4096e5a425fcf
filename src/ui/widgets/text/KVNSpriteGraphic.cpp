#include "ui/widgets/text/KVNSpriteGraphic.h"

#include "base/Numeric.h"
#include "base/reflect/Class.h"
#include "platform/render/Texture.h"
#include "resources/facade/ResourceMgr.h"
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
    if (!texture && MKVNSpriteAsset && !m_AwaitsTexture) {
        // The pack's texture may be in a bundle whose copy was found damaged, whose reads fail until the new one is in
        // place: the graphic is drawn again then, while it lives.
        if (std::vector<std::string> paths{MKVNSpriteAsset->texSource.assetPath}; ResourceMgr::RefetchingFor(paths)) {
            m_AwaitsTexture = true;
            RedrawOnceRefetched(this, std::move(paths)).Forget();
        }
    }
    return texture ? texture : Texture::White();
}

Base::Task<> KVNSpriteGraphic::RedrawOnceRefetched(Ref<KVNSpriteGraphic> self, std::vector<std::string> paths) {
    co_await ResourceMgr::RunOnceRefetched(self, std::move(paths), [self] {
        self->SetMaterialDirty();
        return self->MKVNSpriteAsset && self->MKVNSpriteAsset->TexSource();
    });
    if (self) {
        self->m_AwaitsTexture = false;
    }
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
