/*
 * Gathers vertices and triangle indices in two lists that grow together, then hands both to a
 * mesh. AddRect builds on AddQuad, and that on AddTriangle.
 */
#include "platform/ui/graphics/VertexBuilder.h"

#include "platform/render/Mesh.h"

namespace Engine {

void VertexBuilder::Clear() noexcept {
    m_Vertices.clear();
    m_Indices.clear();
}

// The reference holds only until vertices are added or cleared, since the vector may move them.
Vertex& VertexBuilder::At(int index) {
    if (index < 0 || index >= VertexCount()) {
        throw Base::ArgumentOutOfRangeException(fmt::format("There is no vertex {} among {}.", index, VertexCount()));
    }
    return m_Vertices[static_cast<size_t>(index)];
}

// The indices are not checked against the vertex count; the caller must pass existing vertices.
void VertexBuilder::AddTriangle(int a, int b, int c) {
    for (const int index : {a, b, c}) {
        m_Indices.push_back(static_cast<uint32_t>(index));
    }
}

// Splits the quad along the diagonal from first to third corner. After 4 earlier vertices the
// triangles are 4, 5, 6 and 6, 7, 4.
void VertexBuilder::AddQuad(std::span<const Vertex, 4> corners) {
    const int first = VertexCount();
    m_Vertices.insert(m_Vertices.end(), corners.begin(), corners.end());
    AddTriangle(first, first + 1, first + 2);
    AddTriangle(first + 2, first + 3, first);
}

void VertexBuilder::AddRect(const Rect& area, Color32 tint, const Rect& uv) {
    const Vertex corners[] = {{{area.X, area.Y, 0}, tint, {uv.X, uv.Y}, {}},
                              {{area.X, area.YMax(), 0}, tint, {uv.X, uv.YMax()}, {}},
                              {{area.XMax(), area.YMax(), 0}, tint, {uv.XMax(), uv.YMax()}, {}},
                              {{area.XMax(), area.Y, 0}, tint, {uv.XMax(), uv.Y}, {}}};
    AddQuad(corners);
}

void VertexBuilder::FillMesh(Mesh& mesh) const {
    mesh.Set(m_Vertices, m_Indices);
}

} // namespace Engine
