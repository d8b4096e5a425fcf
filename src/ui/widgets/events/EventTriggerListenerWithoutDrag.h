#pragma once

#include "ui/widgets/events/UIEvent.h"

namespace Engine {
class Selectable;
}

namespace KVN {

/// A listener for taps that leaves drags to whatever lies above it, such as a scroll view.
class EventTriggerListenerWithoutDrag : public Engine::Component,
                                        public Engine::IPointerUpHandler,
                                        public Engine::IPointerDownHandler,
                                        public Engine::IPointerClickHandler,
                                        public Engine::IDropHandler,
                                        public Engine::ISelectHandler,
                                        public Engine::IDeselectHandler {
public:
    [[nodiscard]] UIEvent& onUp() noexcept { return m_OnUp; }
    [[nodiscard]] UIEvent& onDown() noexcept { return m_OnDown; }
    [[nodiscard]] UIEvent& onClick() noexcept { return m_OnClick; }
    [[nodiscard]] UIEvent& onDrop() noexcept { return m_OnDrop; }
    [[nodiscard]] BaseEvent& onSelect() noexcept { return m_OnSelect; }
    [[nodiscard]] BaseEvent& onDeselect() noexcept { return m_OnDeselect; }

    /// For Up, Down and Click; any other type earns a debug warning.
    void AddListener(EventTriggerType eventType, UIEvent::Handler handler);
    /// Without a handler, removes all of that type.
    void RemoveListener(EventTriggerType eventType, const UIEvent::Handler& action = {});

    /// False while the object's selectable control is switched off.
    [[nodiscard]] bool Enable() const;
    void TriggerEvent(const UIEvent& event, Engine::PointerEventData& data);
    void TriggerEvent(const BaseEvent& event, Engine::BaseEventData& data);

    void OnPointerUp(Engine::PointerEventData& event) final { TriggerEvent(m_OnUp, event); }
    void OnPointerDown(Engine::PointerEventData& event) final { TriggerEvent(m_OnDown, event); }
    void OnPointerClick(Engine::PointerEventData& event) final;
    void OnDrop(Engine::PointerEventData& event) final { TriggerEvent(m_OnDrop, event); }
    void OnSelect(Engine::BaseEventData& event) final { TriggerEvent(m_OnSelect, event); }
    void OnDeselect(Engine::BaseEventData& event) final { TriggerEvent(m_OnDeselect, event); }

    static void RegisterType();

protected:
    void OnCreate() override;

private:
    /// Null, with a warning in the name of `member`, for a type that this listener lacks.
    UIEvent* Resolve(EventTriggerType eventType, std::string_view member);
    Base::Routine DelayClick(Engine::PointerEventData data);

    Engine::Ref<Engine::Selectable> m_Selectable;
    UIEvent m_OnUp, m_OnDown, m_OnClick, m_OnDrop;
    BaseEvent m_OnSelect, m_OnDeselect;
};

} // namespace KVN
