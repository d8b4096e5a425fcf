#pragma once

#include "platform/engine/Math.h"

#include <optional>

namespace EcsVertexAnimation {

/// The rotation that turns the forward axis (0, 0, 1) onto `direction` with world up (0, 1, 0). Nothing for a zero,
/// vertical or not finite direction, which has no such rotation, so that the caller keeps the rotation it has: one
/// within a sine of 1e-6 of the up axis counts as vertical, and one too short for Engine::Math::Normalized as zero.
/// Troops and crowds face by it alike.
[[nodiscard]] std::optional<Engine::Quaternion> FacingRotation(Engine::Vector3 direction) noexcept;

} // namespace EcsVertexAnimation
