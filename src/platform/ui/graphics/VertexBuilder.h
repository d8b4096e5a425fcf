#pragma once

#include "platform/render/Vertex.h"

#include <span>
#include <vector>

namespace Engine {

class Mesh;

/// Collects a graphic's triangles. Clearing keeps its memory.
class VertexBuilder {
public:
    void Clear() noexcept;
    [[nodiscard]] int VertexCount() const noexcept { return static_cast<int>(m_Vertices.size()); }
    [[nodiscard]] int IndexCount() const noexcept { return static_cast<int>(m_Indices.size()); }
    [[nodiscard]] std::span<Vertex> Vertices() noexcept { return m_Vertices; }
    [[nodiscard]] std::span<const uint32_t> Indices() const noexcept { return m_Indices; }
    /// Throws ArgumentOutOfRangeException.
    [[nodiscard]] Vertex& At(int index);

    void AddVertex(const Vertex& vertex) { m_Vertices.push_back(vertex); }
    void AddTriangle(int a, int b, int c);
    /// The corners in order around the quad.
    void AddQuad(std::span<const Vertex, 4> corners);
    /// Bottom left, top left, top right, bottom right.
    void AddRect(const Rect& area, Color32 tint, const Rect& uv);

    void FillMesh(Mesh& mesh) const;

private:
    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
};

/// A component that reworks the mesh of the graphic on its object. Enabled ones run in component order.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexBuilder& mesh) = 0;
};

} // namespace Engine
