#pragma once

#include "base/Event.h"
#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/input/EventHandlers.h"

#include <optional>

namespace KVN::UI {

/// Tells a single click from a double one, so a single click is reported late. It is silent while a long press of the
/// object's EventTriggerListener is in force.
class DoubleClickEventTrigger : public Engine::UIComponent,
                                public Engine::IPointerClickHandler,
                                public Engine::IPointerDownHandler,
                                public Engine::IPointerUpHandler {
public:
    /// Seconds within which the second click must come.
    float durationThreshold = 0.2f;
    Base::Event<> onDoubleClick;
    Base::Event<> onClick;

    void OnPointerClick(Engine::PointerEventData& event) override;
    void OnPointerDown(Engine::PointerEventData&) override { m_IsPressed = true; }
    void OnPointerUp(Engine::PointerEventData&) override { m_IsPressed = false; }

    static void RegisterType();

protected:
    void OnUpdate() override;

private:
    [[nodiscard]] bool IsLongPressed() const;

    std::optional<float> m_LastClickTime;
    bool m_IsPressed = false;
};

} // namespace KVN::UI
