/*
 * Checks the troop systems one at a time, each in a small world with hand-made entities. A test
 * creates the system it is about, sets up entities that differ in one respect, runs the world's
 * update with a chosen time step and compares the components afterwards. Clock, viewport, level of
 * detail and obstacles come from a test logic that is registered with the static TroopLogic, so
 * changing its fields between updates changes what the systems see. Many entities start with
 * values the system would not produce, which shows whether it wrote to them or passed them over.
 */
#include "world/troops/TroopSystems.h"
#include "base/Exception.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "support/engine/EngineTest.h"
#include "world/troops/Fixtures.h"

#include <cmath>

namespace {

using namespace TroopCore;
using namespace TroopCore::ComponentData;
using namespace TroopCore::System;
using namespace Engine::Entities;
using EcsVertexAnimation::DataActive;
using EcsVertexAnimation::DataAnimatorNextState;
using EcsVertexAnimation::DataParameterInfoElement;
using Engine::Vector3;
using Testing::TestTroopLogic;

class Troops : public Testing::TroopWorld {};

TEST_F(Troops, LogicNeedsARegisteredImplementationExceptForObstacles) {
    // Taken away here to show the unregistered case; the test puts it back below before it goes
    // on.
    TroopLogic::RegisterImp(nullptr);
    EXPECT_THROW((void)TroopLogic::Time(), Base::InvalidOperationException);
    EXPECT_THROW((void)TroopLogic::AnimStateIdle(), Base::InvalidOperationException);
    std::vector<Obstacle> obstacles{{{1, 0, 1}, 2}};
    // Without an implementation this call does not throw and leaves the caller's list as it was.
    TroopLogic::GetEntityObstacles(obstacles);
    EXPECT_EQ(obstacles.size(), 1u);

    TroopLogic::RegisterImp(&m_Logic);
    m_Logic.time = 42;
    m_Logic.obstacles = {{{5, 0, 5}, 1}};
    EXPECT_EQ(TroopLogic::Time(), 42);
    // Obstacles are appended: the caller's own entry stays at index 0 and the new one follows it.
    TroopLogic::GetEntityObstacles(obstacles);
    ASSERT_EQ(obstacles.size(), 2u);
    EXPECT_EQ(obstacles[1].position, Vector3(5, 0, 5));

    // Both outputs start at 9 so that the zeros expected below must have been written by the call.
    Vector3 v{9};
    float dist = 9;
    const DataUnitModel source{0.5f, 1.5f, 0}, target{0.25f, 0, 0};
    // The result is the distance less the source's attack radius and the target's body radius: 0 -
    // 1.5 - 0.25 = -1.75. The source's own body of 0.5 does not count.
    EXPECT_FLOAT_EQ(TroopLogic::CalcBattleUnitDistance({1, 0, 1}, {1, 0, 1}, source, target, v, dist), -1.75f);
    EXPECT_EQ(v, Vector3(0));
    EXPECT_EQ(dist, 0);
    // The vector runs from source to target and is not normalised; its length is 5, and 5 - 1.75 =
    // 3.25.
    EXPECT_FLOAT_EQ(TroopLogic::CalcBattleUnitDistance({0, 0, 0}, {3, 0, 4}, source, target, v, dist), 3.25f);
    EXPECT_EQ(v, Vector3(3, 0, 4));
}

TEST_F(Troops, AnimUtilsWriteOnlyWhatTheEntityHas) {
    const Entity bare = m_World.CreateEntity<DataUnit>();
    const Entity animated = m_World.CreateEntity<DataAnimatorNextState, Buffer<DataParameterInfoElement>>();
    m_World.SetComponent(animated, DataAnimatorNextState{4, 0.25f});
    auto& parameters = m_World.GetBuffer<DataParameterInfoElement>(animated);
    // Id 7 appears twice, around an entry with id 3, to show that a write reaches each match and
    // not just the first.
    parameters = {{{7, 1, 0.5f, 1, true}, {3, 0, 0, 2, false}, {7, 2, 0, 3, false}}};

    const auto states = ComponentLookup<DataAnimatorNextState>::ForWrite(m_World);
    const auto buffers = ComponentLookup<Buffer<DataParameterInfoElement>>::ForWrite(m_World);
    EXPECT_FALSE(EcsAnimUtils::ChangeAnimationState(states, bare, 9));
    EXPECT_FALSE(EcsAnimUtils::AdjustAnimatorIntVal(buffers, bare, 7, 9));
    EXPECT_TRUE(EcsAnimUtils::ChangeAnimationState(states, animated, 9));
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(animated).stateId, 9);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(animated).startOffset, 0.25f);

    EXPECT_TRUE(EcsAnimUtils::AdjustAnimatorIntVal(buffers, animated, 7, 11));
    // No parameter has id 99, yet the answer is true: it tells that the entity has a parameter
    // buffer, not that a value was changed.
    EXPECT_TRUE(EcsAnimUtils::AdjustAnimatorIntVal(buffers, animated, 99, 12));
    const auto& after = m_World.GetBuffer<DataParameterInfoElement>(animated);
    EXPECT_EQ(after[0].defaultInt, 11);
    // The entry's float and bool stay as they were; an int write touches nothing else in it.
    EXPECT_EQ(after[0].defaultFloat, 0.5f);
    EXPECT_TRUE(after[0].defaultBool);
    EXPECT_EQ(after[1].defaultInt, 2);
    EXPECT_EQ(after[2].defaultInt, 11);
}

