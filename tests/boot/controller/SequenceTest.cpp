#include "app/states/GameStateManager.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "boot/BootTest.h"
#include "boot/Hooks.h"
#include "boot/application/AppInfoProvider.h"
#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "boot/controller/BootExceptions.h"
#include "boot/controller/ResourceStage.h"
#include "boot/screens/LoginUIProxy.h"
#include "config/localization/LocalizationMgr.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/streaming/StreamingManager.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/android/Process.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/hub/Entrance.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/assets/BundleCache.h"
#include "platform/ui/input/Events.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/ResourceMgr.h"
#include "sdk/core/names/Names.h"
#include "support/main/Process.h"
#include "ui/windows/UIBase.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using namespace KVN;
using namespace ::testing;
using Engine::Application;
using ResourceManagement::StreamingManager;

namespace {

class BootSequence : public Testing::BootTest {
protected:
    static std::string FlagPath() { return Application::PersistentDataPath() + "/FIX_ASSET_FLAG"; }

    void ClickRepair() {
        Engine::PointerEventData click;
        const auto button = Engine::SceneObject::Find("/Boot/Repair/Button1/Button1");
        ASSERT_TRUE(button);
        for (auto kind :
             {Engine::EventKind::PointerDown, Engine::EventKind::PointerUp, Engine::EventKind::PointerClick}) {
            Engine::Events::Send(button, kind, click);
        }
        ASSERT_EQ(Outcome(), "repair");
    }
};

struct FakeEvaluator : Boot::Hooks::IEvaluationService {
    int Port = 0;
    size_t References = 0;

