// A speed, factor or turn rate that the game hands the crowd's systems as NaN or infinite (a table's float, say) used
// to leave a position or rotation NaN for good, or to move a unit all the way at once. Now such a step or turn counts
// as none, and the rest of the update goes on.
#include "world/demo/DemoSystems.h"
#include "world/troops/Fixtures.h"
#include "world/troops/TroopSystems.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

namespace {

using namespace TroopCore;
using namespace TroopCore::ComponentData;
using namespace TroopCore::System;
using namespace Engine::Entities;
using Engine::Quaternion;
using Engine::Vector3;

class NonFinite;

struct Slip {
    std::string name;
    /// Makes the systems and an entity, hands the system the value, and answers the entity to watch.
    std::function<Entity(NonFinite&, float value)> make;
    bool keepsPosition;
    bool keepsRotation;
};

class NonFinite : public Testing::TroopWorld, public ::testing::WithParamInterface<std::tuple<Slip, float>> {
public:
    using TroopWorld::At;
    World& GetWorld() { return m_World; }
    Testing::TestTroopLogic& Logic() { return m_Logic; }
    Entity MakeTroop(Vector3 position) { return Troop(position); }
    Entity MakeUnit(Entity troop, Vector3 position, Vector3 slot = {}) { return Unit(troop, position, slot); }

    /// A unit closing on an enemy 3 units ahead, facing 45 degrees away from it.
    Entity Seeker(float speed) {
        m_World.CreateSystem<SystemUnitSearchMove>();
        const Entity self = Troop({0, 0, 0});
        const Entity enemy = Troop({20, 0, 0});
        m_World.GetComponentRW<DataTroopState>(self).battleTargetTroop = enemy;
        const Entity unit = Unit(self, {0, 0, 0});
        m_World.AddComponent(unit, DataUnitSearchMove{speed, true});
        m_World.SetComponent(unit, LocalTransform{{0, 0, 0}, 1, Engine::Math::LookRotation({1, 0, 1})});
        Unit(enemy, {0, 0, 3});
        return unit;
    }
    /// A unit 0.5 (or 1.5) behind its slot in a troop that turned 90 degrees, marching when `march` is set.
    Entity Follower(float speed, float behind = 0.5f, const DataTroopMove* march = nullptr) {
        m_World.CreateSystem<SystemUnitMove>();
        const Entity troop = Troop({10, 0, 10});
        m_World.SetComponent(troop, LocalTransform{{10, 0, 10}, 1, Engine::Math::AngleAxis(90, Engine::Math::Up)});
        if (march) {
            m_World.AddComponent(troop, *march);
        }
        const Entity unit = Unit(troop, {10, 0, 10 - behind});
        m_World.AddComponent(unit, DataUnitMove{speed, false, false});
        return unit;
    }
};

const Slip Slips[] = {
    {"RotateSpeed",
     [](NonFinite& t, float value) {
         t.GetWorld().CreateSystem<SystemRotateY>();
         const Entity e = t.GetWorld().CreateEntity<LocalTransform, DataRotate>();
         t.GetWorld().SetComponent(e, LocalTransform{{1, 2, 3}, 1, Engine::Math::AngleAxis(30, Engine::Math::Up)});
         t.GetWorld().SetComponent(e, DataRotate{value});
         return e;
     },
     true, true},
    {"WalkerSpeed",
     [](NonFinite& t, float value) {
         t.GetWorld().CreateSystem<MoveForwardSystem>();
         const Entity e =
             t.GetWorld().CreateEntity<LocalTransform, Tarnwick::MoveForwardData, Tarnwick::TranslationData>();
         t.GetWorld().SetComponent(e, LocalTransform{{}, 1, Engine::Math::AngleAxis(90, Engine::Math::Up)});
         t.GetWorld().SetComponent(e, Tarnwick::TranslationData{{4, 0, 5}, {}});
         t.GetWorld().SetComponent(e, Tarnwick::MoveForwardData{value});
         return e;
     },
     true, true},
    {"SearchSpeed", [](NonFinite& t, float value) { return t.Seeker(value); }, true, false},
    {"SearchTurnRate",
     [](NonFinite& t, float value) {
         t.Logic().turnSpeed = value;
         return t.Seeker(1);
     },
     false, true},
    {"FollowSpeed", [](NonFinite& t, float value) { return t.Follower(value); }, true, false},
    {"MarchSpeed",
     [](NonFinite& t, float value) {
         const DataTroopMove march{0, value, 0, 0, false};
         return t.Follower(0.7f, 0.5f, &march);
     },
     true, false},
    {"RunFactor",
     [](NonFinite& t, float value) {
         t.Logic().runScale = value;
         const DataTroopMove march{0, 2, 0, 0, false};
         return t.Follower(0.7f, 1.5f, &march);
     },
     true, false},
    {"FollowerPosition",
     [](NonFinite& t, float value) {
         const Entity unit = t.Follower(1);
         t.GetWorld().GetComponentRW<LocalTransform>(unit).Position = {value, 0, value};
         return unit;
     },
     false, false},
    {"FollowTurnRate",
     [](NonFinite& t, float value) {
         t.Logic().turnSpeed = value;
         return t.Follower(1, 0.0005f);
     },
     false, true},
};

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST_P(NonFinite, LeavesNoPositionOrRotationThatIsNoNumberAndTakesNoStep) {
    const auto& [slip, value] = GetParam();
    const Entity e = slip.make(*this, value);
    const LocalTransform before = m_World.GetComponent<LocalTransform>(e);
    const bool walker = m_World.HasComponent<Tarnwick::TranslationData>(e);
    const Vector3 walkerBefore = walker ? m_World.GetComponent<Tarnwick::TranslationData>(e).value : Vector3();
    for (int update = 0; update < 20; ++update) {
        m_World.Update(0.1f);
    }
    m_World.CompleteAllJobs();
    const LocalTransform& after = m_World.GetComponent<LocalTransform>(e);
    EXPECT_TRUE(Finite(after.Position));
    EXPECT_TRUE(Finite(after.Rotation));
    // A march at minus infinity follows at the floor of a march's speed, which is a number.
    const bool floored = slip.name == "MarchSpeed" && value < 0;
    if (slip.keepsPosition && !floored) {
        EXPECT_EQ(after.Position, before.Position);
    }
    if (slip.keepsRotation) {
        EXPECT_EQ(after.Rotation, before.Rotation);
    }
    if (walker) {
        EXPECT_EQ(m_World.GetComponent<Tarnwick::TranslationData>(e).value, walkerBefore);
    }
    // A speed derived from a march that is no number is not kept as the unit's own.
    if ((slip.name == "MarchSpeed" && !floored) || slip.name == "RunFactor") {
        EXPECT_EQ(m_World.GetComponent<DataUnitMove>(e).moveSpeed, 0.7f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slips, NonFinite,
    ::testing::Combine(::testing::ValuesIn(Slips), ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                                                     std::numeric_limits<float>::infinity(),
                                                                     -std::numeric_limits<float>::infinity())),
    [](const auto& info) {
        const float value = std::get<1>(info.param);
        return std::get<0>(info.param).name + (std::isnan(value) ? "NaN" : value > 0 ? "Infinite" : "MinusInfinite");
    });

} // namespace
