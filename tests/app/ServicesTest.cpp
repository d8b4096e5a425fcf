/*
 * Exercises the services around the game: parsing of versions and table cells, tracks, the device
 * and its process, and scene loading. The device tests replace platform answers with scripted ones
 * or run the program again in a child process. The scene tests record the manager's events as
 * strings and wait on its loading flag, which admits one load at a time. Scenes and bundles belong
 * to the whole process, so the Scenes fixture resets the manager first and lets any load finish at
 * the end.
 */
#include "app/AppTest.h"
#include "app/device/PlatformUtil.h"
#include "app/diagnostics/KVNProfiler.h"
#include "app/scenes/GameSceneMgr.h"
#include "app/tracks/TrackMgr.h"
#include "app/values/MixedValueParser.h"
#include "app/values/Version.h"
#include "base/text/Format.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/android/Process.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Scene.h"
#include "platform/engine/assets/AssetBundle.h"
#include "resources/facade/ResourceMgr.h"
#include "support/main/Process.h"

namespace {

using namespace KVN;
using Device = Testing::AppTest;
using Values = Testing::AppTest;
using testing::ElementsAre;

TEST_F(Values, VersionsCompareByTheirCombinedNumber) {
    EXPECT_EQ(Version("1.2").ToString(), "1.2.0");
    // A fourth part is accepted and dropped, but it still has to be a number: "1.2.3.x" throws
    // below.
    EXPECT_EQ(Version("1.2.3.4").ToString(), "1.2.3");
    EXPECT_TRUE(Version("1.0.0") > "0.99.99");
    // The comparisons fit weights of 10000, 100 and 1. Both sides here come to 10100, so == holds,
    // while Equals compares the parts and tells them apart. 1.0.0 gives 10000 and 0.99.99 gives
    // 9999.
    EXPECT_TRUE(Version("1.0.100") == Version("1.1.0"));
    EXPECT_FALSE(Version("1.0.100").Equals(Version("1.1.0")));
    // By the same weights this is 2147490000, more than a 32-bit int holds (2147483647). The
    // expected result is that it sorts below a default version.
    EXPECT_TRUE(Version("214749.0") < Version());
    // At least two parts are required, none may be empty, and a part too large for an int is
    // refused like any other text that is no number.
    for (const char* bad : {"1", "", "1..2", "a.b", "1.2.3.x", "1.99999999999"}) {
        EXPECT_THROW(Version{bad}, Base::FormatException) << bad;
    }
}

TEST_F(Values, TextsBecomeTypedCells) {
    const auto parse = &MixedValueParser::FromString;
    // The value is trimmed and its case ignored, whereas the type name must match exactly: "Bool"
    // below yields no cell.
    EXPECT_TRUE(parse(" TRUE ", "bool")->GetValue<bool>());
    // An element that is no number becomes 0 and keeps its place, so the indices of later elements
    // do not shift.
    EXPECT_THAT(parse("1;x;3", "int_array")->GetValue<std::vector<int>>(), ElementsAre(1, 0, 3));
    EXPECT_EQ(parse("1,2,3,4", "quaternion")->GetValue<Engine::Quaternion>().w, 4);
    EXPECT_EQ(parse("Tangent", "track_dir")->GetValue<TrackDirectionType>(), TrackDirectionType::Tangent);
    // The missing alpha is filled in as full, and the fraction 127.5 survives the way into a Color
    // and back.
    EXPECT_EQ(MixedValueParser::ToString(parse("255,127.5,0", "color_rgb255")->GetValue<Engine::Color>()),
              "255,127.5,0,255");
    EXPECT_FALSE(parse("1", "vector2"));
    EXPECT_FALSE(parse("true", "Bool"));
    // A single vector with too few numbers gives a null cell, but inside an array the same fault
    // throws.
    EXPECT_THROW(parse("1,2,3;4,5", "vector3_array"), Base::FormatException);
    EXPECT_THROW(parse(std::nullopt, "vector3"), Base::ArgumentNullException);
    // Sizes stay in KB even from a megabyte on: 1048576 / 1024 is 1024.00.
    EXPECT_EQ(KVNProfiler::ProfileSample{.m_pGcAlloc = 1 << 20}.GetFormatedGcSize(), "1024.00KB");
}

TEST_F(Values, TracksAreServedByName) {
    Testing::InitResources(
        {{"Assets/All.asset", R"({"$type": "KVN.TrackAssetList", "assets": ["Assets/No.asset", "Assets/Arc.asset"]})"},
         {"Assets/Arc.asset", R"({"$type": "KVN.TrackInfo"})"}});
    // The list names No.asset, which does not exist, ahead of Arc.asset. The gap must not keep the
    // later entry from being served, and its key is the file name without folder and extension.
    TrackMgr::Init("Assets/All.asset");
    EXPECT_TRUE(TrackMgr::GetTrack("Arc"));
    // Init replaces the earlier list even when the new one cannot be loaded, so Arc is gone.
    TrackMgr::Init("Assets/Missing.asset");
    EXPECT_FALSE(TrackMgr::GetTrack("Arc"));
}

TEST_F(Device, QuittingAndRestartingEndTheProcess) {
    std::string trace;
    // The interception keeps the test process alive, which is why three ends in a row can be
    // recorded.
    Simulated::InterceptProcessEnd([&](Simulated::ProcessEnd end) { trace += end.Restart ? "restart " : "end "; });
    Listen(PlatformUtil::OnQuitGame, [&] { trace += "told "; });
    PlatformUtil::RestartApp();
    PlatformUtil::RestartGame();
    PlatformUtil::QuitGame();
    // Quitting tells its listeners before the process ends. The two restarts do not tell them.
    EXPECT_EQ(trace, "restart restart told end ");
}

TEST_F(Device, ARestartRunsTheProgramAgain) {
    // The file carries the count from one run to the next, since no memory survives a restart.
    const std::string runs = Engine::Application::PersistentDataPath() + "/runs";
    if (Testing::ProcessRole().empty()) {
        EXPECT_EQ(Testing::RunInNewProcess("player"), 0);
        EXPECT_EQ(Base::File::ReadText(runs), "xx");
        return;
    }
    Base::File::Append(runs, "x");
    // The first run leaves one "x" and restarts. The second finds a size of 2 and ends normally,
    // which stops the chain and gives "xx".
    if (Base::File::Size(runs) == 1) {
        PlatformUtil::RestartGame();
    }
}

TEST_F(Device, APermissionRequestWaitsUntilItIsGranted) {
    // The scripted request returns without granting anything, so the routine can finish only
    // through the permission state set further down.
    Simulated::ScriptResult(Simulated::ActivityClass, "requestPermissions", {});
    const Base::Task<> request = Engine::RunRoutine(PlatformUtil::RequestPermission("CAMERA"));
    Step(5);
    EXPECT_FALSE(request.IsCompleted());
    Simulated::SetPermission("CAMERA", true);
    Await(request);
}

TEST_F(Device, ReadsTheProcessorsNameAndTemperature) {
    // The key matches in any case and with a tab before the colon, the later line wins over "A",
    // and the value is what follows the last colon, trimmed.
    EXPECT_EQ(PlatformUtil::FindCpuHardware("Hardware : A\nhardware\t: x: B \nSerial : 1"), "B");
    EXPECT_EQ(PlatformUtil::FindCpuHardware("Serial : 1"), std::nullopt);
    // The three readings stand for the same 45 degrees: the first is multiplied by 1000, the
    // second taken as it is, the third divided by 1000.
    for (const char* reading : {"0.045", "45", "45000"}) {
        Simulated::ScriptResult("java.io.RandomAccessFile", "readLine", reading);
        EXPECT_NEAR(PlatformUtil::GetCPUTemperature(), 45, 0.001);
    }
}

// Adds a record of scene events to the app fixture. An entry reads "name a>b progress", as in
// "loading City>World 0.9".
struct Scenes : Testing::AppTest {
    std::vector<std::string> Events;

