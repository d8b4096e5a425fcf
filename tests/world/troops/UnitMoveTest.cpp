/*
 * Runs two movement systems against small hand-placed troops and checks the transforms, targets
 * and animation requests that come out. SearchMove covers units walking up to an enemy unit,
 * FormationMove covers units following their slot in a troop. The tests place units, call Update
 * with a chosen time step and compare with numbers worked out by hand. Updates within a test build
 * on one another, so a transform or request left by one is the input of the next unless the test
 * overwrites it. The avoidance table calls CalAvoidVelocity directly, without updating the world.
 */
#include "world/troops/Fixtures.h"
#include "world/troops/TroopSystems.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <cmath>

namespace {

using namespace TroopCore;
using namespace TroopCore::ComponentData;
using namespace TroopCore::System;
using namespace Engine::Entities;
using EcsVertexAnimation::DataActive;
using EcsVertexAnimation::DataAnimatorNextState;
using Engine::Quaternion;
using Engine::Vector3;
using Testing::TestTroopLogic;
using G = EcsVertexAnimation::VertexAnimationEntityGenerator;

Quaternion Facing(Vector3 direction) {
    return Engine::Math::LookRotation(direction);
}
// The absolute value is needed because a quaternion and its negative are the same rotation.
// Rounding can lift the dot product just above 1, where acos would give NaN, hence the min. For
// two rotations 90 degrees apart the dot product is 0.7071, acos gives 45 degrees, and doubling it
// gives 90.
float DegreesBetween(Quaternion a, Quaternion b) {
    return 2 * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))) * Engine::Math::RadToDeg;
}

class SearchMove : public Testing::TroopWorld {
protected:
    SearchMove() {
        m_World.CreateSystem<SystemUnitSearchMove>();
        m_Self = Troop({0, 0, 0});
        m_Enemy = Troop({20, 0, 0});
        // The search starts from the battle target of the unit's troop, so without this link a
        // seeker finds no target, as the end of the first test shows.
        m_World.GetComponentRW<DataTroopState>(m_Self).battleTargetTroop = m_Enemy;
    }
    // The troops must exist before this is called, since the unit joins m_Self. The side-step test
    // passes ignoreOwn as false because it needs the seeker to notice a unit of its own troop.
    Entity Seeker(Vector3 position, float speed = 1, bool ignoreOwn = true) {
        const Entity unit = Unit(m_Self, position);
        m_World.AddComponent(unit, DataUnitSearchMove{speed, ignoreOwn});
        return unit;
    }
    const LocalTransform& Transform(Entity e) { return m_World.GetComponent<LocalTransform>(e); }
    Entity Target(Entity e) { return m_World.GetComponent<DataUnitBattleTarget>(e).target; }
    int32_t AnimRequest(Entity e) { return m_World.GetComponent<DataUnitNextAnimState>(e).nextAnimStateId; }

    Entity m_Self, m_Enemy;
    // Looked up by name, so the tests do not depend on the order in which state names received
    // their ids.
    const int32_t m_Idle = G::GetAnimStateId("idle"), m_Walk = G::GetAnimStateId("walk");
};

