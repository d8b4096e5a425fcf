#pragma once

#include "platform/ui/canvas/UIComponent.h"

namespace Engine {

/// Lets pointers hit the graphics of the canvas on its object. A nested canvas needs one of its own.
class GraphicRaycaster : public UIComponent {
public:
    static void RegisterType();

protected:
    void AddRequiredComponents(SceneObject& owner) override;
};

} // namespace Engine