    Scenes() {
        // The scene manager is the process's: an earlier test's level would count as loaded in this one.
        GameSceneMgr::StartAfresh();
        Testing::WriteBuiltinResource("City.scene", R"({"objects": []})");
        Testing::WriteBuiltinResource("World.scene", R"({"objects": []})");
        Testing::InitResources({{"Assets/Cave.scene", R"({"objects": []})"}});
        for (auto [name, event] : {std::pair("start", &GameSceneMgr::onSceneStartLoading),
                                   {"loading", &GameSceneMgr::onSceneLoading},
                                   {"loaded", &GameSceneMgr::onSceneLoaded}}) {
            // The listener captures this, so it must not be called once the fixture is gone.
            Listen(*event, [this, name](const std::string& a, const std::string& b, float progress) {
                Events.push_back(Base::Format("{0} {1}>{2} {3}", name, a, b, progress));
            });
        }
    }

    // A load that the test left under way would end in the next one, and replace its scenes there.
    ~Scenes() override {
        EXPECT_TRUE(StepUntil([] { return !GameSceneMgr::IsLoading(); }));
    }
};

TEST_F(Scenes, ALevelLoadReportsItsStepsAndRefusesASecond) {
    Await(GameSceneMgr::LoadScene("City", false));
    const Base::Task<> load = GameSceneMgr::LoadScene("World");
    // Refused because the level load from the line above is still under way; the refusal adds no
    // event.
    EXPECT_FALSE(GameSceneMgr::LoadAdditiveSceneAsync("Cave", "Assets/Cave.scene"));
    Await(load);
    // World is already the current level, so this load completes without events, and the list
    // below ends with the first World load.
    Await(GameSceneMgr::LoadScene("World"));
    // With false as second argument, City reports its start and its end but no progress. The first
    // entry has empty names because no level was loaded before.
    EXPECT_THAT(Events, ElementsAre("start > 0", "loaded City>City 1", "start City>City 0", "loading City>World 0.9",
                                    "loading City>World 1", "loaded World>World 1"));
    EXPECT_THROW(Await(GameSceneMgr::LoadScene("Nowhere")), Base::FileNotFoundException);
    // A failed load must release the loading flag and keep the old level, or no later load would
    // be accepted.
    EXPECT_FALSE(GameSceneMgr::IsLoading());
    EXPECT_EQ(GameSceneMgr::CurrentLevelScene(), "World");
}

TEST_F(Scenes, AnAdditiveSceneCanBeLoadedAgainHoweverItWent) {
    // True means that the load was accepted and has ended, not that the scene is there: "Nowhere"
    // with an empty path returns true as well.
    const auto load = [](std::string name, std::string path = "Assets/Cave.scene") {
        return GameSceneMgr::LoadAdditiveSceneAsync(name, path) && StepUntil([] { return !GameSceneMgr::IsLoading(); });
    };
    EXPECT_TRUE(load("Cave"));
    EXPECT_EQ(Engine::Scene::Active()->Name(), "Cave");
    EXPECT_THAT(Errors(), testing::IsEmpty());
    EXPECT_FALSE(load("Cave"));
    GameSceneMgr::UnloadAdditiveSceneSync("Cave");
    EXPECT_TRUE(load("Cave"));
    // A level load replaces the additive scenes, which frees the name Cave for the next line.
    Await(GameSceneMgr::LoadScene("City"));
    EXPECT_TRUE(load("Cave"));
    Await(GameSceneMgr::UnloadAdditiveSceneAsync("Cave"));
    EXPECT_FALSE(Engine::Scene::Find("Cave"));
    EXPECT_TRUE(load("Nowhere", ""));
    // The second attempt is accepted because a failed load does not leave its name marked as
    // loaded.
    EXPECT_TRUE(load("Nowhere", ""));
}

TEST_F(Scenes, AnAdditiveScenesBundleStaysLoadedWhileTheSceneIsAndGoesWithIt) {
    // Collects first, so that the count shows the bundles something still holds and not those
    // merely waiting to be released.
    const auto bundles = [] {
        ResourceMgr::Collect();
        return Engine::AllObjectsOfType<Engine::AssetBundle>().size();
    };
    // The count covers the whole process, so a bundle left by an earlier test would spoil the
    // numbers below.
    ASSERT_EQ(bundles(), 0U);
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "loaded in the background" : "loaded at once");
        if (async) {
            ASSERT_TRUE(GameSceneMgr::LoadAdditiveSceneAsync("Cave", "Assets/Cave.scene"));
            ASSERT_TRUE(StepUntil([] { return !GameSceneMgr::IsLoading(); }));
        } else {
            ASSERT_TRUE(GameSceneMgr::LoadAdditiveSceneSync("Cave", "Assets/Cave.scene"));
        }
        ASSERT_TRUE(Engine::Scene::Find("Cave"));
        EXPECT_EQ(bundles(), 1U);
        GameSceneMgr::UnloadAdditiveSceneSync("Cave");
        EXPECT_EQ(bundles(), 0U);
    }
    // A level replaces the additive scenes, and so lets their bundles go.
    ASSERT_TRUE(GameSceneMgr::LoadAdditiveSceneSync("Cave", "Assets/Cave.scene"));
    Await(GameSceneMgr::LoadScene("City", false));
    EXPECT_EQ(bundles(), 0U);
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(Scenes, ASynchronousAdditiveLoadLeavesAnotherLoadsGuardAlone) {
    EXPECT_TRUE(GameSceneMgr::LoadAdditiveSceneSync("Cave", "Assets/Cave.scene"));
    GameSceneMgr::LoadScene("City").Forget();
    Step();
    EXPECT_THAT(Events, testing::Contains("loaded Cave>Cave 1"));
    // The additive load has reported its end by now, and the flag still belongs to the level load
    // that began after it. The fixture's destructor waits for that one.
    EXPECT_TRUE(GameSceneMgr::IsLoading());
}

} // namespace
