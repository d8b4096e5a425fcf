/*
 * Brings searching units within reach of the nearest living unit of the troop that their own troop
 * fights, and asks for the aim state once they are in reach and face it. OnUpdate finishes all
 * jobs, builds one SearchPass with the values and lookups of this update, and runs StepUnit on the
 * units one after another. StepUnit picks the target, measures the gap and leaves the way of
 * walking to StepTowards, which asks CollisionPush about units in the way. Results go straight
 * into the components, so a unit handled later sees the new positions of those before it.
 */
#include "world/troops/TroopSystems.h"
#include "world/vertexanim/Facing.h"

#include "platform/entities/Components.h"
#include "world/troops/MoveSupport.h"
#include "world/troops/TroopLogic.h"
#include "world/troops/TroopMath.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <algorithm>
#include <limits>

// Units closing on their battle targets.
namespace TroopCore::System {

using namespace Engine::Entities;
using namespace ComponentData;
using namespace MoveSupport;

void SystemUnitSearchMove::OnCreate() {
    m_Query = &GetQuery(
        World::Query().With<DataActive, DataUnit>().WithRW<LocalTransform, DataUnitSearchMove, DataUnitNextState>());
    RequireForUpdate(*m_Query);
}

namespace {

/// What one search-move pass reads of the world, with the searches that look through a troop's units.
struct SearchPass {
    // Reads the game's values once per pass, not once per unit. It throws
    // InvalidOperationException when no troop logic is registered, so that shows up before any
    // unit is changed.
    explicit SearchPass(World& world)
        : deltaTime(world.Time().DeltaTime), maxTurn(TroopLogic::TurnRoundSpeedAngelPerSecond() * deltaTime),
          transforms(&world), animators(ComponentLookup<DataAnimatorNextState>::ForWrite(world)), troopUnits(&world),
          models(&world), unitLookup(&world), troopStates(&world), troopMoves(&world) {}

    const int32_t unitStateAim = TroopLogic::UnitStateAim();
    const int32_t unitStateDead = TroopLogic::UnitStateDead();
    const int32_t idleAnimStateId =
        EcsVertexAnimation::VertexAnimationEntityGenerator::GetAnimStateId(TroopLogic::AnimStateIdle());
    const int32_t moveAnimStateId =
        EcsVertexAnimation::VertexAnimationEntityGenerator::GetAnimStateId(TroopLogic::AnimStateMove());
    // Must stay declared before maxTurn: members are initialised in declaration order, and maxTurn
    // is computed from this one. At 360 degrees per second and 0.02 seconds, maxTurn is 7.2
    // degrees.
    const float deltaTime;
    const float maxTurn;
    const ComponentLookup<LocalTransform> transforms;
    const ComponentLookup<DataAnimatorNextState> animators;
    const ComponentLookup<Buffer<DataTroopUnits>> troopUnits;
    const ComponentLookup<DataUnitModel> models;
    const ComponentLookup<DataUnit> unitLookup;
    const ComponentLookup<DataTroopState> troopStates;
    const ComponentLookup<DataTroopMove> troopMoves;

    /// A listed unit counts only while it has what the search reads of it.
    [[nodiscard]] bool Usable(Entity e) const {
        // The searches and StepUnit dereference these three lookups for a listed unit without a
        // further check, so a component they newly read has to be tested here too.
        return unitLookup.TryGet(e) && models.TryGet(e) && transforms.TryGet(e);
    }

    /// The living unit of `troop` nearest to `curPos`; null when there is none.
    [[nodiscard]] Entity NearestLivingUnit(Vector3 curPos, Entity troop) const {
        const Buffer<DataTroopUnits>* units = troop.IsNull() ? nullptr : troopUnits.TryGet(troop);
        Entity best;
        if (!units) {
            return best;
        }
        float bestDistance = std::numeric_limits<float>::max();
        for (const DataTroopUnits& listed : *units) {
            if (!Usable(listed.entity) || unitLookup.TryGet(listed.entity)->unitState == unitStateDead) {
                continue;
            }
            const float d = glm::distance(transforms.TryGet(listed.entity)->Position, curPos);
            // The strict comparison keeps the earlier listed of two equally near units, and a NaN
            // distance never wins.
            if (d < bestDistance) {
                bestDistance = d;
                best = listed.entity;
            }
        }
        return best;
    }

