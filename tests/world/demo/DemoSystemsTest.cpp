/*
 * Runs the demo world's movement, explosion and hit systems one at a time and checks the
 * components they leave behind. A test creates its system, fills the world with soldiers,
 * explosions or walkers, and calls Update with a fixed time step, so the expected values can be
 * worked out by hand. Results are read back from the same entities after Update returns.
 */
#include "world/demo/DemoSystems.h"
#include "platform/entities/Components.h"
#include "platform/entities/System.h"
#include "world/ProgramTypes.h"

#include <gtest/gtest.h>

namespace {

using namespace Tarnwick;
using namespace Engine::Entities;
using Engine::Vector3;

class Demo : public ::testing::Test, Testing::ProgramTypes {
protected:
    // This body runs before m_World is destroyed, so no job is left working on its components.
    ~Demo() override { m_World.CompleteAllJobs(); }

    // The second position lies 100 behind the first and the type is 40 + id, so a recorded hit
    // shows which soldier struck and which of its positions was copied. The hit type starts at -1,
    // meaning no hit yet.
    Entity Soldier(Vector3 at, int32_t camp, int32_t id, int32_t target, int32_t health = 10, int32_t damage = 3) {
        const Entity e = m_World.CreateEntity<TranslationData, HeathData, MapUnitData, CampSetData>();
        m_World.SetComponent(e, TranslationData{at, at + Vector3(0, 0, -100)});
        m_World.SetComponent(e, HeathData{health, {}, -1});
        m_World.SetComponent(e, MapUnitData{id, target, damage, 40 + id});
        m_World.SetComponent(e, CampSetData{camp});
        return e;
    }
    Entity Explosion(Vector3 at, int32_t camp, float range, int32_t damage) {
        const Entity e = m_World.CreateEntity<TranslationData, ExplosionData>();
        m_World.SetComponent(e, TranslationData{at, at});
        m_World.SetComponent(e, ExplosionData{range, 1, camp, 1, damage, 0, 0});
        return e;
    }
    int32_t Health(Entity e) { return m_World.GetComponent<HeathData>(e).heath; }

    World m_World;
};

TEST_F(Demo, WalkersGoAlongTheirForwardDirectionEveryUpdate) {
    m_World.CreateSystem<MoveForwardSystem>();
    const Entity walker = m_World.CreateEntity<LocalTransform, MoveForwardData, TranslationData>();
    // A quarter turn about the vertical takes forward from +z to +x; four updates of 0.25 at speed
    // 2 then give x = 2.
    m_World.SetComponent(walker, LocalTransform{{}, 1, Engine::Math::AngleAxis(90, Engine::Math::Up)});
    m_World.SetComponent(walker, MoveForwardData{2});
    const Entity resting = m_World.CreateEntity<LocalTransform, MoveForwardData, TranslationData, DeActiveTag>();
    m_World.SetComponent(resting, LocalTransform{{}, 1, {1, 0, 0, 0}});
    m_World.SetComponent(resting, MoveForwardData{2});
    for (int i = 0; i < 4; ++i) {
        m_World.Update(0.25f);
    }
    EXPECT_NEAR(glm::distance(m_World.GetComponent<TranslationData>(walker).value, Vector3(2, 0, 0)), 0, 1e-5f);
    EXPECT_EQ(m_World.GetComponent<TranslationData>(resting).value, Vector3(0));
}

TEST_F(Demo, ExplosionsDamageEnemiesInRangeForOneUpdate) {
    m_World.CreateSystem<ExplosionSystem>();
    // The distance is √(9 + 16) = 5, equal to the range, and still counts: 10 - 3 - 3 = 4.
    const Entity edge = Soldier({3, 0, 4}, 1, 1, 0);       // exactly at the range
    const Entity beyond = Soldier({3, 0, 4.01f}, 1, 2, 0); // just outside
    const Entity friendly = Soldier({0, 0, 0}, 2, 3, 0);
    // The first blast leaves 4 - 3 = 1 and the second would leave -2, which is held at 0.
    const Entity weak = Soldier({1, 0, 0}, 1, 4, 0, 4);
    const Entity resting = Soldier({0, 0, 0}, 1, 5, 0);
    m_World.AddComponent(resting, DeActiveTag{});
    // Camp 3 is hostile to all the soldiers, so if this inactive blast went off, even the friendly
    // soldier would lose health.
    const Entity kept = Explosion({0, 0, 0}, 3, 5, 1);
    m_World.AddComponent(kept, DeActiveTag{});
    Explosion({0, 0, 0}, 2, 5, 3);
    Explosion({0, 0, 0}, 2, 5, 3);
    m_World.Update(0.1f);
    EXPECT_EQ(Health(edge), 4); // two explosions add up
    EXPECT_EQ(m_World.GetComponent<HeathData>(edge).hitObjSpawnPos, Vector3(0));
    EXPECT_EQ(m_World.GetComponent<HeathData>(edge).hitObjType, -1);
    EXPECT_EQ(Health(beyond), 10);
    EXPECT_EQ(Health(friendly), 10);
    EXPECT_EQ(Health(weak), 0); // never below 0
    EXPECT_EQ(Health(resting), 10);
    EXPECT_EQ(m_World.EntityCount(), 6); // the soldiers and the inactive explosion
    EXPECT_TRUE(m_World.Exists(kept));
    m_World.Update(0.1f);
    EXPECT_EQ(Health(edge), 4);
}

TEST_F(Demo, MutualTargetsOfDifferentSidesTradeBlowsWithinTwoUnits) {
    m_World.CreateSystem<HitSystem>();
    // Pairs: a and b target each other; c is dead and stored before d, which still takes its blow; e targets a, which
    // does not target it back; f stands exactly 2 from its mutual target g.
    const Entity a = Soldier({0, 0, 0}, 1, 1, 2);
    const Entity b = Soldier({1, 0, 0}, 2, 2, 1, 10, 4);
    // No soldier here has id 4, so c has neither health nor a partner.
    const Entity c = Soldier({0, 0, 0}, 1, 3, 4, 0);
    const Entity d = Soldier({0, 0, 1}, 1, 5, 6);
    const Entity opponent = Soldier({0, 0, 1.5f}, 2, 6, 5, 10, 2);
    // Only 0.5 from a and on the other side, so the missing mutual target alone keeps e out of the
    // fight.
    const Entity e = Soldier({0.5f, 0, 0}, 2, 7, 1);
    const Entity f = Soldier({10, 0, 0}, 1, 8, 9);
    const Entity g = Soldier({12, 0, 0}, 2, 9, 8);
    m_World.Update(0.1f);
    // Only b's 4 is taken off; a blow from e would leave 3.
    EXPECT_EQ(Health(a), 6);
    EXPECT_EQ(Health(b), 7);
    // This is b's second position, (1, 0, 0 - 100), and below it b's type, 40 + 2.
    EXPECT_EQ(m_World.GetComponent<HeathData>(a).hitObjSpawnPos, Vector3(1, 0, -100));
    EXPECT_EQ(m_World.GetComponent<HeathData>(a).hitObjType, 42);
    EXPECT_EQ(Health(c), 0);
    EXPECT_EQ(Health(d), 8);
    EXPECT_EQ(Health(opponent), 7);
    EXPECT_EQ(Health(e), 10);
    // A distance of exactly 2 is already too far, unlike the explosion's range, which includes its
    // edge.
    EXPECT_EQ(Health(f), 10);
    EXPECT_EQ(Health(g), 10);
}

} // namespace
