// What the troops' move systems share: the names they use, vector lengths, and the animation request for a unit.
#pragma once

#include "platform/engine/Math.h"
#include "platform/entities/World.h"
#include "world/troops/TroopComponents.h"
#include "world/troops/TroopLogic.h"
#include "world/vertexanim/Components.h"

#include <cmath>

namespace TroopCore::MoveSupport {

using EcsVertexAnimation::DataActive;
using EcsVertexAnimation::DataAnimatorNextState;
using Engine::Quaternion;
using Engine::Vector3;

inline float Length(Vector3 v) noexcept {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float LengthSquared(Vector3 v) noexcept {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float Dot(Vector3 a, Vector3 b) noexcept {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The state request for a unit: through its animator when it has one, else into its own request for the game code.
inline void
RequestAnimation(const Engine::Entities::ComponentLookup<EcsVertexAnimation::DataAnimatorNextState>& animators,
                 Engine::Entities::Entity unit, int32_t stateId, DataUnitNextAnimState& fallback) noexcept {
    if (!EcsAnimUtils::ChangeAnimationState(animators, unit, stateId)) {
        fallback.nextAnimStateId = stateId;
    }
}

} // namespace TroopCore::MoveSupport