TEST_F(SearchMove, PicksTheNearestLivingEnemyFirstListedOnATie) {
    const Entity seeker = Seeker({0, 0, 0});
    const Entity dead = Unit(m_Enemy, {1, 0, 0});
    // Both this unit and the destroyed one stand 1 away, nearer than the two living ones at 5, so
    // failing to skip either would change the chosen target.
    m_World.GetComponentRW<DataUnit>(dead).unitState = TestTroopLogic::Dead;
    const Entity gone = Unit(m_Enemy, {1, 0, 0});
    const Entity first = Unit(m_Enemy, {0, 0, 5});
    const Entity second = Unit(m_Enemy, {5, 0, 0});
    m_World.DestroyEntity(gone); // still listed
    m_World.Update(0.1f);
    EXPECT_EQ(Target(seeker), first);

    for (const Entity e : {first, second}) {
        m_World.GetComponentRW<DataUnit>(e).unitState = TestTroopLogic::Dead;
    }
    // The first update moved the seeker toward its target. A fresh position away from the origin
    // makes it visible that a unit without a target stays where it is.
    m_World.SetComponent(seeker, At({3, 0, 3}));
    m_World.Update(0.1f);
    EXPECT_EQ(Target(seeker), Entity::Null());
    EXPECT_EQ(AnimRequest(seeker), m_Idle);
    EXPECT_EQ(Transform(seeker).Position, Vector3(3, 0, 3));

    // Clears the idle request of the previous update, so that the one checked below must come from
    // the update without a battle target.
    m_World.SetComponent(seeker, DataUnitNextAnimState{});
    m_World.GetComponentRW<DataTroopState>(m_Self).battleTargetTroop = Entity::Null();
    m_World.Update(0.1f);
    EXPECT_EQ(Target(seeker), Entity::Null());
    EXPECT_EQ(AnimRequest(seeker), m_Idle);
}

TEST_F(SearchMove, ClosesInFacingTheTargetAndAimsOnceInReachAndFacing) {
    // Reach: attackRadius 0.5 plus the target's body 0.5.
    const Entity seeker = Seeker({0, 0, 0}, 2);
    const Entity target = Unit(m_Enemy, {0, 0, 3});
    // Turned halfway between +x and +z, so that the 45 degrees to the target are used up exactly
    // by the first update.
    m_World.SetComponent(seeker, LocalTransform{{0, 0, 0}, 1, Facing({1, 0, 1})}); // 45 degrees off
    // Speed 2 for 0.5 s is a step of 1, which leaves a gap of 2 and the unit still out of reach.
    m_World.Update(0.5f);
    EXPECT_EQ(Target(seeker), target);
    EXPECT_EQ(AnimRequest(seeker), m_Walk);
    EXPECT_NEAR(glm::distance(Transform(seeker).Position, Vector3(0, 0, 1)), 0, 1e-5f);
    // 90 degrees a second for half a second.
    EXPECT_NEAR(DegreesBetween(Transform(seeker).Rotation, Facing({0, 0, 1})), 0, 0.1f);

    // The step stops at the target's centre rather than beyond it; the gap was 2 - 1 = 1 before.
    m_World.Update(5.0f);
    EXPECT_NEAR(glm::distance(Transform(seeker).Position, Vector3(0, 0, 3)), 0, 1e-5f);

    // In reach, 10 degrees off: it turns on the spot, then, facing, asks to aim and stands.
    m_World.SetComponent(seeker, LocalTransform{{0, 0, 2}, 1, Engine::Math::AngleAxis(10, Engine::Math::Up)});
    // At 90 degrees a second, 0.05 s turns the unit by 4.5 degrees, so 5.5 of the 10 remain. The
    // gap of 1 equals the reach, which is why the position must not change.
    m_World.Update(0.05f);
    EXPECT_EQ(Transform(seeker).Position, Vector3(0, 0, 2));
    EXPECT_NEAR(DegreesBetween(Transform(seeker).Rotation, Facing({0, 0, 1})), 5.5f, 1e-2f);
    EXPECT_NE(m_World.GetComponent<DataUnitNextState>(seeker).nextState, TestTroopLogic::Aim);
    // Another 4.5 degrees would leave about 1 degree. The next update no longer turns the unit, so
    // the remaining error has to count as facing.
    m_World.Update(0.05f);
    m_World.SetComponent(seeker, DataUnitNextAnimState{});
    // A copy is needed here: Transform returns a reference to the live component, which would be
    // compared with itself after the update.
    const LocalTransform before = Transform(seeker);
    m_World.Update(0.05f);
    EXPECT_EQ(m_World.GetComponent<DataUnitNextState>(seeker).nextState, TestTroopLogic::Aim);
    EXPECT_EQ(AnimRequest(seeker), -1); // the idle request of a unit in reach is not stored when it aims
    EXPECT_EQ(Transform(seeker).Position, before.Position);
    EXPECT_EQ(Transform(seeker).Rotation, before.Rotation);
}

