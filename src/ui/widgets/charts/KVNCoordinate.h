#pragma once

#include "platform/ui/graphics/Graphic.h"

namespace KVN::UI {

/// The two axes of a chart, with ticks and arrow heads. It turns chart values into positions in its own space.
class KVNCoordinate : public Engine::Graphic {
public:
    /// The values at the origin and at the end of each axis.
    Engine::Vector2 m_XAxisVal{0};
    Engine::Vector2 m_YAxisVal{0};

    /// On an axis whose two values are equal, everything lies at the origin.
    [[nodiscard]] Engine::Vector2 ConvertLogicPos2RealPos(Engine::Vector2 logicPos) const;

    static void RegisterType();

protected:
    void OnStart() override;
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    Engine::Color m_XColor = Engine::Color::Black();
    Engine::Color m_YColor = Engine::Color::Black();
    /// The numbers of ticks.
    int m_XCut = 0;
    int m_YCut = 0;
    /// Half the thickness of axes and ticks.
    float m_lineRadius = 1;
    float m_CutLength = 5;
    Engine::Vector2 m_OriginOffset{0};
    float m_XLength = 0;
    float m_YLength = 0;
    /// Half an arrow head's base.
    float m_ArrowLength = 0;
};

/// Keeps a label or a marker at a chart value of the coordinate that is its parent.
class CoordinateDecorator : public Engine::UIComponent {
public:
    bool autoBind = true;

    [[nodiscard]] Engine::Vector2 LogicPos() const noexcept { return m_LogicPos; }
    void SetLogicPos(Engine::Vector2 position);

    /// It is placed again whenever the bound coordinate, or the graphic on its own object, is redrawn.
    void BindCoordinate(Engine::Ref<KVNCoordinate> coordinate);
    void UnbindCoordinate() { Follow(m_BindCoordinate, {}); }
    void BindGraphic() { Follow(m_BindGraphic, GetComponent<Engine::Graphic>()); }
    void UnbindGraphic() { Follow(m_BindGraphic, {}); }
    virtual void Decorate();

    static void RegisterType();

protected:
    void OnEnable() override { Bind(); }
    void OnStart() override { Bind(); }
    void OnDestroy() override;

private:
    void Bind();
    void Follow(Engine::Ref<Engine::Graphic>& bound, Engine::Ref<Engine::Graphic> graphic);

    Engine::Ref<Engine::Graphic> m_BindCoordinate;
    Engine::Ref<Engine::Graphic> m_BindGraphic;
    Engine::Vector2 m_LogicPos{0};
};

} // namespace KVN::UI
