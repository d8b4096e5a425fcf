#pragma once

#include "platform/ui/graphics/VertexBuilder.h"

#include <array>

namespace KVN::UI {

using ChartQuad = std::array<Engine::Vector2, 4>;

/// Adds a flat quad of one colour. The corners go round it.
inline void AddChartQuad(Engine::VertexBuilder& mesh, const ChartQuad& corners, Engine::Color color,
                         const ChartQuad& uv = {}) {
    std::array<Engine::Vertex, 4> vertices{};
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = {.Position = {corners[i], 0}, .Tint = Engine::Color32::From(color), .UV0 = uv[i]};
    }
    mesh.AddQuad(vertices);
}

} // namespace KVN::UI