    void Run(int port, bool) override { Port = port; }
    void RegisterDumper(std::function<std::string(const Base::Value&, size_t)>) override {}
    bool Initialized() const override { return Port != 0; }
    void WithReferences(const std::vector<const Reflect::Module*>& modules) override { References = modules.size(); }
};

TEST_F(BootSequence, DownloadsWhatChangedAndHandsOverToTheGame) {
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    std::vector<float> progress;
    Listen(::UI::LoginUIProxy::OnShowProgress, [&](float percent, auto, auto) { progress.push_back(percent); });

    ASSERT_EQ(Outcome(), "entered");

    EXPECT_THAT(m_Game->Calls, ElementsAre("Init", "After GSHotfix"));
    EXPECT_EQ(ResourceMgr::LoadText("Assets/news.txt"), "fresh");
    EXPECT_EQ(AppInfos::ResVersion(), "1.0.0.7");
    EXPECT_GE(progress.back(), 100);
    EXPECT_FALSE(Engine::SceneObject::Find("/Boot/BootClearCamera"));
    EXPECT_FALSE(Engine::SceneObject::Find("/Boot/Dev"));
    for (const std::string step :
         {"Launch", "Version Checked", "HotResourcesProcess Done", "GSHotFix HotFixMgr Initialize End."}) {
        EXPECT_TRUE(Traced("Game Boot: " + step)) << step;
    }
}

TEST_F(BootSequence, AnswersEachFailureWithItsBoxAndDoublesNoHandlerOnRetry) {
    using enum Engine::Reachability;
    const auto thrown = [](auto error) { return std::make_exception_ptr(error); };
    const auto pulled = [&](auto inner) {
        return thrown(ResourceManagement::BundleManifestRequestException("pulled", thrown(inner)));
    };
    // A write or read that the device refuses for a reason other than room is its storage's failure, wherever it is
    // met, and never the network's; a cached copy cut short is damage. Its box bears the text of that key.
    const std::string storage(Boot::StorageFailedTextKey);
    const std::tuple<std::exception_ptr, Engine::Reachability, std::string> cases[] = {
        {thrown(Q9::LoginTimeOutException()), Carrier, "network"},
        {thrown(WebRequestException("503")), Carrier, "network"},
        {thrown(Q9::LoginFailedMessage("Banned")), Carrier, "Banned"},
        {thrown(Q9::LoginInterruptException("secret")), Carrier, "Internal Error"},
        {thrown(Q9::CertificationException("no")), None, "network"},
        {thrown(Base::IOException("Input/output error")), Carrier, storage},
        {pulled(Base::IOException("Input/output error")), Carrier, storage},
        {pulled(Base::EndOfStreamException()), Carrier, "network"},
        {thrown(Q9::CertificationException("no")), Carrier, "entered"},
    };
    size_t next = 0;
    Listen(GameApp::I().ResourcesReadyEvent, [&]() -> Base::Task<> {
        if (next == std::size(cases)) {
            return {};
        }
        const auto& [error, network, box] = cases[next++];
        Application::SetNetworkReachability(network);
        std::rethrow_exception(error);
    });
    const auto handlers = [] {
        return std::tuple(Entrance::OnEntrance.Count(), StreamingManager::OnDownloadException.Count(),
                          GameApp::ApplicationPauseEvent.Count(), GameApp::I().ApplicationQuitEvent.Count());
    };
    std::optional<decltype(handlers())> atFirst;
    for (const auto& [error, network, box] : cases) {
        ASSERT_EQ(Outcome(), box == storage ? Localization::LocalizationMgr::Get(storage) : box);
        EXPECT_EQ(handlers(), atFirst.value_or(handlers()));
        atFirst = handlers();
        Application::SetNetworkReachability(Carrier);
        if (m_Game->Calls.size() == 1) {
            m_Boxes.back().Press();
        }
    }
    EXPECT_THAT(m_Game->Calls, ElementsAre("Init", "After GSHotfix"));
}

// A new version whose manifest cannot be pulled, while the device holds a complete older one, is asked for again on the
// player's retry from a box that a later step of the same run shows; a pass that the boot starts by itself goes on with
// the older version at once.
TEST_F(BootSequence, OnlyThePlayersRetryAsksAgainForANewVersionGivenUp) {
    // Last first.
    std::vector<std::exception_ptr> failures = {std::make_exception_ptr(Q9::CertificationException("no")),
                                                std::make_exception_ptr(Q9::LoginFailedMessage("Banned")),
                                                std::make_exception_ptr(Q9::LoginFailedMessage("Banned"))};
    Listen(GameApp::I().ResourcesReadyEvent, [&]() -> Base::Task<> {
        if (!failures.empty()) {
            const std::exception_ptr error = failures.back();
            failures.pop_back();
            std::rethrow_exception(error);
        }
        return {};
    });
    // The first boot keeps version 7 whole, then stops at a box.
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    ASSERT_EQ(Outcome(), "Banned");
    const std::string manifest = "*/manifest/hotfix/8";
    Gateway().SetSource("hotfix", "8", 2);
    m_Boxes.back().Press();
    ASSERT_EQ(Outcome(), "Banned");
    ASSERT_THAT(m_Cdn.Requests(manifest), SizeIs(1));
    EXPECT_TRUE(Logged("The manifest of hotfix version 8 cannot be pulled; the complete version 7 is kept"));
    // The retry asks again; the pass that its failure starts by itself does not.
    m_Boxes.back().Press();
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_TRUE(failures.empty());
    EXPECT_THAT(m_Cdn.Requests(manifest), SizeIs(2));
}

TEST_F(BootSequence, AGatewayThatIsDownStopsAtABoxWhoseRetryGetsThrough) {
    // As an earlier run left it: every service is said to be at a port where nothing listens any more.
    const int gonePort = DevServer::Server().Port();
    Base::ValueMap servers;
    for (const std::string& key : NYX::Names::ServersList()) {
        Base::ValueMap sets;
        for (const std::string set : {"", "2", "3"}) {
            sets.Set("host" + set, "127.0.0.1");
            sets.Set("https_port" + set, std::to_string(gonePort));
            sets.Set("port" + set, std::to_string(gonePort));
            sets.Set("path" + set, "/" + key);
            sets.Set("schema" + set, "http");
        }
        servers.Set(key, std::move(sets));
    }
    const AppInfoProvider app;
    const std::string stored = Base::Format("{0}_{1}_{2}", NYX::Names::NameServerUrlsCacheKey, app.GameID(), app.Env());
    Engine::Preferences::SetString(stored, Base::Json::Write(Base::ValueMap{{"servers", std::move(servers)}}));
    Engine::Preferences::SetString(stored + "_address", Server().Url());
    const auto handlers = [] {
        return std::tuple(Entrance::OnEntrance.Count(), Entrance::RequestEntranceFinished.Count(),
                          StreamingManager::OnDownloadException.Count(), GameApp::I().ApplicationQuitEvent.Count());
    };

    // The name service's fresh answer comes only after the stored one has been tried. The refused gateway answers
    // the platform SDK at once, so the boot finds no entrance.
    Server().Inject("/batchlocate", {.Stall = true});

    ASSERT_EQ(Outcome(), "Internal Error");
    Server().Release();
    ASSERT_TRUE(StepUntil([&] {
        return NYX::Names::SharedInstance().GetServerUrl(NYX::Names::ServerName::GateWay).starts_with(Server().Url());
    }));
    // Now the gateway answers, but with no entrance.
    Server().Inject("/gateway2/*", {.Status = 503}, DevServer::Server::Always);
    m_Boxes.back().Press();
    ASSERT_EQ(Outcome(), "Internal Error");
    EXPECT_TRUE(Logged("Entrance info is null"));

    Server().ClearFaults();
    m_Boxes.back().Press();
    EXPECT_EQ(Outcome(), "entered");
    EXPECT_EQ(handlers(), std::tuple(1, 1, 1, 1));
    EXPECT_THAT(m_Game->Calls, ElementsAre("Init", "After GSHotfix"));
}

TEST_F(BootSequence, StopsAnOutdatedClientBeforeAnyDownload) {
    Gateway().SetEntrance("min_compatible_version", "1.0.1");
    ASSERT_EQ(Outcome(), "update");
    StepFor(1);
    EXPECT_FALSE(GameState::GameStateManager::CurrentState());
    EXPECT_THAT(m_Cdn.Requests(), IsEmpty());
}

TEST_F(BootSequence, RecoversFromADeadCdnAndFromTheGatewaysRefusal) {
    m_Cdn.Inject("*/manifest/*", {.Status = 503}, DevServer::Server::Always);
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    ASSERT_EQ(Outcome(), "network");
    EXPECT_TRUE(Traced("Pull BundleManifest Error: ip: "));

    m_Cdn.ClearFaults();
    Gateway().Refuse(40001, "closed");
    m_Boxes.back().Press();
    EXPECT_THAT(Outcome(), StartsWith("Entrance : "));
    StepFor(1);
    EXPECT_EQ(m_Boxes.size(), 2u);

    Gateway().Admit();
    m_Boxes.back().Press();
    EXPECT_EQ(Outcome(), "entered");
}

TEST_F(BootSequence, GoesOnWhenTheFirstProgressCannotBeShown) {
    Listen(::UI::LoginUIProxy::OnShowProgress, [first = true](auto...) mutable {
        if (std::exchange(first, false)) {
            throw Base::Exception("no screen");
        }
    });
    EXPECT_EQ(Outcome(), "entered");
    EXPECT_TRUE(Logged("no screen"));
}

TEST_F(BootSequence, ForwardsPausesWithTheirLengthAndTheEnd) {
    std::vector<int64_t> durations;
    Listen(GameApp::I().ApplicationResumeEvent, [&](int64_t duration) { durations.push_back(duration); });
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_EQ(GameBoot::Instance()->DurationSinceLastAppPause(), 0);
    Application::NotifyPause(true);
    AdvanceClock(5);
    Application::NotifyPause(false);
    EXPECT_THAT(durations, ElementsAre(5000));

    Application::Shutdown();
    EXPECT_EQ(m_Game->Calls.back(), "Quit");
    EXPECT_FALSE(GameApp::Initialized());
}

TEST_F(BootSequence, EndsCleanlyBeforeAnythingHasStarted) {
    Start();
    Step();
    Application::NotifyPause(true);
    Application::Shutdown();
    EXPECT_THAT(Messages(Engine::LogType::Exception), IsEmpty());
}

// A folder in the flag's place is set aside and the flag written. Here that folder is first a mount point, which
// cannot be moved, so the first attempt fails with a box whose retry, once it is a plain folder, lands.
TEST_F(BootSequence, RepairClearsTheManifestCacheAtTheNextStart) {
    if (Testing::ProcessRole() != "flag in use") {
        ASSERT_EQ(geteuid(), 0u) << "Only root can mount the folder that stands in the flag's place.";
        EXPECT_EQ(Testing::RunOnASmallDisk("flag in use", FlagPath()), 0);
        return;
    }
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    int restarts = 0;
    Simulated::InterceptProcessEnd([&](Simulated::ProcessEnd end) { restarts += end.Restart; });
    ASSERT_EQ(Outcome(), "entered");

    ASSERT_NO_FATAL_FAILURE(ClickRepair());
    m_Boxes.back().Press();
    EXPECT_THAT(m_Boxes.back().Kind, StartsWith("-"));
    ASSERT_EQ(umount2(FlagPath().c_str(), 0), 0) << std::strerror(errno);
    m_Boxes.back().Press();
    EXPECT_EQ(restarts, 0) << "the retry waits for the next frame";
    Step();
    EXPECT_GT(restarts, 0);
    EXPECT_TRUE(Base::File::Exists(FlagPath()));
    EXPECT_TRUE(Base::Directory::Exists(FlagPath() + ".damaged"));

    const std::string manifest = ResourceManagement::BundleUtility::GetBundleManifestCachePath("hotfix", "7");
    ASSERT_TRUE(Base::File::Exists(manifest));
    GameBoot::FixAssetsIfNeeded();
    EXPECT_FALSE(Base::File::Exists(manifest));
    EXPECT_FALSE(Base::File::Exists(FlagPath()));
}

TEST_F(BootSequence, TheStudiosNetworkStartsTheToolsButNotDebugMode) {
    const auto evaluator = std::make_shared<FakeEvaluator>();
    Boot::Hooks::EvaluationService = evaluator;
    Server().Serve("/inside", {});
    Testing::WriteSettings<AppSettings>(fmt::format(R"({{"InternalNetworkUrl": "{}"}})", Server().Url("/inside")));
    Start();
    ASSERT_TRUE(StepUntil(AppInfos::IsIntranet));
    EXPECT_FALSE(AppInfos::IsDebug);
    EXPECT_EQ(evaluator->Port, 9999);

    // Strict mode is on: each violation is sent once, and no waiting violation is no record.
    Simulated::ReportStrictModeViolation("disk read");
    ASSERT_TRUE(Traced("anr: disk read"));
    StepFor(3);
    ASSERT_TRUE(TickUntil(KVN::KinesisAnalytics::Idle));
    EXPECT_THAT(ApplicationLogs(), Contains(StartsWith("anr: ")).Times(1));
}

// Content that the running game cannot read, whatever is loaded from its bundle, shows the network box, whose retry
// starts the game again. A table or a layout that the content does not hold, as a misspelt name asks for, fails no
// bundle and shows no box: its loader logs it, and no retry would mend it.
TEST_F(BootSequence, ABundleThatCanBeNeitherReadNorFetchedShowsTheNetworkBoxAndAMisspeltNameNone) {
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_EQ(ResourceMgr::LoadText("Assets/Mispelt.txt"), "");
    EXPECT_TRUE(m_Boxes.empty());

    const std::string hash = ResourceManagement::BundleManager::GetBundleHash("news.ab");
    ASSERT_FALSE(hash.empty());
    ResourceManagement::CacheWatcher::RemoveCached(hash);
    ASSERT_TRUE(Engine::BundleCache::RemoveEntry(ResourceManagement::DownloadUtil::GetCacheFolder({}, hash)));
    m_Cdn.Inject("*/content/*", {.Status = 404}, DevServer::Server::Always);
    EXPECT_EQ(ResourceMgr::LoadText("Assets/news.txt"), "");
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.back().Kind, "network");
    EXPECT_TRUE(Logged("Stopped: Network error: The bundle news.ab did not load"));
}

