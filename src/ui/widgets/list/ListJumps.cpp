// The list's jumps, animated scrolls and refreshes.
#include "core/log/D.h"
#include "platform/engine/Time.h"
#include "ui/widgets/list/KVNLoopListView.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace KVN::UI {

using Engine::Vector2;
namespace Math = Engine::Math;

namespace {

/// After a jump, items are kept this much further out than they are fetched.
constexpr float JumpRecycleMargin = 100;
/// A view that has run this share of its range past an end has gone as far as it can.
constexpr float OvershootLimit = 0.1f;
/// A view that makes less than this share of the animation's least speed is stuck, or straining against its spring.
constexpr float StallShare = 0.25f;

} // namespace

LoopListAnimData LoopListAnimData::New() {
    return {.smoothTime = 1, .scaleFactor = 1, .minAnimDistance = 10, .fastV = 6000, .minV = 10, .IsCreated = true};
}

// Jumps by rebuilding the list around one item instead of scrolling to it: the item is shown
// first, a wide pass fills in its neighbours, and AdjustPanelPos closes any gap at the ends.
void KVNLoopListView::MovePanelToItemIndex(int itemIndex, float offset) {
    if (!m_ListViewInitialized) {
        return;
    }
    // Comes before the index is checked, so even a jump that is refused stops the scrolling and
    // drops the snap.
    m_ScrollRect->StopMovement();
    m_CurSnapData.Clear();
    if (itemIndex < 0 || m_ItemTotalCount == 0) {
        return;
    }
    const float viewSize = ViewPortSize();
    // A negative total means an endless list, whose indices are not capped. With 20 entries, index
    // 50 becomes 19.
    const int index = m_ItemTotalCount > 0 ? std::min(itemIndex, m_ItemTotalCount - 1) : itemIndex;
    // A NaN would reach the content's position through the re-lay and stay there for every later jump.
    const float inset = std::isnan(offset) ? 0 : Math::Clamp(offset, 0, viewSize);
    // The content stays put and the item is laid where the view is: scrolled by 400 with an inset
    // of 30, it goes to 430. A view pulled past the start counts as scrolled by 0.
    if (ShowFirstItem(index, std::max(Scrolled(), 0.0f) + inset)) {
        const Reach reach{.Recycle = viewSize + JumpRecycleMargin, .Fetch = viewSize};
        UpdateListView(reach, reach);
        AdjustPanelPos();
    }
    // Also needed when the item could not be shown, since ShowFirstItem recycles the old items
    // before it asks for the new one.
    ClearAllTmpRecycledItem();
}

void KVNLoopListView::AdjustPanelPos() {
    if (m_ItemList.empty()) {
        return;
    }
    UpdateAllShownItemsPos();
    const float room = ViewPortSize() - GetContentPanelSize();
    // A view of 800 with 600 of content shifts the viewport by 100. Once the content fills the
    // view, the shift goes back to 0.
    if (m_ItemCenterIfNotEnough && mArrangeType == ListItemArrangeType::LeftToRight) {
        m_ViewPort->SetAnchoredPosition3D({std::max(room, 0.0f) * 0.5f, 0, 0});
    }
    const KVNLoopListViewItem& first = *m_ItemList.front();
    // Content that fits, or that starts inside the view, is put back to its beginning.
    if (room >= 0 || SpanOf(first).Head > ViewSpan().Head) {
        m_ContainerTrans->SetAnchoredPosition(Flow().WithAlong(m_ContainerTrans->AnchoredPosition(), 0));
        Place(first, 0);
        // When the last item ends at 460 in a view of 500, the gap is 40. Moving the first item is
        // enough, because the update lays the others after it and turns the shift into a move of
        // the content.
        UpdateAllShownItemsPos();
    } else if (const float gap = ViewSpan().Tail - SpanOf(*m_ItemList.back()).Tail; gap > 0) {
        Place(first, PositionOf(first) + gap);
        UpdateAllShownItemsPos();
    }
}

