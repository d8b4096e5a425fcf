/*
 * Plays a whole encounter of two troops, the march in formation, the closing in and the attacks,
 * and draws it as one picture. Each Tick advances the clock and the world, then answers the units'
 * state requests as a game would. The test marks positions into a texture of the field after each
 * Tick; nothing clears it, so the marks add up to trails in which a later mark covers an earlier
 * one. Both troops must exist before the first Tick, which reads them. At the end the texture is
 * drawn through an overlay and its pixels are checked as well.
 */
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Rendering.h"
#include "platform/render/Texture.h"
#include "support/draw/DrawTest.h"
#include "world/troops/Fixtures.h"
#include "world/troops/TroopSystems.h"

#include <cmath>

namespace {

using namespace TroopCore;
using namespace TroopCore::ComponentData;
using namespace TroopCore::System;
using namespace Engine::Entities;
using EcsVertexAnimation::DataActive;
using EcsVertexAnimation::DataAnimatorNextState;
using Engine::Color32;
using Engine::Vector3;
using Testing::IsColor;
using Testing::TestTroopLogic;

// The field, top down: x from 0 to 100 and z from 0 to 50, four texels a unit, drawn two pixels a texel.
constexpr int TexelsPerUnit = 4, FieldWidth = 100, FieldDepth = 50, PixelsPerTexel = 2;
// No two of these colours are equal, so a single pixel tells what was drawn there last.
const Color32 Grass{200, 214, 170, 255}, Rock{90, 84, 80, 255}, BluePath{40, 60, 200, 255},
    BlueUnits{120, 150, 255, 255}, RedPath{190, 30, 30, 255}, RedUnits{255, 140, 120, 255}, Closing{250, 200, 40, 255},
    Attack{255, 255, 255, 255};

constexpr int UnitsPerTroop = 8;
// The ring's radius in units: a troop marching along z = 25 has its flanks on z = 19 and z = 31.
constexpr float Ring = 6;
// The centre lies on z = 31, the line of blue's left flank, and the rock spans z 29 to 33. The
// flank has to walk round it while the troop's own centre passes freely at z = 25.
const Obstacle Boulder{{20, 0, 31}, 2};

// Adds its batches when the request comes without a camera; a request for a camera gets nothing
// from it.
struct Overlay : Engine::DrawSource {
    Overlay() { SetDrawing(true); }
    void CollectBatches(const Engine::Camera* camera, std::vector<Engine::DrawBatch>& batches) override {
        if (!camera) {
            batches.insert(batches.end(), Batches.begin(), Batches.end());
        }
    }
    std::vector<Engine::DrawBatch> Batches;
};

class MarchPicture : public Testing::DrawTest, Testing::ProgramTypes {
protected:
    // The canvas is 100 * 4 * 2 = 800 by 50 * 4 * 2 = 400 pixels, the size of the field's texture
    // at two pixels a texel.
    MarchPicture()
        : DrawTest(FieldWidth * TexelsPerUnit * PixelsPerTexel, FieldDepth * TexelsPerUnit * PixelsPerTexel) {
        TroopLogic::RegisterImp(&m_Logic);
        m_Logic.obstacles = {Boulder};
        m_Logic.turnSpeed = 180;
        m_Logic.viewport = {0, 0, FieldWidth, FieldDepth};
        m_World.CreateSystem<SystemTroopMove>();
        m_World.CreateSystem<SystemUnitMove>();
        m_World.CreateSystem<SystemUnitSearchMove>();
        m_World.CreateSystem<SystemUnitAim>();
        m_World.CreateSystem<SystemTroopState>();
        m_World.CreateSystem<SystemUnitScaleUpdate>();
        m_Field =
            Engine::Texture::Create(FieldWidth * TexelsPerUnit, FieldDepth * TexelsPerUnit, Engine::PixelFormat::RGBA8);
        // Without blending between texels each one shows as a 2 by 2 block of its exact colour,
        // which the pixel checks at the end rely on.
        m_Field->SetFilter(Engine::TextureFilter::Point);
        for (int x = 0; x < m_Field->Width(); ++x) {
            for (int y = 0; y < m_Field->Height(); ++y) {
                // The texel's centre, so texel 0 stands for 0.125 units and the rock's edge is
                // sampled evenly on both sides.
                const Vector3 at{(float(x) + 0.5f) / TexelsPerUnit, 0, (float(y) + 0.5f) / TexelsPerUnit};
                m_Field->SetPixel(x, y, glm::distance(at, Boulder.position) < Boulder.radius ? Rock : Grass);
            }
        }
    }
    ~MarchPicture() override {
        // Jobs may still ask TroopLogic, which throws when no implementation is registered, so
        // they are finished before it is taken away.
        m_World.CompleteAllJobs();
        TroopLogic::RegisterImp(nullptr);
    }