TEST_F(Troops, VisibilityHidesTroopsOutsideTheClosedViewportOrAtTheCullingLevel) {
    m_World.CreateSystem<SystemTroopState>();
    m_Logic.viewport = {10, 20, 30, 40}; // x 10..40, z 20..60
    const struct {
        Vector3 position;
        bool hidden;
    } cases[] = {
        {{25, 0, 40}, false},    {{10, 0, 20}, false},   {{40, 0, 60}, false},    {{40, 0, 30}, false},
        {{40.01f, 0, 30}, true}, {{9.99f, 0, 30}, true}, {{25, 0, 60.01f}, true}, {{25, 1000, 40}, false},
    };
    std::vector<Entity> troops;
    for (const auto& c : cases) {
        troops.push_back(Troop(c.position));
        // Set to true for all, so the checks can tell that the system writes its answer to
        // tarIsCull and leaves isCull alone.
        m_World.GetComponentRW<DataTroopState>(troops.back()).isCull = true;
    }
    m_World.Update(0.1f);
    for (size_t i = 0; i < troops.size(); ++i) {
        EXPECT_EQ(m_World.GetComponent<DataTroopState>(troops[i]).tarIsCull, cases[i].hidden) << i;
        EXPECT_TRUE(m_World.GetComponent<DataTroopState>(troops[i]).isCull);
    }
    // At the culling level every troop is hidden, wherever it stands.
    m_Logic.lod = m_Logic.cullLod;
    m_World.Update(0.1f);
    for (const Entity troop : troops) {
        EXPECT_TRUE(m_World.GetComponent<DataTroopState>(troop).tarIsCull);
    }
    // The corner (1, 1) is the rectangle's nearest point to the circle's centre (2, 2), about
    // 1.414 away: a radius of 1.5 reaches it and 1.4 does not.
    EXPECT_TRUE(SystemTroopState::IsRectCircleIntersected(0, 0, 1, 1, 2, 2, 1.5f));
    EXPECT_FALSE(SystemTroopState::IsRectCircleIntersected(0, 0, 1, 1, 2, 2, 1.4f));
}

