#pragma once

#include "platform/engine/Math.h"

namespace KVN {

/// Points of Bézier curves, whose control points are given in order. A `t` outside 0 to 1 extrapolates.
class Bezier {
    using Vector3 = Engine::Vector3;

public:
    [[nodiscard]] static Vector3 BezierCurve(Vector3 a, Vector3 b, float t) noexcept { return (1 - t) * a + t * b; }

    [[nodiscard]] static Vector3 BezierCurve(Vector3 a, Vector3 b, Vector3 c, float t) noexcept {
        const float u = 1 - t;
        return u * u * a + 2 * u * t * b + t * t * c;
    }

    [[nodiscard]] static Vector3 BezierCurve(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float t) noexcept {
        const float u = 1 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    }
};

} // namespace KVN
