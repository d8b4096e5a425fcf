/*
 * Raises tap, drop and selection events from members that exist from the start, so no slot has to
 * be created first. Handlers added by type find their event through Resolve, and the engine's
 * callbacks pass through TriggerEvent, which drops them while the control is switched off. A click
 * waits in a routine for the end of the frame unless it arrives while dragging.
 */
#include "ui/widgets/events/EventTriggerListenerWithoutDrag.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/ui/controls/Selectable.h"

namespace KVN {

void EventTriggerListenerWithoutDrag::AddListener(EventTriggerType eventType, UIEvent::Handler handler) {
    UIEvent* event = Resolve(eventType, __func__);
    // Resolve has already warned of an unknown type, so only an empty handler is left to report
    // here.
    if (event && handler) {
        event->Add(std::move(handler));
    } else if (event) {
        KVN_WARNING("GameObject '{0}' 添加事件 '{1}' 监听失败: 事件响应为空", Name(), eventType);
    }
}

void EventTriggerListenerWithoutDrag::RemoveListener(EventTriggerType eventType, const UIEvent::Handler& action) {
    if (UIEvent* event = Resolve(eventType, __func__)) {
        action ? event->Remove(action) : event->Clear();
    }
}

UIEvent* EventTriggerListenerWithoutDrag::Resolve(EventTriggerType eventType, std::string_view member) {
    switch (eventType) {
    case EventTriggerType::Up:
        return &m_OnUp;
    case EventTriggerType::Down:
        return &m_OnDown;
    case EventTriggerType::Click:
        return &m_OnClick;
    default:
        KVN_WARNING_IN(member, "GameObject '{0}' 添加事件 '{1}' 监听失败: 该事件类型不存在", Name(), eventType);
        return nullptr;
    }
}

bool EventTriggerListenerWithoutDrag::Enable() const {
    // An object without a selectable control counts as enabled.
    return !m_Selectable || (m_Selectable->Interactable() && m_Selectable->IsActiveAndEnabled());
}

void EventTriggerListenerWithoutDrag::TriggerEvent(const UIEvent& event, Engine::PointerEventData& data) {
    if (Enable()) {
        event.Raise(GetSceneObject(), data);
    }
}

void EventTriggerListenerWithoutDrag::TriggerEvent(const BaseEvent& event, Engine::BaseEventData& data) {
    if (Enable()) {
        event.Raise(GetSceneObject(), data);
    }
}

void EventTriggerListenerWithoutDrag::OnPointerClick(Engine::PointerEventData& event) {
    if (event.Dragging) {
        TriggerEvent(m_OnClick, event);
    } else if (Enable()) {
        StartRoutine(DelayClick(event));
    }
}

// The data is taken by value because the routine outlives the callback that started it. Enable was
// asked when the click came and is not asked again after the wait.
Base::Routine EventTriggerListenerWithoutDrag::DelayClick(Engine::PointerEventData data) {
    co_yield Base::WaitForEndOfFrame();
    m_OnClick.Raise(GetSceneObject(), data);
}

void EventTriggerListenerWithoutDrag::OnCreate() {
    m_Selectable = GetComponent<Engine::Selectable>();
}

void EventTriggerListenerWithoutDrag::RegisterType() {
    Reflect::Class<EventTriggerListenerWithoutDrag>().Base<Engine::Component>();
}

} // namespace KVN
