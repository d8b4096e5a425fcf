#pragma once

#include "ui/widgets/carousel/ScrollViewPro.h"

namespace KVN::UI::Carousel {

inline constexpr float FullTurn = 360;
inline constexpr float HalfTurn = 180;

/// From 0 to b, both included: a negative multiple of b gives b.
[[nodiscard]] float mod(float a, float b) noexcept;
/// From 0 to two pi.
[[nodiscard]] float deg2rad(float a) noexcept;
/// The angle that an arc of this length spans; 0 without a radius.
[[nodiscard]] float ArcDegrees(float length, float radius) noexcept;

/// EASE_IN_BACK and EASE_OUT_BACK have no curve of their own and are linear.
[[nodiscard]] ScrollViewPro::UserCallBack EasingOf(ScrollViewPro::Method method) noexcept;

} // namespace KVN::UI::Carousel
