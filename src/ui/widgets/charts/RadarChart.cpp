#include "ui/widgets/charts/RadarChart.h"

#include "base/reflect/Class.h"

#include <cmath>

namespace KVN::UI {

using Engine::Vector2;

namespace {

constexpr ChartQuad DefaultUV{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
constexpr Vector2 Centre{0};

ChartQuad GetLine(Vector2 start, Vector2 end, float width) {
    const Vector2 d = end - start;
    const Vector2 side = d.y != 0 ? Vector2(d.y, -d.x) / std::copysign(std::hypot(d.x, d.y), d.y) : Vector2(0, 1);
    const Vector2 offset = side * (width / 2);
    return {start + offset, end + offset, end - offset, start - offset};
}

} // namespace

void RadarChart::SetValue(float v0, float v1, float v2, float v3, float v4) {
    values = {v0, v1, v2, v3, v4};
    for (float& value : values) {
        value = Engine::Math::Clamp01(value);
    }
    SetAllDirty();
}

void RadarChart::SetValueByIndex(int index, float value) {
    if (index >= 0 && index < std::ssize(values)) {
        values[index] = value;
        SetAllDirty();
    }
}

void RadarChart::OnPopulateMesh(Engine::VertexBuilder& mesh) {
    const auto add = [&](const ChartQuad& quad, Engine::Color color) { AddChartQuad(mesh, quad, color, DefaultUV); };
    const auto addSpoke = [&](Vector2 end) {
        add(GetLine(Centre, splitLineLength * end, splitLineWidth), splitLineColor);
    };
    for (size_t axis = 0; axis < values.size(); ++axis) {
        const size_t next = (axis + 1) % values.size();
        const Vector2 from = GetPoint(axis);
        const Vector2 to = GetPoint(next);
        if (showBackground) {
            add({from, Centre, Centre, to}, backgroundColor);
        }
        if (showOutline) {
            add(GetLine(from, to, splitLineWidth), splitLineColor);
        }
        add(GetSector(values[axis] * from, values[next] * to), GetColor());
        // A spoke comes after the sectors on both its sides, so the first axis's comes last.
        if (showSplitLine && axis > 0) {
            addSpoke(from);
        }
        if (showSplitLine && next == 0) {
            addSpoke(to);
        }
    }
}

Vector2 RadarChart::GetPoint(size_t axis) const {
    const float degrees = angleOffset + 360.0f / static_cast<float>(values.size()) * static_cast<float>(axis);
    const float angle = degrees * Engine::Math::DegToRad;
    return Vector2(std::cos(angle), std::sin(angle)) * (GetRectTransform()->GetRect().Size() / 2.0f);
}

ChartQuad RadarChart::GetSector(Vector2 from, Vector2 to) const {
    switch (fillType) {
    case FillType::Fill: {
        const float inner = isFill ? 0 : fillPercent;
        return {from, inner * from, inner * to, to};
    }
    case FillType::Line:
        return GetLine(from, to, lineWidth);
    }
    throw Base::ArgumentOutOfRangeException("The radar chart's fillType is neither Fill nor Line.");
}

void RadarChart::RegisterType() {
    Reflect::Enum<FillType>().Values({"Fill", "Line"});
    Reflect::Class<RadarChart>()
        .Base<Engine::Graphic>()
        .Field("fillType", &RadarChart::fillType)
        .Field("isFill", &RadarChart::isFill)
        .Field("lineWidth", &RadarChart::lineWidth)
        .Field("fillPercent", &RadarChart::fillPercent)
        .Field("values", &RadarChart::values)
        .Field("angleOffset", &RadarChart::angleOffset)
        .Field("showBackground", &RadarChart::showBackground)
        .Field("backgroundColor", &RadarChart::backgroundColor)
        .Field("showOutline", &RadarChart::showOutline)
        .Field("showSplitLine", &RadarChart::showSplitLine)
        .Field("splitLineColor", &RadarChart::splitLineColor)
        .Field("splitLineWidth", &RadarChart::splitLineWidth)
        .Field("splitLineLength", &RadarChart::splitLineLength);
}

} // namespace KVN::UI
