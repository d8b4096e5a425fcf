#pragma once

#include "platform/engine/Ref.h"
#include "platform/entities/World.h"
#include "world/troops/TroopLogic.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class SceneObject;
class Texture;
} // namespace Engine
namespace EcsVertexAnimation {
class VertexAnimationEntity;
}
namespace KVN::World {
class CityGroundCtrl;
}

namespace Sample {

/// The player's city, seen from above at an angle: a grid with a few buildings placed where the map recommends, the
/// road found between the hall and the farm, and a troop of soldiers marching it in formation, each one animated,
/// under a fog that clears area by area as they go. It supplies the troop systems with the game's rules.
class CityView final : public TroopCore::ITroopLogic {
public:
    /// The map, in cells of two world units.
    static constexpr int32_t Width = 16, Depth = 24;
    static constexpr float CellSize = 2;
    static constexpr int Soldiers = 6;
    static constexpr int Areas = 3;

    CityView();
    ~CityView() override;
    CityView(const CityView&) = delete;
    CityView& operator=(const CityView&) = delete;

    /// After the game world's update: clears the fog the troop reached and stops the soldiers once it has arrived.
    void Update();

    /// The road in path cells, half a map cell each.
    [[nodiscard]] const std::vector<Engine::Vector2Int>& Road() const noexcept { return m_Road; }
    [[nodiscard]] Engine::Entities::World& GetWorld() noexcept { return m_World; }
    [[nodiscard]] Engine::Entities::Entity Troop() const noexcept { return m_Troop; }
    [[nodiscard]] const std::vector<Engine::Entities::Entity>& Units() const noexcept { return m_Units; }
    [[nodiscard]] Engine::Ref<KVN::World::CityGroundCtrl> Ground() const noexcept { return m_Ground; }
    [[nodiscard]] int32_t BuildingCount() const noexcept { return m_Buildings; }
    /// The assets that the city reads from bundles. While a copy of one of their bundles is fetched again in the
    /// background, the city's reads of it fail at once, and the city is built once it is back.
    [[nodiscard]] static std::vector<std::string> AssetPaths();
    /// Where a path cell's centre lies in the world.
    [[nodiscard]] static Engine::Vector3 WorldOf(Engine::Vector2Int pathCell) noexcept;

    // The game's rules for its troops.
    void GetEntityObstacles(std::vector<TroopCore::System::Obstacle>& res) override;
    [[nodiscard]] float TurnRoundSpeedAngelPerSecond() const override { return 360; }
    [[nodiscard]] float ScaleSpeedRun() const override { return 1.5f; }
    [[nodiscard]] std::string AnimStateIdle() const override { return "idle"; }
    [[nodiscard]] std::string AnimStateMove() const override { return "idle"; }
    [[nodiscard]] int32_t UnitStateDead() const override { return 1; }
    [[nodiscard]] int32_t UnitStateAim() const override { return 2; }
    [[nodiscard]] int32_t UnitStateNormalAttack() const override { return 3; }
    [[nodiscard]] int32_t UnitStateSearch() const override { return 4; }
    /// Milliseconds of the game world's clock since the city was made.
    [[nodiscard]] int64_t Time() const override;
    [[nodiscard]] Engine::Rect MapViewport() const override;
    [[nodiscard]] int32_t CurrLod() const override { return 0; }
    [[nodiscard]] int32_t CullLod() const override { return 3; }

private:
    /// Takes back from the world and the troop logic all that the view gave them.
    void TearDown();
    void BuildCity();
    void BuildScene();
    void BuildTroop();
    template <class S>
    S& AddSystem();

    // The game's one world, made by the engine's default world initialisation; the city adds its systems and
    // entities to it and takes them out again.
    Engine::Entities::World& m_World;
    std::vector<Engine::Entities::SystemBase*> m_Systems;
    double m_StartTime = 0;
    Engine::Ref<Engine::SceneObject> m_Scene;
    Engine::Ref<Engine::Texture> m_Map;
    Engine::Ref<KVN::World::CityGroundCtrl> m_Ground;
    std::vector<std::unique_ptr<EcsVertexAnimation::VertexAnimationEntity>> m_Soldiers;
    std::vector<Engine::Entities::Entity> m_Units;
    Engine::Entities::Entity m_Troop;
    std::vector<Engine::Vector2Int> m_Road;
    int32_t m_Buildings = 0;
    int m_OpenedArea = 0;
    bool m_Arrived = false;
};

} // namespace Sample
