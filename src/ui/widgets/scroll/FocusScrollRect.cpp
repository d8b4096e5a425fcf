/*
 * Turns the end of a drag or a tap into an item index and moves the content until that item's
 * centre meets the viewport's. Both ways end in ScrollToIndex, which does the move and then the
 * report. Item places are not stored: each method walks down from the content's top, adding up
 * heights.
 */
#include "ui/widgets/scroll/FocusScrollRect.h"

#include "base/reflect/Class.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"

#include <algorithm>

namespace KVN::UI {

void FocusScrollRect::ScrollToIndex(int index) {
    if (index < 0 || index >= ItemCount()) {
        return;
    }
    float offset = 0;
    for (int before = 0; before < index; ++before) {
        offset += ItemHeight(before);
    }
    offset += ItemHeight(index) * 0.5f;
    // The item's centre lies `offset` below the content's top. With items 100 high, index 2 gives
    // 250; if the top is at 150 and the view's centre at 0, the item is at -100 and the content
    // moves up by 100.
    const float move = offset + ViewRect()->AnchoredPosition().y - ContentBounds().YMax();
    SetContentPosition(Content()->AnchoredPosition() + Engine::Vector2(0, move));
    if (FocusItemIndexChange) {
        FocusItemIndexChange(index);
    }
}

void FocusScrollRect::OnEndDrag(Engine::PointerEventData& event) {
    KVNScrollRect::OnEndDrag(event);
    ScrollToIndex(CalculateFocusIndex());
}

void FocusScrollRect::OnPointerClick(Engine::PointerEventData& event) {
    // A release that ends a drag is left to OnEndDrag.
    if (event.Dragging || !Content()) {
        return;
    }
    const auto point =
        Engine::RectUtility::ScreenToLocalPoint(*Content(), event.PressPosition, event.PressEventCamera());
    // Starts as the content's top edge and drops by one item a turn. From 0 with heights of 100, a
    // press at -150 passes item 0 (bottom -100) and hits item 1 (bottom -200). A press below the
    // last item does nothing.
    float bottom = Content()->GetRect().YMax();
    if (!point || point->y > bottom) {
        return;
    }
    for (int index = 0; index < ItemCount(); ++index) {
        bottom -= ItemHeight(index);
        if (point->y >= bottom) {
            return ScrollToIndex(index);
        }
    }
}

void FocusScrollRect::OnEnable() {
    KVNScrollRect::OnEnable();
    // Inertia would carry the content on after the item has been centred.
    SetInertia(false);
    SetMovementType(Engine::MovementType::Clamped);
    SetHorizontal(false);
}

// The first item that shows decides, and the answer is that item or a neighbour. With a view and
// items 300 high and the centre at 0, an item from 400 to 100 has its bottom above the centre and
// yields the next one; an item from 200 to -100 yields itself.
int FocusScrollRect::CalculateFocusIndex() const {
    const float centre = ViewRect()->AnchoredPosition().y;
    const float low = centre - ViewBounds().Height * 0.5f;
    const float high = centre + ViewBounds().Height * 0.5f;
    float top = ContentBounds().YMax();
    for (int index = 0; index < ItemCount(); ++index) {
        const float bottom = top - ItemHeight(index);
        if (top <= low || bottom >= high) {
            top = bottom;
        } else if (top > high) {
            return bottom > centre ? std::min(index + 1, ItemCount() - 1) : index;
        } else {
            return bottom < low && top < centre ? std::max(index - 1, 0) : index;
        }
    }
    return 0;
}

int FocusScrollRect::ItemCount() const {
    return Content() ? Content()->ChildCount() : 0;
}

// A child without a RectTransform still counts as an item, of height 0. Content must be set, which
// callers ensure by staying below ItemCount.
float FocusScrollRect::ItemHeight(int index) const {
    const auto item = Content()->GetChild(index).As<Engine::RectTransform>();
    return item ? item->GetRect().Height : 0;
}

void FocusScrollRect::RegisterType() {
    Reflect::Class<FocusScrollRect>().Base<KVNScrollRect>();
}

} // namespace KVN::UI