TEST_F(Troops, AimCountsTheCooldownInReachAndSendsOthersToSearch) {
    m_World.CreateSystem<SystemUnitAim>();
    const Entity troop = Troop({0, 0, 0});
    // The target belongs to the same troop as the units aiming at it; the aim system goes by the
    // target it is given and not by sides.
    const Entity enemy = Unit(troop, {0, 0, 0});
    const auto unit = [&](Vector3 position, Entity target, bool autoAttack, float cooldown) {
        const Entity u = Unit(troop, position);
        m_World.SetComponent(u, DataUnitBattleTarget{target});
        m_World.SetComponent(u, DataUnitAim{autoAttack, cooldown});
        // Each unit starts with Aim as its request, so an untouched unit can be told from one sent
        // to Search or Attack.
        m_World.SetComponent(u, DataUnitNextState{TestTroopLogic::Aim});
        return u;
    };
    // Reach is attackRadius 0.5 plus the target's body 0.5.
    const Entity noTarget = unit({5, 0, 0}, Entity::Null(), false, 1);
    // With a reach of 1.0 this unit at 1.01 is too far, while the next one at 1.0009 still counts
    // as in reach: the comparison allows a small tolerance.
    const Entity far = unit({1.01f, 0, 0}, enemy, true, 1);
    const Entity atEdge = unit({1.0009f, 0, 0}, enemy, true, 0.25f);
    const Entity waiting = unit({0.5f, 0, 0}, enemy, true, 1);
    // Without auto attack the cooldown stands still even in reach, so 0.1 survives an update of
    // 0.25.
    const Entity manual = unit({0.5f, 0, 0}, enemy, false, 0.1f);
    const Entity inactive = unit({5, 0, 0}, Entity::Null(), true, 1);
    // It has no target and would be sent to Search if it were active; the system skips units whose
    // DataActive is disabled.
    m_World.SetComponentEnabled<DataActive>(inactive, false);
    const Entity lostModel = unit({0.5f, 0, 0}, Unit(troop, {0, 0, 0}), true, 0.1f);
    // The target still exists but has no model to take a body radius from. Such a unit is left as
    // it is, neither counted down nor sent to search.
    m_World.RemoveComponent<DataUnitModel>(m_World.GetComponent<DataUnitBattleTarget>(lostModel).target);

    m_World.Update(0.25f);
    const auto state = [&](Entity e) { return m_World.GetComponent<DataUnitNextState>(e).nextState; };
    const auto cooldown = [&](Entity e) { return m_World.GetComponent<DataUnitAim>(e).attackCdRemain; };
    EXPECT_EQ(state(noTarget), TestTroopLogic::Search);
    EXPECT_EQ(state(far), TestTroopLogic::Search);
    EXPECT_EQ(cooldown(far), 1);
    // A cooldown that reaches exactly 0 asks for the attack in the same update.
    EXPECT_EQ(cooldown(atEdge), 0);
    EXPECT_EQ(state(atEdge), TestTroopLogic::Attack);
    EXPECT_EQ(cooldown(waiting), 0.75f);
    EXPECT_EQ(state(waiting), TestTroopLogic::Aim);
    EXPECT_EQ(cooldown(manual), 0.1f);
    EXPECT_EQ(state(manual), TestTroopLogic::Aim);
    EXPECT_EQ(state(inactive), TestTroopLogic::Aim);
    EXPECT_EQ(cooldown(lostModel), 0.1f);
    EXPECT_EQ(state(lostModel), TestTroopLogic::Aim);

    // Past zero the cooldown keeps falling and the request repeats until the game sets a new one.
    m_World.Update(0.25f);
    EXPECT_EQ(cooldown(atEdge), -0.25f);
    EXPECT_EQ(state(atEdge), TestTroopLogic::Attack);
}

TEST_F(Troops, RotateYTurnsAboutTheUpAxisAtItsSpeed) {
    m_World.CreateSystem<SystemRotateY>();
    m_World.Update(0.1f); // nothing to turn
    const Entity upright = m_World.CreateEntity<LocalTransform, DataRotate>();
    m_World.SetComponent(upright, LocalTransform{{1, 2, 3}, 2, Engine::Math::AngleAxis(30, Engine::Math::Up)});
    // The speed is in radians a second. Four updates of 0.25 s turn it by 1 radian, about 57.3
    // degrees, on top of the 30 it starts with.
    m_World.SetComponent(upright, DataRotate{1});
    const Entity tilted = m_World.CreateEntity<LocalTransform, DataRotate>();
    const Engine::Quaternion tilt = Engine::Math::FromEuler({20, 0, 10});
    m_World.SetComponent(tilted, LocalTransform{{0, 0, 0}, 1, tilt});
    m_World.SetComponent(tilted, DataRotate{-0.5f});
    for (int i = 0; i < 4; ++i) {
        m_World.Update(0.25f);
    }
    const LocalTransform& turned = m_World.GetComponent<LocalTransform>(upright);
    const Engine::Quaternion expected = Engine::Math::AngleAxis(30 + Engine::Math::RadToDeg, Engine::Math::Up);
    // A quaternion and its negative are the same rotation, so the dot product is compared without
    // its sign.
    EXPECT_NEAR(std::abs(glm::dot(turned.Rotation, expected)), 1, 1e-5f);
    EXPECT_EQ(turned.Position, Vector3(1, 2, 3));
    EXPECT_EQ(turned.Scale, 2);
    // A tilted entity keeps its tilt and turns about the world's up axis.
    const Engine::Quaternion expectedTilted =
        Engine::Math::AngleAxis(-0.5f * Engine::Math::RadToDeg, Engine::Math::Up) * tilt;
    EXPECT_NEAR(std::abs(glm::dot(m_World.GetComponent<LocalTransform>(tilted).Rotation, expectedTilted)), 1, 1e-5f);
}

