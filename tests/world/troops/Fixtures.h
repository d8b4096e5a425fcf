/*
 * Gives troop tests an entity world and a replaceable set of game rules. The fixture registers its
 * logic object globally, and a test changes that object's fields to steer what the systems are
 * told. Troop makes the parent entity, and Unit then adds members to it, so a troop has to exist
 * before its units.
 */
#pragma once

#include "platform/entities/Components.h"
#include "platform/entities/World.h"
#include "world/ProgramTypes.h"
#include "world/troops/TroopComponents.h"
#include "world/troops/TroopLogic.h"
#include "world/vertexanim/Components.h"

#include <gtest/gtest.h>

#include <vector>

namespace Testing {

/// The game's side of the troop systems, with values a test may change.
struct TestTroopLogic : TroopCore::ITroopLogic {
    std::vector<TroopCore::System::Obstacle> obstacles;
    float turnSpeed = 90;
    float runScale = 2;
    // Stands still until a test changes it, whatever time step the world is updated with.
    int64_t time = 0;
    Engine::Rect viewport{0, 0, 100, 100};
    int32_t lod = 0, cullLod = 5;
    // The codes differ from one another and from 0, so a state left at zero matches none of them.
    static constexpr int32_t Dead = 1, Aim = 2, Attack = 3, Search = 4;

    // Appends to the list and keeps what the caller already has in it.
    void GetEntityObstacles(std::vector<TroopCore::System::Obstacle>& res) override {
        res.insert(res.end(), obstacles.begin(), obstacles.end());
    }
    float TurnRoundSpeedAngelPerSecond() const override { return turnSpeed; }
    float ScaleSpeedRun() const override { return runScale; }
    std::string AnimStateIdle() const override { return "idle"; }
    std::string AnimStateMove() const override { return "walk"; }
    int32_t UnitStateDead() const override { return Dead; }
    int32_t UnitStateAim() const override { return Aim; }
    int32_t UnitStateNormalAttack() const override { return Attack; }
    int32_t UnitStateSearch() const override { return Search; }
    int64_t Time() const override { return time; }
    Engine::Rect MapViewport() const override { return viewport; }
    int32_t CurrLod() const override { return lod; }
    int32_t CullLod() const override { return cullLod; }
};

/// A world with the game's troop logic registered for the test's length.
class TroopWorld : public ::testing::Test, ProgramTypes {
protected:
    // The members are built before this body runs, so the registered pointer refers to a finished
    // object.
    TroopWorld() { TroopCore::TroopLogic::RegisterImp(&m_Logic); }
    ~TroopWorld() override {
        // Jobs end first, as they may still ask the logic; the pointer is then cleared before
        // m_Logic is destroyed, so none is left dangling for the next test.
        m_World.CompleteAllJobs();
        TroopCore::TroopLogic::RegisterImp(nullptr);
    }

    // Scale 1 and no rotation; the quaternion is written with w first.
    static Engine::Entities::LocalTransform At(Engine::Vector3 position) { return {position, 1, {1, 0, 0, 0}}; }

    // The unit buffer starts empty and is filled by Unit.
    Engine::Entities::Entity Troop(Engine::Vector3 position) {
        using namespace TroopCore;
        const auto troop = m_World.CreateEntity<Engine::Entities::LocalTransform, DataTroopState, DataTroopScale,
                                                Engine::Entities::Buffer<DataTroopUnits>>();
        m_World.SetComponent(troop, At(position));
        return troop;
    }
    /// A unit of the troop, with everything every unit system reads.
    Engine::Entities::Entity Unit(Engine::Entities::Entity troop, Engine::Vector3 position, Engine::Vector3 slot = {}) {
        using namespace TroopCore;
        using namespace TroopCore::ComponentData;
        // Components not set below, such as the next state and the battle target, keep the values
        // CreateEntity gives them.
        const auto unit =
            m_World
                .CreateEntity<Engine::Entities::LocalTransform, EcsVertexAnimation::DataActive, DataUnit, DataUnitModel,
                              DataUnitNextAnimState, DataUnitNextState, DataUnitBattleTarget, DataUnitAim>();
        m_World.SetComponent(unit, At(position));
        m_World.SetComponent(unit, DataUnit{0, 0, 0, troop, slot});
        m_World.SetComponent(unit, DataUnitModel{0.5f, 0.5f, 10});
        // Links both ways: the unit names its troop above, and the troop lists the unit here, in
        // the order of the calls. The entity passed in needs this buffer, so it should come from
        // Troop.
        m_World.GetBuffer<DataTroopUnits>(troop).push_back({unit});
        return unit;
    }

    TestTroopLogic m_Logic;
    Engine::Entities::World m_World;
};

} // namespace Testing
