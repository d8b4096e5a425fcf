#include "devtools/menu/DevelopTools.h"
#include "app/quality/GameQuality.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "devtools/RegisterTypes.h"
#include "host/simulated/Install.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/render/Light.h"
#include "platform/ui/input/Input.h"
#include "support/draw/DrawTest.h"
#include "support/main/Process.h"

namespace {

using namespace testing;
using namespace Testing;
using KVN::DevelopTools;
using Quality = KVN::GameQuality::RenderQuality;

constexpr int Width = 1600;
constexpr int Height = 720;

struct Game : KVN::IGameApp {
    int Restarts = 0;
    bool Reconnecting() const override { return false; }
    void ResolveGameState(const KVN::GameState::StatePtr&) override {}
    void Init() override {}
    void DeInit() override {}
    void Quit() override {}
    void Restart() override { ++Restarts; }
    void LogoutAccount(bool) override {}
};

std::vector<std::string> Titles(size_t level) {
    std::vector<std::string> titles;
    for (const auto& item : DevelopTools::ShownMenu().at(level)) {
        titles.push_back(item->Title());
    }
    return titles;
}

/// The developer menu, drawn for real and clicked through the input, as a tester's finger would.
class DevelopToolsTest : public DrawTest {
protected:
    DevelopToolsTest() : DrawTest(Width, Height) {
        Simulated::Install();
        KVN::DevTools::RegisterTypes();
        // The menu is the process's: an earlier test may have left it open, several levels deep.
        DevelopTools::ShowMenu(false);
    }

    /// A tap at a point measured from the top left, as the menu lays itself out.
    static void Tap(float x, float y) {
        const Engine::Vector2 point{x, static_cast<float>(Engine::Screen::Height()) - y};
        Engine::Input::FeedTouch(0, Engine::TouchPhase::Began, point);
        Step();
        Engine::Input::FeedTouch(0, Engine::TouchPhase::Ended, point);
        Step();
    }
    /// The middle of a row of a shown level.
    static void TapItem(size_t level, int row) {
        const int rowHeight = DevelopTools::RowHeight(Engine::Screen::Height());
        const float left = static_cast<float>(DevelopTools::m_ToolsLeftPadding + level * 295);
        // The column's box keeps 8 pixels around its rows, and the rows 4 between them.
        Tap(left + 8 + 125, DevelopTools::m_ToolsTopPadding + 8 + static_cast<float>(row * (rowHeight + 4)) +
                                static_cast<float>(rowHeight) / 2);
    }
    static void TapRate() { Tap(DevelopTools::m_ToolsLeftPadding + 20, 15); }
};

TEST_F(DevelopToolsTest, ClicksChangeQualityAndEnvironmentInThePreferencesFile) {
    // The menu is built, and the environment read, once in a process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    if (ProcessRole() == "next launch") {
        EXPECT_EQ(Engine::Preferences::GetInt(KVN::GameQuality::GameQualityPrefKey, -1), 0);
        EXPECT_EQ(Engine::Preferences::GetInt(KVN::AppInfos::EnvironmentPrefKey, -1), 2);
        return;
    }
    KVN::AppInfos::IsDebug = true;
    const auto game = std::make_shared<Game>();
    KVN::GameApp::I().Register(game);
    KVN::GameQuality::SetQuality(Quality::HighQuality, false);
    int inited = 0;
    DevelopTools::OnInited().Add([&] { ++inited; });
    Spawn<DevelopTools>();
    Step(3);
    ASSERT_EQ(DevelopTools::ShownMenu().size(), 1U);
    EXPECT_EQ(inited, 1);
    EXPECT_THAT(Titles(0), ElementsAre(StartsWith("Version："), StartsWith("IP: "), "Environment：\nBeta",
                                       "Localization: Text", "Map", "UI", "DLC"));

    TapRate();
    TapItem(0, 0);
    ASSERT_EQ(DevelopTools::ShownMenu().size(), 2U);
    TapItem(1, 0);
    ASSERT_EQ(DevelopTools::ShownMenu().size(), 3U);
    EXPECT_THAT(Titles(2), ElementsAre("VeryHighQuality", "HighQuality", "MediumQuality", "LowQuality"));
    Step();
    SavePicture("developer-menu");
    TapItem(2, 3);
    EXPECT_EQ(KVN::GameQuality::Quality(), Quality::LowQuality);
    EXPECT_EQ(Titles(1).at(0), "Current Quality：\nLowQuality");
    // A leaf keeps its own level and those before it.
    EXPECT_EQ(DevelopTools::ShownMenu().size(), 3U);

