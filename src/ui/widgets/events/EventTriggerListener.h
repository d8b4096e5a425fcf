#pragma once

#include "ui/widgets/events/UIEvent.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine {
class Selectable;
}

namespace KVN {

class ScrollRectFilter;

/// Hands the pointer events of its object to handlers. A click comes at the end of its frame, and a long press takes
/// the place of its click. Nothing fires while the object's selectable control is switched off.
class EventTriggerListener : public Engine::Component,
                             public Engine::IPointerUpHandler,
                             public Engine::IPointerDownHandler,
                             public Engine::IPointerClickHandler,
                             public Engine::IPointerExitHandler,
                             public Engine::IBeginDragHandler,
                             public Engine::IDragHandler,
                             public Engine::IEndDragHandler,
                             public Engine::IDropHandler,
                             public Engine::ISelectHandler,
                             public Engine::IDeselectHandler {
public:
    /// Seconds from the press.
    float LongPressBeginTime = 0.3f;
    float LongPressEndTime = 1;
    /// Passes each click on to the next object under the pointer.
    bool clickThrough = false;
    Engine::Ref<ScrollRectFilter> SRFilter;
    /// Whether drags go through the filter. Presses and clicks always do.
    bool enableScrollRectFilter = true;
    bool checkInteractable = true;
    bool continueFireDownEventWhenSRFilter = false;

    /// Select and Deselect have handlers of another shape: asking for them here logs an error.
    void AddListener(EventTriggerType eventType, UIEvent::Handler handler);
    /// Without a handler, removes all of that type.
    void RemoveListener(EventTriggerType type, const UIEvent::Handler& handler = {});
    /// Spares the handlers of select, deselect and drop.
    void RemoveAllListener();

    [[nodiscard]] UIEvent& onUp() { return Request(EventTriggerType::Up); }
    [[nodiscard]] UIEvent& onDown() { return Request(EventTriggerType::Down); }
    [[nodiscard]] UIEvent& onClick() { return Request(EventTriggerType::Click); }
    [[nodiscard]] UIEvent& onBeginDrag() { return Request(EventTriggerType::BeginDrag); }
    [[nodiscard]] UIEvent& onDrag() { return Request(EventTriggerType::Drag); }
    [[nodiscard]] UIEvent& onEndDrag() { return Request(EventTriggerType::EndDrag); }
    [[nodiscard]] UIEvent& onDrop();
    [[nodiscard]] BaseEvent& onSelect();
    [[nodiscard]] BaseEvent& onDeselect();
    /// Once one of these four has been asked for, long presses are tracked and swallow their clicks for good.
    [[nodiscard]] UIEvent& onLongPressBegin() { return Request(EventTriggerType::LongPressBegin); }
    [[nodiscard]] UIEvent& onLongPressInProgress() { return Request(EventTriggerType::LongPressInProgress); }
    [[nodiscard]] UIEvent& OnLongPressInterrupt() { return Request(EventTriggerType::LongPressInterrupt); }
    [[nodiscard]] UIEvent& onLongPressEnd() { return Request(EventTriggerType::LongPressEnd); }

    [[nodiscard]] bool IsPressed() const noexcept { return m_IsPointerDown; }
    /// From the beginning of a long press until the next press.
    [[nodiscard]] bool IsLongPressTriggered() const noexcept { return m_LongPressTriggered; }
    [[nodiscard]] float LongPressProgress() const noexcept { return m_LongPressProgress; }

    void OnPointerUp(Engine::PointerEventData& event) final;
    void OnPointerDown(Engine::PointerEventData& event) final;
    void OnPointerClick(Engine::PointerEventData& event) final;
    void OnPointerExit(Engine::PointerEventData& event) final;
    void OnBeginDrag(Engine::PointerEventData& event) final;
    void OnDrag(Engine::PointerEventData& event) final;
    void OnEndDrag(Engine::PointerEventData& event) final;
    void OnDrop(Engine::PointerEventData& event) final;
    void OnSelect(Engine::BaseEventData& event) final;
    void OnDeselect(Engine::BaseEventData& event) final;

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnUpdate() override { ProcessLongPressEvent(); }

private:
    enum class LongPressEventState : int32_t { Invalid, Ready, InProgress, Interrupt, End };
    struct TravellingClick;

    UIEvent& Request(EventTriggerType type) { return *GetUIEventByType(type, true); }
    UIEvent* GetUIEventByType(EventTriggerType type, bool createIfNotExist);
    [[nodiscard]] bool CheckInteractable() const;
    template <class Event, class Data>
    void TriggerEvent(const Event* event, Data& data);
    void TriggerEvent(EventTriggerType type, Engine::PointerEventData& data);
    [[nodiscard]] bool FiltersDrags() const;
    Base::Routine InvokeOnEndOfFrame(TravellingClick click);

    void ReadyLongPress(const Engine::PointerEventData& data);
    void InterruptLongPress() noexcept;
    void ProcessLongPressEvent();

    std::array<std::unique_ptr<UIEvent>, static_cast<size_t>(EventTriggerType::NumEventTrigger)> m_Events;
    std::unique_ptr<UIEvent> m_EventOnDrop;
    std::unique_ptr<BaseEvent> m_EventOnSelect;
    std::unique_ptr<BaseEvent> m_EventOnDeselect;
    LongPressEventState m_CurLongPressState = LongPressEventState::Invalid;
    bool m_LongPressTriggered = false;
    bool m_IsPointerDown = false;
    float m_LongPressProgress = 0;
    float m_TimePressStarted = 0;
    Engine::PointerEventData m_LongPressEventData;
    Engine::Ref<Engine::Selectable> m_Selectable;
};

} // namespace KVN
