#include "ui/widgets/charts/KVNLineGraph.h"

#include "base/reflect/Class.h"
#include "ui/widgets/charts/ChartMesh.h"

#include <algorithm>
#include <cmath>

namespace KVN::UI {

using Engine::Vector2;
namespace Math = Engine::Math;

namespace {

constexpr float CurveSegmentsPerUnit = 0.1f;
/// Chart values can run into the billions; more segments than this between two of them would not show.
constexpr int MaxCurveSegments = 1000;

/// Closes the wedge between each band and the next.
void AddFillTriangles(Engine::VertexBuilder& mesh) {
    for (int quad = 0; quad + 8 <= mesh.VertexCount(); quad += 4) {
        mesh.AddTriangle(quad + 2, quad + 4, quad + 7);
    }
}

} // namespace

void KVNLineGraph::OnStart() {
    Graphic::OnStart();
    SetVerticesDirty();
    SetLayoutDirty();
}

void KVNLineGraph::OnPopulateMesh(Engine::VertexBuilder& mesh) {
    SetVertsColor();
    for (size_t i = 1; i < m_LogicPosList.size(); ++i) {
        const Vector2 start = m_LogicPosList[i - 1];
        const Vector2 end = m_LogicPosList[i];
        if (m_Bezier && start.x != end.x && start.y != end.y) {
            AddCurve(mesh, start, end);
        } else {
            AddSegment(mesh, start, end);
        }
    }
    AddFillTriangles(mesh);
}

void KVNLineGraph::AddCurve(Engine::VertexBuilder& mesh, Vector2 start, Vector2 end) const {
    const Vector2 control((start.x + end.x) / 2, start.y + (end.y - start.y) / 4);
    const int count = std::min(Math::FloorToInt(glm::distance(start, end) * CurveSegmentsPerUnit), MaxCurveSegments);
    Vector2 previous = start;
    for (int i = 1; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const Vector2 point = Math::Lerp(Math::Lerp(start, control, t), Math::Lerp(control, end, t), t);
        AddSegment(mesh, previous, point);
        previous = point;
    }
    AddSegment(mesh, previous, end);
}

void KVNLineGraph::AddSegment(Engine::VertexBuilder& mesh, Vector2 start, Vector2 end) const {
    if (m_Coordinate) {
        start = m_Coordinate->ConvertLogicPos2RealPos(start);
        end = m_Coordinate->ConvertLogicPos2RealPos(end);
    }
    const Vector2 d = end - start;
    const float length = std::hypot(d.x, d.y);
    if (!std::isnormal(length)) {
        return;
    }
    const bool rises = d.x == 0 || d.y / d.x > 0;
    const Vector2 offset = Vector2(rises ? -std::abs(d.y) : std::abs(d.y), std::abs(d.x)) / length * m_LineWidth;
    AddChartQuad(mesh, {start, end, end + offset, start + offset}, m_VertsColor);
}

void KVNLineGraph::RegisterType() {
    Reflect::Class<KVNLineGraph>()
        .Base<Engine::Graphic>()
        .Field("m_Coordinate", &KVNLineGraph::m_Coordinate)
        .Field("m_LogicPosList", &KVNLineGraph::m_LogicPosList)
        .Field("m_LineColor", &KVNLineGraph::m_LineColor)
        .Field("m_LineWidth", &KVNLineGraph::m_LineWidth)
        .Field("m_Bezier", &KVNLineGraph::m_Bezier);
}

} // namespace KVN::UI
