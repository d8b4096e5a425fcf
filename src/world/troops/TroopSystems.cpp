#include "world/troops/TroopSystems.h"

#include "base/Exception.h"
#include "platform/engine/Transform.h"
#include "platform/entities/Components.h"
#include "world/troops/TroopLogic.h"
#include "world/troops/TroopMath.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TroopCore {

using namespace Engine::Entities;
using namespace ComponentData;
using EcsVertexAnimation::DataActive;
using EcsVertexAnimation::DataAnimatorNextState;
using Engine::Quaternion;

namespace {

float Length(Vector3 v) noexcept {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float LengthSquared(Vector3 v) noexcept {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float Dot(Vector3 a, Vector3 b) noexcept {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The state request for a unit: through its animator when it has one, else into its own request for the game code.
void RequestAnimation(const ComponentLookup<DataAnimatorNextState>& animators, Entity unit, int32_t stateId,
                      DataUnitNextAnimState& fallback) noexcept {
    if (!EcsAnimUtils::ChangeAnimationState(animators, unit, stateId)) {
        fallback.nextAnimStateId = stateId;
    }
}

} // namespace

// Visibility.

bool SystemTroopState::IsRectCircleIntersected(float rectMinX, float rectMinY, float rectMaxX, float rectMaxY,
                                               float circleX, float circleY, float circleRadius) noexcept {
    if (rectMinX <= circleX && circleX <= rectMaxX && rectMinY <= circleY && circleY <= rectMaxY) {
        return true;
    }
    const float dx = circleX >= rectMaxX ? circleX - rectMaxX : (circleX <= rectMinX ? rectMinX - circleX : 0.0f);
    const float dy = circleY >= rectMaxY ? circleY - rectMaxY : (circleY <= rectMinY ? rectMinY - circleY : 0.0f);
    return dx * dx + dy * dy <= circleRadius * circleRadius;
}

void SystemTroopState::OnCreate() {
    m_Query = &GetQuery(World::Query().With<LocalTransform>().WithRW<DataTroopState>());
    RequireForUpdate(*m_Query);
}

void SystemTroopState::OnUpdate() {
    const Engine::Rect view = TroopLogic::MapViewport();
    const bool isCullAll = TroopLogic::CurrLod() >= TroopLogic::CullLod();
    const float minX = view.X, minY = view.Y, maxX = view.X + view.Width, maxY = view.Y + view.Height;
    Dependency = m_Query->ScheduleParallel(
        [=](const ChunkView& chunk) noexcept {
            const auto transforms = chunk.Read<LocalTransform>();
            const auto states = chunk.Get<DataTroopState>();
            chunk.ForEach([&](int32_t i) {
                const Vector3 p = transforms[size_t(i)].Position;
                states[size_t(i)].tarIsCull =
                    isCullAll || !IsRectCircleIntersected(minX, minY, maxX, maxY, p.x, p.z, 0);
            });
        },
        Dependency);
}

// Aim and attack timing.

void SystemUnitAim::OnCreate() {
    m_Query = &GetQuery(World::Query()
                            .With<DataActive, LocalTransform>()
                            .WithRW<DataUnitAim, DataUnitNextState, DataUnitBattleTarget>());
    RequireForUpdate(*m_Query);
}

void SystemUnitAim::OnUpdate() {
    const int32_t unitStateSearch = TroopLogic::UnitStateSearch();
    const int32_t unitStateNormalAttack = TroopLogic::UnitStateNormalAttack();
    const float deltaTime = Time().DeltaTime;
    const ComponentLookup<LocalTransform> transformLookup(&GetWorld());
    const ComponentLookup<DataUnitModel> modelLookup(&GetWorld());
    Dependency = m_Query->ScheduleParallel(
        [=](const ChunkView& chunk) noexcept {
            const ComponentLookup<LocalTransform> transforms = transformLookup;
            const ComponentLookup<DataUnitModel> models = modelLookup;
            const auto entities = chunk.Entities();
            const auto aims = chunk.Get<DataUnitAim>();
            const auto next = chunk.Get<DataUnitNextState>();
            const auto targets = chunk.Read<DataUnitBattleTarget>();
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                const Entity target = targets[k].target;
                if (target.IsNull()) {
                    next[k].nextState = unitStateSearch;
                    return;
                }
                const LocalTransform* self = transforms.TryGet(entities[k]);
                const LocalTransform* other = transforms.TryGet(target);
                const DataUnitModel* selfModel = models.TryGet(entities[k]);
                const DataUnitModel* otherModel = models.TryGet(target);
                if (!self || !other || !selfModel || !otherModel) {
                    return;
                }
                Vector3 v;
                float dist = 0;
                const float gap = TroopLogic::CalcBattleUnitDistance(self->Position, other->Position, *selfModel,
                                                                     *otherModel, v, dist);
                if (gap > TroopLogic::ReachedThreshold) {
                    next[k].nextState = unitStateSearch;
                    return;
                }
                if (aims[k].autoAttack) {
                    aims[k].attackCdRemain -= deltaTime;
                    if (!(aims[k].attackCdRemain > 0)) {
                        next[k].nextState = unitStateNormalAttack;
                    }
                }
            });
        },
        Dependency, JobAccess().Read<DataUnitModel>());
}

// Turning about the vertical axis.

void SystemRotateY::OnCreate() {
    m_Query = &GetQuery(World::Query().With<DataRotate>().WithRW<LocalTransform>());
}

void SystemRotateY::OnUpdate() {
    const float deltaTime = Time().DeltaTime;
    Dependency = m_Query->ScheduleParallel(
        [deltaTime](const ChunkView& chunk) noexcept {
            const auto rotates = chunk.Read<DataRotate>();
            const auto transforms = chunk.Get<LocalTransform>();
            chunk.ForEach([&](int32_t i) {
                Quaternion& q = transforms[size_t(i)].Rotation;
                const float x = q.x, y = q.y, z = q.z, w = q.w;
                // Split into turns about z, then x, then y.
                float y1 = 2 * y * z - 2 * x * w;
                float angleX = 0, angleY = 0, angleZ = 0;
                constexpr float Limit = 1 - 2e-6f;
                if (y1 * y1 < Limit * Limit) {
                    angleX = -std::asin(y1);
                    angleY = std::atan2(2 * z * x + 2 * y * w, z * z + w * w - x * x - y * y);
                    angleZ = std::atan2(2 * x * y + 2 * z * w, y * y + w * w - x * x - z * z);
                } else {
                    y1 = std::clamp(y1, -1.0f, 1.0f);
                    const float a = 2 * z * x, b = 2 * y * w, c = 2 * y * z, d = 2 * x * w;
                    angleX = -std::asin(y1);
                    angleY = 0;
                    angleZ = std::atan2(2 * (a * d + b * c), -a * a + b * b - c * c + d * d);
                }
                angleY += rotates[size_t(i)].speed * deltaTime;
                const float sX = std::sin(angleX / 2), cX = std::cos(angleX / 2);
                const float sY = std::sin(angleY / 2), cY = std::cos(angleY / 2);
                const float sZ = std::sin(angleZ / 2), cZ = std::cos(angleZ / 2);
                q = Engine::Math::QuaternionXyzw(sX * cY * cZ + sY * sZ * cX, sY * cX * cZ - sX * sZ * cY,
                                                 sZ * cX * cY - sX * sY * cZ, cX * cY * cZ + sY * sZ * sX);
            });
        },
        Dependency);
}

// Scene objects that follow entities.

void SystemTroopPosSync::OnCreate() {
    m_Transforms.reserve(50);
    m_Entities.reserve(50);
    m_Query = &GetQuery(World::Query().With<DataTroopState, LocalTransform>());
    RequireForUpdate(*m_Query);
}

void SystemTroopPosSync::OnDestroy() {
    m_EntitiesMap.clear();
    m_Entities.clear();
    m_Transforms.clear();
}

void SystemTroopPosSync::AddTransform(Engine::Ref<Engine::Transform> t, Entity entity) {
    if (!m_EntitiesMap.try_emplace(entity, int32_t(m_Entities.size())).second) {
        throw Base::ArgumentException("An item with the same key has already been added.");
    }
    m_Transforms.push_back(std::move(t));
    m_Entities.push_back(entity);
}

void SystemTroopPosSync::RemoveTransform(Entity entity) {
    const auto found = m_EntitiesMap.find(entity);
    if (found == m_EntitiesMap.end()) {
        return;
    }
    const size_t i = size_t(found->second);
    m_EntitiesMap.erase(found);
    m_Transforms[i] = std::move(m_Transforms.back());
    m_Transforms.pop_back();
    m_Entities[i] = m_Entities.back();
    m_Entities.pop_back();
    if (i < m_Entities.size()) {
        m_EntitiesMap[m_Entities[i]] = int32_t(i);
    }
}

int32_t SystemTroopPosSync::IndexOf(Entity entity) const {
    const auto found = m_EntitiesMap.find(entity);
    return found == m_EntitiesMap.end() ? -1 : found->second;
}

void SystemTroopPosSync::OnUpdate() {
    // Scene objects belong to the main thread, so the copy runs here once the transforms' writers are done.
    World& world = GetWorld();
    world.CompleteForRead(TypeIdOf<LocalTransform>());
    const ComponentLookup<LocalTransform> transforms(&world);
    for (size_t i = 0; i < m_Entities.size(); ++i) {
        const LocalTransform* source = transforms.TryGet(m_Entities[i]);
        const Engine::Ref<Engine::Transform>& target = m_Transforms[i];
        // A pair whose entity or object is already gone is skipped until the game code removes it.
        if (!source || !target) {
            continue;
        }
        target->SetLocalPosition(source->Position);
        target->SetLocalRotation(source->Rotation);
        target->SetLocalScale({source->Scale, source->Scale, source->Scale});
    }
}

// Unit scale.

void SystemUnitScaleUpdate::OnCreate() {
    m_Query = &GetQuery(World::Query().WithRW<LocalTransform>().With<DataUnit>());
    RequireForUpdate(*m_Query);
}

void SystemUnitScaleUpdate::OnUpdate() {
    const ComponentLookup<DataTroopScale> scaleLookup(&GetWorld());
    const ComponentLookup<DataActive> activeLookup(&GetWorld());
    Dependency = m_Query->ScheduleParallel(
        [=](const ChunkView& chunk) noexcept {
            const ComponentLookup<DataTroopScale> troopScales = scaleLookup;
            const ComponentLookup<DataActive> dataActive = activeLookup;
            const auto entities = chunk.Entities();
            const auto units = chunk.Read<DataUnit>();
            const auto transforms = chunk.Get<LocalTransform>();
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                const DataTroopScale* scale = troopScales.TryGet(units[k].belongTroop);
                if (!scale || !dataActive.HasComponent(entities[k])) {
                    return;
                }
                if (scale->fadeFrameCount >= 1) {
                    transforms[k].Scale = scale->originScale * scale->curPercent;
                } else {
                    transforms[k].Scale = dataActive.IsEnabled(entities[k]) ? scale->originScale : 0.0f;
                }
            });
        },
        Dependency, JobAccess().Read<DataTroopScale, DataActive>());
}

