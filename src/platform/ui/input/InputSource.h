#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/input/Input.h"

namespace Engine {

/// Where an input module reads its pointers. This one answers what Input does; derive from it to answer otherwise.
class InputSource : public Component {
public:
    [[nodiscard]] virtual int TouchCount() { return Input::TouchCount(); }
    [[nodiscard]] virtual Touch GetTouch(int index) { return Input::GetTouch(index); }
    [[nodiscard]] virtual bool MousePresent() { return Input::MousePresent(); }
    [[nodiscard]] virtual Vector2 MousePosition() { return Input::MousePosition(); }
    [[nodiscard]] virtual Vector2 ScrollDelta() { return Input::ScrollDelta(); }
    /// Each is asked once for each button in a pass without touches, the left button first.
    [[nodiscard]] virtual bool WentDown(MouseButton button) { return Input::WentDown(button); }
    [[nodiscard]] virtual bool WentUp(MouseButton button) { return Input::WentUp(button); }

    static void RegisterType();
};

} // namespace Engine
