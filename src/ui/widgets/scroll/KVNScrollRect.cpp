/*
 * Puts a switch and a reporting step around the base scroll view's drag handling. Each drag event
 * first moves this view, then goes through Announce, which may pass it to the ancestors and then
 * calls the matching callback. The *Base variants skip Announce. The two node-position setters
 * share ScrollToWorldPosition, which turns a world distance into a change of normalized position.
 */
#include "ui/widgets/scroll/KVNScrollRect.h"

#include "base/reflect/Class.h"
#include "core/scene/GameObjectExtensions.h"
#include "core/scene/RectExtensions.h"

namespace KVN::UI {

using Engine::EventKind;
using Engine::PointerEventData;

void KVNScrollRect::OnInitializePotentialDrag(PointerEventData& event) {
    if (scrollable) {
        ScrollView::OnInitializePotentialDrag(event);
    }
}

void KVNScrollRect::OnBeginDrag(PointerEventData& event) {
    if (scrollable) {
        ScrollView::OnBeginDrag(event);
        Announce(EventKind::BeginDrag, onBeginDrag, event);
        // Set after the callbacks, so at the start of a drag onBeginDrag still finds IsDragging
        // false; likewise onEndDrag still finds it true.
        m_IsDragging = true;
    }
}

void KVNScrollRect::OnDrag(PointerEventData& event) {
    if (scrollable) {
        ScrollView::OnDrag(event);
        Announce(EventKind::Drag, onDrag, event);
    }
}

void KVNScrollRect::OnEndDrag(PointerEventData& event) {
    if (scrollable) {
        ScrollView::OnEndDrag(event);
        Announce(EventKind::EndDrag, onEndDrag, event);
        m_IsDragging = false;
    }
}

// Only the reporting is skipped here and in the two methods below; a frozen view still does not
// move.
void KVNScrollRect::OnBeginDragBase(PointerEventData& eventData) {
    if (scrollable) {
        ScrollView::OnBeginDrag(eventData);
    }
}

void KVNScrollRect::OnDragBase(PointerEventData& eventData) {
    if (scrollable) {
        ScrollView::OnDrag(eventData);
    }
}

void KVNScrollRect::OnEndDragBase(PointerEventData& eventData) {
    if (scrollable) {
        ScrollView::OnEndDrag(eventData);
    }
}

void KVNScrollRect::SetHorizontalNormalizedPositionToNodePosition(Engine::Vector3 position, int offset) {
    ScrollToWorldPosition(Engine::HorizontalAxis, position, offset);
}

void KVNScrollRect::SetVerticalNormalizedPositionToNodePosition(Engine::Vector3 position, int offset) {
    ScrollToWorldPosition(Engine::VerticalAxis, position, offset);
}

void KVNScrollRect::OnDisable() {
    ScrollView::OnDisable();
    // A drag cut short by disabling may bring no OnEndDrag to clear the flag. No callback is told.
    m_IsDragging = false;
}

void KVNScrollRect::Announce(EventKind kind, const DragCallback& callback, PointerEventData& event) {
    if (!handleDrag) {
        // Bubbling starts at the parent, so that this view does not receive its own event again.
        Engine::Events::Bubble(ObjectOf(GetTransform()->Parent()), kind, event);
    }
    if (callback) {
        callback(event);
    }
}

void KVNScrollRect::ScrollToWorldPosition(Engine::Axis axis, Engine::Vector3 position, int offset) {
    const float viewSize = RectTransformHelper::GetWorldRect(ViewRect()).Size()[axis];
    const float range = RectTransformHelper::GetWorldRect(Content()).Size()[axis] - viewSize;
    // This also keeps the division below away from zero.
    if (range <= 0) {
        return;
    }
    // The sign that leads from the chosen edge into the view: rightwards from the left edge,
    // downwards from the top.
    const float inward = axis == Engine::HorizontalAxis ? 1 : -1;
    const float edge = ViewRect()->Position()[axis] - inward * viewSize * 0.5f;
    // A view 100 wide centred at 0 has its left edge at -50. With content 300 wide the range is
    // 200, so position 30 with offset 10 gives (30 + 50 - 10) / 200 = 0.35. Vertically, position
    // -30 gives -0.35 from the top edge at 50, because the normalized value falls on the way down.
    const float delta = (position[axis] - edge - inward * static_cast<float>(offset)) / range;
    SetNormalizedPosition(axis, Engine::Math::Clamp01(NormalizedPosition(axis) + delta));
}

void KVNScrollRect::RegisterType() {
    Reflect::Class<KVNScrollRect>()
        .Base<Engine::ScrollView>()
        .Field("handleDrag", &KVNScrollRect::handleDrag)
        .Field("scrollable", &KVNScrollRect::scrollable);
}

} // namespace KVN::UI
