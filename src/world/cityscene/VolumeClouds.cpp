/*
 * Draws one mesh many times in a single instanced call, with per-layer values in a property block.
 * OnStart takes mesh and material from the object's own components; each OnUpdate then rebuilds
 * the matrices and the block before drawing, so a moved object or a changed field shows in the
 * same update.
 */
#include "world/cityscene/VolumeClouds.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rendering.h"

namespace KVN::World {

void VolumeClouds::RegisterType() {
    Reflect::Class<VolumeClouds>()
        .Base<Engine::Component>()
        .Field("meshMat", &VolumeClouds::meshMat)
        .Field("drawLayer", &VolumeClouds::drawLayer)
        .Field("alphaEnhance", &VolumeClouds::alphaEnhance)
        .Field("cloudStartHgiht", &VolumeClouds::cloudStartHgiht)
        .Field("cloudHgiht", &VolumeClouds::cloudHgiht);
}

void VolumeClouds::OnStart() {
    if (!m_Renderer) {
        m_Renderer = GetComponent<Engine::MeshRenderer>();
    }
    if (const auto filter = GetComponent<Engine::MeshFilter>()) {
        m_Mesh = filter->SharedMesh;
    }
    if (m_Renderer) {
        meshMat = m_Renderer->SharedMaterial();
        // The layers replace the object's own drawing.
        m_Renderer->SetEnabled(false);
    }
    BuildLayers();
}

void VolumeClouds::OnUpdate() {
    BuildLayers();
    // m_Ready stays true after the first stack is built, so the layer count is tested again here
    // for the case that it has since dropped below 1.
    if (m_Ready && m_Mesh && drawLayer >= 1) {
        Engine::Rendering::DrawInstanced(m_Mesh, meshMat, m_Matrices, m_Block, GetSceneObject()->Layer());
    }
}

void VolumeClouds::BuildLayers() {
    // Too few layers make no stack, and a negative count must not size anything.
    if (drawLayer < 1) {
        m_Matrices.clear();
        m_Block = {};
        return;
    }
    const auto count = static_cast<size_t>(drawLayer);
    m_Block = {};
    m_Matrices.assign(count, {});
    std::vector<float> heights(count), thresholds(count), ids(count);
    offset = cloudHgiht / float(drawLayer);
    const auto transform = GetTransform();
    const Engine::Matrix4 placement = Engine::Math::Compose(
        transform->Position(), Engine::Math::AngleAxis(135, Engine::Math::Up), transform->LocalScale());
    // Matrices and value lists share the index, one entry per layer. The layers have the same
    // matrix and differ only in the block's values. With the defaults, offset is 0.43 / 4 =
    // 0.1075, the heights are 0, 0.1075, 0.215 and 0.3225, and the thresholds 0, 0.19, 0.38 and
    // 0.57. Layer 0 stays at height 0 even when cloudStartHgiht is not 0.
    for (size_t i = 0; i < count; ++i) {
        m_Matrices[i] = placement;
        thresholds[i] = alphaEnhance * float(i);
        heights[i] = i == 0 ? 0 : cloudStartHgiht + offset * float(i);
        ids[i] = float(i);
    }
    m_Block.SetFloats("_Height2", heights);
    m_Block.SetFloats("_AlphaClipThreshold", thresholds);
    m_Block.SetFloats("_MeshID", ids);
    m_Ready = true;
}

} // namespace KVN::World