// Works like the other fixture but on top of EngineTest, as its tests need scene objects; it
// registers its own logic and takes it away before that member is destroyed.
class TroopObjects : public Testing::EngineTest, Testing::ProgramTypes {
protected:
    TroopObjects() { TroopLogic::RegisterImp(&m_Logic); }
    ~TroopObjects() override { TroopLogic::RegisterImp(nullptr); }
    TestTroopLogic m_Logic;
    World m_World;
};

TEST_F(TroopObjects, PairedSceneObjectsFollowTheirEntitiesAndRemovalKeepsThePairsConsistent) {
    auto& sync = m_World.CreateSystem<SystemTroopPosSync>();
    std::vector<Entity> troops;
    std::vector<Engine::Ref<Engine::SceneObject>> objects;
    for (int i = 0; i < 3; ++i) {
        troops.push_back(m_World.CreateEntity<LocalTransform, DataTroopState>());
        // Each entity gets its own position and scale, (1, 0, 1) and 2 for the second, so a copy
        // to the wrong object would show.
        m_World.SetComponent(
            troops.back(),
            LocalTransform{{float(i), 0, 1}, float(i + 1), Engine::Math::AngleAxis(90, Engine::Math::Up)});
        objects.push_back(Engine::SceneObject::Create("Flag"));
        sync.AddTransform(objects.back()->GetTransform(), troops.back());
    }
    // An entity can be paired once; a second attempt throws and leaves the count at 3.
    EXPECT_THROW(sync.AddTransform(objects[0]->GetTransform(), troops[0]), Base::ArgumentException);
    EXPECT_EQ(sync.Count(), 3);

    // A parent moves its object: the copy is local.
    const auto parent = Engine::SceneObject::Create("Parent");
    parent->GetTransform()->SetPosition({100, 0, 0});
    objects[1]->GetTransform()->SetParent(parent->GetTransform().Get(), false);
    m_World.Update(0.1f);
    // The entity's position lands in the local position, so with the parent at x = 100 the object
    // ends up at 101 in the world.
    EXPECT_EQ(objects[1]->GetTransform()->LocalPosition(), Vector3(1, 0, 1));
    EXPECT_NEAR(objects[1]->GetTransform()->Position().x, 101, 1e-4f);
    EXPECT_EQ(objects[1]->GetTransform()->LocalScale(), Vector3(2));
    EXPECT_NEAR(
        std::abs(glm::dot(objects[2]->GetTransform()->LocalRotation(), Engine::Math::AngleAxis(90, Engine::Math::Up))),
        1, 1e-6f);

    // Removing an entity that was never paired does nothing and does not throw.
    sync.RemoveTransform(m_World.CreateEntity<LocalTransform>());
    EXPECT_EQ(sync.Count(), 3);
    sync.RemoveTransform(troops[0]);
    EXPECT_EQ(sync.Count(), 2);
    // The last pair moves into the gap: removing index 0 from 0, 1, 2 leaves 2, 1. An index is
    // therefore good only until the next removal.
    EXPECT_EQ(sync.IndexOf(troops[2]), 0);
    EXPECT_EQ(sync.IndexOf(troops[1]), 1);
    EXPECT_EQ(sync.IndexOf(troops[0]), -1);

    // An entity or object destroyed before its pair is removed is passed over; the others still follow.
    m_World.SetComponent(troops[1], LocalTransform{{7, 0, 7}, 1, {1, 0, 0, 0}});
    m_World.SetComponent(troops[2], LocalTransform{{8, 0, 8}, 1, {1, 0, 0, 0}});
    m_World.DestroyEntity(troops[1]);
    m_World.Update(0.1f);
    EXPECT_EQ(objects[2]->GetTransform()->LocalPosition(), Vector3(8, 0, 8));
    // Still the place from the first update: the 7 set just before its entity was destroyed never
    // reached the object.
    EXPECT_EQ(objects[1]->GetTransform()->LocalPosition(), Vector3(1, 0, 1));
    Engine::DestroyImmediate(objects[2].Get());
    m_World.SetComponent(troops[2], LocalTransform{{9, 0, 9}, 1, {1, 0, 0, 0}});
    (void)m_World.CreateEntity<LocalTransform, DataTroopState>(); // keeps the system running
    m_World.Update(0.1f);
    // Pairs can still be removed after their entity, as here, or their object, as in the next
    // line, is gone.
    sync.RemoveTransform(troops[1]);
    sync.RemoveTransform(troops[2]);
    EXPECT_EQ(sync.Count(), 0);
    EXPECT_EQ(sync.IndexOf(troops[2]), -1);
}

