/*
 * Reworks a finished mesh by putting tinted, displaced copies of it behind the original. Shadow
 * and Outline differ only in the directions they hand to AddCopies, and a changed setting makes
 * the graphic on the same object rebuild its vertices.
 */
#include "platform/ui/graphics/Shadow.h"

#include "base/reflect/Class.h"
#include "platform/ui/graphics/Graphic.h"

namespace Engine {

void Shadow::SetEffectColor(Color color) {
    if (Change(m_EffectColor, color)) {
        RedrawGraphic();
    }
}

void Shadow::SetEffectDistance(Vector2 distance) {
    if (Change(m_EffectDistance, distance)) {
        RedrawGraphic();
    }
}

void Shadow::ModifyMesh(VertexBuilder& mesh) {
    AddCopies(mesh, {{1, 1}});
}

void Shadow::AddCopies(VertexBuilder& mesh, std::initializer_list<Vector2> directions) const {
    // A full copy, because the mesh is cleared and refilled from it below.
    VertexBuilder source = mesh;
    const auto addCopy = [&](auto restyle) {
        const int first = mesh.VertexCount();
        for (Vertex vertex : source.Vertices()) {
            restyle(vertex);
            mesh.AddVertex(vertex);
        }
        // Source indices count from 0, so each copy shifts them by its first vertex.
        const auto corner = [&](size_t at) { return first + static_cast<int>(source.Indices()[at]); };
        for (size_t i = 0; i < source.Indices().size(); i += 3) {
            mesh.AddTriangle(corner(i), corner(i + 1), corner(i + 2));
        }
    };
    mesh.Clear();
    for (const Vector2& direction : directions) {
        addCopy([&](Vertex& vertex) {
            vertex.Position += Vector3(direction * m_EffectDistance, 0);
            // Multiplies the alphas, so the effect fades with its graphic: 0.5 on a
            // half-transparent vertex gives about 0.25.
            vertex.Tint = Color32::From(m_EffectColor.WithAlpha(m_EffectColor.A * vertex.Tint.ToColor().A));
        });
    }
    // The unchanged original goes in last, to be drawn over its copies.
    addCopy([](Vertex&) {});
}

void Shadow::RedrawGraphic() {
    if (const auto graphic = GetComponent<Graphic>()) {
        graphic->SetVerticesDirty();
    }
}

void Shadow::RegisterType() {
    Reflect::Class<Shadow>()
        .Base<UIComponent>()
        .Field("EffectColor", &Shadow::m_EffectColor)
        .Field("EffectDistance", &Shadow::m_EffectDistance);
    Reflect::Class<Outline>().Base<Shadow>();
}

// With the original this makes five times the geometry: a quad's 4 vertices become 20.
void Outline::ModifyMesh(VertexBuilder& mesh) {
    AddCopies(mesh, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}});
}

} // namespace Engine
