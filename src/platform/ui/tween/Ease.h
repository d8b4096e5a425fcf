#pragma once

namespace Engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InBack, OutBack, InOutBack };

/// How far along the way a motion is at time `t`, both from 0 to 1. The Back eases overshoot.
[[nodiscard]] float Eased(Ease ease, float t) noexcept;

} // namespace Engine
