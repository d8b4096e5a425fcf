#pragma once

#include "platform/engine/Math.h"
#include "platform/entities/System.h"

#include <cstdint>
#include <vector>

// A small battle of many simple soldiers: walkers go straight ahead, explosions damage enemy soldiers in range for one
// update, and pairs of enemies that target each other trade blows within two world units.

namespace Tarnwick {

struct TranslationData {
    Engine::Vector3 value{0};
    Engine::Vector3 spawnPos{0};
};
/// World units per second along the entity's forward direction.
struct MoveForwardData {
    float speed = 0;
};
struct CampSetData {
    int32_t camp = 0;
};
struct HeathData {
    /// At 0 or below the soldier takes no further damage.
    int32_t heath = 0;
    /// The explosion's position, or the attacker's spawn position, of the last hit.
    Engine::Vector3 hitObjSpawnPos{0};
    /// The kind of the last soldier that hit this one.
    int32_t hitObjType = 0;
};
struct MapUnitData {
    int32_t spawnId = 0;
    int32_t targetId = 0;
    int32_t damageForSoldier = 0;
    int32_t unitObjectType = 0;
};
struct ExplosionData {
    float range = 0;
    int32_t spawnId = 0;
    /// Soldiers of this side take no damage.
    int32_t camp = 0;
    int32_t level = 0;
    int32_t damageForSoldier = 0;
    int32_t damageForBuilding = 0;
    int32_t reinforceBuilding = 0;
};
/// Keeps an entity out of every system here.
struct DeActiveTag {};

/// Damages every enemy soldier within range of each explosion, then destroys the explosions.
class ExplosionSystem final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Soldiers = nullptr;
    Engine::Entities::EntityQuery* m_Explosions = nullptr;
    std::vector<ExplosionData> m_ExplosionData;
    std::vector<TranslationData> m_ExplosionPositions;
    std::vector<Engine::Entities::Entity> m_ExplosionEntities;
};

/// Two soldiers of different sides that target each other and stand less than two units apart damage each other,
/// each with the other's values from before this update.
class HitSystem final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
    std::vector<TranslationData> m_Positions;
    std::vector<HeathData> m_Health;
    std::vector<MapUnitData> m_Units;
    std::vector<CampSetData> m_Camps;
};

} // namespace Tarnwick

/// Walks every walker along its rotation's forward direction at its speed. The rotation is that of its local
/// transform.
class MoveForwardSystem final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};
