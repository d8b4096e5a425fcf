// What the troops' move systems share: the names they use and the animation request for a unit.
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

/// How far a unit at `speed` goes in `deltaTime`: none when that is no finite number (a speed from a table's NaN, say),
/// so that no position becomes NaN for good.
[[nodiscard]] inline float StepOf(float speed, float deltaTime) noexcept {
    const float step = speed * deltaTime;
    return std::isfinite(step) ? step : 0.0f;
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
