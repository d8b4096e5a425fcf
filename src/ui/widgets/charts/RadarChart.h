#pragma once

#include "platform/ui/graphics/Graphic.h"
#include "ui/widgets/charts/ChartMesh.h"

#include <vector>

namespace KVN::UI {

/// One value on each of several axes, spread evenly round the pivot and drawn in the graphic's colour.
/// After changing a field, call SetVerticesDirty.
class RadarChart : public Engine::Graphic {
public:
    enum class FillType : int32_t { Fill, Line };

    FillType fillType = FillType::Fill;
    /// Without it, only a band is filled, from `fillPercent` of each value outwards.
    bool isFill = true;
    float lineWidth = 1;
    float fillPercent = 0.8f;
    /// Fractions of an axis's length.
    std::vector<float> values;
    /// Of the first axis, in degrees counter-clockwise from the right.
    float angleOffset = 0;
    bool showBackground = false;
    Engine::Color backgroundColor = Engine::Color::Black();
    bool showOutline = true;
    bool showSplitLine = true;
    /// These two serve the outline as well as the spokes.
    Engine::Color splitLineColor = Engine::Color::White();
    float splitLineWidth = 0.5f;
    float splitLineLength = 0.8f;

    /// Makes it a chart of five axes. Each value is clamped to 0..1.
    void SetValue(float v0, float v1, float v2, float v3, float v4);
    /// Does not clamp. An index without an axis is ignored.
    void SetValueByIndex(int index, float value);

    static void RegisterType();

protected:
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    /// The end of that axis.
    [[nodiscard]] Engine::Vector2 GetPoint(size_t axis) const;
    [[nodiscard]] ChartQuad GetSector(Engine::Vector2 from, Engine::Vector2 to) const;
};

} // namespace KVN::UI
