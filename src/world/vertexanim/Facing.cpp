#include "world/vertexanim/Facing.h"

#include <cmath>

namespace EcsVertexAnimation {

std::optional<Engine::Quaternion> FacingRotation(Engine::Vector3 direction) noexcept {
    // Squared: the horizontal part against the whole, so that the sine's threshold holds at any length.
    constexpr float VerticalSineSquared = 1e-12f;
    const float horizontal = direction.x * direction.x + direction.z * direction.z;
    if (!(horizontal > VerticalSineSquared * (horizontal + direction.y * direction.y)) || !std::isfinite(horizontal)) {
        return std::nullopt;
    }
    // Shorter than the engine normalises, the look rotation would be the identity rather than along the direction.
    if (Engine::Math::Normalized(direction) == Engine::Vector3(0)) {
        return std::nullopt;
    }
    return Engine::Math::LookRotation(direction, Engine::Math::Up);
}

} // namespace EcsVertexAnimation