/// A window whose layout is at that name, read in the frame or in the background.
struct Window : KVN::UI::UIBase {
    Window(std::string layout, bool sync) : Layout(std::move(layout)), Sync(sync) {}
    [[nodiscard]] std::string assetPath() const override { return Layout; }
    [[nodiscard]] bool SyncLoad() const override { return Sync; }
    void OnLoad() override {}
    std::string Layout;
    bool Sync;
};

// What no download mends, a layout that the content does not hold or a packaged bundle that cannot be read, stops at
// the box that says the content is missing or broken, never at the network box whose retry would meet it again.
TEST_F(BootSequence, ContentThatNoDownloadMendsStopsAtTheBoxThatSaysItIsMissingOrBroken) {
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    ASSERT_EQ(Outcome(), "entered");
    std::string packaged;
    for (const auto& [name, hash] : *ResourceManagement::BundleManager::LocalBundles()) {
        if (ResourceManagement::BundleManager::IsInternalBundle(name)) {
            packaged = name;
        }
    }
    ASSERT_FALSE(packaged.empty());
    const std::pair<std::string, std::function<void()>> failures[] = {
        {"Mispelt.prefab is missing from the content or broken",
         [] { EXPECT_FALSE(std::make_shared<Window>("Mispelt", true)->Load()); }},
        // Its failure comes frames later, with no bundle lost either.
        {"Misspelt.prefab is missing from the content or broken",
         [] { EXPECT_TRUE(std::make_shared<Window>("Misspelt", false)->Load()); }},
        {"The bundle " + packaged + " did not load: its packaged copy is missing or broken",
         [&] { ResourceManagement::Bundle::Unavailable.Raise(packaged); }},
    };
    for (const auto& [why, fail] : failures) {
        SCOPED_TRACE(why);
        const size_t boxes = m_Boxes.size();
        fail();
        ASSERT_TRUE(StepUntil([&] { return m_Boxes.size() > boxes; }));
        ASSERT_EQ(m_Boxes.size(), boxes + 1);
        EXPECT_THAT(m_Boxes.back().Kind, HasSubstr(why));
        EXPECT_TRUE(Logged("Stopped: " + m_Boxes.back().Kind));
        GameBoot::Instance()->RestartBoot();
        ASSERT_EQ(Outcome(), "entered");
    }
}

