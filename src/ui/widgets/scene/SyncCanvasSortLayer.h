#pragma once

#include "platform/engine/Component.h"

namespace Engine {
class Canvas;
}

namespace Script::Utils {

/// Sorts its object a fixed number of steps above the canvas it lives in. It follows that canvas only for the first few
/// frames after its start and after each SetOffsetOrder.
class SyncCanvasSortLayer : public Engine::Component {
public:
    int mOfferOrder = 1;
    /// Sorts a canvas of its own, added if need be, instead of the renderers on and below it.
    bool isUI = false;
    /// With `isUI`, where the search for the canvas to follow begins: its parent by default.
    Engine::Ref<Engine::SceneObject> parent;

    void SetOffsetOrder(int offsetOrder) noexcept;

    static void RegisterType();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void Apply();

    Engine::Ref<Engine::Canvas> m_CanvasParent;
    Engine::Ref<Engine::Canvas> m_Canvas;
    int m_UpdateCount = 0;
};

} // namespace Script::Utils
