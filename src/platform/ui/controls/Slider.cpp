/*
 * Turns presses, drags and arrow moves into a number within a range, and shows it through anchors.
 * A pointer becomes a place on the track, less the grip, and passes through SetNormalizedValue and
 * SetValue to Set, which rounds, clamps, redraws and raises ValueChanged.
 */
#include "platform/ui/controls/Slider.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/graphics/Image.h"

#include <cmath>

namespace Engine {
namespace {

constexpr float KeyStepShare = 0.1f;

} // namespace

void Slider::OnPointerDown(PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (!Accepts(event)) {
        return;
    }
    const auto place = Track::PointerPlace(m_HandleRect, m_Direction, event);
    if (place && Track::IsUnderPointer(m_HandleRect, event)) {
        // Keeps the handle from jumping to the pointer: with the value at 0.5 and a press at 0.53
        // the grip is 0.03, so a drag to 0.63 gives 0.6.
        m_Grip = *place - NormalizedValue();
        return;
    }
    m_Grip = 0;
    FollowPointer(event);
}

void Slider::OnDrag(PointerEventData& event) {
    if (Accepts(event)) {
        FollowPointer(event);
    }
}

void Slider::OnMove(MoveEventData& event) {
    const int steps = Track::StepOf(m_Direction, event.Direction);
    if (steps == 0 || !IsUsable()) {
        return Selectable::OnMove(event);
    }
    SetValue(Value() + static_cast<float>(steps) * (m_WholeNumbers ? 1 : (m_MaxValue - m_MinValue) * KeyStepShare));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(m_Value, false);
}

void Slider::Set(float value, bool notify) {
    if (std::isnan(value)) {
        return;
    }
    const bool changed =
        Change(m_Value, Math::Clamp(m_WholeNumbers ? std::nearbyint(value) : value, m_MinValue, m_MaxValue));
    // Needed even for an unchanged value, because a new range, direction or rectangle arrives here
    // too.
    UpdateVisuals();
    if (changed && notify) {
        ValueChanged.Raise(m_Value);
    }
}

void Slider::UpdateVisuals() {
    const float share = NormalizedValue();
    const auto image = m_FillRect ? m_FillRect->GetComponent<Image>() : nullptr;
    const bool fillsItself = image && image->Type() == ImageType::Filled;
    if (fillsItself) {
        image->SetFillAmount(share);
    }
    // A filled image spans the whole track, or the share would count twice.
    Track::Place(m_FillRect, m_Direction, 0, fillsItself ? 1 : share);
    Track::Place(m_HandleRect, m_Direction, share, share);
}

void Slider::FollowPointer(const PointerEventData& event) {
    if (const auto place = Track::PointerPlace(m_HandleRect ? m_HandleRect : m_FillRect, m_Direction, event)) {
        SetNormalizedValue(*place - m_Grip);
    }
}

} // namespace Engine
