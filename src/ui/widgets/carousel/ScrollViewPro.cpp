/*
 * Shows a long list through a small set of cloned slots spread evenly round a circle, with one
 * scroll angle choosing which items are in view. Items count from 1: item 1 lies at angle 0 and
 * later ones at ever lower angles. InitListData drops the old slots, lets Measure work out the
 * spacing and the angle range, and has AddSlot clone the template. The spacing is zero until then,
 * so the index setters call EnsureSlots before they turn an item into an angle. Jumps end in
 * updateAngle, while OnUpdate drives a running tween.
 */
#include "ui/widgets/carousel/ScrollViewPro.h"

#include "base/reflect/Class.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/ui/canvas/RectTransform.h"
#include "ui/widgets/carousel/CarouselMath.h"
#include "ui/widgets/carousel/ScrollViewProItem.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KVN::UI {

using Carousel::FullTurn;
using Engine::RectTransform;
using Engine::Ref;
using Engine::SceneObject;

namespace {

constexpr float CountChangeTime = 0.5f;
// One slot alone would span the whole circle, which leaves no radius to work out.
constexpr int MinNormalListSlots = 2;
// Keeps a template of next to no length from being cloned until memory runs out.
constexpr int MaxMeasuredSlots = 4096;

Ref<RectTransform> RectOf(const Ref<SceneObject>& object) {
    return object ? object->GetTransform().As<RectTransform>() : nullptr;
}

} // namespace

void ScrollViewPro::OnStart() {
    EnsureSlots();
    updateAngle();
}

void ScrollViewPro::OnUpdate() {
    if (m_Tweening) {
        tweenUpdate();
    }
}

// The count is only a request for a NormalList without useShowNum, as Measure then replaces it
// with one worked out from the window.
void ScrollViewPro::SetShowNum(int count) {
    if (count != m_ShowNum) {
        m_ShowNum = count;
        InitListData();
    }
}

// Keeps the slots when their number still fits, and brings an angle that the new count has put out
// of range back to the nearer bound. While a drag is under way, the new permission to move is
// stored in m_CanMoveAfterDrag, which leaves m_CanMove as it is for that drag.
void ScrollViewPro::SetMaxNum(int count) {
    if (count == m_MaxNum) {
        return;
    }
    // Must be set before Measure runs, because the lower bound of the angle is derived from it.
    m_MaxNum = count;
    // The window may have changed its size since the slots were made.
    if (m_Slots.empty() || std::cmp_not_equal(Measure(), m_Slots.size())) {
        InitListData();
    }
    if (m_Angle > AngleMax) {
        SettleAt(AngleMax, CountChangeTime);
    } else if (m_Angle < m_AngleMin) {
        SettleAt(m_AngleMin, CountChangeTime);
    } else {
        updateAngle();
    }
    (m_Drags.empty() ? m_CanMove : m_CanMoveAfterDrag) = m_MaxNum >= 2 && (!AllItemsFit() || ForceCanMove);
}

void ScrollViewPro::set_index(int index) {
    EnsureSlots();
    JumpTo(AngleOfItem(index));
}

// Scrolls so that the item stands inside the window instead of at its start, where possible. With
// 5 slots and 10 items, index 7 gives first = 7 - 4 + 2 = 5, so items 5 and 6 come before it. An
// index below 4 starts the list at item 1, and JumpTo holds the last items within the range.
void ScrollViewPro::set_showIndex(int index) {
    EnsureSlots();
    const int item = std::min(m_MaxNum, index);
    const int lastSlot = std::max(m_ShowNum, 1) - 1;
    int first = item;
    if (item < lastSlot) {
        first = 1;
    } else if (item == lastSlot || index < m_MaxNum) {
        first = Base::WrappingAdd(item - lastSlot, 2);
    }
    JumpTo(m_AngleSpace * (1 - static_cast<float>(first)));
    refresh_list();
}

// Clears the index noted for every slot before updateAngle, so no slot counts as already showing
// its item. Needed when the data behind the items changes but the angle does not.
void ScrollViewPro::refresh_list() {
    EnsureSlots();
    for (Slot& slot : m_Slots) {
        slot.Index.reset();
    }
    updateAngle();
}

// The index is the position in m_Slots, counted from 0, and not an item number. Null when it is
// out of range or the slot has no rect.
Ref<SceneObject> ScrollViewPro::GetSVItemGameObject(int index) const {
    if (index < 0 || index >= std::ssize(m_Slots) || !m_Slots[index].Rect) {
        return nullptr;
    }
    return m_Slots[index].Rect->GetSceneObject();
}

void ScrollViewPro::JumpTo(float angle) {
    // Without this, OnUpdate would go on calling tweenUpdate and move the list away from the new
    // angle.
    m_Tweening = false;
    ++m_TweenSerial;
    m_Angle = ClampToItems(angle);
    updateAngle();
}

