#include "world/troops/TroopSystems.h"
#include "world/vertexanim/Facing.h"

#include "platform/entities/Components.h"
#include "world/troops/MoveSupport.h"
#include "world/troops/TroopLogic.h"
#include "world/troops/TroopMath.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <algorithm>
#include <cmath>

// Units keeping their slots in a moving formation, around the obstacles.
namespace TroopCore::System {

using namespace Engine::Entities;
using namespace ComponentData;
using namespace MoveSupport;

bool SystemUnitMove::CalAvoidVelocity(Vector3 position, Vector3 targetPos, float radius,
                                      std::span<const Obstacle> obstacles, const Obstacle* last, Vector3& avoidObstacle,
                                      bool& needStop) noexcept {
    avoidObstacle = Vector3(0);
    needStop = false;
    const size_t count = obstacles.size() + (last ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const Obstacle& obstacle = i < obstacles.size() ? obstacles[i] : *last;
        const Vector3 d = position - obstacle.position;
        const float d2 = glm::dot(d, d);
        const float r2 = radius * radius, big2 = obstacle.radius * obstacle.radius;
        // An obstacle centred exactly on the unit gives no direction away from it.
        if (d2 - r2 - big2 >= 0 || !(d2 > 0)) {
            continue;
        }
        const Vector3 n = d / std::sqrt(d2);
        if (const Vector3 away = obstacle.position - targetPos; glm::dot(away, away) < big2) {
            if (d2 >= big2 + r2 / 2) {
                needStop = true;
                return false;
            }
            // A slot on the centre gives no way out of it but the unit's own.
            const Vector3 toTarget = targetPos - obstacle.position;
            const float length = glm::length(toTarget);
            const Vector3 w = length > 0 ? toTarget / length : Vector3(0);
            avoidObstacle = Vector3(n.x - w.z, n.y, n.z + w.x);
            return true;
        }
        const Vector3 b = targetPos - position;
        if (glm::dot(d, b) > 0) {
            return false;
        }
        const float side = b.z * d.x - b.x * d.z;
        avoidObstacle = side > 0 ? Vector3(-n.z, 0, n.x) : Vector3(n.z, 0, -n.x);
        return true;
    }
    return false;
}

void SystemUnitMove::OnCreate() {
    m_Query = &GetQuery(World::Query()
                            .With<DataActive, DataUnit, DataUnitModel>()
                            .WithRW<LocalTransform, DataUnitMove, DataUnitNextAnimState>());
    RequireForUpdate(*m_Query);
}

namespace {

/// What one formation-move job reads: the frame's constants, the obstacles of the frame and its own lookups.
struct FormationStep {
    float deltaTime;
    float maxTurn;
    float scaleSpeedRun;
    int32_t idleAnimStateId;
    int32_t moveAnimStateId;
    std::span<const Obstacle> obstacles;
    ComponentLookup<LocalTransform> transforms;
    ComponentLookup<DataTroopMove> troopMoves;
    ComponentLookup<DataTroopState> troopStates;
    ComponentLookup<DataAnimatorNextState> animators;

