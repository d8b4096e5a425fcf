/*
 * Decides for each gesture whether the item or the scrolling controls receive it. A press lifts
 * the lock and notes the time; the start of a drag sets the lock and picks the receiver, and the
 * rest of that drag follows the choice. The state is that of a single gesture, shared by the
 * listeners that use this filter.
 */
#include "ui/widgets/events/ScrollRectFilter.h"

#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/controls/ScrollView.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/controls/KVNSlider.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/list/KVNLoopListView.h"

namespace KVN {

using Engine::EventKind;
using Engine::PointerEventData;

void ScrollRectFilter::FilterEvent(EventKind eType, EventTriggerListener& kListener, PointerEventData& eventData,
                                   bool interactable) {
    // Raises the event directly, past the listener's own check of its control, which is why a
    // click needs `interactable` from the caller.
    const auto raise = [&](const UIEvent& event) { event.Raise(kListener.GetSceneObject(), eventData); };
    switch (eType) {
    case EventKind::PointerDown:
        m_bLocked = false;
        m_fPointDownTime = Engine::Time::GameTime();
        break;
    case EventKind::PointerClick:
        // With the default limit of 1, a click 0.4 seconds after the press passes and one after
        // exactly 1 second does not. The lock refuses it however quick it was, once the press has
        // become a drag.
        if (interactable && !m_bLocked && Engine::Time::GameTime() - m_fPointDownTime < m_fClickableTime) {
            raise(kListener.onClick());
        }
        break;
    case EventKind::BeginDrag: {
        const Engine::Vector2 moved = glm::abs(eventData.PressPosition - eventData.Position);
        m_bLocked = true;
        // A move of 30 across and 10 up is forwarded when m_bVertical is false and stays with the
        // item when it is true. Equal distances go to the item either way, as the comparison is
        // strict.
        m_bPost = m_bVertical ? moved.y > moved.x : moved.x > moved.y;
        m_bPost ? ForwardBeginDrag(eventData) : raise(kListener.onBeginDrag());
        break;
    }
    case EventKind::Drag:
        m_bPost ? ForwardDrag(eventData) : raise(kListener.onDrag());
        break;
    case EventKind::EndDrag:
        m_bPost ? ForwardEndDrag(eventData) : raise(kListener.onEndDrag());
        break;
    default:
        break;
    }
}

void ScrollRectFilter::OnCreate() {
    if (!mLoopListView) {
        mLoopListView = GetComponent<UI::KVNLoopListView>();
    }
}

void ScrollRectFilter::ForwardBeginDrag(PointerEventData& event) {
    if (m_kScrollRect) {
        m_kScrollRect->OnBeginDrag(event);
    }
    if (m_kScrollViewPro) {
        m_kScrollViewPro->onDragStart(nullptr, event);
    }
    if (mLoopListView) {
        mLoopListView->OnBeginDrag(event);
    }
    // Settled once per drag: the slider goes on following after the pointer has left it, and a
    // drag that enters it later does not move it.
    m_bDraggingSlider = m_Slider && Engine::RectUtility::ContainsScreenPoint(*m_Slider->GetRectTransform(),
                                                                             event.Position, event.PressEventCamera());
}

void ScrollRectFilter::ForwardDrag(PointerEventData& event) {
    if (m_kScrollRect) {
        m_kScrollRect->OnDrag(event);
    }
    if (m_kScrollViewPro) {
        m_kScrollViewPro->onDrag(nullptr, event);
    }
    if (mLoopListView) {
        mLoopListView->OnDrag(event);
    }
    // The reference is public and may have been cleared since the drag began, so it is tested
    // again.
    if (m_Slider && m_bDraggingSlider) {
        m_Slider->OnDrag(event);
    }
}

void ScrollRectFilter::ForwardEndDrag(PointerEventData& event) {
    if (m_kScrollRect) {
        m_kScrollRect->OnEndDrag(event);
    }
    if (m_kScrollViewPro) {
        m_kScrollViewPro->onDragEnd(nullptr, event);
    }
    if (mLoopListView) {
        mLoopListView->OnEndDrag(event);
    }
    m_bDraggingSlider = false;
}

void ScrollRectFilter::RegisterType() {
    Reflect::Class<ScrollRectFilter>()
        .Base<Engine::Component>()
        .Field("m_kScrollRect", &ScrollRectFilter::m_kScrollRect)
        .Field("m_kScrollViewPro", &ScrollRectFilter::m_kScrollViewPro)
        .Field("m_Slider", &ScrollRectFilter::m_Slider)
        .Field("mLoopListView", &ScrollRectFilter::mLoopListView)
        .Field("m_fClickableTime", &ScrollRectFilter::m_fClickableTime)
        .Field("m_bVertical", &ScrollRectFilter::m_bVertical);
}

} // namespace KVN
