/*
 * Converts between places on a track and the anchors, pointer positions and arrow moves that
 * belong to them. The functions keep no state. All directions are reduced to an axis and a
 * reversal, so placing a part and reading the pointer mirror in the same way.
 */
#include "platform/ui/controls/Track.h"

#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"

namespace Engine::Track {
namespace {

bool IsReversed(TrackDirection direction) {
    return direction == TrackDirection::RightToLeft || direction == TrackDirection::TopToBottom;
}

} // namespace

Axis AxisOf(TrackDirection direction) noexcept {
    const bool horizontal = direction == TrackDirection::LeftToRight || direction == TrackDirection::RightToLeft;
    return horizontal ? HorizontalAxis : VerticalAxis;
}

void Place(RectTransform* part, TrackDirection direction, float from, float to) {
    if (!part) {
        return;
    }
    Vector2 min(0);
    Vector2 max(1);
    // Mirroring also swaps the ends, which keeps the minimum below the maximum: 0 to 0.3 from
    // right to left becomes 0.7 to 1.
    min[AxisOf(direction)] = IsReversed(direction) ? 1 - to : from;
    max[AxisOf(direction)] = IsReversed(direction) ? 1 - from : to;
    part->SetAnchors(min, max);
}

std::optional<float> PointerPlace(const RectTransform* part, TrackDirection direction, const PointerEventData& event) {
    const auto track = part ? part->ParentRect() : nullptr;
    if (!track) {
        return std::nullopt;
    }
    const Axis axis = AxisOf(direction);
    const Rect area = track->GetRect();
    const auto point = RectUtility::ScreenToLocalPoint(*track, event.Position, event.PressEventCamera());
    if (!point || area.Size()[axis] <= 0) {
        return std::nullopt;
    }
    // On a track from 100 to 300 a pointer at 250 gives 0.75, or 0.25 when reversed.
    const float place = (*point - area.Min())[axis] / area.Size()[axis];
    return IsReversed(direction) ? 1 - place : place;
}

bool IsUnderPointer(const RectTransform* part, const PointerEventData& event) {
    return part && RectUtility::ContainsScreenPoint(*part, event.Position, event.PressEventCamera());
}

int StepOf(TrackDirection direction, MoveDirection move) noexcept {
    const bool sideways = move == MoveDirection::Left || move == MoveDirection::Right;
    if (sideways != (AxisOf(direction) == HorizontalAxis)) {
        return 0;
    }
    const bool forward = move == MoveDirection::Right || move == MoveDirection::Up;
    // Left on a right-to-left track is not forward but the track is reversed; the two differ, so
    // the step is 1.
    return forward != IsReversed(direction) ? 1 : -1;
}

} // namespace Engine::Track
