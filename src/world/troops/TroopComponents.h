#pragma once

#include "platform/engine/Math.h"
#include "platform/entities/ComponentType.h"
#include "platform/entities/Entity.h"

#include <cstdint>

// The records that troop and unit entities carry. A troop marches along a timed path; its units keep their slots in
// its formation, look for enemy units, turn towards them and attack. The game code creates the entities and fills
// these; the troop systems read and write them.

namespace TroopCore {

using Engine::Vector3;
using Engine::Entities::Entity;
using Engine::Entities::EntityRemap;

/// The fighting state of a troop and whether it should be hidden.
struct DataTroopState {
    bool inBattle = false;
    /// The enemy troop among whose units this troop's units look for targets.
    Entity battleTargetTroop;
    /// Every slot offset is used with its x negated.
    bool formationMirrorFlip = false;
    /// Whether the troop is hidden, as the game code has applied it.
    bool isCull = false;
    /// Whether the troop should be hidden; written every update by the visibility system.
    bool tarIsCull = false;
    int32_t formationId = 0;
    void RemapEntities(const EntityRemap& remap) noexcept { battleTargetTroop = remap(battleTargetTroop); }
};

/// One unit of a troop (a buffer element).
struct DataTroopUnits {
    Entity entity;
    void RemapEntities(const EntityRemap& remap) noexcept { entity = remap(entity); }
};

/// The drawing scale of a troop's units, and the fade the game code runs on them.
struct DataTroopScale {
    float originScale = 1;
    float curPercent = 1;
    float fadeFactor = 0;
    /// 1 or more while a fade runs: the units are then drawn at originScale × curPercent.
    int32_t fadeFrameCount = 0;
};

/// Turning about the vertical axis, radians per second. Any entity may carry it.
struct DataRotate {
    float speed = 0;
};

namespace ComponentData {

/// A troop's march: when it began, how fast it goes and how far along its path it is.
struct DataTroopMove {
    /// In the unit of the game's clock.
    int64_t startTs = 0;
    /// World units per second; the units derive their following speed from it.
    float marchSpeed = 0;
    /// The path node the troop is heading for.
    int32_t curStep = 0;
    int32_t maxStep = 0;
    /// Set once the troop stands on its last node.
    bool isMoveEnd = false;
};

/// One node of a troop's path (a buffer element), with the time after the start at which the troop reaches it.
struct DataTroopMovePathElement {
    Vector3 pathNode{0};
    int32_t costTime = 0;
};

/// A soldier of a troop.
struct DataUnit {
    int64_t actorId = 0;
    int32_t unitType = 0;
    /// One of the game's state codes: dead, aim, normal attack, search or another of its own.
    int32_t unitState = 0;
    Entity belongTroop;
    /// The slot in the formation, relative to the troop and turned with it.
    Vector3 offsetPos{0};
    void RemapEntities(const EntityRemap& remap) noexcept { belongTroop = remap(belongTroop); }
};

/// The unit's body and reach on the ground.
struct DataUnitModel {
    float modelRadius = 0;
    float attackRadius = 0;
    /// Farther than this from its slot, the unit is put onto it at once.
    float disThreshold = 0;
};

/// How a unit keeps its formation slot.
struct DataUnitMove {
    float moveSpeed = 0;
    bool changeAnimSpeed = false;
    bool needAvoidObstacle = false;
};

struct DataUnitIdle {
    int64_t nextStandbyTs = 0;
    bool forwardCameraWhenIdle = false;
};

} // namespace ComponentData

/// How a unit closes in on its battle target.
struct DataUnitSearchMove {
    float moveSpeed = 0;
    /// Whether the unit walks through its own troop's units instead of side-stepping them.
    bool ignoreSelfTroopCollision = false;
};

/// The enemy unit this unit fights; null when it has none.
struct DataUnitBattleTarget {
    Entity target;
    void RemapEntities(const EntityRemap& remap) noexcept { target = remap(target); }
};

struct DataUnitAim {
    /// The unit attacks by itself once its target is in reach.
    bool autoAttack = false;
    /// Seconds before the next attack; the game code sets it after each attack.
    float attackCdRemain = 0;
};

/// The unit state that the unit should change to, for the game code to apply.
struct DataUnitNextState {
    int32_t nextState = 0;
};

/// The animation a unit should play when it has no animator next-state component of its own.
struct DataUnitNextAnimState {
    int32_t nextAnimStateId = -1;
    int32_t nextAnimValueId = -1;
    int32_t nextAnimIntVal = 0;
};

struct DataUnitCast {
    float timer = 0;
};

struct DataUnitDead {
    float timer = 0;
};

namespace System {

/// A round obstacle on the ground that units steer around.
struct Obstacle {
    Vector3 position{0};
    float radius = 0;
};

} // namespace System
} // namespace TroopCore
