/*
 * Measures and limits turns between rotations, in degrees, for unit quaternions. Settle jumps to a
 * goal that is near enough and otherwise leaves the turn to RotateTowards, which takes its share
 * of the way from Angle.
 */
#include "world/troops/TroopMath.h"

#include "world/troops/TroopLogic.h"

#include <algorithm>
#include <cmath>

namespace TroopCore::TroopMath {

float Angle(Quaternion p, Quaternion q) noexcept {
    // A quaternion and its negative are the same rotation, hence the absolute value; the cap keeps
    // rounding from pushing acos out of its domain.
    const float c = std::min(std::abs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w), 1.0f);
    return c > 0.999999f ? 0.0f : 2.0f * std::acos(c) * Engine::Math::RadToDeg;
}

Quaternion RotateTowards(Quaternion p, Quaternion q, float maxDegrees) noexcept {
    const float theta = Angle(p, q);
    if (theta == 0) {
        return q;
    }
    // A turn rate from the game that is no finite number turns nothing, rather than giving a NaN rotation.
    if (!std::isfinite(maxDegrees)) [[unlikely]] {
        return p;
    }
    // With 90 degrees to go and 30 allowed, a third of the way is taken.
    const float fraction = std::min(1.0f, maxDegrees / theta);
    float cosine = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    Quaternion to = q;
    // Negating the goal makes the turn go the short way round.
    if (cosine < 0) {
        to = -q;
        cosine = -cosine;
    }
    // The sine used as divisor below nears 0 here, so a normalised linear blend is used instead.
    if (cosine > 0.9995f) {
        return glm::normalize(p + (to - p) * fraction);
    }
    const float angle = std::acos(std::min(cosine, 1.0f));
    const float sine = std::sin(angle);
    return p * (std::sin((1 - fraction) * angle) / sine) + to * (std::sin(fraction * angle) / sine);
}

Quaternion Settle(Quaternion p, Quaternion goal, float maxDegrees) noexcept {
    return Angle(p, goal) < TroopLogic::RotateDegreeeThreshold ? goal : RotateTowards(p, goal, maxDegrees);
}

Vector3 Forward(Quaternion q) noexcept {
    return q * Engine::Math::Forward;
}

} // namespace TroopCore::TroopMath
