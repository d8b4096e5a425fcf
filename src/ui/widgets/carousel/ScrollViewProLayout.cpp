// The carousel's layout pass: from one angle to each slot's place, scale, colour and data item.
#include "ui/widgets/carousel/ScrollViewPro.h"

#include "platform/ui/canvas/RectTransform.h"
#include "ui/widgets/carousel/CarouselMath.h"
#include "ui/widgets/carousel/ScrollViewProItem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KVN::UI {

using Carousel::FullTurn;
using Carousel::HalfTurn;
using Engine::Color;
using Engine::Vector3;
using Engine::Math::Pi;

namespace {

// Degrees beyond an end that count as out, and beyond the start that count as back in.
constexpr float OutAngle = 50;
constexpr float BackInAngle = 5;
constexpr Vector3 HiddenPosition{-99999, 0, 0};

void Hide(Engine::RectTransform& slot) {
    slot.SetLocalScale(Vector3(0));
    slot.SetLocalPosition(HiddenPosition);
}

void Shade(ScrollViewProItem* item, Color color, float nearness) {
    constexpr float NearnessStep = 0.01f;
    constexpr float DepthPerStep = 500;
    if (item != nullptr) {
        item->set_color(color);
        // A nearness of 0.505 lies in step 50 and gives the depth 25000. A List passes its
        // nearness here, a Cycle its scale.
        item->set_depth(Base::SaturatingCast<int>(std::floor(nearness / NearnessStep) * DepthPerStep));
    }
}

/// 1 at angle 0, falling on both sides to 0 at `farthest`.
float Nearness(float angle, float farthest) {
    // With `farthest` at 180, both 90 and 270 degrees give 0.5.
    const float turned = Carousel::mod(angle, FullTurn);
    if (turned < farthest) {
        return (farthest - turned) / farthest;
    }
    // The two sides differ in length unless `farthest` is half a turn. At a full turn this side
    // has no length, and the test avoids a division by zero.
    return farthest == FullTurn ? 1 : (turned - farthest) / (FullTurn - farthest);
}

} // namespace

// Places slot i at i spacings plus the angle. The angle is recorded even if there is nothing to
// place.
void ScrollViewPro::set_angle(float angle) {
    m_RealAngle = angle;
    const uint32_t pass = ++m_LayoutSerial;
    const bool strip = type == DragCycleGroupType::List || type == DragCycleGroupType::NormalList;
    if (m_Slots.empty() || !(strip || type == DragCycleGroupType::Cycle)) {
        return;
    }
    if (strip && !IsEmptyLoop()) {
        NotifyEdges(angle);
    }
    // Handlers raised in here may turn or rebuild the list. That changes m_LayoutSerial and ends
    // this pass, which would otherwise put the remaining slots back to an outdated angle.
    for (size_t i = 0; pass == m_LayoutSerial && i < m_Slots.size(); ++i) {
        if (!m_Slots[i].Rect) {
            continue;
        }
        const float slotAngle = static_cast<float>(i) * m_AngleSpace + angle;
        if (IsEmptyLoop()) {
            // Forgotten, so that the next item to come here is announced even if it is the one
            // shown before.
            m_Slots[i].Index.reset();
            Hide(*m_Slots[i].Rect);
        } else if (strip) {
            LayOutStripSlot(i, slotAngle);
        } else {
            LayOutCycleSlot(i, slotAngle);
        }
    }
}

void ScrollViewPro::NotifyEdges(float angle) {
    const bool hasSlack = type == DragCycleGroupType::NormalList && !isDynamicList;
    // With m_AngleMin at -300 and a spacing of 20, a plain NormalList is out from -350, a dynamic
    // list from -320, and a plain List already from -300.
    const bool outAtEnd = angle <= (hasSlack ? m_AngleMin - OutAngle : LowerBound());
    // The flag changes before the event is raised, so a handler that causes another layout pass
    // doesn't get the same change twice.
    if (std::exchange(m_OutEndTriggered, outAtEnd) != outAtEnd) {
        onOutEnd.Raise(outAtEnd);
    }
    // Going out takes 50 degrees and coming back takes 5 or less, so a list that wavers around one
    // limit doesn't raise the event over and over.
    const bool outAtStart = m_OutStartTriggered ? angle > BackInAngle : angle >= OutAngle;
    if (std::exchange(m_OutStartTriggered, outAtStart) != outAtStart) {
        onOutStart.Raise(outAtStart);
    }
}