    // A troop in a ring of units, marching a two-node path in `millis`.
    Entity Troop(Vector3 from, Vector3 to, int32_t millis) {
        const Entity troop = m_World.CreateEntity<LocalTransform, DataTroopState, DataTroopScale, DataTroopMove,
                                                  Buffer<DataTroopMovePathElement>, Buffer<DataTroopUnits>>();
        m_World.SetComponent(troop, LocalTransform{from, 1, Engine::Math::LookRotation(to - from)});
        // The speed agrees with the timetable below: blue's 36 units in 18000 ms give 36 * 1000 /
        // 18000 = 2 units a second, and red's 32 units in 16000 ms give 2 as well.
        m_World.SetComponent(troop, DataTroopMove{0, glm::distance(from, to) * 1000 / float(millis), 0, 1, false});
        m_World.GetBuffer<DataTroopMovePathElement>(troop) = {{{from, 0}, {to, millis}}};
        for (int i = 0; i < UnitsPerTroop; ++i) {
            const float angle = float(i) * 2 * Engine::Math::Pi / UnitsPerTroop;
            // Slots lie 45 degrees apart in the troop's own space, where z points ahead. Unit 0
            // leads at (0, 0, 6) and unit 6 is on the left at (-6, 0, 0), which for blue, facing
            // along x, comes out at z = 31.
            const Vector3 slot{Ring * std::sin(angle), 0, Ring * std::cos(angle)};
            const Entity unit = m_World.CreateEntity<LocalTransform, DataActive, DataUnit, DataUnitModel, DataUnitMove,
                                                     DataUnitNextAnimState, DataUnitNextState, DataUnitBattleTarget,
                                                     DataUnitAim, DataAnimatorNextState>();
            // The unit starts exactly on its slot, so the gap measured during the march begins at
            // 0.
            m_World.SetComponent(unit,
                                 LocalTransform{from + m_World.GetComponent<LocalTransform>(troop).Rotation * slot, 1,
                                                m_World.GetComponent<LocalTransform>(troop).Rotation});
            m_World.SetComponent(unit, DataUnit{i, 1, TestTroopLogic::Search, troop, slot});
            // A unit's reach is its own second value plus the first value of its target, here 1.0
            // + 0.5 = 1.5 between the two positions.
            m_World.SetComponent(unit, DataUnitModel{0.5f, 1.0f, 8});
            m_World.SetComponent(unit, DataUnitMove{2, false, true});
            m_World.SetComponent(unit, DataUnitAim{true, 1});
            m_World.GetBuffer<DataTroopUnits>(troop).push_back({unit});
        }
        return troop;
    }
    const Buffer<DataTroopUnits>& Units(Entity troop) { return m_World.GetBuffer<DataTroopUnits>(troop); }
    Vector3 Position(Entity e) { return m_World.GetComponent<LocalTransform>(e).Position; }
    // Where the troop's present position and rotation put the unit's slot, by the same sum that
    // placed the unit in Troop().
    Vector3 Slot(Entity unit) {
        const LocalTransform& troop =
            m_World.GetComponent<LocalTransform>(m_World.GetComponent<DataUnit>(unit).belongTroop);
        return troop.Position + troop.Rotation * m_World.GetComponent<DataUnit>(unit).offsetPos;
    }
    // Colours a square of 2 * size + 1 texels a side. Rounding down rather than towards zero sends
    // x = -0.1 to texel -1, which is skipped, and not onto the field's edge.
    void Mark(Vector3 at, Color32 color, int size = 0) {
        const int cx = int(std::floor(at.x * TexelsPerUnit)), cy = int(std::floor(at.z * TexelsPerUnit));
        for (int x = cx - size; x <= cx + size; ++x) {
            for (int y = cy - size; y <= cy + size; ++y) {
                if (x >= 0 && y >= 0 && x < m_Field->Width() && y < m_Field->Height()) {
                    m_Field->SetPixel(x, y, color);
                }
            }
        }
    }
    // One frame of the game: the world's update, then what the game code does with the units' requests.
    void Tick(float seconds) {
        // The clock moves before the update, so the systems see the time at which the frame ends.
        // Rounding turns the float 0.05 into exactly 50 ms.
        m_Logic.time += int64_t(std::lround(seconds * 1000));
        m_World.Update(seconds);
        m_World.CompleteAllJobs();
        for (const Entity troop : {m_Blue, m_Red}) {
            const LocalTransform& t = m_World.GetComponent<LocalTransform>(troop);
            ASSERT_TRUE(Finite(t)) << "troop at " << m_Logic.time;
            for (const DataTroopUnits& listed : Units(troop)) {
                ASSERT_TRUE(Finite(m_World.GetComponent<LocalTransform>(listed.entity))) << "unit at " << m_Logic.time;
                DataUnit& unit = m_World.GetComponentRW<DataUnit>(listed.entity);
                const int32_t requested = m_World.GetComponent<DataUnitNextState>(listed.entity).nextState;
                if (requested == TestTroopLogic::Attack) {
                    // The game performs the attack and sets the next cooldown.
                    ++m_Attacks[troop == m_Blue ? 0 : 1];
                    m_World.GetComponentRW<DataUnitAim>(listed.entity).attackCdRemain = 1;
                    // With the request taken back, the next Tick counts another attack only if one
                    // is asked for again.
                    m_World.GetComponentRW<DataUnitNextState>(listed.entity).nextState = TestTroopLogic::Aim;
                    unit.unitState = TestTroopLogic::Aim;
                    // Three texels a side, because the test puts a single closing mark on the same
                    // spot right after the Tick; the white rim around it stays.
                    Mark(Position(listed.entity), Attack, 1);
                } else {
                    unit.unitState = requested;
                }
            }
        }
    }
    static bool Finite(const LocalTransform& t) {
        return std::isfinite(t.Position.x) && std::isfinite(t.Position.y) && std::isfinite(t.Position.z) &&
               std::isfinite(t.Rotation.x) && std::isfinite(t.Rotation.y) && std::isfinite(t.Rotation.z) &&
               std::isfinite(t.Rotation.w) && std::isfinite(t.Scale);
    }

