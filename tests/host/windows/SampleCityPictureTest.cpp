// The sample's city, from its own layout, shader and code, with the soldier that the packing tool bakes.
#include "CityView.h"
#include "CityWindow.h"
#include "base/io/File.h"
#include "core/update/FrameUpdateRegistry.h"
#include "host/simulated/Install.h"
#include "pack/Troop.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/entities/Components.h"
#include "platform/entities/DefaultWorldInitialization.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/windows/Layouts.h"
#include "ui/windows/WndMgr.h"
#include "world/RegisterTypes.h"
#include "world/cityscene/CityGroundCtrl.h"
#include "world/troops/TroopComponents.h"
#include "world/troops/TroopLogic.h"
#include "world/troops/TroopSystems.h"

#include <cmath>

namespace {

using namespace Engine;
using Engine::Entities::LocalTransform;
using Testing::IsColor;

class SampleCity : public Testing::DrawTest {
protected:
    /// Without the soldier, whose template the city then cannot load, as when its bundle is damaged and cannot be
    /// fetched again.
    explicit SampleCity(bool withTheSoldier = true) : DrawTest(1280, 720) {
        Simulated::Install();
        KVN::World::RegisterTypes();
        // As the engine does when it starts: the program's bootstrap makes the game world the city lives in.
        Engine::Entities::DefaultWorldInitialization::Initialize();
        Testing::AssetFiles files;
        for (const std::string path :
             {"Assets/Q9/ResNew/UI/Prefab/City.prefab", "Assets/Q9/ResNew/City/CityGround.shader"}) {
            files.emplace(path, Base::AsText(Base::File::ReadBytes(Testing::SourceDir() / "sample/content" / path)));
        }
        for (auto& [path, content] : KVN::Pack::BakeTroop()) {
            if (withTheSoldier) {
                files.emplace(path, std::move(content));
            }
        }
        Testing::InitWindows(std::move(files));
        // As the application object does, for the windows' updates and the template loader.
        Listen(FrameLoop::On(Phase::Update), [] { KVN::FrameUpdateRegistry::Update(Time::DeltaTime()); });
        Spawn<Camera>()->BackgroundColor = {0, 0, 0, 1};
        m_Window = KVN::UI::WndMgr::Show<Sample::CityWindow>();
        if (withTheSoldier) {
            EXPECT_TRUE(StepUntil(KVN::UI::WndMgr::IsAnyUIShown, 10));
        }
    }

    // Pixels in the fog's dark tone over the ground.
    static int Fogged() { return CountPixels({0, 0, 1280, 720}, IsColor(33, 44, 41, 14)); }

    std::shared_ptr<Sample::CityWindow> m_Window;
};

class SampleCityWithoutItsSoldier : public SampleCity {
protected:
    SampleCityWithoutItsSoldier() : SampleCity(false) {}
};

// The city fails to open, and leaves the world nothing that calls into it: the frames go on.
TEST_F(SampleCityWithoutItsSoldier, FailsToOpenAndLeavesNothingRegistered) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    Step(10, 0.05);
    EXPECT_EQ(TroopCore::TroopLogic::Registered(), nullptr);
    auto& world = *Engine::Entities::World::DefaultGameObjectInjectionWorld();
    EXPECT_EQ(world.GetSystem<TroopCore::System::SystemTroopMove>(), nullptr);
}

TEST_F(SampleCity, ATroopMarchesTheRoadBetweenRecommendedBuildingsAndTheFogClearsBehindIt) {
    // The engine makes its default world once in a process, and the city lives in the world its start made.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Sample::CityView& city = *m_Window->View();
    EXPECT_EQ(city.BuildingCount(), 4);
    // The developer menu's shadow switch finds the city's sun by its name.
    const auto sun = SceneObject::Find("Directional Light");
    ASSERT_TRUE(sun);
    EXPECT_EQ(Light::Main(), sun->GetComponent<Light>());
    ASSERT_GE(city.Road().size(), 10u);
    ASSERT_EQ(city.Units().size(), size_t(Sample::CityView::Soldiers));
    auto& world = city.GetWorld();
    Step(2, 0.05);
    SavePicture("sample-city-start");
    EXPECT_EQ(world.GetSystem<Engine::Entities::EntitiesGraphicsSystem>()->DrawCalls(), 1) << "one call for the troop";
    const int fogAtStart = Fogged();
    EXPECT_GT(fogAtStart, 20000);

    // The march, a frame at a time: every soldier keeps near its slot and changes pose as it walks.
    const auto& path = world.GetBuffer<TroopCore::ComponentData::DataTroopMovePathElement>(city.Troop());
    const double march = path.back().costTime / 1000.0;
    float worst = 0;
    for (double t = 0; t < march / 2; t += 0.05) {
        Step(1, 0.05);
        world.CompleteAllJobs();
        const LocalTransform& troop = world.GetComponent<LocalTransform>(city.Troop());
        for (const auto unit : city.Units()) {
            const LocalTransform& u = world.GetComponent<LocalTransform>(unit);
            ASSERT_TRUE(std::isfinite(u.Position.x) && std::isfinite(u.Position.z) && std::isfinite(u.Rotation.w));
            const Vector3 slot =
                troop.Position +
                troop.Rotation * world.GetComponent<TroopCore::ComponentData::DataUnit>(unit).offsetPos;
            worst = std::max(worst, glm::distance(u.Position, slot));
        }
    }
    SavePicture("sample-city-march");
    EXPECT_LT(worst, 6);
    EXPECT_GE(city.Ground()->CurrentArea(), 0) << "the troop has entered a new area, whose reveal plays";
    StepFor(march, 0.1);
    Step(40, 0.1);
    SavePicture("sample-city-end");
    EXPECT_TRUE(world.GetComponent<TroopCore::ComponentData::DataTroopMove>(city.Troop()).isMoveEnd);
    EXPECT_LT(Fogged(), fogAtStart / 4);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());

    // Back home, the city and its soldiers go.
    m_Window->OnReturn();
    Step(3);
    EXPECT_EQ(m_Window->View(), nullptr);
}

} // namespace
