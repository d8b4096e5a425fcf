// The list's frame step: which items are shown, and where. All distances are along the flow.
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/layout/LinearLayoutGroup.h"
#include "ui/widgets/list/KVNLoopListView.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace KVN::UI {

using Engine::Vector2;
using ItemRef = KVNLoopListView::ItemRef;

namespace {

/// Ends a pass that would never settle, such as one over endless items without size.
constexpr int PassStepLimit = 9999;

} // namespace

// Runs the frame in a fixed order: end a stalled animation, restore the drag velocity, snap, then
// recycle and fetch. The content's position is recorded last, for the next frame's stall check and
// for the velocity worked out in UpdateAllShownItemsPos.
void KVNLoopListView::OnUpdate() {
    if (!m_ListViewInitialized) {
        return;
    }
    if (AnimationStalled()) {
        OnAnimationEnd();
        // Callbacks run inside the step above and inside the snap below, and either may end the
        // list's life.
        if (!IsAlive()) {
            return;
        }
    }
    const Engine::Axis axis = Flow().Axis;
    // The product is positive when both velocities point the same way, so a scroll that has
    // stopped or turned round meanwhile is left alone.
    if (std::exchange(m_NeedAdjustVec, false) && m_ScrollRect->Velocity()[axis] * m_AdjustedVec[axis] > 0) {
        m_ScrollRect->SetVelocity(m_AdjustedVec);
    }
    if (mSupportScrollBar) {
        m_ItemPosMgr.Update(false);
    }
    UpdateSnapMove(false);
    if (!IsAlive()) {
        return;
    }
    UpdateListView();
    ClearAllTmpRecycledItem();
    m_LastFrameContainerPos = m_ContainerTrans->AnchoredPosition();
    m_LastFrameDeltaTime = Engine::Time::DeltaTime();
}

// The list's orientation decides the axis, and the arrangement just picks the direction. A
// vertical list set to LeftToRight therefore flows from bottom to top.
ListFlow KVNLoopListView::Flow() const noexcept {
    using enum ListItemArrangeType;
    if (m_IsVertList) {
        return ListFlow::Of(mArrangeType == TopToBottom ? TopToBottom : BottomToTop);
    }
    return ListFlow::Of(mArrangeType == LeftToRight ? LeftToRight : RightToLeft);
}

// Measured in the viewport's space, so it can be compared with ViewSpan directly. In a
// top-to-bottom list, an item from -100 down to -180 has the span 100 to 180.
KVNLoopListView::Span KVNLoopListView::SpanOf(const KVNLoopListViewItem& item) const {
    const ListFlow flow = Flow();
    const auto corners = item.CachedRectTransform()->WorldCorners();
    const auto along = [&](ItemCornerEnum corner) {
        return flow.Along(m_ViewPort->InverseTransformPoint(corners[static_cast<size_t>(corner)]));
    };
    const float low = along(m_IsVertList ? ItemCornerEnum::LeftBottom : ItemCornerEnum::LeftTop);
    const float high = along(m_IsVertList ? ItemCornerEnum::LeftTop : ItemCornerEnum::RightTop);
    return flow.Sign > 0 ? Span{low, high} : Span{high, low};
}

KVNLoopListView::Span KVNLoopListView::ViewSpan() const {
    const float low = Flow().Along(m_ViewPortRect.Min());
    const float high = Flow().Along(m_ViewPortRect.Max());
    return {std::min(low, high), std::max(low, high)};
}

// The content moves against the flow: at y 250, a top-to-bottom list is scrolled by 250. The
// result is negative while the view is pulled past the start.
float KVNLoopListView::Scrolled() const {
    return -Flow().Along(m_ContainerTrans->AnchoredPosition());
}

float KVNLoopListView::PositionOf(const KVNLoopListViewItem& item) const {
    return Flow().Along(item.CachedRectTransform()->AnchoredPosition());
}