    TestTroopLogic m_Logic;
    World m_World;
    Engine::Ref<Engine::Texture> m_Field;
    Entity m_Blue, m_Red;
    // Attacks performed so far, blue's at index 0 and red's at index 1.
    int m_Attacks[2] = {0, 0};
};

TEST_F(MarchPicture, TwoTroopsMarchInFormationRoundARockCloseInAimAndAttack) {
    // Blue marches east along z = 25, past a rock in the path of its left-hand units; red comes west to meet it.
    m_Blue = Troop({8, 0, 25}, {44, 0, 25}, 18000);
    m_Red = Troop({92, 0, 25}, {60, 0, 25}, 16000);
    constexpr float Frame = 0.05f;
    float worstSlotGap = 0;
    float nearestToRock = 1e9f;
    std::vector<std::pair<Vector3, Color32>> centres;
    // Red arrives after 16 s and stands while blue walks on until 18 s; the loop needs both to
    // have arrived.
    while (!m_World.GetComponent<DataTroopMove>(m_Blue).isMoveEnd ||
           !m_World.GetComponent<DataTroopMove>(m_Red).isMoveEnd) {
        // Ends the test if a troop never arrives, as the loop has no other limit.
        ASSERT_LT(m_Logic.time, 30000);
        Tick(Frame);
        for (const Entity troop : {m_Blue, m_Red}) {
            for (const DataTroopUnits& listed : Units(troop)) {
                const Vector3 at = Position(listed.entity);
                Mark(at, troop == m_Blue ? BlueUnits : RedUnits);
                worstSlotGap = std::max(worstSlotGap, glm::distance(at, Slot(listed.entity)));
                nearestToRock = std::min(nearestToRock, glm::distance(at, Boulder.position));
            }
        }
        for (const Entity troop : {m_Blue, m_Red}) {
            centres.emplace_back(Position(troop), troop == m_Blue ? BluePath : RedPath);
        }
    }
    // The formation held: no unit fell far enough behind to be put back onto its slot, and none walked through the
    // rock, though a slot crossed it.
    EXPECT_LT(worstSlotGap, 8);
    EXPECT_GT(nearestToRock, Boulder.radius);
    bool slotCrossedRock = false;
    // Guards the check above against passing for nothing: |31 - 31| = 0 is below the radius of 2,
    // while the other flank at z = 19 is 12 away.
    for (float z : {25 + Ring, 25 - Ring}) {
        slotCrossedRock |= std::abs(z - Boulder.position.z) < Boulder.radius;
    }
    EXPECT_TRUE(slotCrossedRock);
    EXPECT_NEAR(glm::distance(Position(m_Blue), Vector3(44, 0, 25)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(Position(m_Red), Vector3(60, 0, 25)), 0, 1e-4f);

    // The march is over: the game hands its units to the search, each troop against the other.
    for (const auto& [troop, enemy] : {std::pair{m_Blue, m_Red}, std::pair{m_Red, m_Blue}}) {
        m_World.RemoveComponent<DataTroopMove>(troop);
        m_World.GetComponentRW<DataTroopState>(troop).battleTargetTroop = enemy;
        m_World.GetComponentRW<DataTroopState>(troop).inBattle = true;
        for (const DataTroopUnits& listed : Units(troop)) {
            // The follow component goes as the search component comes, so a unit is no longer
            // drawn to its slot while it closes in on an enemy.
            m_World.RemoveComponent<DataUnitMove>(listed.entity);
            m_World.AddComponent(listed.entity, DataUnitSearchMove{3, false});
        }
    }
    // The distance still missing until the unit can hit its target, negative once it is well
    // inside. A unit without a target gets a huge gap and so counts as out of reach.
    const auto gapToTarget = [&](Entity unit) {
        const Entity target = m_World.GetComponent<DataUnitBattleTarget>(unit).target;
        if (target.IsNull()) {
            return 1e9f;
        }
        Vector3 v;
        float dist = 0;
        return TroopLogic::CalcBattleUnitDistance(Position(unit), Position(target),
                                                  m_World.GetComponent<DataUnitModel>(unit),
                                                  m_World.GetComponent<DataUnitModel>(target), v, dist);
    };
    int framesToReach = -1;
    // Runs all 400 frames, 20 s, even after everyone is in reach, because the attack counts below
    // need the time. framesToReach keeps the first frame in which all were in reach together.
    for (int frame = 0; frame < 400; ++frame) {
        Tick(Frame);
        bool allInReach = true;
        for (const Entity troop : {m_Blue, m_Red}) {
            for (const DataTroopUnits& listed : Units(troop)) {
                Mark(Position(listed.entity), Closing);
                allInReach &= gapToTarget(listed.entity) <= TroopLogic::ReachedThreshold;
            }
        }
        if (allInReach && framesToReach < 0) {
            framesToReach = frame;
        }
    }
    EXPECT_GE(framesToReach, 0) << "some unit never came into reach";
    int aiming = 0;
    for (const Entity troop : {m_Blue, m_Red}) {
        for (const DataTroopUnits& listed : Units(troop)) {
            const Entity target = m_World.GetComponent<DataUnitBattleTarget>(listed.entity).target;
            ASSERT_FALSE(target.IsNull());
            EXPECT_NE(m_World.GetComponent<DataUnit>(target).belongTroop, troop);
            // A unit that attacked in the last frame counts too, since Tick has already set it
            // back to Aim.
            aiming += m_World.GetComponent<DataUnit>(listed.entity).unitState == TestTroopLogic::Aim ? 1 : 0;
        }
    }
    EXPECT_EQ(aiming, 2 * UnitsPerTroop);
    // Every unit attacks once its cooldown of a second runs out, again and again.
    EXPECT_GE(m_Attacks[0], UnitsPerTroop * 5);
    EXPECT_GE(m_Attacks[1], UnitsPerTroop * 5);

    // The troops' own paths on top: their front and rear units walk the same line.
    for (const auto& [at, color] : centres) {
        Mark(at, color);
    }
    Overlay overlay;
    overlay.Batches.push_back(
        Engine::DrawBatch{.Geometry = Engine::Mesh::CreateQuad({0, 0, float(m_Field->Width() * PixelsPerTexel),
                                                                float(m_Field->Height() * PixelsPerTexel)}),
                          .Surface = Engine::Material::DefaultUI()});
    overlay.Batches.back().MainTexture = m_Field;
    Step();
    SavePicture("troop-march");
    const auto pixel = [](Vector3 at) {
        // One unit is 8 pixels, and the added 1 picks the second pixel of the texel's block: x =
        // 26 gives 209, within the block 208 to 209.
        return PixelAt(int(at.x * TexelsPerUnit * PixelsPerTexel) + 1, int(at.z * TexelsPerUnit * PixelsPerTexel) + 1);
    };
    EXPECT_THAT(pixel(Boulder.position), IsColor(Rock.R, Rock.G, Rock.B));
    // Blue passes x = 26 after 9 s. At 2 units a second a frame moves it 0.1 units, less than a
    // texel's 0.25, so the path has no holes.
    EXPECT_THAT(pixel({26, 0, 25}), IsColor(BluePath.R, BluePath.G, BluePath.B));
    EXPECT_THAT(pixel({76, 0, 25}), IsColor(RedPath.R, RedPath.G, RedPath.B));
    // The right flank's line, on the side without a rock, where the units have no reason to leave
    // z = 19.
    EXPECT_THAT(pixel({26, 0, 25 - Ring}), IsColor(BlueUnits.R, BlueUnits.G, BlueUnits.B));
    EXPECT_GT(CountPixels({0, 0, 800, 400}, IsColor(Attack.R, Attack.G, Attack.B)), 0);
}

} // namespace