TEST_F(Troops, UnitScaleFollowsTheTroopAndItsFade) {
    m_World.CreateSystem<SystemUnitScaleUpdate>();
    const Entity troop = Troop({0, 0, 0});
    // The troop's scale is 2 and its fade 0.5; the table below expects 2 without a fade and 2 *
    // 0.5 = 1 during one.
    m_World.SetComponent(troop, DataTroopScale{2, 0.5f, 9, 0});
    const Entity shown = Unit(troop, {});
    const Entity hidden = Unit(troop, {});
    m_World.SetComponentEnabled<DataActive>(hidden, false);
    // Has no DataActive, so the system passes it over and its scale of 3 stays.
    const Entity bare = m_World.CreateEntity<LocalTransform, DataUnit>();
    m_World.SetComponent(bare, LocalTransform{{}, 3, {1, 0, 0, 0}});
    m_World.SetComponent(bare, DataUnit{0, 0, 0, troop, {}});
    const Entity unscaled = Troop({0, 0, 0});
    // A unit whose troop has no scale component keeps the scale it has, here 5.
    m_World.RemoveComponent<DataTroopScale>(unscaled);
    const Entity orphan = Unit(unscaled, {});
    m_World.GetComponentRW<LocalTransform>(orphan).Scale = 5;
    const auto scale = [&](Entity e) { return m_World.GetComponent<LocalTransform>(e).Scale; };

    const struct {
        int32_t fadeFrames;
        float shown, hidden;
    } cases[] = {{0, 2, 0}, {-3, 2, 0}, {1, 1, 1}, {7, 1, 1}};
    for (const auto& c : cases) {
        m_World.GetComponentRW<DataTroopScale>(troop).fadeFrameCount = c.fadeFrames;
        m_World.Update(0.1f);
        EXPECT_EQ(scale(shown), c.shown) << c.fadeFrames;
        EXPECT_EQ(scale(hidden), c.hidden) << c.fadeFrames;
        EXPECT_EQ(scale(bare), 3);
        EXPECT_EQ(scale(orphan), 5);
    }
}

// Path move.

class PathMove : public Testing::TroopWorld {
protected:
    PathMove() { m_World.CreateSystem<SystemTroopMove>(); }

    // The path's times count from `start`, in the clock's milliseconds: at clock 105 a troop is 5
    // into its path. Position -1, scale 3 and step -1 are marks that show what the system did not
    // write.
    Entity Marching(std::vector<DataTroopMovePathElement> path, int64_t start = 100) {
        const Entity troop = m_World.CreateEntity<LocalTransform, DataTroopMove, Buffer<DataTroopMovePathElement>>();
        m_World.SetComponent(troop, LocalTransform{{-1, -1, -1}, 3, {1, 0, 0, 0}});
        m_World.SetComponent(troop, DataTroopMove{start, 5, -1, 0, false});
        m_World.GetBuffer<DataTroopMovePathElement>(troop).assign(path.begin(), path.end());
        return troop;
    }
    // An unrotated troop looks along z, so this is the direction it faces.
    static Vector3 Facing(const LocalTransform& t) { return t.Rotation * Vector3(0, 0, 1); }
};

