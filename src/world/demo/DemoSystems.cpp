/*
 * Runs the battle as parallel jobs over chunks of entities. The explosion and hit systems first
 * copy what a soldier must know about others into member vectors, so that a job writes only the
 * health in its own chunk and reads the rest from the copies. Both wait for their job before
 * returning, because it reads those vectors. The walking system needs no copies and leaves its job
 * running, handing it on through Dependency.
 */
#include "world/demo/DemoSystems.h"

#include "platform/entities/Components.h"

#include <algorithm>
#include <cmath>

using namespace Engine::Entities;

namespace {

// Copies one component of every entity of the query, in chunk order.
template <class T>
void Snapshot(EntityQuery& query, std::vector<T>& out) {
    // Clearing keeps the vector's capacity for the next update. Two snapshots of one query match
    // index by index only if its entities stay the same in between, so the callers take them back
    // to back.
    out.clear();
    query.ForEachChunk([&](const ChunkView& chunk) {
        const auto values = chunk.Read<T>();
        chunk.ForEach([&](int32_t i) { out.push_back(values[size_t(i)]); });
    });
}

} // namespace

namespace Tarnwick {

void ExplosionSystem::OnCreate() {
    m_Soldiers = &GetQuery(
        World::Query().WithRW<TranslationData, HeathData>().With<MapUnitData, CampSetData>().Without<DeActiveTag>());
    m_Explosions = &GetQuery(World::Query().WithRW<TranslationData>().With<ExplosionData>().Without<DeActiveTag>());
}

void ExplosionSystem::OnUpdate() {
    Snapshot(*m_Explosions, m_ExplosionData);
    Snapshot(*m_Explosions, m_ExplosionPositions);
    const std::vector<ExplosionData>* explosions = &m_ExplosionData;
    const std::vector<TranslationData>* positions = &m_ExplosionPositions;
    m_Soldiers
        ->ScheduleParallel(
            [explosions, positions](const ChunkView& chunk) noexcept {
                const auto translations = chunk.Read<TranslationData>();
                const auto health = chunk.Get<HeathData>();
                const auto camps = chunk.Read<CampSetData>();
                // Explosions act one after another on the health left by the one before: 10 health
                // under two blasts of 6 goes to 4, then to 0. A third is skipped, so
                // hitObjSpawnPos keeps the place of the blast that brought the soldier to 0.
                for (size_t e = 0; e < explosions->size(); ++e) {
                    const ExplosionData& explosion = (*explosions)[e];
                    const Engine::Vector3 at = (*positions)[e].value;
                    chunk.ForEach([&](int32_t i) {
                        HeathData& soldier = health[size_t(i)];
                        if (soldier.heath <= 0 || camps[size_t(i)].camp == explosion.camp) {
                            return;
                        }
                        if (glm::distance(at, translations[size_t(i)].value) <= explosion.range) {
                            soldier.heath = std::max(0, soldier.heath - explosion.damageForSoldier);
                            soldier.hitObjSpawnPos = at;
                        }
                    });
                }
            },
            Dependency)
        .Complete();
    // The job has completed by now, and the entities are gathered into a list first, so that
    // destroying them does not disturb a walk over the query's chunks.
    m_ExplosionEntities = m_Explosions->ToEntityArray();
    for (const Entity explosion : m_ExplosionEntities) {
        GetWorld().DestroyEntity(explosion);
    }
}

void HitSystem::OnCreate() {
    m_Query = &GetQuery(
        World::Query().WithRW<TranslationData, HeathData>().With<MapUnitData, CampSetData>().Without<DeActiveTag>());
}

void HitSystem::OnUpdate() {
    // All four lists come from the same query, so index o means the same soldier in each. Health
    // is copied before any blow falls, which makes the result independent of chunk order: two
    // soldiers with 5 health and 5 damage bring each other to 0 in the same update.
    Snapshot(*m_Query, m_Positions);
    Snapshot(*m_Query, m_Health);
    Snapshot(*m_Query, m_Units);
    Snapshot(*m_Query, m_Camps);
    const HitSystem* self = this;
    m_Query
        ->ScheduleParallel(
            [self](const ChunkView& chunk) noexcept {
                const auto translations = chunk.Read<TranslationData>();
                const auto health = chunk.Get<HeathData>();
                const auto units = chunk.Read<MapUnitData>();
                const auto camps = chunk.Read<CampSetData>();
                chunk.ForEach([&](int32_t i) {
                    const size_t k = size_t(i);
                    HeathData& soldier = health[k];
                    // Only this soldier is past hitting; those stored after it still take their blows.
                    if (soldier.heath <= 0) {
                        return;
                    }
                    // Every soldier is compared with all the others, so the work grows with the
                    // square of their number. The scan goes on after health reaches 0, so the hit
                    // fields describe the last match in list order. The soldier's own entry never
                    // matches, as its camp equals itself.
                    for (size_t o = 0; o < self->m_Units.size(); ++o) {
                        const MapUnitData& other = self->m_Units[o];
                        // The targeting must be mutual: spawnId 1 with targetId 2 matches spawnId
                        // 2 with targetId 1. A distance of exactly 2 is out of reach.
                        if (self->m_Health[o].heath > 0 && units[k].targetId == other.spawnId &&
                            units[k].spawnId == other.targetId && camps[k].camp != self->m_Camps[o].camp &&
                            glm::distance(self->m_Positions[o].value, translations[k].value) < 2.0f) {
                            soldier.heath = std::max(0, soldier.heath - other.damageForSoldier);
                            soldier.hitObjSpawnPos = self->m_Positions[o].spawnPos;
                            soldier.hitObjType = other.unitObjectType;
                        }
                    }
                });
            },
            Dependency)
        .Complete();
}

} // namespace Tarnwick

void MoveForwardSystem::OnCreate() {
    m_Query = &GetQuery(World::Query()
                            .With<LocalTransform, Tarnwick::MoveForwardData>()
                            .WithRW<Tarnwick::TranslationData>()
                            .Without<Tarnwick::DeActiveTag>());
    // No change filter: the job writes every chunk it visits, so each would pass it again in the next update anyway,
    // and every walker moves every update.
}

void MoveForwardSystem::OnUpdate() {
    const float deltaTime = Time().DeltaTime;
    // The job may still run after this method returns, so deltaTime is captured by value.
    Dependency = m_Query->ScheduleParallel(
        [deltaTime](const ChunkView& chunk) noexcept {
            const auto transforms = chunk.Read<LocalTransform>();
            const auto speeds = chunk.Read<Tarnwick::MoveForwardData>();
            const auto translations = chunk.Get<Tarnwick::TranslationData>();
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                // A step that is no finite number (a speed from a table's NaN, say) leaves the walker where it is,
                // never at NaN for good.
                const float step = speeds[k].speed * deltaTime;
                if (!std::isfinite(step)) [[unlikely]] {
                    return;
                }
                // Local +Z is forward. After a quarter turn about the Y axis it points along +X,
                // so speed 3 over 0.5 seconds adds 1.5 to x. The rotation is taken as a unit
                // quaternion; the new position goes to TranslationData, and LocalTransform is only
                // read.
                const Engine::Vector3 forward = transforms[k].Rotation * Engine::Vector3(0, 0, 1);
                translations[k].value += forward * step;
            });
        },
        Dependency);
}
