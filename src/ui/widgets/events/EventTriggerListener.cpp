/*
 * Turns the pointer callbacks of one object into events, whose slots stay empty until a handler is
 * added or an accessor asks for them. Presses and clicks go through SRFilter when it is set, drags
 * only if enableScrollRectFilter is on as well. The long press is a small state machine: a press
 * arms it, a release, exit, drag start or disabling interrupts it, and the frame update advances
 * it and raises its events. Once it has begun, the click of that press is dropped.
 */
#include "ui/widgets/events/EventTriggerListener.h"

#include "base/reflect/Class.h"
#include "core/common/UI.h"
#include "core/log/D.h"
#include "platform/engine/Time.h"
#include "platform/ui/controls/Selectable.h"
#include "ui/widgets/events/ScrollRectFilter.h"

#include <algorithm>

namespace KVN {

using Engine::EventKind;
using Engine::PointerEventData;
using enum EventTriggerType;

namespace {

// A press is timed only if a slot exists for at least one of these.
constexpr EventTriggerType LongPressTypes[] = {LongPressBegin, LongPressInProgress, LongPressInterrupt, LongPressEnd};

template <class Event>
Event& Ensure(std::unique_ptr<Event>& slot) {
    if (!slot) {
        slot = std::make_unique<Event>();
    }
    return *slot;
}

} // namespace

/// A click on its way down a stack of listeners. It remembers whom it has met, or two would pass it to and fro.
struct EventTriggerListener::TravellingClick : PointerEventData {
    explicit TravellingClick(const PointerEventData& event) : PointerEventData(event) {
        // Another listener may have passed this click on, and then its list is carried over. A
        // plain pointer event starts with an empty one.
        if (const auto* passed = dynamic_cast<const TravellingClick*>(&event)) {
            Served = passed->Served;
        }
    }