    // Another submenu from level 0 replaces level 1 and closes level 2.
    TapItem(0, 2);
    ASSERT_EQ(DevelopTools::ShownMenu().size(), 2U);
    EXPECT_THAT(Titles(1), ElementsAre("Gold", "Beta", "Dev"));
    TapItem(1, 2);
    EXPECT_EQ(game->Restarts, 1);
    EXPECT_EQ(Titles(0).at(2), "Environment：\nDev");
    EXPECT_EQ(DevelopTools::ShownMenu().size(), 2U);

    // A finger that moves over a long column scrolls it; the facts start below the fold.
    TapItem(0, 0);
    TapItem(1, 5);
    ASSERT_EQ(DevelopTools::ShownMenu().size(), 3U);
    ASSERT_EQ(DevelopTools::ShownMenu()[2].size(), 13U);
    const float x = DevelopTools::m_ToolsLeftPadding + 2 * 295 + 100;
    const auto screen = static_cast<float>(Engine::Screen::Height());
    // Just below the column's top edge lies its first row, until the rows scroll up under the edge.
    const auto belowTop = static_cast<int>(screen) - DevelopTools::m_ToolsTopPadding - 9;
    Step();
    EXPECT_THAT(PixelAt(static_cast<int>(x), belowTop), IsColor(82, 82, 89, 8));
    Engine::Input::FeedTouch(0, Engine::TouchPhase::Began, {x, screen - 300});
    Step();
    for (int move = 1; move <= 10; ++move) {
        Engine::Input::FeedTouch(0, Engine::TouchPhase::Moved, {x, screen - 300 + static_cast<float>(move * 30)});
        Step();
    }
    Engine::Input::FeedTouch(0, Engine::TouchPhase::Ended, {x, screen - 300 + 300});
    Step(2);
    SavePicture("developer-menu-scrolled");
    EXPECT_THAT(PixelAt(static_cast<int>(x), belowTop), IsColor(19, 19, 19, 8));
    TapItem(0, 2);

    // The rate button closes every level but the first, and hides them.
    TapRate();
    EXPECT_EQ(DevelopTools::ShownMenu().size(), 1U);
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_EQ(RunInNewProcess("next launch"), 0);
}

TEST_F(DevelopToolsTest, TheShadowSwitchSetsTheModeOfTheSceneLightAndRemembersItWithoutOne) {
    KVN::AppInfos::IsDebug = true;
    Spawn<DevelopTools>();
    Step(3);
    TapRate();
    const auto openShadows = [] {
        TapItem(0, 4);
        TapItem(1, 0);
        ASSERT_EQ(DevelopTools::ShownMenu().size(), 3U);
        EXPECT_THAT(Titles(2), ElementsAre("None", "Hard", "Soft"));
    };
    // No light yet: the mode is only remembered.
    openShadows();
    TapItem(2, 1);
    EXPECT_EQ(Titles(1).at(0), "LightShadows: \nHard");

    const auto sun = Engine::SceneObject::Create("Directional Light");
    const auto light = sun->AddComponent<Engine::Light>();
    const auto other = Engine::SceneObject::Create("Lamp")->AddComponent<Engine::Light>();
    Step();
    EXPECT_EQ(light->ShadowMode(), Engine::LightShadows::None);
    openShadows();
    TapItem(2, 2);
    EXPECT_EQ(light->ShadowMode(), Engine::LightShadows::Soft);
    EXPECT_EQ(other->ShadowMode(), Engine::LightShadows::None);
    EXPECT_EQ(Titles(1).at(0), "LightShadows: \nSoft");
    openShadows();
    TapItem(2, 0);
    EXPECT_EQ(light->ShadowMode(), Engine::LightShadows::None);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST(DevelopToolsLayout, RowsShareTheScreenAndTheRateButtonIsColouredByBand) {
    EXPECT_EQ(DevelopTools::RowHeight(1000), 95);
    EXPECT_EQ(DevelopTools::ColumnHeight(1000, 3), 335);
    EXPECT_EQ(DevelopTools::RowHeight(400), 30);
    EXPECT_EQ(DevelopTools::ColumnHeight(400, 10), 215);
    EXPECT_EQ(DevelopTools::RateBand(45), 0);
    EXPECT_EQ(DevelopTools::RateBand(25.1f), 1);
    EXPECT_EQ(DevelopTools::RateBand(25), 2);
}

} // namespace