void KVNLoopListView::Place(const KVNLoopListViewItem& item, float position) const {
    // The start offset fills both components first, and the one along the flow is then
    // overwritten, which leaves the offset across the list.
    item.CachedRectTransform()->SetAnchoredPosition3D({Flow().WithAlong(Vector2(item.StartPosOffset()), position), 0});
}

ItemRef KVNLoopListView::GetNewItemByIndex(int index) {
    if (!m_OnGetItemByIndex || (index < 0 && mSupportScrollBar) ||
        (m_ItemTotalCount > 0 && index >= m_ItemTotalCount)) {
        return nullptr;
    }
    // The item source is the caller's code and may change the list while it runs, so callers have
    // to look at the list afresh afterwards.
    const ItemRef item = m_OnGetItemByIndex(*this, index);
    if (item) {
        item->SetItemIndex(index);
        // Marks the item with the current pass, which keeps DropDistantItem from dropping it again
        // before the next one.
        item->SetItemCreatedCheckFrameCount(m_ListUpdateCheckFrameCount);
    }
    return item;
}

// Keeps the shown items a gapless run of indices. When the last item is 7, the back accepts 8 and
// nothing else; a refused item is recycled.
bool KVNLoopListView::Show(ItemRef item, Side side) {
    const int index = item->ItemIndex();
    const bool exists = m_ItemTotalCount < 0 || (m_ItemTotalCount > 0 && index < m_ItemTotalCount);
    // The sum is made in 64 bits because the end item may hold the largest or smallest int.
    if (!exists || (!m_ItemList.empty() && int64_t{EndItem(side)->ItemIndex()} + side != index)) {
        RecycleItemTmp(item);
        return false;
    }
    RecordSize(*item);
    m_ItemList.insert(side == Front ? m_ItemList.begin() : m_ItemList.end(), item);
    return true;
}

// Makes one item the whole list, at a position along the content. If it fails, the items shown
// before are gone all the same.
bool KVNLoopListView::ShowFirstItem(int index, float position) {
    RecycleAllItem();
    const ItemRef item = GetNewItemByIndex(index);
    if (!item) {
        return false;
    }
    // Whatever the item source may have had the list show meanwhile.
    RecycleAllItem();
    if (!Show(item, Back)) {
        return false;
    }
    Place(*item, position);
    UpdateContentSize();
    return true;
}

void KVNLoopListView::RecordSize(const KVNLoopListViewItem& item) {
    if (!mSupportScrollBar) {
        return;
    }
    m_ItemPosMgr.SetItemSize(item.ItemIndex(), item.ItemSizeWithPadding());
    // Keeps the padding of the highest entry seen so far, which GetContentPanelSize takes off the
    // end of the total.
    if (item.ItemIndex() >= m_LastItemIndex) {
        m_LastItemIndex = item.ItemIndex();
        m_LastItemPadding = item.Padding();
    }
}

void KVNLoopListView::UpdateListView() {
    UpdateListView({m_Param.distanceForRecycle0, m_Param.distanceForNew0},
                   {m_Param.distanceForRecycle1, m_Param.distanceForNew1});
}

void KVNLoopListView::UpdateListView(Reach front, Reach back) {
    ++m_ListUpdateCheckFrameCount;
    for (int step = 1; step < PassStepLimit; ++step) {
        if (!UpdateOneItem(front, back)) {
            return;
        }
    }
    Engine::Log::Error(fmt::format("UpdateListView {} while loop {} times! something is wrong!",
                                   m_IsVertList ? "Vertical" : " Horizontal", PassStepLimit));
}

// Makes at most one change and tells whether another step is worthwhile, so each step measures the
// end items anew. Dropping comes before fetching.
bool KVNLoopListView::UpdateOneItem(Reach front, Reach back) {
    if (m_ItemTotalCount == 0) {
        RecycleAllItem();
        return false;
    }
    if (m_ItemList.empty()) {
        return FillEmptyList();
    }
    return DropDistantItem(Front, front.Recycle) || DropDistantItem(Back, back.Recycle) ||
           FetchNextItem(Back, back.Fetch) || FetchNextItem(Front, front.Fetch);
}

