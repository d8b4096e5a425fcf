#pragma once

#include "platform/ui/controls/ScrollView.h"
#include "ui/widgets/list/ItemPool.h"
#include "ui/widgets/list/ItemPosMgr.h"
#include "ui/widgets/list/KVNLoopListViewItem.h"
#include "ui/widgets/list/ListFlow.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace KVN {
class EventTriggerListener;
}

namespace KVN::UI {

enum class ItemCornerEnum : int32_t { LeftBottom, LeftTop, RightTop, RightBottom };

/// One kind of item.
struct ItemPrefabConfData {
    /// Its name is what NewListViewItem asks for.
    Engine::Ref<Engine::SceneObject> mItemPrefab;
    /// The space after each item.
    float mPadding = 0;
    int mInitCreateCount = 0;
    /// The position across the list.
    float mStartPosOffset = 0;
};

struct LoopListViewInitParam {
    /// How far beyond the viewport's start (0) and end (1) items are dropped and fetched.
    float distanceForRecycle0 = 300;
    float distanceForNew0 = 200;
    float distanceForRecycle1 = 300;
    float distanceForNew1 = 200;
    /// Roughly the seconds a snap takes.
    float smoothDumpRate = 0.3f;
    float snapFinishThreshold = 0.01f;
    /// The speed below which a glide gives way to a snap.
    float snapVecThreshold = 145;
    /// Assumed for entries that have not been shown yet.
    float itemDefaultWithPaddingSize = 20;
};

/// How MoveToIndex scrolls. Begin with New(): any other value is replaced by it.
struct LoopListAnimData {
    std::function<void()> callBack;
    /// Where the entry ends up, from the viewport's start edge.
    float offset = 0;
    float smoothTime = 0;
    /// Turns `offset` into world units: the canvas's scale.
    float scaleFactor = 0;
    /// The world distance at which the entry has arrived.
    float minAnimDistance = 0;
    /// The speed while the entry is not shown, and the least speed once it is.
    float fastV = 0;
    float minV = 0;
    /// Not taken from the list: set it for a horizontal one.
    bool isHorizontal = false;
    bool IsCreated = false;

    [[nodiscard]] static LoopListAnimData New();
};

enum class SnapStatus : int32_t { NoTargetSet, TargetHasSet, SnapMoving, SnapMoveFinish };

struct SnapData {
    SnapStatus snapStatus = SnapStatus::NoTargetSet;
    int snapTargetIndex = 0;
    /// How far the content has to move, and how far it has.
    float targetSnapVal = 0;
    float curSnapVal = 0;
    /// The caller chose the target, so it stays when another item becomes the nearest.
    bool isForceSnapTo = false;

