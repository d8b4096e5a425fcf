#pragma once

#include "platform/engine/Math.h"

// The rotation arithmetic that the troop systems share. Angles are in degrees.

namespace TroopCore::TroopMath {

using Engine::Quaternion;
using Engine::Vector3;

/// Between two rotations; 0 when they are within a dot product of 0.999999.
[[nodiscard]] float Angle(Quaternion p, Quaternion q) noexcept;
/// `p` turned toward `q` by at most `maxDegrees`, along the shorter arc.
[[nodiscard]] Quaternion RotateTowards(Quaternion p, Quaternion q, float maxDegrees) noexcept;
/// `p` onto `goal`: the goal itself when within the facing threshold, else turned toward it by at most `maxDegrees`.
[[nodiscard]] Quaternion Settle(Quaternion p, Quaternion goal, float maxDegrees) noexcept;
/// The direction the rotation's forward axis points to.
[[nodiscard]] Vector3 Forward(Quaternion q) noexcept;

} // namespace TroopCore::TroopMath