    std::vector<Engine::Ref<Engine::SceneObject>> Served;
};

void EventTriggerListener::AddListener(EventTriggerType eventType, UIEvent::Handler handler) {
    // The lookup creates missing slots, so null here means Select, Deselect or a value out of
    // range.
    if (UIEvent* event = GetUIEventByType(eventType, true)) {
        event->Add(std::move(handler));
    } else {
        D::Error("Event trigger type {0} not support", eventType);
    }
}

void EventTriggerListener::RemoveListener(EventTriggerType type, const UIEvent::Handler& handler) {
    // Looks without creating, because the mere existence of a long press slot makes ReadyLongPress
    // start tracking.
    if (UIEvent* event = GetUIEventByType(type, false)) {
        handler ? event->Remove(handler) : event->Clear();
    }
}

void EventTriggerListener::RemoveAllListener() {
    for (const auto& event : m_Events) {
        if (event) {
            event->Clear();
        }
    }
}

UIEvent& EventTriggerListener::onDrop() {
    return Ensure(m_EventOnDrop);
}

BaseEvent& EventTriggerListener::onSelect() {
    return Ensure(m_EventOnSelect);
}

BaseEvent& EventTriggerListener::onDeselect() {
    return Ensure(m_EventOnDeselect);
}

UIEvent* EventTriggerListener::GetUIEventByType(EventTriggerType type, bool createIfNotExist) {
    // The enum value is the index. A negative one becomes a huge size_t and fails the range check
    // too. Select and Deselect lie within the range, but their events have another type and live
    // in members of their own.
    const auto index = static_cast<size_t>(type);
    if (index >= m_Events.size() || type == Select || type == Deselect) {
        return nullptr;
    }
    return createIfNotExist ? &Ensure(m_Events[index]) : m_Events[index].get();
}

bool EventTriggerListener::CheckInteractable() const {
    return !checkInteractable || !m_Selectable || (m_Selectable->Interactable() && m_Selectable->IsActiveAndEnabled());
}

template <class Event, class Data>
void EventTriggerListener::TriggerEvent(const Event* event, Data& data) {
    if (event && CheckInteractable()) {
        event->Raise(GetSceneObject(), data);
    }
}

void EventTriggerListener::TriggerEvent(EventTriggerType type, PointerEventData& data) {
    TriggerEvent(GetUIEventByType(type, false), data);
}

bool EventTriggerListener::FiltersDrags() const {
    return enableScrollRectFilter && SRFilter;
}

void EventTriggerListener::OnCreate() {
    // Looked up once, and only if the check is on at creation. While m_Selectable is null,
    // CheckInteractable answers true.
    if (checkInteractable) {
        m_Selectable = GetComponent<Engine::Selectable>();
    }
}

void EventTriggerListener::OnDisable() {
    m_IsPointerDown = false;
    InterruptLongPress();
}

void EventTriggerListener::OnPointerDown(PointerEventData& event) {
    if (SRFilter) {
        // The filter notes the time of the press and lifts its lock here. Its later verdict on the
        // click rests on both, so it must hear of the press even when the Down event is held back.
        SRFilter->FilterEvent(EventKind::PointerDown, *this, event, true);
    }
    if (!SRFilter || continueFireDownEventWhenSRFilter) {
        TriggerEvent(Down, event);
    }
    // A handler may have switched it off, and then it will never hear of the release.
    if (IsActiveAndEnabled()) {
        ReadyLongPress(event);
        m_IsPointerDown = true;
    }
}

void EventTriggerListener::OnPointerUp(PointerEventData& event) {
    TriggerEvent(Up, event);
    InterruptLongPress();
    m_IsPointerDown = false;
}

void EventTriggerListener::OnPointerClick(PointerEventData& event) {
    // InterruptLongPress leaves this flag set, so a click that arrives after the release is still
    // recognised as the tail of a long press. The next armed press clears it.
    if (m_LongPressTriggered) {
        return;
    }
    if (SRFilter) {
        SRFilter->FilterEvent(EventKind::PointerClick, *this, event, CheckInteractable());
    } else if (event.Dragging) {
        // A click that ends a drag is raised at once and is not passed through, even with
        // clickThrough on.
        TriggerEvent(Click, event);
    } else if (CheckInteractable()) {
        // The routine gets a copy, as the event data is good for this call only. Whether the
        // control is interactable is decided now and not asked again at the end of the frame.
        StartRoutine(InvokeOnEndOfFrame(TravellingClick(event)));
    }
}

Base::Routine EventTriggerListener::InvokeOnEndOfFrame(TravellingClick click) {
    co_yield Base::WaitForEndOfFrame();
    click.Served.push_back(GetSceneObject());
    // Looked up only after the wait, so handlers added or removed during the frame count.
    if (const UIEvent* event = GetUIEventByType(Click, false)) {
        event->Raise(click.Served.back(), click);
    }
    if (clickThrough) {
        Common::PassUIEvent(click, EventKind::PointerClick, {}, click.Served);
    }
}

void EventTriggerListener::OnBeginDrag(PointerEventData& event) {
    FiltersDrags() ? SRFilter->FilterEvent(EventKind::BeginDrag, *this, event, true) : TriggerEvent(BeginDrag, event);
    InterruptLongPress();
}

void EventTriggerListener::OnDrag(PointerEventData& event) {
    FiltersDrags() ? SRFilter->FilterEvent(EventKind::Drag, *this, event, true) : TriggerEvent(Drag, event);
}

void EventTriggerListener::OnEndDrag(PointerEventData& event) {
    FiltersDrags() ? SRFilter->FilterEvent(EventKind::EndDrag, *this, event, true) : TriggerEvent(EndDrag, event);
}

void EventTriggerListener::OnDrop(PointerEventData& event) {
    TriggerEvent(m_EventOnDrop.get(), event);
}

void EventTriggerListener::OnPointerExit(PointerEventData&) {
    InterruptLongPress();
}

void EventTriggerListener::OnSelect(Engine::BaseEventData& event) {
    TriggerEvent(m_EventOnSelect.get(), event);
}

void EventTriggerListener::OnDeselect(Engine::BaseEventData& event) {
    TriggerEvent(m_EventOnDeselect.get(), event);
}

void EventTriggerListener::ReadyLongPress(const PointerEventData& data) {
    // Clearing handlers keeps their slots, so a long press type that was once asked for goes on
    // being tracked. With no such slot the state stays Invalid and clicks are not swallowed.
    if (std::ranges::none_of(LongPressTypes, [&](EventTriggerType type) { return GetUIEventByType(type, false); })) {
        return;
    }
    m_TimePressStarted = Engine::Time::GameTime();
    // The long press events fire in later frames, so they carry this copy, which describes the
    // press and not where the pointer has moved since.
    m_LongPressEventData = data;
    m_CurLongPressState = LongPressEventState::Ready;
    m_LongPressTriggered = false;
    m_LongPressProgress = 0;
}

// Only marks the state; handlers hear of it on the next update. With the default times, a release
// after 0.2 seconds takes Ready to Invalid without any event, while one after 0.6 takes InProgress
// to Interrupt. End is left alone, so a completed press still gets its LongPressEnd.
void EventTriggerListener::InterruptLongPress() noexcept {
    if (m_CurLongPressState == LongPressEventState::Ready) {
        m_CurLongPressState = LongPressEventState::Invalid;
    } else if (m_CurLongPressState == LongPressEventState::InProgress) {
        m_CurLongPressState = LongPressEventState::Interrupt;
    }
}

// The state moves before each event fires, so that a handler which throws or disables the listener cannot undo it.
void EventTriggerListener::ProcessLongPressEvent() {
    using enum LongPressEventState;
    if (m_CurLongPressState == Invalid) {
        return;
    }
    const float elapsed = Engine::Time::GameTime() - m_TimePressStarted;
    // Each update takes one step, so a long frame cannot skip the beginning. If 1.2 seconds have
    // passed at the first check, this update raises LongPressBegin, the next moves to End and the
    // one after raises LongPressEnd.
    if (m_CurLongPressState == Ready && elapsed >= LongPressBeginTime) {
        m_CurLongPressState = InProgress;
        m_LongPressTriggered = true;
        TriggerEvent(LongPressBegin, m_LongPressEventData);
    } else if (m_CurLongPressState == InProgress && elapsed < LongPressEndTime) {
        // Runs from 0 towards 1: with times 0.3 and 1, an elapsed 0.65 gives 0.35 / 0.7 = 0.5.
        // Elapsed lies between the two times here, so the divisor is above zero unless they are
        // changed during the press.
        m_LongPressProgress = (elapsed - LongPressBeginTime) / (LongPressEndTime - LongPressBeginTime);
        TriggerEvent(LongPressInProgress, m_LongPressEventData);
    } else if (m_CurLongPressState == InProgress) {
        // From here on a release can no longer turn the press into an interrupted one.
        m_CurLongPressState = End;
    } else if (m_CurLongPressState == Interrupt) {
        // The progress keeps its last value after an interruption, until the next armed press sets
        // it to 0.
        m_CurLongPressState = Invalid;
        TriggerEvent(LongPressInterrupt, m_LongPressEventData);
    } else if (m_CurLongPressState == End) {
        m_CurLongPressState = Invalid;
        m_LongPressProgress = 1;
        TriggerEvent(LongPressEnd, m_LongPressEventData);
    }
}

void EventTriggerListener::RegisterType() {
    // The names stand in the order of the enum's values, so a new type needs its name at the same
    // place.
    Reflect::Enum<EventTriggerType>().Values({"Up", "Down", "Click", "BeginDrag", "Drag", "EndDrag", "Select",
                                              "Deselect", "LongPressBegin", "LongPressInProgress", "LongPressInterrupt",
                                              "LongPressEnd", "NumEventTrigger"});
    using Self = EventTriggerListener;
    Reflect::Class<Self>()
        .Base<Engine::Component>()
        .Field("LongPressBeginTime", &Self::LongPressBeginTime)
        .Field("LongPressEndTime", &Self::LongPressEndTime)
        .Field("clickThrough", &Self::clickThrough)
        .Field("SRFilter", &Self::SRFilter)
        .Field("enableScrollRectFilter", &Self::enableScrollRectFilter)
        .Field("checkInteractable", &Self::checkInteractable)
        .Field("continueFireDownEventWhenSRFilter", &Self::continueFireDownEventWhenSRFilter);
}

} // namespace KVN