Ref<RectTransform> ScrollViewPro::Window() const {
    return RectOf(parent);
}

bool ScrollViewPro::IsHorizontal() const noexcept {
    return listDirection == Direction::horizontalRight || listDirection == Direction::horizontalLeft;
}

float ScrollViewPro::Sense() const noexcept {
    return listDirection == Direction::horizontalRight || listDirection == Direction::verticallyTop ? 1.0f : -1.0f;
}

float ScrollViewPro::AlongAxis(Engine::Vector2 vector) const noexcept {
    return IsHorizontal() ? vector.x : vector.y;
}

// The comparison is strict: 5 items of length 100 in a window of 500 do not count as fitting. The
// other list types never fit in this sense.
bool ScrollViewPro::AllItemsFit() const noexcept {
    return type == DragCycleGroupType::NormalList && m_ItemLength * static_cast<float>(m_MaxNum) < m_WindowLength;
}

// With 5 slots the spacing is 72, so item 3 lies at 72 * (1 - 3) = -144. An index past the end is
// taken as the last item.
float ScrollViewPro::AngleOfItem(int index) const noexcept {
    return m_AngleSpace * (1 - static_cast<float>(std::min(m_MaxNum, index)));
}

float ScrollViewPro::ClampToItems(float angle) const noexcept {
    return Engine::Math::Clamp(angle, m_AngleMin, AngleMax);
}

// The inverse of AngleOfItem; an angle between two items belongs to the lower one. With a spacing
// of 72, -144 gives item 3, and -180 gives place 3.5 and so item 3 as well. The spacing must not
// be zero.
int ScrollViewPro::ItemAt(float angle) const noexcept {
    const float place = 1 - angle / m_AngleSpace;
    // On the slot grid the division may come out just short of the whole number.
    const bool onGrid = Engine::Math::Approximately(place, Base::RoundHalfEven(place));
    return onGrid ? Base::RoundToInt(place) : Base::FloorToInt(place);
}

// Maps any whole number to an item from 1 to m_MaxNum: with 5 items, 6 becomes 1, 0 becomes 5 and
// -1 becomes 4. An empty list gives 0, which is no item.
int ScrollViewPro::WrapIndex(int64_t index) const noexcept {
    if (m_MaxNum <= 0) {
        return 0;
    }
    const auto rest = static_cast<int>(index % m_MaxNum);
    return rest > 0 ? rest : rest + m_MaxNum;
}

// An empty m_Slots also stands for a layout that could not be measured yet, so each later call
// tries again.
void ScrollViewPro::EnsureSlots() {
    if (m_Slots.empty()) {
        InitListData();
    }
}

void ScrollViewPro::InitListData() {
    if (const Ref<SceneObject> source = dragItem ? dragItem : parent) {
        TakeDragsFrom(*source->GetOrAddComponent<EventTriggerListener>());
    }
    ++m_LayoutSerial;
    // The member is emptied before the old clones are touched, so anything that hiding or
    // detaching them sets off finds no stale slots.
    for (const Slot& slot : std::exchange(m_Slots, {})) {
        if (slot.Rect) {
            slot.Rect->GetSceneObject()->SetActive(false);
            slot.Rect->SetParent(nullptr);
        }
    }
    const int count = Measure();
    if (baseItem) {
        baseItem->SetActive(false);
    }
    while (std::ssize(m_Slots) < count) {
        AddSlot();
    }
}

// Returns the number of slots needed and rewrites the angle values on the way. It returns 0 when
// the window or the template is missing or a size or count is unusable, and InitListData then
// makes no slots.
int ScrollViewPro::Measure() {
    const Ref<RectTransform> window = Window();
    const Ref<RectTransform> item = RectOf(baseItem);
    m_AngleSpace = m_AngleWindow = m_AngleMin = 0;
    if (type == DragCycleGroupType::NormalList) {
        return window && item
                   ? calcNormalListParams(AlongAxis(window->GetRect().Size()), AlongAxis(item->GetRect().Size()))
                   : 0;
    }
    if (!parent || !item || m_ShowNum <= 0) {
        return 0;
    }
    m_AngleSpace = FullTurn / static_cast<float>(m_ShowNum);
    // AngleOfItem reads m_AngleSpace, so the spacing has to be set first.
    m_AngleMin = AngleOfItem(m_MaxNum);
    return m_ShowNum;
}