void KVNLoopListView::MoveToIndex(int index, LoopListAnimData animData) {
    if (!m_ListViewInitialized) {
        return;
    }
    if (!animData.IsCreated) {
        animData = LoopListAnimData::New();
    }
    // Written as a negated range check so that a NaN is refused as well.
    if (!(animData.offset >= 0 && animData.offset <= ViewPortSize())) {
        D::Error("[KVNLoopListView] offset invalid.");
        animData.offset = 0;
    }
    // Replaces an animation that is still running, whose callback is then not called.
    m_Anim = Animation{.Data = std::move(animData), .TargetIndex = index, .StartFrame = Engine::Time::FrameCount()};
    SteerAnimation();
    // Steering may already have ended the animation, hence the first check. A list that still does
    // not roll gets the jump at once.
    if (m_Anim && !IsRolling()) {
        OnAnimationEnd();
    }
}

void KVNLoopListView::SteerAnimation() {
    if (!m_Anim) {
        return;
    }
    const std::optional<float> speed = NextAnimationSpeed();
    if (!speed) {
        OnAnimationEnd();
        return;
    }
    Vector2 velocity(0);
    velocity[m_Anim->Axis()] = *speed;
    m_ScrollRect->SetVelocity(velocity);
}

// Returns the content's velocity for the coming frame, or nothing when the scroll should end.
// Until the target is shown the content runs at the fast speed, then it is damped towards the
// goal. Endings may be rough, because OnAnimationEnd jumps to the exact place. Needs a running
// animation.
std::optional<float> KVNLoopListView::NextAnimationSpeed() {
    Animation& anim = *m_Anim;
    const LoopListAnimData& data = anim.Data;
    const Engine::Axis axis = anim.Axis();
    const float scrolled = m_ScrollRect->NormalizedPosition(axis);
    if (m_ItemList.empty() || scrolled <= -OvershootLimit || scrolled >= 1 + OvershootLimit) {
        return std::nullopt;
    }
    // Having to turn round means that the last frame stepped over the goal.
    const auto keepsHeading = [&](float heading) { return std::exchange(anim.Heading, heading) != -heading; };

    const int index = m_ItemTotalCount > 0 ? std::min(anim.TargetIndex, m_ItemTotalCount - 1) : anim.TargetIndex;
    const ItemRef item = GetShownItemByItemIndex(index);
    if (!item) {
        // The content moves against the search: for an earlier entry in a top-to-bottom list the
        // heading is -1, which is down.
        const float heading = index < ShownItemMinIndex() ? Flow().Sign : -Flow().Sign;
        return keepsHeading(heading) ? std::optional(heading * data.fastV) : std::nullopt;
    }
    const float position = item->CachedRectTransform()->Position()[axis];
    // World coordinates, so the offset is scaled. In a top-to-bottom list with the viewport at
    // 1000, an offset of 50 and a scale of 2, the goal is 900.
    const float goal = m_ViewPort->Position()[axis] + Flow().Sign * data.offset * data.scaleFactor;
    if (std::abs(goal - position) <= data.minAnimDistance || !keepsHeading(Math::Sign(goal - position))) {
        return std::nullopt;
    }
    // Damping from a fixed point gives a speed that builds up and then holds.
    anim.FirstPosition = anim.FirstPosition.value_or(position);
    // Just the velocity that the damping writes back is wanted, not the damped position. With a
    // time step of 0 the last velocity stands.
    if (const float deltaTime = Engine::Time::DeltaTime(); deltaTime > 0) {
        std::ignore =
            Math::SmoothDamp(*anim.FirstPosition, goal, anim.Velocity, data.smoothTime, Math::Infinity, deltaTime);
    }
    // With a least speed of 10, a velocity of -4 becomes -10. Zero is left alone, having no
    // direction to keep.
    if (anim.Velocity != 0 && std::abs(anim.Velocity) < data.minV) {
        anim.Velocity = std::copysign(data.minV, anim.Velocity);
    }
    return anim.Velocity;
}

bool KVNLoopListView::AnimationStalled() const {
    // The scroll view moves late in a frame, so only a whole frame since the start tells anything.
    if (!m_Anim || Engine::Time::FrameCount() - m_Anim->StartFrame < 2 || m_LastFrameDeltaTime <= 0) {
        return false;
    }
    const float moved = (m_ContainerTrans->AnchoredPosition() - m_LastFrameContainerPos)[m_Anim->Axis()];
    // With a least speed of 10 and a frame of 0.02 seconds, moving 0.05 or less counts as stalled.
    return std::abs(moved) <= std::abs(m_Anim->Data.minV) * StallShare * m_LastFrameDeltaTime;
}