TEST_F(PathMove, FollowsTheTimetable) {
    // An L: 10 along x in 10, then 10 along z in 10.
    const std::vector<DataTroopMovePathElement> path{{{0, 0, 0}, 0}, {{10, 0, 0}, 10}, {{10, 0, 10}, 20}};
    // At 105 the troop is half way along the first segment: the 5 still to go along x plus 0.5 of
    // the next segment's direction give (5, 0, 0.5). The step changes only after the node's time,
    // so 110 is still step 1, and times outside the path are held at its ends.
    const struct {
        int64_t time;
        Vector3 position;
        int32_t step;
        bool end;
        Vector3 heading; // before normalising
    } cases[] = {
        {50, {0, 0, 0}, 1, false, {10, 0, 0}},    // before the start
        {105, {5, 0, 0}, 1, false, {5, 0, 0.5f}}, // blend of the long segment and the next unit vector
        {110, {10, 0, 0}, 1, false, {0, 0, 1}},   // on node 1, turned onto the next segment
        {115, {10, 0, 5}, 2, false, {0, 0, 1}},   {120, {10, 0, 10}, 2, true, {0, 0, 1}},
        {999, {10, 0, 10}, 2, true, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // A fresh troop for each row, so no row depends on the step or rotation left by the one
        // before.
        const Entity troop = Marching(path);
        m_Logic.time = c.time;
        m_World.Update(0.1f);
        const LocalTransform& t = m_World.GetComponent<LocalTransform>(troop);
        EXPECT_NEAR(glm::distance(t.Position, c.position), 0, 1e-5f);
        EXPECT_NEAR(glm::distance(Facing(t), glm::normalize(c.heading)), 0, 1e-5f);
        EXPECT_EQ(t.Scale, 3);
        EXPECT_EQ(m_World.GetComponent<DataTroopMove>(troop).curStep, c.step);
        EXPECT_EQ(m_World.GetComponent<DataTroopMove>(troop).isMoveEnd, c.end);
        m_World.DestroyEntity(troop);
    }
}

TEST_F(PathMove, ShortPathsAndZeroLengthSegmentsStayFinite) {
    m_Logic.time = 105;
    // A path without nodes leaves position and step untouched, while one with a single node puts
    // the troop there and ends the march at once.
    const Entity empty = Marching({});
    const Entity single = Marching({{{4, 0, 4}, 0}});
    // Two nodes reached at once, and a node on the same spot as the one before.
    const Entity instant = Marching({{{0, 0, 0}, 0}, {{8, 0, 0}, 0}, {{8, 0, 8}, 20}});
    const Entity standing = Marching({{{3, 0, 3}, 0}, {{3, 0, 3}, 10}});
    // Straight up there is no horizontal direction to face, so the rotation stays, as it does for
    // the troop standing still; the height still follows the timetable, 5 of 10.
    const Entity vertical = Marching({{{3, 0, 3}, 0}, {{3, 10, 3}, 10}});
    m_World.Update(0.1f);
    const auto& e = m_World.GetComponent<LocalTransform>(empty);
    EXPECT_EQ(e.Position, Vector3(-1));
    EXPECT_EQ(m_World.GetComponent<DataTroopMove>(empty).curStep, -1);
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(single).Position, Vector3(4, 0, 4));
    EXPECT_EQ(m_World.GetComponent<DataTroopMove>(single).curStep, 0);
    EXPECT_TRUE(m_World.GetComponent<DataTroopMove>(single).isMoveEnd);
    const LocalTransform& i = m_World.GetComponent<LocalTransform>(instant);
    // The first segment takes no time and is passed over; 5 of the 20 for the second give a
    // quarter of its length, z = 2.
    EXPECT_NEAR(glm::distance(i.Position, Vector3(8, 0, 2)), 0, 1e-5f);
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(standing).Position, Vector3(3, 0, 3));
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(standing).Rotation, Engine::Quaternion(1, 0, 0, 0));
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(vertical).Position, Vector3(3, 5, 3));
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(vertical).Rotation, Engine::Quaternion(1, 0, 0, 0));
    // Back to the very start, where two nodes share the time 0: the troop stands on the later one,
    // and no division by the segment's zero duration reaches its rotation.
    m_Logic.time = 100;
    m_World.Update(0.1f);
    const LocalTransform& atStart = m_World.GetComponent<LocalTransform>(instant);
    EXPECT_EQ(atStart.Position, Vector3(8, 0, 0));
    EXPECT_FALSE(std::isnan(atStart.Rotation.w));
}

} // namespace
