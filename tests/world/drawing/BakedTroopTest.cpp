/*
 * Bakes a soldier, loads five copies of it and checks the drawn picture, the animation events and
 * an object attached to a hand. The fixture hooks the frame loop's Update phase, so a Step in the
 * test advances the registry and the entity world, and pixels can then be read. Types, the
 * animation manager and the resources have to be set up before the first Load.
 */
#include "core/update/FrameUpdateRegistry.h"
#include "pack/Troop.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Camera.h"
#include "support/content/ResourceTest.h"
#include "support/draw/DrawTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/Systems.h"
#include "world/vertexanim/VertexAnimationEntity.h"

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using Engine::Color32;

// Has to name an asset that BakeTroop returns, since the fixture hands InitResources nothing else.
constexpr const char* TroopPath = "Assets/Troops/Soldier.asset";
constexpr int Soldiers = 5;

// The soldier that the packing tool bakes, loaded from a bundle and played by every system, as a game would.
class BakedTroop : public Testing::DrawTest {
protected:
    BakedTroop() {
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
        const auto camera = Spawn<Engine::Camera>();
        camera->Orthographic = true;
        // Half the visible height: 50 units fill 240 pixels, 4.8 pixels per unit. Across, the view
        // runs from about x = 1.7 to 68.3, which holds the soldiers at 4, 19, 34, 49 and 64.
        camera->OrthographicSize = 25;
        camera->BackgroundColor = Engine::Color::Blue();
        camera->GetTransform()->SetPosition({35, 25, -10});
        Testing::AddAnimationSystems(m_World, true);
        Listen(Engine::FrameLoop::On(Engine::Phase::Update), [this] {
            KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime());
            m_World.Update(Engine::Time::DeltaTime());
        });
        Testing::InitResources(KVN::Pack::BakeTroop());
        for (int i = 0; i < Soldiers; ++i) {
            // Held by pointer, so a soldier keeps its address when the vector grows.
            auto& soldier = *m_Troop.emplace_back(std::make_unique<VertexAnimationEntity>());
            soldier.Load(TroopPath, m_World);
            soldier.SetScale(2);
            soldier.SetRotation({1, 0, 0, 0});
            soldier.SetPosition({float(15 * i) + 4, 10, 0});
        }
    }
    // Runs while the soldiers and the world still exist, as members are destroyed after this body.
    ~BakedTroop() override { VertexAnimMgr::DeInit(); }

    // The picture on a coarse grid, to tell frames apart.
    static std::vector<Color32> Picture() {
        std::vector<Color32> pixels;
        for (int y = 0; y < 240; y += 2) {
            for (int x = 0; x < 320; x += 2) {
                pixels.push_back(PixelAt(x, y));
            }
        }
        return pixels;
    }

    // Declared before m_Troop and so destroyed after it; the soldiers were loaded into this world.
    World m_World;
    std::vector<std::unique_ptr<VertexAnimationEntity>> m_Troop;
};

TEST_F(BakedTroop, WalksAttacksAndCarriesWhatHangsOnItsHand) {
    Step(1, 0.01);
    SavePicture("troop-walk-start");
    const auto start = Picture();
    EXPECT_GT(CountPixels({0, 0, 320, 240}, Testing::IsColor(255, 255, 255, 40)), 500);
    Step(1, 0.25);
    SavePicture("troop-walk-quarter");
    EXPECT_NE(Picture(), start);

    const auto flag = Engine::SceneObject::Create("Flag");
    m_Troop[0]->AttachTrans(flag->GetTransform(), "Hand", {0, 0, 0}, {1, 0, 0, 0}, 1, false, true, true);
    std::vector<std::string> heard;
    // Registered before the attack starts, so that its hit cannot be missed.
    m_Troop[0]->RegisterEvent(
        IntEventListener{&heard, [&](const std::string& name, int32_t) { heard.push_back(name); }});
    m_Troop[0]->SetAnimation("attack");
    Step(1, 0.01);
    // Height just after the attack begins, with the hand still up; the later checks compare
    // against it.
    const float raised = flag->GetTransform()->Position().y;
    Step(1, 0.24);
    SavePicture("troop-attack");
    EXPECT_LT(flag->GetTransform()->Position().y, raised - 2);
    EXPECT_THAT(heard, ::testing::Contains("hit"));
    // The strike ends, the soldier walks again and the hand comes back up.
    Step(20, 0.05);
    // Twenty steps of 0.05 add a second to the 0.25 already played, and the return to idle comes
    // without another SetAnimation.
    EXPECT_TRUE(m_Troop[0]->IsPlayingAnimation("idle"));
    // Counted over the whole strike and the walk after it, so a repeated event would show.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "hit"), 1);
    EXPECT_GT(flag->GetTransform()->Position().y, raised - 1);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

} // namespace
