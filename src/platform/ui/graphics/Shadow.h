#pragma once

#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/graphics/VertexBuilder.h"

namespace Engine {

/// Draws a tinted, displaced copy of the graphic on its object behind it.
class Shadow : public UIComponent, public IMeshModifier {
public:
    [[nodiscard]] Color EffectColor() const noexcept { return m_EffectColor; }
    void SetEffectColor(Color color);
    [[nodiscard]] Vector2 EffectDistance() const noexcept { return m_EffectDistance; }
    void SetEffectDistance(Vector2 distance);

    void ModifyMesh(VertexBuilder& mesh) override;

    static void RegisterType();

protected:
    void OnEnable() override { RedrawGraphic(); }
    void OnDisable() override { RedrawGraphic(); }
    /// One copy for each direction, which scales the effect distance.
    void AddCopies(VertexBuilder& mesh, std::initializer_list<Vector2> directions) const;

private:
    void RedrawGraphic();

    Color m_EffectColor{0, 0, 0, 0.5f};
    Vector2 m_EffectDistance{1, -1};
};

/// A shadow in all four diagonal directions.
class Outline : public Shadow {
public:
    void ModifyMesh(VertexBuilder& mesh) override;
};

} // namespace Engine
