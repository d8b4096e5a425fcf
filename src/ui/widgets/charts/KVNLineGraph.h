#pragma once

#include "ui/widgets/charts/KVNCoordinate.h"

#include <vector>

namespace KVN::UI {

/// A line through chart values, straight or curved, drawn as a band on its upper side.
class KVNLineGraph : public Engine::Graphic {
public:
    /// In the coordinate's values or, without one, in its own space. After a change, call SetVerticesDirty.
    std::vector<Engine::Vector2> m_LogicPosList;

    /// Takes up the line's colour for the vertices to come. Each redraw does so itself.
    void SetVertsColor() noexcept { m_VertsColor = m_LineColor; }

    static void RegisterType();

protected:
    void OnStart() override;
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    void AddCurve(Engine::VertexBuilder& mesh, Engine::Vector2 start, Engine::Vector2 end) const;
    void AddSegment(Engine::VertexBuilder& mesh, Engine::Vector2 start, Engine::Vector2 end) const;

    Engine::Ref<KVNCoordinate> m_Coordinate;
    Engine::Color m_LineColor = Engine::Color::Black();
    float m_LineWidth = 0;
    bool m_Bezier = false;
    Engine::Color m_VertsColor;
};

} // namespace KVN::UI
