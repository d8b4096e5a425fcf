#pragma once

#include "platform/render/Vertex.h"
#include "platform/ui/canvas/UIComponent.h"

#include <span>
#include <vector>

namespace Engine {

class Material;
class Mesh;
class Texture;

/// Holds what the canvas draws for one object.
class CanvasRenderer final : public UIComponent {
public:
    /// Both copy. Throws ArgumentOutOfRangeException for an index that names no vertex.
    void SetGeometry(std::span<const Vertex> vertices, std::span<const uint32_t> indices);
    void SetMesh(const Mesh* mesh);
    void Clear() { SetGeometry({}, {}); }
    [[nodiscard]] std::span<const Vertex> Vertices() const noexcept { return m_Vertices; }
    [[nodiscard]] std::span<const uint32_t> Indices() const noexcept { return m_Indices; }
    /// Around the vertices.
    [[nodiscard]] const Rect& LocalBounds() const noexcept { return m_Bounds; }
    /// Grows with each change of the geometry.
    [[nodiscard]] uint32_t GeometryVersion() const noexcept { return m_Version; }

    void SetMaterial(Material* material, Texture* texture);
    [[nodiscard]] const Ref<Material>& GetMaterial() const noexcept { return m_Material; }
    [[nodiscard]] const Ref<Texture>& GetTexture() const noexcept { return m_Texture; }

    /// Multiplies the vertex colours without a rebuild: for tints and fades.
    [[nodiscard]] Color GetColor() const noexcept { return m_Color; }
    void SetColor(Color color) noexcept { m_Color = color; }
    [[nodiscard]] float Alpha() const noexcept { return m_Color.A; }
    void SetAlpha(float alpha) noexcept { m_Color.A = alpha; }

    /// A culled object is neither drawn nor hit. Its children are not affected.
    [[nodiscard]] bool Cull() const noexcept { return m_Cull; }
    void SetCull(bool cull) noexcept { m_Cull = cull; }

    static void RegisterType();

private:
    void OnCreate() override;

    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    Rect m_Bounds;
    uint32_t m_Version = 0;
    Ref<Material> m_Material;
    Ref<Texture> m_Texture;
    Color m_Color = Color::White();
    bool m_Cull = false;
};

} // namespace Engine