TEST_F(SearchMove, WaitsWhileTheEnemyMarchesAndAsksItsAnimatorFirst) {
    const Entity seeker = Seeker({0, 0, 0});
    // A unit with this component gets its state request here and not in DataUnitNextAnimState. It
    // starts at walk so that the change to idle can be seen, and its offset of 0.5 must survive
    // because just the state id is replaced.
    m_World.AddComponent(seeker, DataAnimatorNextState{m_Walk, 0.5f});
    // Preset to 77 so that any write to the unit's own request would show.
    m_World.SetComponent(seeker, DataUnitNextAnimState{77, 0, 0});
    Unit(m_Enemy, {0, 0, 10});
    // Having DataTroopMove is what marks the enemy troop as marching. The seeker then stands idle
    // although an enemy unit is listed 10 away.
    m_World.AddComponent(m_Enemy, DataTroopMove{});
    m_World.Update(0.5f);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(seeker).stateId, m_Idle);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(seeker).startOffset, 0.5f);
    EXPECT_EQ(AnimRequest(seeker), 77);
    EXPECT_EQ(Transform(seeker).Position, Vector3(0));

    m_World.RemoveComponent<DataTroopMove>(m_Enemy);
    // With the march over, speed 1 for 0.5 s brings the seeker to z = 0.5.
    m_World.Update(0.5f);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(seeker).stateId, m_Walk);
    EXPECT_EQ(AnimRequest(seeker), 77);
    EXPECT_NEAR(Transform(seeker).Position.z, 0.5f, 1e-5f);
}

TEST_F(SearchMove, SideStepsOnlyRoundOwnUnitsThatAim) {
    // The seeker walks +z toward the enemy; an own unit overlaps it from ahead.
    m_World.SetComponent(m_Enemy, At({0, 0, 20}));
    Unit(m_Enemy, {0, 0, 10});
    const Entity seeker = Seeker({1, 0, 0}, 1, false);
    // At a distance of 0.6 the two units overlap. The unit is not aiming yet, so the expected step
    // is the plain one of length 0.5 toward the target.
    const Entity ahead = Unit(m_Self, {1, 0, 0.6f});
    m_World.Update(0.5f);
    // Not aiming: the push opposes the step, but no side-step.
    EXPECT_NEAR(glm::distance(Transform(seeker).Position, Vector3(1, 0, 0) + 0.5f * glm::normalize(Vector3(-1, 0, 10))),
                0, 1e-5f);

    // Undoes the first step, so that both halves of the test start from the same geometry and
    // differ just in the state of the unit ahead.
    m_World.SetComponent(seeker, At({1, 0, 0}));
    m_World.GetComponentRW<DataUnit>(ahead).unitState = TestTroopLogic::Aim;
    m_World.Update(0.5f);
    // side = (0 - 0) * 0 - (1 - 0) * 20 < 0: m turns to (m.z, m.y, -m.x), and it still faces the target.
    const Vector3 m = 0.5f * glm::normalize(Vector3(-1, 0, 10));
    // With m about (-0.050, 0, 0.498) the side-step is about (0.498, 0, 0.050): the same length at
    // a right angle, ending near (1.498, 0, 0.050).
    EXPECT_NEAR(glm::distance(Transform(seeker).Position, Vector3(1, 0, 0) + Vector3(m.z, 0, -m.x)), 0, 1e-5f);
    // The expected facing is the direction from the position before the side-step, not from where
    // the unit ends up.
    EXPECT_NEAR(DegreesBetween(Transform(seeker).Rotation, Facing({-1, 0, 10})), 0, 0.1f);
}

TEST_F(SearchMove, LeavesAUnitAloneWhoseTroopIsGone) {
    const Entity seeker = Seeker({0, 0, 0});
    Unit(m_Enemy, {0, 0, 5});
    // The unit outlives its troop here, so the system meets a troop reference that no longer
    // resolves and must skip the unit instead of reading through it.
    m_World.DestroyEntity(m_Self);
    m_World.Update(0.5f);
    EXPECT_EQ(Transform(seeker).Position, Vector3(0));
    EXPECT_EQ(Target(seeker), Entity::Null());
}