// The first bundle that fails shows one box. The boot screens' own reads before the game is entered again, and anything
// after the boot ends, show none: no later boot meets this one's listener.
TEST_F(BootSequence, TellsOfContentThatCannotLoadOnlyWhileItsGameRuns) {
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    const auto failTwice = [] {
        ResourceManagement::Bundle::Unavailable.Raise("first.ab");
        ResourceManagement::Bundle::Unavailable.Raise("second.ab");
    };
    ASSERT_EQ(Outcome(), "entered");
    failTwice();
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes.back().Kind, "network");

    GameBoot::Instance()->RestartBoot();
    failTwice();
    EXPECT_EQ(m_Boxes.size(), 1u);
    ASSERT_EQ(Outcome(), "entered");
    failTwice();
    EXPECT_EQ(m_Boxes.size(), 2u);

    Engine::DestroyImmediate(GameBoot::Instance()->GetSceneObject());
    failTwice();
    EXPECT_EQ(m_Boxes.size(), 2u);
}

TEST_F(BootSequence, ALinkStartsNoToolUnlessTheBuildAllowsIt) {
    const auto evaluator = std::make_shared<FakeEvaluator>();
    Boot::Hooks::EvaluationService = evaluator;
    Application::NotifyDeepLink("kvn://open?lumoraxtest=true&remote-debug=true&air-test=1");
    Gateway().SetEntrance("min_compatible_version", "2.0.0");
    ASSERT_EQ(Outcome(), "update");
    EXPECT_FALSE(AppInfos::IsDebug || AppInfos::AirTest() || evaluator->Initialized());

    AppSettings::Instance()->AllowDebugLinks = true;
    Application::NotifyDeepLink("kvn://open");
    Gateway().SetEntrance("min_compatible_version", "1.0.0");
    GameBoot::Instance()->RestartBoot();
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_TRUE(AppInfos::IsDebug && AppInfos::AirTest());
    EXPECT_GT(evaluator->References, 0u);
    EXPECT_TRUE(Engine::SceneObject::Find("/Boot/Dev"));
}

} // namespace