void ScrollViewPro::LayOutStripSlot(size_t slot, float angle) {
    const auto rect = m_Slots[slot].Rect;
    const float shifted = angle + m_OffsetAngle;
    // Each full turn hands the slot an item m_ShowNum further on. With 12 slots, slot 0 at -200
    // degrees has turns = -1 and gets item 1 + 12 = 13.
    const int64_t turns = Base::FloorToInt((shifted + HalfTurn) / FullTurn);
    const int64_t unwrapped = static_cast<int64_t>(slot) + 1 - turns * m_ShowNum;
    const int index = connectBeginEnd ? WrapIndex(unwrapped) : Base::SaturatingCast<int>(unwrapped);
    const bool isItem = index >= 1 && index <= m_MaxNum;
    const bool isShown = isItem || (isDynamicList && index >= 1 && index - 1 == m_MaxNum);

    const bool scaled = type == DragCycleGroupType::List;
    const float along = StripPosition(shifted);
    const Placement placement = scaled ? ShadeListSlot(m_Slots[slot], angle, along) : Placement{.Along = along};
    if (!isShown) {
        Hide(*rect);
    } else {
        if (scaled || isItem) {
            rect->SetLocalScale(Vector3(placement.Scale));
        }
        rect->SetLocalPosition(LocalPositionOf(placement));
    }

    const uint32_t pass = m_LayoutSerial;
    if (scaled && isItem && !connectBeginEnd && placement.Scale == 1) {
        onCenterItemChange.Raise(rect->GetSceneObject(), index);
    }
    // After a newer pass, begun by the handler above, this index is outdated and must not be
    // stored. Hidden slots store theirs too, so an item that leaves and returns is announced
    // again.
    if (pass == m_LayoutSerial && rect && std::exchange(m_Slots[slot].Index, index) != index && isShown) {
        onInitializeItem.Raise(rect->GetSceneObject(), index);
    }
}

void ScrollViewPro::LayOutCycleSlot(size_t slot, float angle) {
    const auto rect = m_Slots[slot].Rect;
    const float radians = angle * Engine::Math::DegToRad;
    // At 90 degrees with a radius of 300, the slot stands 300 to the side at nearness 0.5; scales
    // of 0.5 and 1 then give 0.75.
    const float along = m_Radius * std::sin(radians);
    const float nearness = (std::cos(radians) + 1) / 2;
    const float scale = Engine::Math::LerpUnclamped(m_FarScale, m_NearScale, nearness);
    Shade(m_Slots[slot].Item, Engine::Math::LerpUnclamped(_fadeColor, Color::White(), nearness), scale);

    const Placement placement{along, AlignmentOffset(along, scale), std::max(scale, minScaleLimit)};
    rect->SetLocalScale(Vector3(placement.Scale));
    rect->SetLocalPosition(LocalPositionOf(placement));
    const auto object = rect->GetSceneObject();
    object->SetActive(true);
    onInitializeItem.Raise(object, 0);
}

float ScrollViewPro::StripPosition(float angle) const noexcept {
    const float arc = m_Radius * Carousel::deg2rad(angle);
    // Half the arc, taken the shorter way round: with a radius of 300, a quarter turn gives 235.6
    // and three quarters give -235.6.
    return arc < Pi * m_Radius ? arc / 2 : -(2 * Pi * m_Radius - arc) / 2;
}

ScrollViewPro::Placement ScrollViewPro::ShadeListSlot(const Slot& slot, float angle, float stripPosition) const {
    const float nearness = Nearness(angle, HalfTurn - m_OffsetAngle);
    const float scaleRange = m_NearScale - m_FarScale;
    const float scale = std::max(m_FarScale + scaleRange * nearness, minScaleLimit);
    // The light stops falling where the scale meets its limit: scales from 0.5 to 1 with a limit
    // of 0.6 keep it at 0.2 or more. Equal scales would divide by zero.
    const float light = std::max(nearness, scaleRange == 0 ? 0 : (minScaleLimit - m_FarScale) / scaleRange);
    Shade(slot.Item, _fadeColor + Color::White() * light, nearness);

    float along = 2 * stripPosition / Pi;
    if (m_DistanceFollowScale) {
        // Nearness 0.5 with a radius of 300 gives about 194. The strip position then supplies just
        // the side.
        const float distance = m_Radius * (1 - std::pow(nearness, 1.5f));
        along = stripPosition > 0 ? distance : -distance;
    }
    return {along, AlignmentOffset(along, scale), scale};
}

float ScrollViewPro::AlignmentOffset(float along, float scale) const noexcept {
    // A slot exactly at the current position isn't shifted, whatever its scale.
    if (along == 0) {
        return 0;
    }
    const int half = itemHeight / 2;
    // At height 100 and scale 0.5 this is -25: the centre drops by 25, and the lower edge stays at
    // -50.
    const float keepingBottom = scale * static_cast<float>(half) - static_cast<float>(half);
    switch (alignType) {
    case Align::Top:
        return -keepingBottom;
    case Align::Center:
        break;
    case Align::Bottom:
        return keepingBottom;
    case Align::TopBottom:
        return Engine::Math::Sign(along) * keepingBottom;
    case Align::BottomTop:
        return -Engine::Math::Sign(along) * keepingBottom;
    }
    return 0;
}

Vector3 ScrollViewPro::LocalPositionOf(const Placement& placement) const noexcept {
    // Placements are worked out without regard to direction, which enters here.
    const float along = Sense() * placement.Along;
    return IsHorizontal() ? Vector3(along, placement.Across, 0) : Vector3(placement.Across, along, 0);
}

} // namespace KVN::UI
