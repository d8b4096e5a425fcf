// Bringing the list's nearest item onto a point of the viewport once scrolling has slowed down.
#include "platform/engine/Time.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/list/KVNLoopListView.h"

#include <cmath>
#include <utility>

namespace KVN::UI {

namespace Math = Engine::Math;

namespace {

// Below this speed a snap may begin even from beyond an end.
constexpr float RestSpeed = 2;
/// A view that is still moving and further than this past an end is left to spring back first.
constexpr float OvershootTolerance = 3;

} // namespace

// Hands the visitor each item with the distance the content must move up or right to snap to it,
// until the visitor returns false. In a top-to-bottom view of 500 with both pivots at 0.5, the
// target is 250; an item of 100 that starts at 100 has its point at 150 and gets -100, which is
// down. The list must not be empty.
template <class Visitor>
void KVNLoopListView::VisitSnapDistances(Visitor visit) const {
    const ListFlow flow = Flow();
    const float target = flow.Fraction(mViewPortSnapPivot) * ViewPortSize();
    float head = SpanOf(*m_ItemList.front()).Head;
    for (const ItemRef& item : m_ItemList) {
        const float point = head + item->ItemSize() * flow.Fraction(mItemSnapPivot);
        if (!visit(item, flow.Sign * (target - point))) {
            return;
        }
        head += item->ItemSizeWithPadding();
    }
}

void KVNLoopListView::SetSnapTargetItemIndex(int itemIndex) {
    m_CurSnapData.snapTargetIndex = itemIndex;
    m_CurSnapData.snapStatus = SnapStatus::TargetHasSet;
    m_CurSnapData.isForceSnapTo = true;
}

void KVNLoopListView::UpdateSnapMove(bool immediate) {
    if (!mItemSnapEnable || m_ItemList.empty()) {
        return;
    }
    const float scrolled = Scrolled();
    // The nearest item is looked for again when the content has moved or a check was asked for.
    if (std::exchange(m_LastSnapCheckPos, scrolled) != scrolled || std::exchange(m_SnapCheckDue, false)) {
        UpdateNearestItem();
    }
    if (!IsAlive() || !CanSnap()) {
        m_CurSnapData.Clear();
        return;
    }
    UpdateCurSnapData();
    SnapData& snap = m_CurSnapData;
    if (snap.snapStatus != SnapStatus::SnapMoving) {
        return;
    }
    // Otherwise the scroll view would go on moving the content against the snap.
    if (m_ScrollRect->Velocity()[Flow().Axis] != 0) {
        m_ScrollRect->StopMovement();
    }
    const float before = snap.curSnapVal;
    snap.curSnapVal = Math::SmoothDamp(before, snap.targetSnapVal, m_SmoothDumpVel, m_Param.smoothDumpRate,
                                       Math::Infinity, Engine::Time::DeltaTime());
    const bool finished = immediate || std::abs(snap.targetSnapVal - snap.curSnapVal) < m_Param.snapFinishThreshold;
    // The snap value counts from 0 to the target, and the content gets the difference since the
    // last step. The final step goes to the target itself, so nothing below the threshold is left
    // over.
    MoveContentForSnap((finished ? snap.targetSnapVal : snap.curSnapVal) - before);
    if (!finished) {
        return;
    }
    // Set before the callback, which may then choose a new target without having it overwritten.
    snap.snapStatus = SnapStatus::SnapMoveFinish;
    if (const ItemRef item = GetShownItemByItemIndex(m_CurSnapNearestItemIndex)) {
        Notify(mOnSnapItemFinished, *this, *item);
    }
}

void KVNLoopListView::UpdateNearestItem() {
    ItemRef nearest;
    float least = Math::Infinity;
    if (ListFlow::Of(mArrangeType).Axis == Flow().Axis) {
        VisitSnapDistances([&](const ItemRef& item, float distance) {
            // Distances shrink up to the nearest item and grow after it, so the first one that is
            // no smaller ends the search: 130, 20, 90 stops at the third.
            const bool nearer = std::abs(distance) < std::exchange(least, std::abs(distance));
            if (nearer) {
                nearest = item;
            }
            return nearer;
        });
    }
    const int index = nearest ? nearest->ItemIndex() : -1;
    if (std::exchange(m_CurSnapNearestItemIndex, index) != index && nearest) {
        Notify(mOnSnapNearestChanged, *this, *nearest);
    }
}

bool KVNLoopListView::CanSnap() const {
    const bool held = m_IsDragging || (m_ScrollBarClickEventListener && m_ScrollBarClickEventListener->IsPressed());
    const Engine::Axis axis = Flow().Axis;
    // The last stretch of an animated scroll is slow enough for a snap to cut it short.
    if (held || m_Anim || m_ContainerTrans->GetRect().Size()[axis] <= ViewPortSize()) {
        return false;
    }
    const float speed = std::abs(m_ScrollRect->Velocity()[axis]);
    if (speed > m_Param.snapVecThreshold) {
        return false;
    }
    // With a scroll range of 1000, a view at 1002 may snap while still moving, but one at 1010 has
    // to slow to below 2 first.
    return speed < RestSpeed || (Scrolled() >= -OvershootTolerance && Scrolled() <= ScrollRange() + OvershootTolerance);
}

void KVNLoopListView::UpdateCurSnapData() {
    using enum SnapStatus;
    SnapData& snap = m_CurSnapData;
    if (m_ItemList.empty()) {
        snap.Clear();
        return;
    }
    const int nearest = m_CurSnapNearestItemIndex;
    if (snap.snapStatus == SnapMoveFinish || snap.snapStatus == SnapMoving) {
        // A snap stays as it is while its target is the nearest item. A forced one also holds
        // while it moves past other items, but once finished it gives way to the nearest.
        if (nearest == snap.snapTargetIndex || (snap.snapStatus == SnapMoving && snap.isForceSnapTo)) {
            return;
        }
        snap.snapStatus = NoTargetSet;
    }
    // A target set by SetSnapTargetItemIndex has another status and so is not replaced here.
    if (snap.snapStatus == NoTargetSet) {
        snap.snapTargetIndex = nearest;
        snap.isForceSnapTo = false;
    }
    const ItemRef target = GetShownItemByItemIndex(snap.snapTargetIndex);
    if (!target) {
        snap.Clear();
        return;
    }
    VisitSnapDistances([](const ItemRef& item, float distance) {
        item->SetDistanceWithViewPortSnapCenter(distance);
        return true;
    });
    snap.targetSnapVal = target->DistanceWithViewPortSnapCenter();
    snap.curSnapVal = 0;
    snap.snapStatus = SnapMoving;
    m_SnapRemainder = 0;
}

float KVNLoopListView::ScrollRange() const {
    // Content of 1500 in a view that ends at 500 can scroll by 1000.
    return m_ContainerTrans->GetRect().Size()[Flow().Axis] - ViewSpan().Tail;
}

void KVNLoopListView::MoveContentForSnap(float distance) {
    // Far down a list a float cannot take a snap's small last steps, so what rounding drops is carried over.
    const ListFlow flow = Flow();
    // The distance is up or right while scrolling runs along the flow, hence the sign.
    const float step = m_SnapRemainder - flow.Sign * distance;
    const float scrolled = Scrolled() + step;
    // Has to be read before the content moves. Scrolled by 100000, a step of 0.003 is lost to
    // rounding, and the whole 0.003 is added to the next step. What the clamp below cuts off is
    // not carried over.
    m_SnapRemainder = step - (scrolled - Scrolled());
    m_ContainerTrans->SetAnchoredPosition(
        flow.WithAlong(m_ContainerTrans->AnchoredPosition(), -Math::Clamp(scrolled, 0, ScrollRange())));
}

} // namespace KVN::UI