// Formation move.

class FormationMove : public Testing::TroopWorld {
protected:
    FormationMove() {
        m_World.CreateSystem<SystemUnitMove>();
        m_Troop = Troop({10, 0, 10});
    }
    // The slot is an offset in the troop's own frame: the troop's rotation and position, and the
    // mirror flip if set, turn it into a world position.
    Entity Follower(Vector3 position, Vector3 slot, float speed = 1, bool avoid = false) {
        const Entity unit = Unit(m_Troop, position, slot);
        m_World.AddComponent(unit, DataUnitMove{speed, false, avoid});
        return unit;
    }
    const LocalTransform& Transform(Entity e) { return m_World.GetComponent<LocalTransform>(e); }
    Entity m_Troop;
};

TEST_F(FormationMove, PutsFarUnitsOnTheirMirroredSlotAndTurnsThoseOnIt) {
    const Quaternion turned = Engine::Math::AngleAxis(90, Engine::Math::Up);
    m_World.SetComponent(m_Troop, LocalTransform{{10, 0, 10}, 1, turned});
    m_World.GetComponentRW<DataTroopState>(m_Troop).formationMirrorFlip = true;
    const Entity far = Follower({0, 0, 0}, {2, 0, 1});
    // The unit is about 16.3 from its slot, well past a threshold of 3, so it is put there in one
    // update and takes the troop's rotation at once.
    m_World.GetComponentRW<DataUnitModel>(far).disThreshold = 3;
    // (-2, 0, 1) turned by 90 degrees about up is (1, 0, 2).
    const Vector3 slot{11, 0, 12};
    // Half a thousandth off the slot counts as being on it: the position snaps to the slot
    // exactly, while the rotation still turns at the limited rate, 9 of 90 degrees in 0.1 s.
    const Entity near = Follower(slot + Vector3(0.0005f, 0, 0), {2, 0, 1});
    m_World.Update(0.1f);
    EXPECT_NEAR(glm::distance(Transform(far).Position, slot), 0, 1e-5f);
    EXPECT_EQ(Transform(far).Rotation, turned);
    EXPECT_EQ(Transform(near).Position, Transform(far).Position);
    EXPECT_NEAR(DegreesBetween(Transform(near).Rotation, turned), 81, 1e-2f); // 90 a second, from the identity
}

TEST_F(FormationMove, FollowsAtSpeedsDerivedFromTheMarch) {
    // While the troop marches, the speed comes from the march and the gap, not from the follower's
    // own 0.7. At march speed 2 a gap of 0.9 gives 2.2 and a gap of 1.5 gives twice that, 4.4.
    // Once the troop stands, the own speed applies whatever the gap.
    const struct {
        bool marching;
        float marchSpeed, distance, expected;
    } cases[] = {
        {true, 0.2f, 0.5f, 0.4f},
        {true, 2, 0.9f, 2.2f},
        {true, 2, 1.5f, 4.4f},
        {false, 2, 1.5f, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marchSpeed);
        // The troop is shared by all cases, so a later march speed has to replace the earlier one,
        // and the standing case has to take the component off again.
        if (c.marching) {
            m_World.AddComponent(m_Troop, DataTroopMove{0, c.marchSpeed, 0, 0, false});
        } else if (m_World.HasComponent<DataTroopMove>(m_Troop)) {
            m_World.RemoveComponent<DataTroopMove>(m_Troop);
        }
        const Entity unit = Follower({10, 0, 10 - c.distance}, {}, 0.7f);
        m_World.Update(0.1f);
        // For the third case the unit starts at z = 8.5 and moves 0.1 * 4.4 = 0.44, ending at
        // 8.94.
        EXPECT_NEAR(Transform(unit).Position.z, 10 - c.distance + std::min(c.distance, 0.1f * c.expected), 1e-5f);
        // The derived speed is written back into the component, so it replaces the value the unit
        // was created with.
        EXPECT_NEAR(m_World.GetComponent<DataUnitMove>(unit).moveSpeed, c.expected, 1e-5f);
        m_World.DestroyEntity(unit);
    }
    // A step never passes the slot.
    const Entity close = Follower({10, 0, 9.95f}, {}, 2);
    // The last case left the troop standing, so the own speed of 2 applies: a step of 0.2 against
    // a gap of 0.05, which must end on the slot exactly.
    m_World.Update(0.1f);
    EXPECT_EQ(Transform(close).Position, Vector3(10, 0, 10));
}

