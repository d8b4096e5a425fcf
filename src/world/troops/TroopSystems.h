#pragma once

#include "platform/engine/Ref.h"
#include "platform/entities/System.h"
#include "world/troops/TroopComponents.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace Engine {
class Transform;
}

// The troop systems. None is created by itself: the game code creates those it wants in its world and places them in
// the update order; the path move must not run at the same time as the formation move.

namespace TroopCore {

/// Decides every update which troops should be hidden: all of them at the culling level of detail, else those whose
/// ground position lies outside the map camera's view. Writes DataTroopState.tarIsCull.
class SystemTroopState final : public Engine::Entities::SystemBase {
public:
    /// Whether a circle touches an axis-aligned rectangle, edges included.
    [[nodiscard]] static bool IsRectCircleIntersected(float rectMinX, float rectMinY, float rectMaxX, float rectMaxY,
                                                      float circleX, float circleY, float circleRadius) noexcept;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Sends units whose battle target is gone or out of reach back to searching, and counts the attack cooldown of those
/// in reach that attack by themselves, asking for a normal attack once it has run out.
class SystemUnitAim final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Turns every entity with DataRotate about the world's vertical axis at its speed.
class SystemRotateY final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Keeps scene objects on the local transform of the entities they are paired with. Runs while a troop exists.
class SystemTroopPosSync final : public Engine::Entities::SystemBase {
public:
    /// Pairs the scene object's transform with the entity. Throws ArgumentException, changing nothing, for an entity
    /// that is already paired.
    void AddTransform(Engine::Ref<Engine::Transform> t, Engine::Entities::Entity entity);
    /// Ends the entity's pair; the last pair moves into its place. An unpaired entity changes nothing.
    void RemoveTransform(Engine::Entities::Entity entity);
    [[nodiscard]] int32_t Count() const noexcept { return int32_t(m_Entities.size()); }
    /// The position of the entity's pair, or -1.
    [[nodiscard]] int32_t IndexOf(Engine::Entities::Entity entity) const;

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    std::vector<Engine::Ref<Engine::Transform>> m_Transforms;
    std::vector<Engine::Entities::Entity> m_Entities;
    std::unordered_map<Engine::Entities::Entity, int32_t> m_EntitiesMap;
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Sets the drawing scale of every unit from its troop's DataTroopScale: full scale while shown, 0 while inactive, and
/// the faded fraction while a fade runs.
class SystemUnitScaleUpdate final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

namespace System {

/// Places each marching troop where its timetable puts it at the game's current time and turns it along its way.
class SystemTroopMove final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Picks for each unit of a fighting troop the nearest living enemy unit, walks it into reach, side-stepping units of
/// its own troop that already aim, turns it to face the target and asks for the aim state. Runs on the main thread,
/// since each unit reads the transforms of others that the same pass writes.
class SystemUnitSearchMove final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Keeps units on their slots in their troop's formation, steering round obstacles and their troop's centre.
class SystemUnitMove final : public Engine::Entities::SystemBase {
public:
    using Obstacle = System::Obstacle;
    /// The avoidance radius of a unit, and the radius of its troop's centre as an obstacle.
    static constexpr float UnitAvoidRadius = 3.0f;
    static constexpr float TroopObstacleRadius = 4.0f;

    /// Whether a unit at `position` heading for `targetPos` must steer round one of the obstacles (true, with the
    /// direction in `avoidObstacle`) or stop in front of one (`needStop`). The first obstacle that concerns the unit
    /// decides; `last`, when given, is examined after the others.
    static bool CalAvoidVelocity(Vector3 position, Vector3 targetPos, float radius, std::span<const Obstacle> obstacles,
                                 const Obstacle* last, Vector3& avoidObstacle, bool& needStop) noexcept;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
    std::vector<Obstacle> m_Obstacles;
};

} // namespace System
} // namespace TroopCore
