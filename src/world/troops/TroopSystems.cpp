/*
 * Registers an entity query when a system is created and then updates the matching entities. Four
 * of the five systems schedule their pass as a parallel job: values such as the delta time, the
 * view or the lookups are gathered first and captured by value, and the job handle goes through
 * Dependency, so it starts after earlier work and later work can wait for it. The fifth copies
 * entity transforms onto paired scene objects on the main thread, with two vectors and a map that
 * must stay in step. OnCreate has to run before OnUpdate, because it sets the query pointer that
 * the jobs are scheduled from.
 */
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
using Engine::Quaternion;

// Visibility.

bool SystemTroopState::IsRectCircleIntersected(float rectMinX, float rectMinY, float rectMaxX, float rectMaxY,
                                               float circleX, float circleY, float circleRadius) noexcept {
    if (rectMinX <= circleX && circleX <= rectMaxX && rectMinY <= circleY && circleY <= rectMaxY) {
        return true;
    }
    // On each axis the distance runs to the nearer edge and is 0 while the centre lies between the
    // edges, so the sum of squares is measured to the nearest point of the rectangle. For a
    // rectangle from 0 to 10 on both axes and a circle at (13, 14) with radius 5, dx is 3 and dy
    // is 4, and 25 <= 25 counts as touching.
    const float dx = circleX >= rectMaxX ? circleX - rectMaxX : (circleX <= rectMinX ? rectMinX - circleX : 0.0f);
    const float dy = circleY >= rectMaxY ? circleY - rectMaxY : (circleY <= rectMinY ? rectMinY - circleY : 0.0f);
    return dx * dx + dy * dy <= circleRadius * circleRadius;
}

void SystemTroopState::OnCreate() {
    m_Query = &GetQuery(World::Query().With<LocalTransform>().WithRW<DataTroopState>());
    RequireForUpdate(*m_Query);
}