bool KVNLoopListView::FillEmptyList() {
    int index = 0;
    // Starts where the view is, so an empty list fills from what should be visible. With a scroll
    // bar, the position manager supplies the entry and its position there.
    float position = std::max(Scrolled(), 0.0f);
    if (mSupportScrollBar) {
        m_ItemPosMgr.GetItemIndexAndPosAtGivenPos(position, index, position);
    }
    return ShowFirstItem(index, position);
}

bool KVNLoopListView::DropDistantItem(Side side, float distance) {
    const ItemRef item = EndItem(side);
    const Span span = SpanOf(*item);
    // With a view from 0 to 500, a first item that ends at -350 has a gap of 350 and goes if the
    // distance is 300.
    const float gap = side == Front ? ViewSpan().Head - span.Tail : span.Head - ViewSpan().Tail;
    if (item->ItemCreatedCheckFrameCount() == m_ListUpdateCheckFrameCount || !(gap > distance)) {
        return false;
    }
    m_ItemList.erase(side == Front ? m_ItemList.begin() : m_ItemList.end() - 1);
    RecycleItemTmp(item);
    // Without a scroll bar the content is just as long as the shown items, so losing one changes
    // its size.
    if (!mSupportScrollBar) {
        UpdateContentSize();
        CheckIfNeedUpdateItemPos();
    }
    return true;
}

bool KVNLoopListView::FetchNextItem(Side side, float distance) {
    if (m_ItemList.empty()) {
        return false;
    }
    const Span span = SpanOf(*EndItem(side));
    // How far the shown items reach beyond the view on this side. If the view ends at 500 and the
    // last item at 620, the overhang is 120, and a distance of 200 asks for another item. It is
    // negative while part of the view is uncovered.
    const float overhang = side == Front ? ViewSpan().Head - span.Head : span.Tail - ViewSpan().Tail;
    const int endIndex = EndItem(side)->ItemIndex();
    // The outermost int has no neighbour on this side, and stepping past it would overflow.
    const int limit = side == Front ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    if (!(overhang < distance) || endIndex == limit) {
        return false;
    }
    // Remembers the outermost index known to exist and whether to ask beyond it. Once the source
    // has refused entry 20, the frontier stops it from being asked again on each pass, while
    // entries up to 19 can still be fetched.
    Frontier& frontier = side == Front ? m_MinFrontier : m_MaxFrontier;
    const auto isUnknown = [&](int index) {
        return side == Front ? index < frontier.ReadyIndex : index > frontier.ReadyIndex;
    };
    // A jump can land beyond what was known, and then the search starts afresh from there.
    if (isUnknown(endIndex)) {
        frontier = {.ReadyIndex = endIndex, .NeedCheckNext = true};
    }
    const int index = endIndex + side;
    if (isUnknown(index) && !frontier.NeedCheckNext) {
        return false;
    }

    const ItemRef item = GetNewItemByIndex(index);
    if (!item) {
        frontier.NeedCheckNext = false;
        if (!m_IsVertList || mArrangeType == ListItemArrangeType::TopToBottom) {
            // Ties the frontier to the end item, so that CheckIfNeedUpdateItemPos holds that item
            // against the content's edge.
            frontier.ReadyIndex = endIndex;
        }
        if (side == Back) {
            CheckIfNeedUpdateItemPos();
        }
        return false;
    }
    if (m_ItemList.empty()) {
        RecycleItemTmp(item);
        return false;
    }
    // Taken after the source has run, which may have changed the list, and before Show, which
    // makes the new item the end item.
    const ItemRef neighbour = EndItem(side);
    if (!Show(item, side)) {
        return false;
    }
    // Before a neighbour at 0, an item of 80 with padding 10 goes to -90, and the check below then
    // re-lays the list. After a neighbour at 300 with size 100 and padding 10, it goes to 410.
    Place(*item, side == Front ? PositionOf(*neighbour) - item->ItemSize() - item->Padding()
                               : PositionOf(*neighbour) + neighbour->ItemSize() + neighbour->Padding());
    UpdateContentSize();
    CheckIfNeedUpdateItemPos();
    if (isUnknown(index)) {
        frontier.ReadyIndex = index;
    }
    return true;
}