    void Clear() noexcept {
        isForceSnapTo = false;
        snapStatus = SnapStatus::NoTargetSet;
    }
};

/// Turns the scroll view on its object into a list of any length that holds only the items in and near the viewport.
/// Until InitListView has succeeded its operations do nothing. Every callback may call back into the list.
class KVNLoopListView : public Engine::Component,
                        public Engine::IBeginDragHandler,
                        public Engine::IEndDragHandler,
                        public Engine::IDragHandler {
public:
    using ItemRef = Engine::Ref<KVNLoopListViewItem>;
    /// Fills an item from NewListViewItem for that entry, or answers null when there is none.
    using ItemSource = std::function<ItemRef(KVNLoopListView& list, int index)>;
    using ItemAction = std::function<void(KVNLoopListView& list, KVNLoopListViewItem& item)>;

    std::function<void()> mOnBeginDragAction;
    std::function<void()> mOnDragingAction;
    std::function<void()> mOnEndDragAction;
    /// A drag calls one of these two, once, for the way the pointer first goes.
    std::function<void()> mOnDragUpAction;
    std::function<void()> mOnDragDownAction;
    ItemAction mOnSnapItemFinished;
    ItemAction mOnSnapNearestChanged;

    /// Once only. A negative count makes the list endless both ways.
    void InitListView(int itemTotalCount, ItemSource onGetItemByIndex,
                      const std::optional<LoopListViewInitParam>& initParam = std::nullopt);
    /// Does nothing at all for the present count.
    void SetListItemCount(int itemCount, bool resetPos = true);
    /// Measures the viewport again; call it when that has changed size.
    void ResetListView(bool resetPos = true);
    /// For the item source. Null for a name that no template has.
    [[nodiscard]] ItemRef NewListViewItem(std::string_view itemPrefabName);

    /// In the order of their entries. The list changes it as it scrolls.
    [[nodiscard]] const std::vector<ItemRef>& GetShownItem() const noexcept { return m_ItemList; }
    [[nodiscard]] int ShownItemCount() const noexcept { return static_cast<int>(m_ItemList.size()); }
    /// By entry, and by place among the shown items. Null when there is none.
    [[nodiscard]] ItemRef GetShownItemByItemIndex(int itemIndex) const;
    [[nodiscard]] ItemRef GetShownItemByIndex(int index) const;
    /// These three throw ArgumentOutOfRangeException when there is no such item.
    [[nodiscard]] ItemRef GetShownItemByIndexWithoutCheck(int index) const;
    [[nodiscard]] int ShownItemMinIndex() const { return GetShownItemByIndexWithoutCheck(0)->ItemIndex(); }
    [[nodiscard]] int ShowItemMaxIndex() const {
        return GetShownItemByIndexWithoutCheck(ShownItemCount() - 1)->ItemIndex();
    }
    /// -1 for an item that is not shown.
    [[nodiscard]] int GetIndexInShownItemList(const KVNLoopListViewItem* item) const;
    void DoActionForEachShownItem(const std::function<void(KVNLoopListViewItem&, const Base::Value&)>& action,
                                  const Base::Value& param) const;
    void RefreshAllItemData(const std::function<void(KVNLoopListViewItem&)>& action) const;
    [[nodiscard]] Engine::Vector3 GetItemCornerPosInViewPort(const KVNLoopListViewItem& item,
                                                             ItemCornerEnum corner) const;

    [[nodiscard]] const std::vector<ItemPrefabConfData>& ItemPrefabConfDatas() const noexcept {
        return mItemPrefabDataList;
    }
    [[nodiscard]] ItemPrefabConfData* GetItemPrefabConfData(std::string_view prefabName);
    /// Appends the templates, missing ones too.
    void GetItemPrefabs(std::vector<Engine::Ref<Engine::SceneObject>>& prefabs) const;

    /// Shows the entry `offset` from the viewport's start edge, or as near to that as the list's ends allow.
    void MovePanelToItemIndex(int itemIndex, float offset);
    /// Scrolls to the entry, finishes with that jump and calls back. A new call takes the place of one under way.
    void MoveToIndex(int index, LoopListAnimData animData);
    [[nodiscard]] bool IsPlayingAnim() const noexcept { return m_Anim.has_value(); }

    /// These two ask the item source again.
    void RefreshAllShownItem();
    void RefreshItemByItemIndex(int itemIndex);
    /// These two measure again.
    void RefreshItemPos();
    void OnItemSizeChanged(int itemIndex);
    /// Replaces all objects made from that template.
    void OnItemPrefabChanged(std::string_view prefabName);

    /// Dropped if that entry is not shown.
    void SetSnapTargetItemIndex(int itemIndex);
    void FinishSnapImmediately() { UpdateSnapMove(true); }
    void ForceSnapUpdateCheck() noexcept { m_SnapCheckDue = true; }
    void ClearSnapData() noexcept { m_CurSnapData.Clear(); }
    [[nodiscard]] int CurSnapNearestItemIndex() const noexcept { return m_CurSnapNearestItemIndex; }
    [[nodiscard]] bool ItemSnapEnable() const noexcept { return mItemSnapEnable; }
    void SetItemSnapEnable(bool enable) noexcept { mItemSnapEnable = enable; }

    [[nodiscard]] ListItemArrangeType ArrangeType() const noexcept { return mArrangeType; }
    /// Set it before InitListView, which fixes the axis, the pivots and the anchors.
    void SetArrangeType(ListItemArrangeType type) noexcept { mArrangeType = type; }
    /// Whether the content has the size of the whole list, not just of the shown items. Never in an endless list.
    [[nodiscard]] bool SupportScrollBar() const noexcept { return mSupportScrollBar; }
    void SetSupportScrollBar(bool support);

    [[nodiscard]] bool ListViewInitialized() const noexcept { return m_ListViewInitialized; }
    [[nodiscard]] bool IsVertList() const noexcept { return m_IsVertList; }
    [[nodiscard]] int ItemTotalCount() const noexcept { return m_ItemTotalCount; }
    [[nodiscard]] bool IsDragging() const noexcept { return m_IsDragging; }
    [[nodiscard]] bool IsRolling() const;
    [[nodiscard]] Engine::Ref<Engine::ScrollView> ScrollRect() const noexcept { return m_ScrollRect; }
    [[nodiscard]] Engine::Ref<Engine::RectTransform> ContainerTrans() const noexcept { return m_ContainerTrans; }
    [[nodiscard]] Engine::Ref<Engine::RectTransform> ViewPortRectTransform() const noexcept { return m_ViewPort; }
    [[nodiscard]] float ViewPortWidth() const { return m_ViewPort ? m_ViewPort->GetRect().Width : 0; }
    [[nodiscard]] float ViewPortHeight() const { return m_ViewPort ? m_ViewPort->GetRect().Height : 0; }
    [[nodiscard]] float ViewPortSize() const { return m_IsVertList ? ViewPortHeight() : ViewPortWidth(); }

    void OnBeginDrag(Engine::PointerEventData& event) override;
    void OnEndDrag(Engine::PointerEventData& event) override;
    void OnDrag(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnUpdate() override;
    void OnDisable() override { m_IsDragging = false; }

private:
    /// An end of the shown items, as the step to the next index beyond it.
    enum Side : int { Front = -1, Back = 1 };

    /// Two edges, along the flow and in the viewport's space.
    struct Span {
        float Head = 0;
        float Tail = 0;
    };

    /// How far beyond one edge of the viewport items are dropped and fetched.
    struct Reach {
        float Recycle = 0;
        float Fetch = 0;
    };

    /// The furthest entry on one side that is known to exist, and whether to ask for the one after it.
    struct Frontier {
        int ReadyIndex = 0;
        bool NeedCheckNext = true;
    };

    struct Animation {
        LoopListAnimData Data;
        int TargetIndex = 0;
        int StartFrame = 0;
        float Velocity = 0;
        /// The way the content last had to go; 0 at first.
        float Heading = 0;
        /// Where in the world the item was when first seen.
        std::optional<float> FirstPosition;

        [[nodiscard]] Engine::Axis Axis() const noexcept {
            return Data.isHorizontal ? Engine::HorizontalAxis : Engine::VerticalAxis;
        }
    };

    /// Calls a copy, so that a callback may replace itself.
    template <class Callback, class... Args>
    static void Notify(Callback callback, Args&... args) {
        if (callback) {
            callback(args...);
        }
    }

    // Set-up and pools
    void ReportBadSettings() const;
    void SetScrollbarListener();
    void AlignToStart(Engine::RectTransform& rect) const;
    void InitItemPools();
    void InitItemPool(ItemPool& pool, const ItemPrefabConfData& conf) const;
    [[nodiscard]] ItemPool* FindPool(std::string_view prefabName);
    void RecycleItemTmp(ItemRef item);
    void RecycleAllItem();
    void ClearAllTmpRecycledItem();

    // Recycling and layout
    [[nodiscard]] ListFlow Flow() const noexcept;
    [[nodiscard]] ItemRef EndItem(Side side) const { return side == Front ? m_ItemList.front() : m_ItemList.back(); }
    [[nodiscard]] Span SpanOf(const KVNLoopListViewItem& item) const;
    [[nodiscard]] Span ViewSpan() const;
    /// How far the viewport's start edge is into the content.
    [[nodiscard]] float Scrolled() const;
    /// Along the flow, in the content's space.
    [[nodiscard]] float PositionOf(const KVNLoopListViewItem& item) const;
    void Place(const KVNLoopListViewItem& item, float position) const;
    [[nodiscard]] ItemRef GetNewItemByIndex(int index);
    /// Adds a fetched item on that side and records its size, unless fetching it changed the list so that it no longer
    /// belongs there.
    bool Show(ItemRef item, Side side);
    /// Makes that entry the only one shown, if it exists.
    bool ShowFirstItem(int index, float position);
    void RecordSize(const KVNLoopListViewItem& item);
    void UpdateListView();
    void UpdateListView(Reach front, Reach back);
    /// These four answer whether they changed anything.
    bool UpdateOneItem(Reach front, Reach back);
    bool FillEmptyList();
    bool DropDistantItem(Side side, float distance);
    bool FetchNextItem(Side side, float distance);
    [[nodiscard]] float GetContentPanelSize() const;
    void UpdateContentSize();
    void UpdateAllShownItemsPos();
    void CheckIfNeedUpdateItemPos();
    void Relayout();

    // Jumps and animation
    void AdjustPanelPos();
    void SteerAnimation();
    /// Nothing when the animation is over.
    [[nodiscard]] std::optional<float> NextAnimationSpeed();
    [[nodiscard]] bool AnimationStalled() const;
    void OnAnimationEnd();

    // Snapping
    void UpdateSnapMove(bool immediate);
    void UpdateNearestItem();
    [[nodiscard]] bool CanSnap() const;
    void UpdateCurSnapData();
    /// Calls `visit(item, distance)` for the shown items until it answers false.
    template <class Visitor>
    void VisitSnapDistances(Visitor visit) const;
    [[nodiscard]] float ScrollRange() const;
    void MoveContentForSnap(float distance);

    std::vector<ItemPrefabConfData> mItemPrefabDataList;
    ListItemArrangeType mArrangeType = ListItemArrangeType::TopToBottom;
    bool m_ItemCenterIfNotEnough = false;
    bool mSupportScrollBar = true;
    bool mItemSnapEnable = false;
    Engine::Vector2 mViewPortSnapPivot{0};
    Engine::Vector2 mItemSnapPivot{0};

    LoopListViewInitParam m_Param{.snapFinishThreshold = 0.1f};
    ItemSource m_OnGetItemByIndex;
    bool m_ListViewInitialized = false;
    bool m_IsVertList = false;
    int m_ItemTotalCount = 0;
    Engine::Ref<Engine::ScrollView> m_ScrollRect;
    Engine::Ref<Engine::RectTransform> m_ContainerTrans;
    Engine::Ref<Engine::RectTransform> m_ViewPort;
    Engine::Rect m_ViewPortRect;
    Engine::Ref<EventTriggerListener> m_ScrollBarClickEventListener;

    std::vector<ItemPool> m_ItemPoolList;
    std::vector<ItemRef> m_ItemList;
    ItemPosMgr m_ItemPosMgr{0};
    Frontier m_MinFrontier;
    Frontier m_MaxFrontier;
    int m_LastItemIndex = 0;
    float m_LastItemPadding = 0;
    int m_ListUpdateCheckFrameCount = 0;

    bool m_IsDragging = false;
    Engine::PointerEventData m_PointerEventData;
    /// Empty once the drag has been reported as going up or down.
    std::optional<float> m_DragStartY;
    Engine::Vector2 m_LastFrameContainerPos{0};
    float m_LastFrameDeltaTime = 0;
    Engine::Vector2 m_AdjustedVec{0};
    bool m_NeedAdjustVec = false;

    std::optional<Animation> m_Anim;

    SnapData m_CurSnapData;
    int m_CurSnapNearestItemIndex = -1;
    bool m_SnapCheckDue = true;
    float m_LastSnapCheckPos = 0;
    float m_SmoothDumpVel = 0;
    float m_SnapRemainder = 0;
};

} // namespace KVN::UI