namespace System {

// Path move.

void SystemTroopMove::OnCreate() {
    m_Query =
        &GetQuery(World::Query().WithRW<LocalTransform, DataTroopMove>().With<Buffer<DataTroopMovePathElement>>());
    RequireForUpdate(*m_Query);
}

void SystemTroopMove::OnUpdate() {
    const int64_t curTime = TroopLogic::Time();
    Dependency = m_Query->ScheduleParallel(
        [curTime](const ChunkView& chunk) noexcept {
            const auto transforms = chunk.Get<LocalTransform>();
            const auto moves = chunk.Get<DataTroopMove>();
            const auto paths = chunk.Read<Buffer<DataTroopMovePathElement>>();
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                const Buffer<DataTroopMovePathElement>& path = paths[k];
                LocalTransform& transform = transforms[k];
                DataTroopMove& move = moves[k];
                const size_t n = path.size();
                if (n == 0) {
                    return;
                }
                if (n == 1) {
                    transform.Position = path[0].pathNode;
                    move.curStep = 0;
                    move.isMoveEnd = true;
                    return;
                }
                // Wrapped, so that clocks far apart give a wrong time rather than undefined behaviour.
                int64_t elapsed = int64_t(uint64_t(curTime) - uint64_t(move.startTs));
                elapsed = std::max<int64_t>(elapsed, 0);
                size_t target = n - 1;
                float t = 1;
                for (size_t s = 0;; ++s) {
                    if (int64_t(path[s + 1].costTime) >= elapsed) {
                        target = s + 1;
                        const int64_t span = int64_t(path[s + 1].costTime) - int64_t(path[s].costTime);
                        // A segment of no duration is over as soon as it is reached.
                        t = span == 0 ? 1.0f : float(elapsed - int64_t(path[s].costTime)) / float(span);
                        break;
                    }
                    if (s + 2 >= n) {
                        break;
                    }
                }
                const Vector3 segment = path[target].pathNode - path[target - 1].pathNode;
                Vector3 heading;
                if (target < n - 1) {
                    const Vector3 next = Engine::Math::Normalized(path[target + 1].pathNode - path[target].pathNode);
                    heading = segment + t * (next - segment);
                } else {
                    heading = Engine::Math::Normalized(segment);
                }
                move.curStep = int32_t(target);
                if (t >= 1 && target == n - 1) {
                    move.isMoveEnd = true;
                }
                transform.Position = t >= 1 ? path[target].pathNode : path[target - 1].pathNode + t * segment;
                if (LengthSquared(heading) > 0.0001f) {
                    if (const auto look = TroopMath::LookRotation(heading)) {
                        transform.Rotation = *look;
                    }
                }
            });
        },
        Dependency);
}