// For a window of 450, items of 100 and useShowNum off, 4.5 items fit, which makes 6 slots, a
// spacing of 60 and a window angle of 270. Ten items then give a lower bound of -60 * (10 - 4.5) =
// -330.
int ScrollViewPro::calcNormalListParams(float windowLength, float itemLength) {
    m_WindowLength = windowLength;
    m_ItemLength = itemLength;
    if (itemLength <= 0 || (useShowNum && m_ShowNum <= 0)) {
        return 0;
    }
    const float itemsInWindow = windowLength / itemLength;
    if (!useShowNum) {
        // The extra slot covers a window that cuts items at both ends: 4.5 lengths can touch 6
        // items. The cap is applied before the 1 is added, so the total stays within
        // MaxMeasuredSlots.
        m_ShowNum = std::min(Base::CeilToInt(itemsInWindow), MaxMeasuredSlots - 1) + 1;
    }
    m_ShowNum = std::max(m_ShowNum, MinNormalListSlots);
    m_AngleSpace = FullTurn / static_cast<float>(m_ShowNum);
    m_AngleWindow = itemsInWindow * m_AngleSpace;
    // A list shorter than the window would give a bound above AngleMax, such as 90 for 3 items in
    // the example, and turn the range inside out.
    m_AngleMin = std::min(-m_AngleSpace * (static_cast<float>(m_MaxNum) - itemsInWindow), AngleMax);
    // Neighbours then lie one item length apart, and the slot at angle 0 touches the window's start edge.
    m_Radius = 2 * itemLength / Carousel::deg2rad(m_AngleSpace);
    m_OffsetAngle = -Carousel::ArcDegrees(windowLength - itemLength, m_Radius);
    return m_ShowNum;
}

// Needs both parent and baseItem, which a count above 0 from Measure guarantees. The clone is
// switched on last, after init has run and its drags are hooked up; a template without a
// ScrollViewProItem is allowed and leaves a null item in the slot.
void ScrollViewPro::AddSlot() {
    const Ref<Engine::Transform> model = baseItem->GetTransform();
    const auto clone = Engine::Instantiate(baseItem, model->Position(), model->Rotation(), parent->GetTransform());
    const auto item = clone->GetComponent<ScrollViewProItem>();
    if (item) {
        item->init();
    }
    TakeDragsFrom(*clone->GetOrAddComponent<EventTriggerListener>());
    m_Slots.push_back({RectOf(clone), item, std::nullopt});
    clone->SetActive(true);
}

// The strings are the reflected names and need not match the members: `_showNum` stands for
// m_ShowNum and `mdistanceFollowScale` for m_DistanceFollowScale. Keep them when a member is
// renamed, or lookups by the old name will no longer find it.
void ScrollViewPro::RegisterType() {
    using Self = ScrollViewPro;
    Reflect::Enum<Direction>().Values({"horizontalRight", "horizontalLeft", "verticallyTop", "verticallyDown"});
    Reflect::Enum<DragCycleGroupType>().Values({"List", "NormalList", "Cycle"});
    Reflect::Enum<Align>().Values({"Top", "Center", "Bottom", "TopBottom", "BottomTop"});
    Reflect::Class<Self>()
        .Base<Engine::Component>()
        .Field("listDirection", &Self::listDirection)
        .Field("type", &Self::type)
        .Field("alignType", &Self::alignType)
        .Field("itemHeight", &Self::itemHeight)
        .Field("parent", &Self::parent)
        .Field("baseItem", &Self::baseItem)
        .Field("dragItem", &Self::dragItem)
        .Field("connectBeginEnd", &Self::connectBeginEnd)
        .Field("handledDrag", &Self::handledDrag)
        .Field("_radius", &Self::m_Radius)
        .Field("tweenToIndexTime", &Self::tweenToIndexTime)
        .Field("_fadeColor", &Self::_fadeColor)
        .Field("_showNum", &Self::m_ShowNum)
        .Field("useShowNum", &Self::useShowNum)
        .Field("_maxNum", &Self::m_MaxNum)
        .Field("ForceCanMove", &Self::ForceCanMove)
        .Field("enableDrag", &Self::enableDrag)
        .Field("brakeTime", &Self::brakeTime)
        .Field("dragBackTime", &Self::dragBackTime)
        .Field("_farScale", &Self::m_FarScale)
        .Field("_nearScale", &Self::m_NearScale)
        .Field("minScaleLimit", &Self::minScaleLimit)
        .Field("_dragStopValue", &Self::_dragStopValue)
        .Field("_dragMult", &Self::m_DragMult)
        .Field("_slideMult", &Self::m_SlideMult)
        .Field("_nearStopProgress", &Self::_nearStopProgress)
        .Field("mdistanceFollowScale", &Self::m_DistanceFollowScale)
        .Field("_offsetAngle", &Self::m_OffsetAngle)
        .Field("isDynamicList", &Self::isDynamicList);
}

} // namespace KVN::UI
