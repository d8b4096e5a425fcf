/*
 * Turns presses, drags and direction keys into a value from 0 to 1 and places the handle to match.
 * Value and size together give the handle's start, and MoveHandleTo reverses that for the pointer.
 * User input goes through SetValue, which notifies, while an owner that only mirrors its state
 * uses SetValueWithoutNotify.
 */
#include "platform/ui/controls/Scrollbar.h"

#include <cmath>

namespace Engine {
namespace {

constexpr float KeyStep = 0.1f;

} // namespace

void Scrollbar::SetValue(float value) {
    const float before = m_Value;
    SetValueWithoutNotify(value);
    // Compared after clamping, so pushing on at an end raises nothing.
    if (m_Value != before) {
        ValueChanged.Raise(m_Value);
    }
}

void Scrollbar::SetValueWithoutNotify(float value) {
    if (!std::isnan(value) && Change(m_Value, Math::Clamp01(value))) {
        UpdateVisuals();
    }
}

void Scrollbar::SetSize(float size) {
    if (!std::isnan(size) && Change(m_Size, Math::Clamp01(size))) {
        UpdateVisuals();
    }
}

void Scrollbar::SetDirection(TrackDirection direction) {
    m_Direction = direction;
    UpdateVisuals();
}

void Scrollbar::SetHandleRect(RectTransform* rect) {
    m_HandleRect = rect;
    UpdateVisuals();
}

void Scrollbar::OnPointerDown(PointerEventData& event) {
    Selectable::OnPointerDown(event);
    const auto place = Track::PointerPlace(m_HandleRect, m_Direction, event);
    if (!Accepts(event) || !place) {
        return;
    }
    if (!Track::IsUnderPointer(m_HandleRect, event)) {
        // A page is one handle length. With size 0.2 and value 0.5 the handle starts at 0.4; a
        // press at 0.9 moves it to 0.6, which is value 0.75.
        MoveHandleTo(HandleStart() + (*place < HandleStart() ? -m_Size : m_Size));
    }
    // Read after the page move, and clamped because the handle may still not have reached the
    // pointer.
    m_Grip = Math::Clamp(*place - HandleStart(), 0, m_Size);
}

void Scrollbar::OnDrag(PointerEventData& event) {
    const auto place = Track::PointerPlace(m_HandleRect, m_Direction, event);
    if (Accepts(event) && place) {
        MoveHandleTo(*place - m_Grip);
    }
}

void Scrollbar::OnMove(MoveEventData& event) {
    const int steps = Track::StepOf(m_Direction, event.Direction);
    if (steps == 0 || !IsUsable()) {
        // Moves across the track go on to select a neighbour; those along it stay here, even at an
        // end.
        return Selectable::OnMove(event);
    }
    SetValue(m_Value + static_cast<float>(steps) * KeyStep);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::MoveHandleTo(float start) {
    // A handle that fills the track has no room to move, and the division would be by 0.
    if (m_Size < 1) {
        SetValue(start / (1 - m_Size));
    }
}

void Scrollbar::UpdateVisuals() {
    Track::Place(m_HandleRect, m_Direction, HandleStart(), HandleStart() + m_Size);
}

} // namespace Engine