// Search move.

void SystemUnitSearchMove::OnCreate() {
    m_Query = &GetQuery(
        World::Query().With<DataActive, DataUnit>().WithRW<LocalTransform, DataUnitSearchMove, DataUnitNextState>());
    RequireForUpdate(*m_Query);
}

namespace {

/// What one search-move pass reads of the world, with the searches that look through a troop's units.
struct SearchPass {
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
            const float d = Length(curPos - transforms.TryGet(listed.entity)->Position);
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
            const float d = Length(p - w);
            if (d < std::numeric_limits<float>::denorm_min()) {
                touchAimCount += aiming ? 1 : 0;
                sx += dx;
                sz += dz;
                continue;
            }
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
        const float speedStep = search.moveSpeed * deltaTime;
        const float step = std::isnan(dist) ? speedStep : std::min(dist, speedStep);
        Vector3 m = dist > 0 ? v / dist * step : Vector3(0);
        if (!search.ignoreSelfTroopCollision) {
            int32_t touch = 0;
            const Vector3 push = CollisionPush(unit, p, model.modelRadius, troop, touch);
            const LocalTransform* enemyTransform = transforms.TryGet(enemyTroop);
            if (touch > 0 && Dot(m, push) < 0 && enemyTransform) {
                const Vector3 pt = troopTransform.Position, pe = enemyTransform->Position;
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
        DataUnitNextAnimState anim = animSlot;

        const Entity target = NearestLivingUnit(p, enemyTroop);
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
        const float facing = TroopMath::VectorAngle(TroopMath::Forward(r0), q - p);
        if (inReach && facing < TroopLogic::RotateDegreeeThreshold) {
            next.nextState = unitStateAim;
            return;
        }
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
        if (!(Length(toward) > std::numeric_limits<float>::denorm_min())) {
            toward = q - p;
        }
        Quaternion rotation = r0;
        if (const auto look = TroopMath::LookRotation(toward)) {
            rotation = TroopMath::VectorAngle(TroopMath::Forward(r0), toward) <= TroopLogic::RotateDegreeeThreshold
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

// Formation move.

bool SystemUnitMove::CalAvoidVelocity(Vector3 position, Vector3 targetPos, float radius,
                                      std::span<const Obstacle> obstacles, const Obstacle* last, Vector3& avoidObstacle,
                                      bool& needStop) noexcept {
    avoidObstacle = Vector3(0);
    needStop = false;
    const size_t count = obstacles.size() + (last ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const Obstacle& obstacle = i < obstacles.size() ? obstacles[i] : *last;
        const Vector3 d = position - obstacle.position;
        const float d2 = LengthSquared(d);
        const float r2 = radius * radius, big2 = obstacle.radius * obstacle.radius;
        // An obstacle centred exactly on the unit gives no direction away from it.
        if (d2 - r2 - big2 >= 0 || !(d2 > 0)) {
            continue;
        }
        const Vector3 n = d / std::sqrt(d2);
        if (LengthSquared(obstacle.position - targetPos) < big2) {
            if (d2 >= big2 + r2 / 2) {
                needStop = true;
                return false;
            }
            // A slot on the centre gives no way out of it but the unit's own.
            const Vector3 toTarget = targetPos - obstacle.position;
            const float length = Length(toTarget);
            const Vector3 w = length > 0 ? toTarget / length : Vector3(0);
            avoidObstacle = Vector3(n.x - w.z, n.y, n.z + w.x);
            return true;
        }
        const Vector3 b = targetPos - position;
        if (Dot(d, b) > 0) {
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
        const float dist = Length(delta);
        if (dist > model.disThreshold) {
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
        const float speedStep = speed * deltaTime;
        const float step = std::isnan(dist) ? speedStep : std::min(dist, speedStep);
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
                const auto look = TroopMath::LookRotation(avoid);
                local.Rotation = look ? TroopMath::Settle(r0, *look, maxTurn) : r0;
                move.moveSpeed = speed;
                return;
            }
        }
        const float delta2 = LengthSquared(delta);
        local.Position =
            (delta2 == 0 || (step >= 0 && delta2 <= step * step)) ? slot : p + delta / std::sqrt(delta2) * step;
        Quaternion goal = troopRotation;
        if (delta2 > 0.0001f) {
            goal = TroopMath::LookRotation(delta).value_or(r0);
        }
        local.Rotation = TroopMath::Settle(r0, goal, maxTurn);
        move.moveSpeed = speed;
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

} // namespace System
} // namespace TroopCore
