/*
 * Turns the handler interfaces into events picked by kind at run time: each override passes its
 * data and the matching kind to Raise, which looks up the listeners. Events finds handlers by
 * interface and not by listeners, so an active trigger also takes a kind that nobody listens to,
 * and bubbling then does not reach a parent's handler for it. A new kind needs its interface among
 * the bases and an override here, besides its route in the table of Events.
 */
#pragma once

#include "base/Event.h"
#include "platform/engine/Component.h"
#include "platform/ui/input/Events.h"

#include <map>

namespace Engine {

/// Takes every kind of event on its object, so that none bubbles past it, and hands each to its listeners.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
public:
    // Makes an empty event at the first request for a kind. The reference stays good while other
    // kinds are added, since a std::map does not move its elements. Listeners get the base class
    // and must cast to reach pointer or move data.
    [[nodiscard]] Base::Event<BaseEventData&>& On(EventKind kind) { return m_Listeners[kind]; }

    void OnPointerEnter(PointerEventData& event) override { Raise(EventKind::PointerEnter, event); }
    void OnPointerExit(PointerEventData& event) override { Raise(EventKind::PointerExit, event); }
    void OnPointerDown(PointerEventData& event) override { Raise(EventKind::PointerDown, event); }
    void OnPointerUp(PointerEventData& event) override { Raise(EventKind::PointerUp, event); }
    void OnPointerClick(PointerEventData& event) override { Raise(EventKind::PointerClick, event); }
    void OnInitializePotentialDrag(PointerEventData& event) override {
        Raise(EventKind::InitializePotentialDrag, event);
    }
    void OnBeginDrag(PointerEventData& event) override { Raise(EventKind::BeginDrag, event); }
    void OnDrag(PointerEventData& event) override { Raise(EventKind::Drag, event); }
    void OnEndDrag(PointerEventData& event) override { Raise(EventKind::EndDrag, event); }
    void OnDrop(PointerEventData& event) override { Raise(EventKind::Drop, event); }
    void OnScroll(PointerEventData& event) override { Raise(EventKind::Scroll, event); }
    void OnUpdateSelected(BaseEventData& event) override { Raise(EventKind::UpdateSelected, event); }
    void OnSelect(BaseEventData& event) override { Raise(EventKind::Select, event); }
    void OnDeselect(BaseEventData& event) override { Raise(EventKind::Deselect, event); }
    void OnMove(MoveEventData& event) override { Raise(EventKind::Move, event); }
    void OnSubmit(BaseEventData& event) override { Raise(EventKind::Submit, event); }
    void OnCancel(BaseEventData& event) override { Raise(EventKind::Cancel, event); }

    static void RegisterType();

private:
    // Does nothing for a kind that On was never asked for.
    void Raise(EventKind kind, BaseEventData& event);

    std::map<EventKind, Base::Event<BaseEventData&>> m_Listeners;
};

} // namespace Engine