// Takes the animation out before anything else, so that the callback can start a new one that is
// not wiped afterwards. The callback comes last because it may also end the list's life, which
// OnUpdate checks for.
void KVNLoopListView::OnAnimationEnd() {
    const Animation anim = *std::exchange(m_Anim, std::nullopt);
    MovePanelToItemIndex(anim.TargetIndex, anim.Data.offset);
    Notify(anim.Data.callBack);
}

void KVNLoopListView::RefreshAllShownItem() {
    if (m_ItemList.empty()) {
        return;
    }
    // The range and position have to be read now, as ShowFirstItem empties the list. If the item
    // source refuses an entry on the way, the list ends before it.
    const int last = ShowItemMaxIndex();
    int index = ShownItemMinIndex();
    const float position = PositionOf(*m_ItemList.front());
    bool shown = ShowFirstItem(index, position);
    while (shown && index < last) {
        const ItemRef item = GetNewItemByIndex(++index);
        shown = item && Show(item, Back);
        if (shown) {
            // Just a provisional place: Relayout spreads the items out and needs the first one's
            // old position to work out how far the content must shift.
            Place(*item, position);
        }
    }
    Relayout();
    ClearAllTmpRecycledItem();
}

void KVNLoopListView::RefreshItemByItemIndex(int itemIndex) {
    const ItemRef old = GetShownItemByItemIndex(itemIndex);
    if (!old) {
        return;
    }
    // An item gets a new id each time it is handed out, so an unchanged id later shows that the
    // old item was not reused for another entry.
    const int id = old->ItemId();
    const float position = PositionOf(*old);
    RecycleItemTmp(old);
    const ItemRef item = GetNewItemByIndex(itemIndex);
    if (!item) {
        // The old item is still in the list, and its position is what the full refresh starts
        // from.
        Place(*old, position);
        RefreshAllShownItem();
        return;
    }
    if (GetShownItemByItemIndex(itemIndex) == old && (item == old || old->ItemId() == id)) {
        m_ItemList[GetIndexInShownItemList(old)] = item;
        Place(*item, position);
        // The replacement may differ in size, so the items after it have to be laid out again.
        OnItemSizeChanged(itemIndex);
    } else if (GetIndexInShownItemList(item) < 0) {
        // The item source had the list show other items.
        RecycleItemTmp(item);
    }
    ClearAllTmpRecycledItem();
}

void KVNLoopListView::RefreshItemPos() {
    if (m_ItemList.empty()) {
        return;
    }
    const float position = PositionOf(*m_ItemList.front());
    for (const ItemRef& item : m_ItemList) {
        Place(*item, position);
        RecordSize(*item);
    }
    Relayout();
}

void KVNLoopListView::OnItemSizeChanged(int itemIndex) {
    if (const ItemRef item = GetShownItemByItemIndex(itemIndex)) {
        // Has to come before the size is recorded, or the size from before the change would be
        // stored.
        item->ForceRebuildLayout();
        RecordSize(*item);
        Relayout();
    }
}

void KVNLoopListView::OnItemPrefabChanged(std::string_view prefabName) {
    const ItemPrefabConfData* conf = GetItemPrefabConfData(prefabName);
    ItemPool* pool = FindPool(prefabName);
    if (!conf || !pool) {
        return;
    }
    // Read before the items are recycled, so that the list can be built up again from the same
    // entry at the same place.
    const int index = m_ItemList.empty() ? -1 : ShownItemMinIndex();
    const float position = m_ItemList.empty() ? 0 : PositionOf(*m_ItemList.front());
    // The shown items are taken back before the pool destroys its items, so that none is still in
    // the list by then.
    RecycleAllItem();
    ClearAllTmpRecycledItem();
    pool->DestroyAllItem();
    InitItemPool(*pool, *conf);
    if (index >= 0 && ShowFirstItem(index, position)) {
        UpdateAllShownItemsPos();
        UpdateListView();
        ClearAllTmpRecycledItem();
    }
}

} // namespace KVN::UI
