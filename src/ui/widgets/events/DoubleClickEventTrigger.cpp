/*
 * Clicks and frame updates share one optional timestamp: a click either pairs with the stored one
 * or replaces it, and the update turns a stored click that found no partner into a single click.
 */
#include "ui/widgets/events/DoubleClickEventTrigger.h"

#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "ui/widgets/events/EventTriggerListener.h"

namespace KVN::UI {

void DoubleClickEventTrigger::OnPointerClick(Engine::PointerEventData&) {
    if (IsLongPressed()) {
        return;
    }
    const float now = Engine::Time::GameTime();
    // With the default of 0.2, clicks at 1.00 and 1.15 make a double click. The stored time is
    // then emptied, so a third click at 1.25 starts a new pair.
    if (m_LastClickTime && now - *m_LastClickTime < durationThreshold) {
        m_LastClickTime.reset();
        onDoubleClick.Raise();
    } else {
        m_LastClickTime = now;
    }
}

void DoubleClickEventTrigger::OnUpdate() {
    if (m_LastClickTime && !m_IsPressed && Engine::Time::GameTime() - *m_LastClickTime > durationThreshold &&
        !IsLongPressed()) {
        m_LastClickTime.reset();
        onClick.Raise();
    }
}

bool DoubleClickEventTrigger::IsLongPressed() const {
    // An object without a listener counts as not long pressed.
    const auto listener = GetComponent<EventTriggerListener>();
    return listener && listener->IsLongPressTriggered();
}

void DoubleClickEventTrigger::RegisterType() {
    Reflect::Class<DoubleClickEventTrigger>("UI.DoubleClickEventTrigger")
        .Base<Engine::UIComponent>()
        .Field("durationThreshold", &DoubleClickEventTrigger::durationThreshold);
}

} // namespace KVN::UI