    /// Moves one unit towards its slot in its troop's formation: at once when it is too far behind, round an obstacle
    /// or stopped before one when it must avoid them, and otherwise straight on, by at most its speed.
    void StepUnit(Entity unit, const DataUnit& data, const DataUnitModel& model, LocalTransform& local,
                  DataUnitMove& move, DataUnitNextAnimState& anim) const noexcept {
        const Entity troop = data.belongTroop;
        const LocalTransform* troopTransform = transforms.TryGet(troop);
        if (!troopTransform) {
            return;
        }
        const Vector3 p = local.Position;
        const Quaternion r0 = local.Rotation;
        const Vector3 troopPosition = troopTransform->Position;
        const Quaternion troopRotation = troopTransform->Rotation;
        Vector3 offset = data.offsetPos;
        if (const DataTroopState* state = troopStates.TryGet(troop); state && state->formationMirrorFlip) {
            offset.x = -offset.x;
        }
        const Vector3 slot = troopPosition + troopRotation * offset;
        const Vector3 delta = slot - p;
        const float dist = glm::length(delta);
        // A unit far behind, or at a place that is no number (set so by the game), is put on its slot at once.
        if (!(dist <= model.disThreshold)) {
            local.Position = slot;
            local.Rotation = troopRotation;
            return;
        }
        if (dist <= TroopLogic::ReachedThreshold) {
            local.Position = slot;
            local.Rotation = TroopMath::Settle(r0, troopRotation, maxTurn);
            return;
        }
        float speed = move.moveSpeed;
        if (const DataTroopMove* march = troopMoves.TryGet(troop)) {
            speed = std::max(1.1f * march->marchSpeed, TroopLogic::MinMoveSpeedNormal);
            if (dist > TroopLogic::FallBehindDistance) {
                speed *= scaleSpeedRun;
            }
        }
        const float speedStep = StepOf(speed, deltaTime);
        // A march speed or factor that is no finite number moves the unit nowhere and is not kept as its speed.
        const float keptSpeed = std::isfinite(speed) ? speed : move.moveSpeed;
        const float step = std::min(dist, speedStep);
        if (move.needAvoidObstacle) {
            const Obstacle centre{troopPosition, SystemUnitMove::TroopObstacleRadius};
            Vector3 avoid;
            bool stop = false;
            const bool ok = SystemUnitMove::CalAvoidVelocity(p, slot, SystemUnitMove::UnitAvoidRadius, obstacles,
                                                             &centre, avoid, stop);
            if (stop) {
                RequestAnimation(animators, unit, idleAnimStateId, anim);
                return;
            }
            RequestAnimation(animators, unit, moveAnimStateId, anim);
            if (ok) {
                local.Position = p + avoid * step;
                const auto look = EcsVertexAnimation::FacingRotation(avoid);
                local.Rotation = look ? TroopMath::Settle(r0, *look, maxTurn) : r0;
                move.moveSpeed = keptSpeed;
                return;
            }
        }
        const float delta2 = glm::dot(delta, delta);
        local.Position =
            (delta2 == 0 || (step >= 0 && delta2 <= step * step)) ? slot : p + delta / std::sqrt(delta2) * step;
        Quaternion goal = troopRotation;
        if (delta2 > 0.0001f) {
            goal = EcsVertexAnimation::FacingRotation(delta).value_or(r0);
        }
        local.Rotation = TroopMath::Settle(r0, goal, maxTurn);
        move.moveSpeed = keptSpeed;
    }
};

} // namespace

void SystemUnitMove::OnUpdate() {
    World& world = GetWorld();
    // The list the last job read is reused once that job is done.
    Dependency.Complete();
    m_Obstacles.clear();
    TroopLogic::GetEntityObstacles(m_Obstacles);
    const float deltaTime = Time().DeltaTime;
    const FormationStep frame{
        .deltaTime = deltaTime,
        .maxTurn = TroopLogic::TurnRoundSpeedAngelPerSecond() * deltaTime,
        .scaleSpeedRun = TroopLogic::ScaleSpeedRun(),
        .idleAnimStateId =
            EcsVertexAnimation::VertexAnimationEntityGenerator::GetAnimStateId(TroopLogic::AnimStateIdle()),
        .moveAnimStateId =
            EcsVertexAnimation::VertexAnimationEntityGenerator::GetAnimStateId(TroopLogic::AnimStateMove()),
        .obstacles = m_Obstacles,
        .transforms = ComponentLookup<LocalTransform>(&world),
        .troopMoves = ComponentLookup<DataTroopMove>(&world),
        .troopStates = ComponentLookup<DataTroopState>(&world),
        .animators = ComponentLookup<DataAnimatorNextState>::ForWrite(world),
    };
    Dependency = m_Query->ScheduleParallel(
        [frame](const ChunkView& chunk) noexcept {
            // Each chunk works on lookups of its own.
            const FormationStep step = frame;
            const auto entities = chunk.Entities();
            const auto units = chunk.Read<DataUnit>();
            const auto models = chunk.Read<DataUnitModel>();
            const auto locals = chunk.Get<LocalTransform>();
            const auto moves = chunk.Get<DataUnitMove>();
            const auto anims = chunk.Get<DataUnitNextAnimState>();
            chunk.ForEach([&](int32_t i) {
                const auto k = size_t(i);
                step.StepUnit(entities[k], units[k], models[k], locals[k], moves[k], anims[k]);
            });
        },
        Dependency, JobAccess().Read<DataTroopMove, DataTroopState>().Write<DataAnimatorNextState>());
}

} // namespace TroopCore::System