void SystemTroopState::OnUpdate() {
    // The view and the level of detail are read once here, so every troop in this pass is judged
    // against the same values.
    const Engine::Rect view = TroopLogic::MapViewport();
    const bool isCullAll = TroopLogic::CurrLod() >= TroopLogic::CullLod();
    const float minX = view.X, minY = view.Y, maxX = view.X + view.Width, maxY = view.Y + view.Height;
    Dependency = m_Query->ScheduleParallel(
        [=](const ChunkView& chunk) noexcept {
            const auto transforms = chunk.Read<LocalTransform>();
            const auto states = chunk.Get<DataTroopState>();
            chunk.ForEach([&](int32_t i) {
                const Vector3 p = transforms[size_t(i)].Position;
                // The map lies in the x-z plane, so the rectangle's Y range is compared with the
                // position's z. A radius of 0 reduces the test to whether the point itself is in
                // view. The flag is written on every pass, so a troop that comes back into view is
                // unmarked without further work.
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
                // A null target is handled before the lookups and sends the unit straight back to
                // searching.
                if (target.IsNull()) {
                    next[k].nextState = unitStateSearch;
                    return;
                }
                const LocalTransform* self = transforms.TryGet(entities[k]);
                const LocalTransform* other = transforms.TryGet(target);
                const DataUnitModel* selfModel = models.TryGet(entities[k]);
                const DataUnitModel* otherModel = models.TryGet(target);
                // Either side may lack a transform or a model. Without all four no distance can be
                // worked out, so the unit keeps its next state and its cooldown for this update.
                if (!self || !other || !selfModel || !otherModel) {
                    return;
                }
                Vector3 v;
                float dist = 0;
                const float gap = TroopLogic::CalcBattleUnitDistance(self->Position, other->Position, *selfModel,
                                                                     *otherModel, v, dist);
                // Only a gap above the threshold counts as out of reach; one exactly equal to it
                // still lets the unit attack. Returning here also means that the cooldown stands
                // still while the target is out of reach.
                if (gap > TroopLogic::ReachedThreshold) {
                    next[k].nextState = unitStateSearch;
                    return;
                }
                if (aims[k].autoAttack) {
                    aims[k].attackCdRemain -= deltaTime;
                    // The cooldown is not refilled here, so the attack is requested again on every
                    // update until other code raises it. With 0.05 left and steps of 0.02 it goes
                    // to 0.03, 0.01 and -0.01, and the third update asks for the attack. The
                    // negated comparison lets a NaN cooldown count as run out.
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
                // A turn that is no finite number (a speed from a table's NaN, say) leaves the rotation as it is,
                // never NaN for good.
                const float turn = rotates[size_t(i)].speed * deltaTime;
                if (!std::isfinite(turn)) [[unlikely]] {
                    return;
                }
                // The components are copied first because q refers to the stored rotation, which
                // is overwritten at the end.
                Quaternion& q = transforms[size_t(i)].Rotation;
                const float x = q.x, y = q.y, z = q.z, w = q.w;
                // Split into turns about z, then x, then y.
                float y1 = 2 * y * z - 2 * x * w;
                float angleX = 0, angleY = 0, angleZ = 0;
                constexpr float Limit = 1 - 2e-6f;
                // y1 is minus the sine of the turn about x. Near ±1 that turn is close to 90
                // degrees, where the y and z turns share one axis and can't be told apart, so the
                // other branch sets y to 0 and gives the whole remaining turn to z.
                if (y1 * y1 < Limit * Limit) {
                    angleX = -std::asin(y1);
                    angleY = std::atan2(2 * z * x + 2 * y * w, z * z + w * w - x * x - y * y);
                    angleZ = std::atan2(2 * x * y + 2 * z * w, y * y + w * w - x * x - z * z);
                } else {
                    // Rounding can carry y1 slightly past ±1, where asin would return NaN.
                    y1 = std::clamp(y1, -1.0f, 1.0f);
                    const float a = 2 * z * x, b = 2 * y * w, c = 2 * y * z, d = 2 * x * w;
                    angleX = -std::asin(y1);
                    angleY = 0;
                    angleZ = std::atan2(2 * (a * d + b * c), -a * a + b * b - c * c + d * d);
                }
                // The y turn is the outermost of the three, so adding to it turns the entity about
                // the vertical axis whatever its tilt. The angle is in radians: from the identity
                // rotation, a speed of 1.5708 and a step of 0.5 add about 0.785, which gives y =
                // 0.383 and w = 0.924.
                angleY += turn;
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
    // The map is tried first, so a duplicate throws before either vector has grown. The stored
    // index is the place the pair is about to take at the end of both vectors.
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
    // The index must be read before the erase, which invalidates the iterator.
    const size_t i = size_t(found->second);
    m_EntitiesMap.erase(found);
    m_Transforms[i] = std::move(m_Transforms.back());
    m_Transforms.pop_back();
    m_Entities[i] = m_Entities.back();
    m_Entities.pop_back();
    // Removing A from A, B, C moves C to index 0, and its map entry must follow. When the removed
    // pair was the last one, i equals the new size and nothing moved. Indices obtained from
    // IndexOf earlier may no longer fit after a removal.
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
        // An entity has a single scale, which is applied to all three axes.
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
                // DataActive is looked up instead of being required by the query, since inactive
                // units need a scale too. A unit without that component, or whose troop has no
                // scale data, keeps its present scale.
                if (!scale || !dataActive.HasComponent(entities[k])) {
                    return;
                }
                // A running fade takes precedence over the active flag, so a unit switched off
                // during the fade still shrinks or grows with its troop. An originScale of 1.2 at
                // a curPercent of 0.25 gives 0.3.
                if (scale->fadeFrameCount >= 1) {
                    transforms[k].Scale = scale->originScale * scale->curPercent;
                } else {
                    transforms[k].Scale = dataActive.IsEnabled(entities[k]) ? scale->originScale : 0.0f;
                }
            });
        },
        Dependency, JobAccess().Read<DataTroopScale, DataActive>());
}
} // namespace TroopCore