TEST_F(FormationMove, AvoidanceDecidesByTheFirstObstacleThatConcernsTheUnit) {
    using O = SystemUnitMove::Obstacle;
    // An obstacle is a centre and a radius. Result says whether to steer along avoid, and stop
    // says whether to stand still. In the case deep inside, avoid is the sum of (0, 0, -1),
    // straight away from the centre, and (0.447, 0, 0.894), a unit vector at a right angle to the
    // line from centre to slot. That sum is (0.447, 0, -0.106), so avoid need not have unit
    // length.
    const struct {
        const char* name;
        Vector3 position, target;
        std::vector<O> obstacles;
        bool result, stop;
        Vector3 avoid;
    } cases[] = {
        {"clear", {0, 0, 0}, {0, 0, 10}, {{{10, 0, 0}, 1}}, false, false, {0, 0, 0}},
        // r² + R² = 9 + 4 = 13 against a squared distance of 12.25: the sum of squares, not (r + R)².
        {"heading away, and the next one unseen",
         {0, 0, 0},
         {0, 0, -10},
         {{{0, 0, 3.5f}, 2}, {{0, 0, -1}, 5}},
         false,
         false,
         {0, 0, 0}},
        {"round it on the slot's side", {0, 0, 0}, {1, 0, 10}, {{{0, 0, 3}, 2}}, true, false, {1, 0, 0}},
        {"round it on the other side", {0, 0, 0}, {-1, 0, 10}, {{{0, 0, 3}, 2}}, true, false, {-1, 0, 0}},
        {"stop at the edge of one covering the slot",
         {0, 0, 0},
         {0, 0, 3.5f},
         {{{0, 0, 3}, 2}},
         false,
         true,
         {0, 0, 0}},
        {"deep inside it",
         {0, 0, 0},
         {1, 0, 0},
         {{{0, 0, 0.5f}, 2}},
         true,
         false,
         {0.5f / std::sqrt(1.25f), 0, -1 + 1 / std::sqrt(1.25f)}},
        {"on an obstacle's centre it looks further",
         {0, 0, 0},
         {1, 0, 10},
         {{{0, 0, 0}, 2}, {{0, 0, 3}, 2}},
         true,
         false,
         {1, 0, 0}},
        {"a slot on the centre", {0, 0, 0.5f}, {0, 0, 0}, {{{0, 0, 0}, 2}}, true, false, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values most cases do not expect, which proves that the call
        // writes them even when it returns false.
        Vector3 avoid{9};
        bool stop = true;
        EXPECT_EQ(SystemUnitMove::CalAvoidVelocity(c.position, c.target, 3, c.obstacles, nullptr, avoid, stop),
                  c.result);
        EXPECT_EQ(stop, c.stop);
        EXPECT_NEAR(glm::distance(avoid, c.avoid), 0, 1e-5f);
    }
    // The troop's own centre comes last.
    const O first{{0, 0, 3}, 2}, centre{{0, 0, 1}, 4};
    Vector3 avoid;
    bool stop = false;
    const O away{{0, 0, 3}, 2};
    EXPECT_FALSE(
        SystemUnitMove::CalAvoidVelocity({0, 0, 0}, {1, 0, -10}, 3, std::span(&away, 1), &centre, avoid, stop));
    // The listed obstacle counts because 9 + 4 = 13 exceeds the squared distance 9. The slot lies
    // on its +x side, so the unit goes round it along +x.
    EXPECT_TRUE(SystemUnitMove::CalAvoidVelocity({0, 0, 0}, {1, 0, 10}, 3, std::span(&first, 1), &centre, avoid, stop));
    EXPECT_NEAR(glm::distance(avoid, Vector3(1, 0, 0)), 0, 1e-5f);
    // With an empty list the centre is judged alone: 9 + 16 = 25 against a squared distance of 1.
    EXPECT_TRUE(SystemUnitMove::CalAvoidVelocity({0, 0, 0}, {1, 0, 10}, 3, {}, &centre, avoid, stop));
    EXPECT_NEAR(glm::distance(avoid, Vector3(1, 0, 0)), 0, 1e-5f);
}

TEST_F(FormationMove, AvoidingUnitsStopOrSteerAndAskForTheirAnimation) {
    // Far from the troop's centre so that only the game's obstacle counts.
    m_World.SetComponent(m_Troop, At({0, 0, 100}));
    m_Logic.obstacles = {{{0, 0, 3}, 2}};
    // Relative to the troop at z = 100 the two slots become (1, 0, 10) and (0, 0, 3.5), the
    // geometry of the table's cases for going round and for stopping.
    const Entity steering = Follower({0, 0, 0}, {1, 0, -90}, 1, true);
    const Entity stopping = Follower({0, 0, 0}, {0, 0, -96.5f}, 1, true);
    for (const Entity e : {steering, stopping}) {
        // The slots are about 10 and 3.5 away. The raised threshold makes the units walk there
        // instead of being placed on them.
        m_World.GetComponentRW<DataUnitModel>(e).disThreshold = 50;
    }
    // Gives one unit an animator, so that the checks below cover both places a request can go.
    m_World.AddComponent(stopping, DataAnimatorNextState{});
    m_World.Update(0.5f);
    // Round the obstacle on the left, by the unnormalised avoidance vector times the step.
    EXPECT_NEAR(glm::distance(Transform(steering).Position, Vector3(0.5f, 0, 0)), 0, 1e-5f);
    EXPECT_EQ(m_World.GetComponent<DataUnitNextAnimState>(steering).nextAnimStateId, G::GetAnimStateId("walk"));
    EXPECT_EQ(Transform(stopping).Position, Vector3(0));
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(stopping).stateId, G::GetAnimStateId("idle"));
    EXPECT_EQ(m_World.GetComponent<DataUnitNextAnimState>(stopping).nextAnimStateId, -1);
}

