#pragma once

#include "platform/engine/SceneObject.h"

namespace Engine {
class InputField;
class RectTransform;
} // namespace Engine

namespace KVN::UI {

/// Keeps a panel out of the way while the touch keyboard of the input field on its object is open.
class KVNTouchKeyBoard : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> m_MovePanel;
    /// Instead of lifting the panel, multiplies its bottom offset by the share of the screen that is covered.
    bool m_ChangRectSize = false;

    static void RegisterType();

protected:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    [[nodiscard]] bool IsKeyboardOpen() const;
    void Shift(float ratio);
    Base::Routine DelayedExecute();

    Engine::Ref<Engine::InputField> m_InputField;
    Engine::Ref<Engine::RectTransform> m_PanelRectTrans;
    Engine::Vector2 m_PanelOffsetMinOriginal{0};
    Engine::Vector2 m_PanelPositionMinOriginal{0};
    bool m_IsShifted = false;
};

} // namespace KVN::UI
