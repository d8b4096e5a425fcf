#pragma once

#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/input/EventData.h"

#include <optional>

namespace Engine {

/// The way in which a slider's or a scrollbar's value grows.
enum class TrackDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// The geometry that sliders and scrollbars share. A part runs along its parent's rectangle, and places on that are
/// fractions of its length from where the value is least.
namespace Track {

[[nodiscard]] Axis AxisOf(TrackDirection direction) noexcept;
/// Anchors the part between two places, and across the whole breadth. Does nothing for null.
void Place(RectTransform* part, TrackDirection direction, float from, float to);
/// Where the pointer is, unclamped; nothing without a part, or when the track has no length.
[[nodiscard]] std::optional<float> PointerPlace(const RectTransform* part, TrackDirection direction,
                                                const PointerEventData& event);
[[nodiscard]] bool IsUnderPointer(const RectTransform* part, const PointerEventData& event);
/// 1 or -1 for a move along the track, 0 for one across it.
[[nodiscard]] int StepOf(TrackDirection direction, MoveDirection move) noexcept;

} // namespace Track
} // namespace Engine