float KVNLoopListView::GetContentPanelSize() const {
    if (mSupportScrollBar) {
        return m_ItemPosMgr.totalSize > 0 ? std::max(m_ItemPosMgr.totalSize - m_LastItemPadding, 0.0f) : 0;
    }
    // Covers the shown items alone, without padding after the last: three items of 100 with
    // padding 10 make 320.
    float size = 0;
    for (const ItemRef& item : m_ItemList) {
        size += item == m_ItemList.back() ? item->ItemSize() : item->ItemSizeWithPadding();
    }
    return size;
}

void KVNLoopListView::UpdateContentSize() {
    const Engine::Axis axis = Flow().Axis;
    const float size = GetContentPanelSize();
    if (m_ContainerTrans->GetRect().Size()[axis] != size) {
        m_ContainerTrans->SetSizeWithCurrentAnchors(axis, size);
    }
}

void KVNLoopListView::UpdateAllShownItemsPos() {
    if (m_ItemList.empty()) {
        return;
    }
    // The layout group places the items itself, so it is enough to put them in order among their
    // siblings.
    if (m_ContainerTrans->GetComponent<Engine::LinearLayoutGroup>()) {
        RefreshAllItemData([](KVNLoopListViewItem& item) { item.CachedRectTransform()->SetAsLastSibling(); });
        m_ContainerTrans->SetAnchoredPosition(Vector2(0));
        return;
    }
    const Vector2 content = m_ContainerTrans->AnchoredPosition();
    const float deltaTime = Engine::Time::DeltaTime();
    // Worked out before the content is shifted below, so that the shift does not count as speed.
    m_AdjustedVec = deltaTime > 0 ? (content - m_LastFrameContainerPos) / deltaTime : Vector2(0);

    float position = mSupportScrollBar ? m_ItemPosMgr.GetItemPos(ShownItemMinIndex()) : 0;
    // A first item at -90 that belongs at 0 gives a shift of 90, and a list scrolled by 250 is
    // then scrolled by 340.
    const float shift = position - PositionOf(*m_ItemList.front());
    for (const ItemRef& item : m_ItemList) {
        Place(*item, position);
        position += item->ItemSizeWithPadding();
    }
    // The content moves the other way, so that nothing moves on the screen.
    if (shift != 0) {
        m_ContainerTrans->SetAnchoredPosition(Flow().WithAlong(content, Flow().Along(content) - shift));
    }
    // The drag is begun anew so that it carries on from the shifted content. The velocity is kept
    // for OnUpdate to apply once more in the next frame.
    if (m_IsDragging) {
        m_ScrollRect->OnBeginDrag(m_PointerEventData);
        m_ScrollRect->Rebuild(Engine::CanvasUpdate::PostLayout);
        m_ScrollRect->SetVelocity(m_AdjustedVec);
        m_NeedAdjustVec = true;
    }
}

void KVNLoopListView::CheckIfNeedUpdateItemPos() {
    if (m_ItemList.empty()) {
        return;
    }
    const KVNLoopListViewItem& first = *m_ItemList.front();
    const KVNLoopListViewItem& last = *m_ItemList.back();
    const float head = PositionOf(first);
    const float tail = PositionOf(last) + last.ItemSize();
    const float size = GetContentPanelSize();
    // Items must not stick out of the content, and an item known to be the first or last must
    // touch its edge. Short of those ends, space before or after the shown items is allowed.
    if (head < 0 || (first.ItemIndex() == m_MinFrontier.ReadyIndex && head != 0) || tail > size ||
        (last.ItemIndex() == m_MaxFrontier.ReadyIndex && tail != size)) {
        UpdateAllShownItemsPos();
    }
}

void KVNLoopListView::Relayout() {
    UpdateContentSize();
    UpdateAllShownItemsPos();
}

} // namespace KVN::UI
