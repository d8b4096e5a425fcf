#include "ui/widgets/charts/KVNCoordinate.h"

#include "base/reflect/Class.h"
#include "ui/widgets/charts/ChartMesh.h"

namespace KVN::UI {

using Engine::Vector2;

namespace {

/// Makes an arrow head about equilateral.
constexpr float ArrowTipRatio = 1.73f;

float AlongAxis(float value, Vector2 range, float length) {
    return range.x != range.y ? length * (value - range.x) / (range.y - range.x) : 0;
}

} // namespace

Vector2 KVNCoordinate::ConvertLogicPos2RealPos(Vector2 logicPos) const {
    return m_OriginOffset +
           Vector2(AlongAxis(logicPos.x, m_XAxisVal, m_XLength), AlongAxis(logicPos.y, m_YAxisVal, m_YLength));
}

void KVNCoordinate::OnStart() {
    Graphic::OnStart();
    SetVerticesDirty();
    SetLayoutDirty();
}

void KVNCoordinate::OnPopulateMesh(Engine::VertexBuilder& mesh) {
    const float r = m_lineRadius;
    const float c = m_CutLength;
    const auto addQuad = [&](ChartQuad corners, Engine::Color color) {
        for (Vector2& corner : corners) {
            corner += m_OriginOffset;
        }
        AddChartQuad(mesh, corners, color);
    };
    const auto addTriangle = [&](const std::array<Vector2, 3>& corners, Engine::Color color) {
        const int first = mesh.VertexCount();
        for (const Vector2& corner : corners) {
            mesh.AddVertex({.Position = {m_OriginOffset + corner, 0}, .Tint = Engine::Color32::From(color)});
        }
        mesh.AddTriangle(first, first + 1, first + 2);
    };
    const auto tick = [](float length, int count, int i) {
        return length / (static_cast<float>(count) + 1) * static_cast<float>(i + 1);
    };

    if (m_XLength > 0) {
        addQuad({{{0, 0}, {m_XLength, 0}, {m_XLength, 2 * r}, {0, 2 * r}}}, m_XColor);
    }
    if (m_YLength > 0) {
        addQuad({{{0, 0}, {0, m_YLength}, {2 * r, m_YLength}, {2 * r, 0}}}, m_YColor);
    }
    for (int i = 0; m_XLength > 0 && i < m_XCut; ++i) {
        const float x = tick(m_XLength, m_XCut, i);
        addQuad({{{x - r, 0}, {x + r, 0}, {x + r, c}, {x - r, c}}}, m_XColor);
    }
    for (int i = 0; m_YLength > 0 && i < m_YCut; ++i) {
        const float y = tick(m_YLength, m_YCut, i);
        addQuad({{{0, y - r}, {c, y - r}, {c, y + r}, {0, y + r}}}, m_YColor);
    }
    if (const float a = m_ArrowLength; a > 0) {
        addTriangle({{{m_XLength, r + a}, {m_XLength + ArrowTipRatio * a, r}, {m_XLength, r - a}}}, m_XColor);
        addTriangle({{{r - a, m_YLength}, {r, m_YLength + ArrowTipRatio * a}, {r + a, m_YLength}}}, m_YColor);
    }
}

void KVNCoordinate::RegisterType() {
    Reflect::Class<KVNCoordinate>()
        .Base<Engine::Graphic>()
        .Field("m_XColor", &KVNCoordinate::m_XColor)
        .Field("m_YColor", &KVNCoordinate::m_YColor)
        .Field("m_XCut", &KVNCoordinate::m_XCut)
        .Field("m_YCut", &KVNCoordinate::m_YCut)
        .Field("m_lineRadius", &KVNCoordinate::m_lineRadius)
        .Field("m_CutLength", &KVNCoordinate::m_CutLength)
        .Field("m_OriginOffset", &KVNCoordinate::m_OriginOffset)
        .Field("m_XLength", &KVNCoordinate::m_XLength)
        .Field("m_YLength", &KVNCoordinate::m_YLength)
        .Field("m_ArrowLength", &KVNCoordinate::m_ArrowLength)
        .Field("m_XAxisVal", &KVNCoordinate::m_XAxisVal)
        .Field("m_YAxisVal", &KVNCoordinate::m_YAxisVal);
}

void CoordinateDecorator::SetLogicPos(Vector2 position) {
    m_LogicPos = position;
    Decorate();
}

void CoordinateDecorator::BindCoordinate(Engine::Ref<KVNCoordinate> coordinate) {
    if (coordinate) {
        Follow(m_BindCoordinate, coordinate);
    }
}

void CoordinateDecorator::Decorate() {
    if (const auto coordinate = m_BindCoordinate.As<KVNCoordinate>()) {
        GetRectTransform()->SetLocalPosition({coordinate->ConvertLogicPos2RealPos(m_LogicPos), 0});
    }
}

void CoordinateDecorator::OnDestroy() {
    UnbindCoordinate();
    UnbindGraphic();
}

void CoordinateDecorator::Bind() {
    BindGraphic();
    if (const auto parent = GetTransform()->Parent(); autoBind && parent) {
        BindCoordinate(parent->GetComponent<KVNCoordinate>());
    }
}

void CoordinateDecorator::Follow(Engine::Ref<Engine::Graphic>& bound, Engine::Ref<Engine::Graphic> graphic) {
    if (bound) {
        bound->VerticesDirtied.Remove({this, &CoordinateDecorator::Decorate});
    }
    bound = graphic;
    if (bound) {
        bound->VerticesDirtied.Add({this, &CoordinateDecorator::Decorate});
    }
}

void CoordinateDecorator::RegisterType() {
    Reflect::Class<CoordinateDecorator>()
        .Base<Engine::UIComponent>()
        .Field("m_LogicPos", &CoordinateDecorator::m_LogicPos)
        .Field("autoBind", &CoordinateDecorator::autoBind);
}

} // namespace KVN::UI