TEST_F(FormationMove, LeavesAUnitAloneWhoseTroopIsGone) {
    const Entity unit = Follower({0, 0, 0}, {1, 0, 0});
    m_World.DestroyEntity(m_Troop);
    m_World.Update(0.1f);
    EXPECT_EQ(Transform(unit).Position, Vector3(0));
    // The stored speed must stay as given too, since deriving one needs the troop.
    EXPECT_EQ(m_World.GetComponent<DataUnitMove>(unit).moveSpeed, 1);
}

TEST_F(FormationMove, AUnitOnItsTroopsCentreStaysFinite) {
    // The troop's own centre is an obstacle: a unit standing on it, heading for a slot on it.
    const Entity onCentre = Follower({10, 0, 10}, {0, 0, 0.5f}, 1, true);
    const Entity slotOnCentre = Follower({10, 0, 10.5f}, {0, 0, 0}, 1, true);
    // A NaN in a transform would persist through later updates, so checking once after twenty
    // steps is enough to catch one produced on the way. Normalising the zero vector between a unit
    // and the centre is the typical source.
    for (int i = 0; i < 20; ++i) {
        m_World.Update(0.1f);
    }
    for (const Entity e : {onCentre, slotOnCentre}) {
        const LocalTransform& t = Transform(e);
        EXPECT_TRUE(std::isfinite(t.Position.x) && std::isfinite(t.Position.z) && std::isfinite(t.Rotation.w));
    }
}

} // namespace