    /// How far the other units of `troop` push a unit of radius `r` at `p` out of their overlap, and how many of
    /// those touching it are aiming.
    [[nodiscard]] Vector3 CollisionPush(Entity unit, Vector3 p, float r, Entity troop, int32_t& touchAimCount) const {
        // Units push whatever their state, but only aiming ones are counted. The distance takes in
        // height, while the push stays on the ground plane.
        touchAimCount = 0;
        float sx = 0, sz = 0;
        const Buffer<DataTroopUnits>* units = troop.IsNull() ? nullptr : troopUnits.TryGet(troop);
        if (!units) {
            return Vector3(0);
        }
        for (const DataTroopUnits& listed : *units) {
            if (listed.entity == unit || !Usable(listed.entity)) {
                continue;
            }
            const Vector3 w = transforms.TryGet(listed.entity)->Position;
            const bool aiming = unitLookup.TryGet(listed.entity)->unitState == unitStateAim;
            const float dx = p.x - w.x, dz = p.z - w.z;
            const float d = glm::length(p - w);
            // Only a distance of 0 passes this test. Dividing by it below would give NaN, so such
            // a unit is counted as touching and adds no real push.
            if (d < std::numeric_limits<float>::denorm_min()) {
                touchAimCount += aiming ? 1 : 0;
                sx += dx;
                sz += dz;
                continue;
            }
            // Two units of radius 0.5 whose centres are 0.8 apart along x overlap by 0.2, which
            // pushes this unit 0.2 along x, away from the other.
            const float overlap = r + models.TryGet(listed.entity)->modelRadius - d;
            if (overlap <= 0) {
                continue;
            }
            touchAimCount += aiming ? 1 : 0;
            sx += dx / d * overlap;
            sz += dz / d * overlap;
        }
        return Vector3(sx, 0, sz);
    }

    /// Where a unit at `p` that has not reached its target ends this step: along `v` by at most its speed, turned
    /// aside when it would push into aiming units of its own troop on the way to the enemy.
    [[nodiscard]] Vector3 StepTowards(Entity unit, Vector3 p, Vector3 v, float dist, const DataUnitSearchMove& search,
                                      const DataUnitModel& model, Entity troop, const LocalTransform& troopTransform,
                                      Entity enemyTroop) const {
        const float speedStep = StepOf(search.moveSpeed, deltaTime);
        // Capping at the distance keeps a fast unit from passing its target: with 5 to go, speed 3
        // and 0.1 seconds, the step is 0.3.
        const float step = std::isnan(dist) ? speedStep : std::min(dist, speedStep);
        // A distance of 0 or NaN fails the test and gives no motion, where the division would give
        // NaN.
        Vector3 m = dist > 0 ? v / dist * step : Vector3(0);
        if (!search.ignoreSelfTroopCollision) {
            int32_t touch = 0;
            const Vector3 push = CollisionPush(unit, p, model.modelRadius, troop, touch);
            const LocalTransform* enemyTransform = transforms.TryGet(enemyTroop);
            // The push is never added to the position; it only tells whether the step leads into
            // the touching units, which is when its dot product with the step is negative.
            if (touch > 0 && glm::dot(m, push) < 0 && enemyTransform) {
                const Vector3 pt = troopTransform.Position, pe = enemyTransform->Position;
                // The sign tells on which side of the line from the own troop to the enemy troop
                // the unit stands, and the step is turned a quarter turn away from that line. With
                // the enemy straight ahead along z and the unit at x = 2 from the line, side is
                // negative and a step of (0, 0, 0.3) becomes (0.3, 0, 0).
                const float side = (p.z - pt.z) * (pe.x - pt.x) - (p.x - pt.x) * (pe.z - pt.z);
                m = side > 0 ? Vector3(-m.z, m.y, m.x) : Vector3(m.z, m.y, -m.x);
            }
        }
        return p + m;
    }

