/*
 * Holds the triangles, material and texture of one graphic for the batcher to read. New geometry
 * is checked, copied, measured and given a new version, by which the batcher notices the change.
 */
#include "platform/ui/canvas/CanvasRenderer.h"

#include "base/reflect/Class.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace Engine {

void CanvasRenderer::SetGeometry(std::span<const Vertex> vertices, std::span<const uint32_t> indices) {
    const auto isStray = [&](uint32_t index) { return index >= vertices.size(); };
    // Checked before anything is stored, so a throw leaves the old geometry whole.
    if (indices.size() % 3 != 0 || std::ranges::any_of(indices, isStray)) {
        throw Base::ArgumentOutOfRangeException("The indices of a graphic must make whole triangles of its vertices.");
    }
    m_Vertices.assign(vertices.begin(), vertices.end());
    m_Indices.assign(indices.begin(), indices.end());
    // Starting from the first vertex keeps the origin out of the bounds of a graphic that lies
    // elsewhere.
    Vector2 min = vertices.empty() ? Vector2(0) : Vector2(vertices.front().Position);
    Vector2 max = min;
    for (const Vertex& vertex : vertices) {
        min = glm::min(min, Vector2(vertex.Position));
        max = glm::max(max, Vector2(vertex.Position));
    }
    m_Bounds = Rect::FromMinMax(min, max);
    ++m_Version;
}

void CanvasRenderer::SetMesh(const Mesh* mesh) {
    mesh ? SetGeometry(mesh->Vertices(), mesh->Indices()) : Clear();
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture) {
    // No new version is needed, because the batcher compares material and texture themselves.
    m_Material = material;
    m_Texture = texture;
}

void CanvasRenderer::OnCreate() {
    GetRectTransform()->Attached().Renderer = this;
}

void CanvasRenderer::RegisterType() {
    Reflect::Class<CanvasRenderer>().Base<UIComponent>();
}

} // namespace Engine
