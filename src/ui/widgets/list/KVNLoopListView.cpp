// Set-up, pools, queries and drags.
#include "ui/widgets/list/KVNLoopListView.h"

#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/controls/Scrollbar.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <algorithm>

namespace KVN::UI {

using Engine::Log;
using ItemRef = KVNLoopListView::ItemRef;

namespace {

// Logs on every call that meets a null template, so a search through GetItemPrefabConfData reports
// the same gap again each time it passes one.
bool HasPrefab(const ItemPrefabConfData& conf) {
    if (!conf.mItemPrefab) {
        Log::Error("A item prefab is null ");
    }
    return static_cast<bool>(conf.mItemPrefab);
}

} // namespace

// The order matters: the parameters come before the position manager that uses them, the axis
// before the scrollbar and the alignment, and the pools before anything asks for items. Without a
// scroll view it stops with the initialized flag still false, so a later call may try again.
void KVNLoopListView::InitListView(int itemTotalCount, ItemSource onGetItemByIndex,
                                   const std::optional<LoopListViewInitParam>& initParam) {
    if (m_ListViewInitialized) {
        Log::Error("KVNLoopListView.InitListView method can be called only once.");
        return;
    }
    // Without `initParam` the member's own values stay, and they differ from the struct's in one
    // place: snapFinishThreshold is 0.1 here but 0.01 in a default LoopListViewInitParam. A given
    // struct replaces all the values, not just the changed ones.
    m_Param = initParam.value_or(m_Param);
    m_ScrollRect = GetComponent<Engine::ScrollView>();
    if (!m_ScrollRect) {
        Log::Error("ListView Init Failed! ScrollRect component not found!");
        return;
    }
    m_ScrollRect->ValueChanged.AddOnce({this, [this](Engine::Vector2) { SteerAnimation(); }});
    ReportBadSettings();
    m_CurSnapData.Clear();
    // The default size is fixed when a manager is built, and the member starts out with 0, so a
    // new one takes its place.
    m_ItemPosMgr = ItemPosMgr(m_Param.itemDefaultWithPaddingSize);
    m_ContainerTrans = m_ScrollRect->Content();
    m_ViewPort = m_ScrollRect->ViewRect();
    m_IsVertList = ListFlow::Of(mArrangeType).Axis == Engine::VerticalAxis;
    m_ScrollRect->SetHorizontal(!m_IsVertList);
    m_ScrollRect->SetVertical(m_IsVertList);
    SetScrollbarListener();
    // Only the pivot of the viewport changes; its anchors stay as laid out. The content below gets
    // both.
    m_ViewPort->SetPivot(Flow().AtStart(m_ViewPort->Pivot()));
    AlignToStart(*m_ContainerTrans);
    InitItemPools();
    m_OnGetItemByIndex = std::move(onGetItemByIndex);
    // Must be set before the next two calls, since both return at once while it is false.
    m_ListViewInitialized = true;
    ResetListView(true);
    // The stored count starts at 0, so an initial total of 0 counts as no change and this returns
    // early.
    SetListItemCount(itemTotalCount, true);
}

// Only logs; set-up goes on with the values as they are. Equal distances are reported too. The
// defaults, 300 and 200, leave a band of 100 units in which an item is neither fetched nor
// dropped, so small movements back and forth do not keep swapping it.
void KVNLoopListView::ReportBadSettings() const {
    if (m_Param.distanceForRecycle0 <= m_Param.distanceForNew0) {
        Log::Error("mDistanceForRecycle0 should be bigger than mDistanceForNew0");
    }
    if (m_Param.distanceForRecycle1 <= m_Param.distanceForNew1) {
        Log::Error("mDistanceForRecycle1 should be bigger than mDistanceForNew1");
    }
    const auto expands = [this](Engine::Axis axis) {
        return m_ScrollRect->GetScrollbar(axis) &&
               m_ScrollRect->GetScrollbarVisibility(axis) == Engine::ScrollbarVisibility::AutoHideAndExpandViewport;
    };
    if (expands(Engine::HorizontalAxis)) {
        Log::Error("ScrollRect.horizontalScrollbarVisibility cannot be set to AutoHideAndExpandViewport");
    }
    if (expands(Engine::VerticalAxis)) {
        Log::Error("ScrollRect.verticalScrollbarVisibility cannot be set to AutoHideAndExpandViewport");
    }
}

// Having no scrollbar on the list's axis is fine. With one, pressing it makes a snap check due and
// releasing it drops the current snap target.
void KVNLoopListView::SetScrollbarListener() {
    const auto scrollbar = m_ScrollRect->GetScrollbar(Flow().Axis);
    if (!scrollbar) {
        return;
    }
    m_ScrollBarClickEventListener = scrollbar->GetSceneObject()->GetOrAddComponent<EventTriggerListener>();
    m_ScrollBarClickEventListener->onDown().AddOnce({this, [this](auto, auto&) { ForceSnapUpdateCheck(); }});
    m_ScrollBarClickEventListener->onUp().AddOnce({this, [this](auto, auto&) { ClearSnapData(); }});
}

void KVNLoopListView::AlignToStart(Engine::RectTransform& rect) const {
    const ListFlow flow = Flow();
    rect.SetAnchors(flow.AtStart(rect.AnchorMin()), flow.AtStart(rect.AnchorMax()));
    rect.SetPivot(flow.AtStart(rect.Pivot()));
}

// A bad entry is skipped and the rest still get their pools. Of several templates with one name
// the first wins: FindPool stops at the first match, so a second pool would never be reached.
void KVNLoopListView::InitItemPools() {
    for (const ItemPrefabConfData& conf : mItemPrefabDataList) {
        if (!HasPrefab(conf)) {
            continue;
        }
        const std::string& name = conf.mItemPrefab->Name();
        if (FindPool(name)) {
            Log::Error("A item prefab with name " + name + " has existed!");
        } else if (!conf.mItemPrefab->GetComponent<Engine::RectTransform>()) {
            Log::Error("RectTransform component is not found in the prefab " + name);
        } else {
            // Adding a pool may move the others in memory, so no pointer from FindPool may be kept
            // across this.
            InitItemPool(m_ItemPoolList.emplace_back(), conf);
        }
    }
}

// Changes the template itself, and does so before the pool receives it, so that objects made from
// it already have the alignment and the item component.
void KVNLoopListView::InitItemPool(ItemPool& pool, const ItemPrefabConfData& conf) const {
    AlignToStart(*conf.mItemPrefab->GetComponent<Engine::RectTransform>());
    conf.mItemPrefab->GetOrAddComponent<KVNLoopListViewItem>();
    pool.Init(conf.mItemPrefab, conf.mPadding, conf.mStartPosOffset, conf.mInitCreateCount, m_ContainerTrans);
}

void KVNLoopListView::ResetListView(bool resetPos) {
    if (!m_ListViewInitialized) {
        return;
    }
    m_ViewPortRect = m_ViewPort->GetRect();
    if (resetPos) {
        m_ContainerTrans->SetAnchoredPosition3D(Engine::Vector3(0));
    }
    ForceSnapUpdateCheck();
}

// With `resetPos` false the view stays where it is if it can. Going from 50 entries to 10 makes
// the last index 9: a list showing 12 to 18 jumps to entry 9, while one showing 2 to 8 is only
// laid out again.
void KVNLoopListView::SetListItemCount(int itemCount, bool resetPos) {
    if (!m_ListViewInitialized || itemCount == m_ItemTotalCount) {
        return;
    }
    m_CurSnapData.Clear();
    m_ItemTotalCount = itemCount;
    // A negative count switches this off, and a later count of 0 or more does not switch it back
    // on; SetSupportScrollBar does that. While it is off the manager holds no entries.
    mSupportScrollBar = mSupportScrollBar && itemCount >= 0;
    m_ItemPosMgr.SetItemMaxCount(mSupportScrollBar ? itemCount : 0);
    if (itemCount == 0) {
        // Stops both ends from asking the item source for more. The next count other than 0 sets
        // the checks again.
        m_MinFrontier = m_MaxFrontier = {.ReadyIndex = 0, .NeedCheckNext = false};
        RecycleAllItem();
        ClearAllTmpRecycledItem();
        UpdateContentSize();
        return;
    }
    const int lastIndex = std::max(itemCount, -1) - 1;
    m_MaxFrontier.ReadyIndex = std::min(m_MaxFrontier.ReadyIndex, lastIndex);
    m_MinFrontier.NeedCheckNext = m_MaxFrontier.NeedCheckNext = true;
    ForceSnapUpdateCheck();
    // The test for an empty list has to come before ShowItemMaxIndex, which throws when nothing is
    // shown.
    if (resetPos || m_ItemList.empty()) {
        MovePanelToItemIndex(0, 0);
    } else if (ShowItemMaxIndex() > lastIndex) {
        MovePanelToItemIndex(lastIndex, 0);
    } else {
        Relayout();
    }
}

// Before InitListView this only stores the choice. Afterwards, just the change from off to on does
// more, because the manager must learn the count before items are placed by it.
void KVNLoopListView::SetSupportScrollBar(bool support) {
    const bool wasOn = mSupportScrollBar;
    mSupportScrollBar = support && m_ItemTotalCount >= 0;
    if (wasOn || !mSupportScrollBar || !m_ListViewInitialized) {
        return;
    }
    m_ItemPosMgr.SetItemMaxCount(m_ItemTotalCount);
    // Items left from an endless list can have negative indices, for which the manager has no
    // position, so the view starts again at entry 0.
    if (!m_ItemList.empty() && ShownItemMinIndex() < 0) {
        MovePanelToItemIndex(0, 0);
    } else {
        RefreshItemPos();
    }
}

ItemPool* KVNLoopListView::FindPool(std::string_view prefabName) {
    const auto pool = std::ranges::find(m_ItemPoolList, prefabName, &ItemPool::PrefabName);
    return pool != m_ItemPoolList.end() ? &*pool : nullptr;
}

// Gives the item its parent, placement and owner, but neither an index nor a place in m_ItemList.
// Placement is reset after the new parent is set, so that the reset has the last word.
ItemRef KVNLoopListView::NewListViewItem(std::string_view itemPrefabName) {
    ItemPool* pool = FindPool(itemPrefabName);
    if (!pool) {
        return nullptr;
    }
    const ItemRef item = pool->GetItem();
    item->CachedRectTransform()->SetParent(m_ContainerTrans);
    item->ResetPlacement();
    item->SetParent(this);
    return item;
}

// Leaves m_ItemList alone; removing the item there is up to the caller. Null items and names
// without a pool are ignored.
void KVNLoopListView::RecycleItemTmp(ItemRef item) {
    if (ItemPool* pool = item ? FindPool(item->ItemPrefabName()) : nullptr) {
        pool->RecycleItem(item);
    }
}

void KVNLoopListView::RecycleAllItem() {
    for (const ItemRef& item : m_ItemList) {
        RecycleItemTmp(item);
    }
    m_ItemList.clear();
}

void KVNLoopListView::ClearAllTmpRecycledItem() {
    for (ItemPool& pool : m_ItemPoolList) {
        pool.ClearTmpRecycledItem();
    }
}

// Relies on the shown items having consecutive indices: with 10 shown first, entry 12 is at place
// 2.
ItemRef KVNLoopListView::GetShownItemByItemIndex(int itemIndex) const {
    if (m_ItemList.empty() || itemIndex < ShownItemMinIndex() || itemIndex > ShowItemMaxIndex()) {
        return nullptr;
    }
    return GetShownItemByIndex(itemIndex - ShownItemMinIndex());
}

ItemRef KVNLoopListView::GetShownItemByIndex(int index) const {
    return index >= 0 && index < ShownItemCount() ? m_ItemList[index] : ItemRef();
}

ItemRef KVNLoopListView::GetShownItemByIndexWithoutCheck(int index) const {
    if (index < 0 || index >= ShownItemCount()) {
        throw Base::ArgumentOutOfRangeException("The list shows no item at this place.");
    }
    return m_ItemList[index];
}

int KVNLoopListView::GetIndexInShownItemList(const KVNLoopListViewItem* item) const {
    const auto found = std::ranges::find(m_ItemList, item, &ItemRef::Get);
    return item && found != m_ItemList.end() ? static_cast<int>(found - m_ItemList.begin()) : -1;
}

void KVNLoopListView::DoActionForEachShownItem(
    const std::function<void(KVNLoopListViewItem&, const Base::Value&)>& action, const Base::Value& param) const {
    if (action) {
        RefreshAllItemData([&](KVNLoopListViewItem& item) { action(item, param); });
    }
}

// Goes by index and reads the size again each round, because the action may change the list and
// would invalidate an iterator. After such a change items may be skipped or visited twice.
void KVNLoopListView::RefreshAllItemData(const std::function<void(KVNLoopListViewItem&)>& action) const {
    for (size_t i = 0; action && i < m_ItemList.size(); ++i) {
        action(*m_ItemList[i]);
    }
}

// The enum's value is used directly as the index into the world corners, so its order must match
// theirs. Needs the viewport that InitListView finds.
Engine::Vector3 KVNLoopListView::GetItemCornerPosInViewPort(const KVNLoopListViewItem& item,
                                                            ItemCornerEnum corner) const {
    return m_ViewPort->InverseTransformPoint(
        item.CachedRectTransform()->WorldCorners().at(static_cast<size_t>(corner)));
}

// The result points into the list's own configuration. Editing it does not by itself reach the
// pool, which is handed these values in InitItemPool.
ItemPrefabConfData* KVNLoopListView::GetItemPrefabConfData(std::string_view prefabName) {
    for (ItemPrefabConfData& conf : mItemPrefabDataList) {
        if (HasPrefab(conf) && conf.mItemPrefab->Name() == prefabName) {
            return &conf;
        }
    }
    return nullptr;
}

void KVNLoopListView::GetItemPrefabs(std::vector<Engine::Ref<Engine::SceneObject>>& prefabs) const {
    for (const ItemPrefabConfData& conf : mItemPrefabDataList) {
        prefabs.push_back(conf.mItemPrefab);
    }
}

bool KVNLoopListView::IsRolling() const {
    return m_ScrollRect && !Engine::Math::Approximately(m_ScrollRect->Velocity(), Engine::Vector2(0));
}

// Other pointers are ignored, so a second finger does not restart the drag. Dropping the snap
// target keeps a snap from working against the pointer.
void KVNLoopListView::OnBeginDrag(Engine::PointerEventData& event) {
    if (!event.IsPrimary()) {
        return;
    }
    m_IsDragging = true;
    m_PointerEventData = event;
    m_CurSnapData.Clear();
    Notify(mOnBeginDragAction);
    m_DragStartY = event.Position.y;
}

// The direction comes from y even in a horizontal list. With a start at 100, an event at 100
// reports nothing, one at 104 reports up, and later ones report no direction until a new drag
// begins.
void KVNLoopListView::OnDrag(Engine::PointerEventData& event) {
    if (!event.IsPrimary()) {
        return;
    }
    m_PointerEventData = event;
    Notify(mOnDragingAction);
    if (m_DragStartY && event.Position.y != *m_DragStartY) {
        const bool up = event.Position.y > *m_DragStartY;
        // Emptied before the callback runs, so that a nested call cannot report the direction
        // again; `up` is worked out first because it needs the value.
        m_DragStartY.reset();
        Notify(up ? mOnDragUpAction : mOnDragDownAction);
    }
}

// The flag is cleared first, so the callback already sees IsDragging as false.
void KVNLoopListView::OnEndDrag(Engine::PointerEventData& event) {
    if (!event.IsPrimary()) {
        return;
    }
    m_IsDragging = false;
    Notify(mOnEndDragAction);
    ForceSnapUpdateCheck();
}

// The strings are independent of the C++ names: renaming a member does not change the name it is
// registered under.
void KVNLoopListView::RegisterType() {
    Reflect::Enum<ListItemArrangeType>().Values({"TopToBottom", "BottomToTop", "LeftToRight", "RightToLeft"});
    Reflect::Class<ItemPrefabConfData>()
        .Field("mItemPrefab", &ItemPrefabConfData::mItemPrefab)
        .Field("mPadding", &ItemPrefabConfData::mPadding)
        .Field("mInitCreateCount", &ItemPrefabConfData::mInitCreateCount)
        .Field("mStartPosOffset", &ItemPrefabConfData::mStartPosOffset);
    Reflect::Class<KVNLoopListView>()
        .Base<Engine::Component>()
        .Field("mItemPrefabDataList", &KVNLoopListView::mItemPrefabDataList)
        .Field("mArrangeType", &KVNLoopListView::mArrangeType)
        .Field("m_ItemCenterIfNotEnough", &KVNLoopListView::m_ItemCenterIfNotEnough)
        .Field("mSupportScrollBar", &KVNLoopListView::mSupportScrollBar)
        .Field("mItemSnapEnable", &KVNLoopListView::mItemSnapEnable)
        .Field("mViewPortSnapPivot", &KVNLoopListView::mViewPortSnapPivot)
        .Field("mItemSnapPivot", &KVNLoopListView::mItemSnapPivot);
}

} // namespace KVN::UI