    /// One unit's step: pick the nearest living enemy, then aim at it, wait, or close in and turn towards it.
    void StepUnit(Entity unit, const DataUnit& data, LocalTransform& local, const DataUnitSearchMove& search,
                  DataUnitNextState& next, DataUnitNextAnimState& animSlot, DataUnitBattleTarget& battleTarget) const {
        const Entity troop = data.belongTroop;
        const DataTroopState* troopState = troopStates.TryGet(troop);
        const LocalTransform* troopTransform = transforms.TryGet(troop);
        const DataUnitModel* model = models.TryGet(unit);
        if (!troopState || !troopTransform || !model) {
            return;
        }
        const Entity enemyTroop = troopState->battleTargetTroop;
        const Vector3 p = local.Position;
        const Quaternion r0 = local.Rotation;
        // Requests for a unit without an animator go into this copy, which reaches the slot only
        // at the end of the method. The returns for aiming and waiting therefore leave the slot as
        // it was, while a unit with an animator gets its request at once.
        DataUnitNextAnimState anim = animSlot;

        const Entity target = NearestLivingUnit(p, enemyTroop);
        // Stored even when null, so a unit does not hold on to an enemy that is dead or gone.
        battleTarget.target = target;
        if (target.IsNull() || unitLookup.TryGet(target)->unitState == unitStateDead) {
            RequestAnimation(animators, unit, idleAnimStateId, animSlot);
            return;
        }
        const Vector3 q = transforms.TryGet(target)->Position;
        Vector3 v;
        float dist = 0;
        const float gap = TroopLogic::CalcBattleUnitDistance(p, q, *model, *models.TryGet(target), v, dist);
        const bool inReach = gap <= TroopLogic::ReachedThreshold;
        if (inReach) {
            RequestAnimation(animators, unit, idleAnimStateId, anim);
        }
        const float facing = Engine::Math::Angle(TroopMath::Forward(r0), q - p);
        // Being in reach is not enough: a unit that still faces elsewhere goes on below and turns
        // on the spot.
        if (inReach && facing < TroopLogic::RotateDegreeeThreshold) {
            next.nextState = unitStateAim;
            return;
        }
        // While the target's troop carries a move component, this unit neither walks nor turns.
        // The component's presence decides, not its isMoveEnd flag. The check follows the one for
        // aiming, so a unit already in reach and facing its target still gets to aim.
        if (troopMoves.TryGet(unitLookup.TryGet(target)->belongTroop)) {
            DataUnitNextAnimState unused = anim;
            RequestAnimation(animators, unit, idleAnimStateId, unused);
            return;
        }
        RequestAnimation(animators, unit, moveAnimStateId, anim);
        const Vector3 position =
            inReach ? p : StepTowards(unit, p, v, dist, search, *model, troop, *troopTransform, enemyTroop);
        // Facing: toward the target, never along a side-step.
        Vector3 toward = v;
        if (!(glm::length(toward) > std::numeric_limits<float>::denorm_min())) {
            toward = q - p;
        }
        Quaternion rotation = r0;
        if (const auto look = EcsVertexAnimation::FacingRotation(toward)) {
            // Close to the goal the unit takes it exactly; otherwise it turns by at most maxTurn.
            // A goal 90 degrees off with 7.2 degrees per update takes 13 updates if it stays put.
            rotation = Engine::Math::Angle(TroopMath::Forward(r0), toward) <= TroopLogic::RotateDegreeeThreshold
                           ? *look
                           : TroopMath::RotateTowards(r0, *look, maxTurn);
        }
        local.Position = position;
        local.Rotation = rotation;
        animSlot = anim;
    }
};

} // namespace

void SystemUnitSearchMove::OnUpdate() {
    World& world = GetWorld();
    // Every unit reads others' transforms that this pass writes: it runs here, after every job.
    world.CompleteAllJobs();
    const SearchPass pass(world);
    m_Query->ForEachChunk([&](const ChunkView& chunk) {
        // The query does not ask for these two components, so it also matches chunks that lack
        // them, and they have to be passed over before the arrays are fetched.
        if (!chunk.Has<DataUnitNextAnimState>() || !chunk.Has<DataUnitBattleTarget>()) {
            return;
        }
        const auto entities = chunk.Entities();
        const auto units = chunk.Read<DataUnit>();
        const auto locals = chunk.Get<LocalTransform>();
        const auto searches = chunk.Read<DataUnitSearchMove>();
        const auto next = chunk.Get<DataUnitNextState>();
        const auto anims = chunk.Get<DataUnitNextAnimState>();
        const auto targets = chunk.Get<DataUnitBattleTarget>();
        chunk.ForEach([&](int32_t i) {
            const auto k = size_t(i);
            pass.StepUnit(entities[k], units[k], locals[k], searches[k], next[k], anims[k], targets[k]);
        });
    });
}

} // namespace TroopCore::System
