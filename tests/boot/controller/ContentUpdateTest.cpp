/*
 * Plays the boot's content update from the choice of a CDN through download, patching and code
 * loading to the game's first state, and the ways in which it can stop. A typical test publishes
 * bundles, sets a fault or a setting, and asks Outcome() whether the game was entered or which box
 * came up. To go on, it removes the cause, presses the last box and looks again, so the retry runs
 * in the same boot. What must not happen is checked through the log, the CDN's list of requests
 * and the files left on disk. A few tests call the boot's functions directly, without a boot.
 */
#include "app/code/HotUpdateConfig.h"
#include "app/code/ILPatchMgr.h"
#include "base/io/File.h"
#include "boot/BootTest.h"
#include "boot/application/AppInfos.h"
#include "boot/controller/CdnChoice.h"
#include "boot/controller/DownloadStatistics.h"
#include "boot/controller/GameBootConfig.h"
#include "boot/controller/ResourceStage.h"
#include "boot/hotfix/GSHotfix.h"
#include "boot/screens/LoginUIProxy.h"
#include "config/localization/LocalizationMgr.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/BundleSourceManifest.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/streaming/StreamingManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/ResourceMgr.h"
#include "support/main/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace ::testing;
using Localization::LocalizationMgr;
using Testing::WriteSettings;

namespace {

using ResourceStage = Testing::BootTest;

// Adds game code to the fixture: the settings name one module, Camp, and the tests pack its bytes,
// sound or damaged, at ModulePath in camp.ab.
class GameCode : public Testing::BootTest {
protected:
    static constexpr const char* ModulePath = "Assets/Domain/Camp.dll.bytes";

    GameCode() { WriteSettings<HotUpdateConfig>(R"({"HotupdateDllNames": ["Camp"]})"); }

    static std::string Module() { return std::string(Base::AsText(Testing::ReadCodeModule("Camp.dll.bytes"))); }
    // Publishes the module in the group "Main" and expects the boot to stop without running it or
    // asking for a first state. Bundle, cache index entry, extracted copy and saved source list
    // all have to be gone, so that nothing of the refused content is left for a later start to
    // pick up. A failed ASSERT leaves only this helper, and the calling test goes on.
    void ExpectRefused(const std::string& module) {
        Publish({{"camp.ab", {{ModulePath, module}}, {}, {"Main"}}});
        ASSERT_EQ(Outcome(), "Load assembly failed");
        // The boot has to stay stopped: a second of further steps must neither map the module nor
        // reach the game.
        StepFor(1);
        EXPECT_FALSE(Logged("Camp was mapped"));
        EXPECT_THAT(m_Game->Calls, ElementsAre("Init"));
        const std::string hash = BundleManager::GetBundleHash("camp.ab");
        EXPECT_FALSE(Base::Directory::Exists(DownloadUtil::GetCacheFolder({}, hash)));
        EXPECT_FALSE(CacheWatcher::IsVersionCached(hash)) << "the cache index forgets the bundle it no longer holds";
        EXPECT_FALSE(Base::File::Exists(ResourceMgr::GetExtractPath(ModulePath)));
        EXPECT_FALSE(Base::File::Exists(BundleSourceMgr::GetCachedSourceManifestPath()));
    }
};

TEST(CdnChoice, TakesTheFirstWithinTheThresholdOrElseTheFastest) {
    const std::vector<std::string> roots{"a", "b", "c"};
    const auto choose = [&](std::vector<float> delays, float threshold) {
        return Boot::DetermineCdnUrlByDelay(roots, delays, threshold);
    };
    // With a threshold of 0.5 the order counts: b at 0.3 comes before the faster c at 0.2. With 0
    // no delay qualifies, so the fastest wins, and on a tie the earlier one. An unreachable root
    // is never the choice, and when there is no other the call throws.
    EXPECT_EQ(choose({0.8f, 0.3f, 0.2f}, 0.5f), "b");
    EXPECT_EQ(choose({0.8f, 0.3f, 0.2f}, 0), "c");
    EXPECT_EQ(choose({0.4f, Boot::Unreachable, 0.4f}, 0), "a");
    EXPECT_THROW(choose({Boot::Unreachable, Boot::Unreachable, Boot::Unreachable}, 0), Base::Exception);
}

TEST_F(ResourceStage, DownloadsFromTheCdnThatAnswered) {
    Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
    DevServer::Server slow({.Content = CdnFolder()});
    slow.Inject("*", {.Stall = true}, DevServer::Server::Always);
    // The first address is dead, the second accepts requests and stays silent, the third answers.
    // Content may be asked of the third alone, however the others stand in the list.
    Gateway().SetCdns({DeadUrl(), slow.Url(), m_Cdn.Url()});

    ASSERT_EQ(Outcome(), "entered");

    EXPECT_THAT(m_Cdn.Requests("*/content/*"), SizeIs(1));
    // Lets the stalled requests go. The choice is awaited in the log rather than checked at once,
    // as it may be written later than the game is entered.
    slow.Release();
    EXPECT_TRUE(StepUntil([&] { return Logged("Selected CDN: " + m_Cdn.Url()); }));
    EXPECT_THAT(slow.Requests("*/content/*"), IsEmpty());
}

TEST_F(ResourceStage, FallsBackOnTheFirstCdnWithoutASourceToPing) {
    // Without a source there is nothing to ping, so the choice fails and is logged, and the first
    // CDN of the list is used unmeasured. The dead address stands second to show that the order
    // decides.
    Gateway().SetEntrance("bundle_source", Base::ValueList());
    Gateway().SetCdns({m_Cdn.Url(), DeadUrl()});
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_EQ(ResourceMgr::RootPath(), m_Cdn.Url());
    EXPECT_TRUE(Logged("Failed to determine cdn url: "));
}

TEST_F(ResourceStage, AnEntranceWithoutACdnStopsAtABoxThatRetries) {
    Gateway().SetEntrance("cdn_url", Base::Value());
    ASSERT_EQ(Outcome(), "Internal Error");
    EXPECT_TRUE(Logged("The entrance names no CDN."));

    // The CDN is named only now, after the box came up, so the retry gets through only if it reads
    // the entrance again.
    Gateway().SetCdns({m_Cdn.Url()});
    m_Boxes.back().Press();
    EXPECT_EQ(Outcome(), "entered");
}

TEST_F(ResourceStage, AddsConfiguredSourcesOnceAndAppliesDebugOverrides) {
    // "Dynamic" differs only in case from the source that the entrance already names, so it is not
    // added a second time. "Maps" is new: it is listed in lower case, with the last part of the
    // build's resource version, 1.0.0.50781, as its version.
    WriteSettings<GameBootConfig>(
        R"({"additionalBundleSources": [{"sourceName": "Dynamic"}, {"sourceName": "Maps"}]})");
    ASSERT_EQ(Outcome(), "entered");
    std::vector<std::string> sources;
    for (const auto& source : BundleSourceMgr::Remote()->sources) {
        sources.push_back(source->name + " " + source->version);
    }
    EXPECT_THAT(sources, ElementsAre("dynamic 7", "maps 50781"));

    std::optional<std::vector<NYX::BundleSourceItem>> items;
    // The override is stored under the source's own name. The list starts out absent, and after
    // the three passes it holds one entry with the last version, so a later override replaces an
    // earlier one instead of adding to it.
    for (const char* version : {"", "8", "9"}) {
        Engine::Preferences::SetString("hotfix", version);
        Boot::GMUpdateBundSourceVersion(items, "hotfix");
    }
    EXPECT_THAT(items, Optional(ElementsAre(FieldsAre("hotfix", 1, "9"))));
}

TEST_F(ResourceStage, ShowsProgressAndWaitsForThePlayerOnlyWhenTheDeviceRefusedTheCopy) {
    std::vector<std::pair<float, std::string>> shown;
    Listen(::UI::LoginUIProxy::OnShowProgress,
           [&](float percent, auto label, auto) { shown.emplace_back(percent, label); });
    // Nine tenths of the bytes already show as a full bar: 45 of 50 MB gives 100, while the label
    // keeps the true amounts. A total of zero gives 100 too, where a plain division would have no
    // result.
    Boot::OnAssetsDownloading(45 << 20, 50 << 20);
    Boot::OnAssetsDownloading(0, 0);
    EXPECT_THAT(shown, ElementsAre(Pair(FloatEq(100), "45.00M/50.00M"), Pair(100, "0.00M/0.00M")));

    // A failure of the network is tried again at once; a copy that the device refused waits for the player's retry.
    EXPECT_TRUE(Boot::HandleDownloadException({.Code = ErrorCode::Unknown}).IsCompleted());
    EXPECT_THAT(m_Boxes, IsEmpty());
    for (const auto& [code, text] : {std::pair{ErrorCode::DiskFull, Boot::DiskFullTextKey},
                                     {ErrorCode::IOException, Boot::StorageFailedTextKey}}) {
        m_Boxes.clear();
        const auto refused = Boot::HandleDownloadException({.Error = "refused", .Code = code});
        EXPECT_FALSE(refused.IsCompleted());
        ASSERT_THAT(m_Boxes, SizeIs(1));
        EXPECT_EQ(m_Boxes.at(0).Kind, LocalizationMgr::Get(text));
        m_Boxes.at(0).Press();
        // A second press on the same box must do no harm, although the first has already completed
        // the wait.
        m_Boxes.at(0).Press();
        EXPECT_TRUE(refused.IsCompleted());
    }
}

TEST_F(ResourceStage, GoesOnUnpatchedOnceAFailedPatchIsAcknowledged) {
    WriteSettings<ILFixSettingData>(R"({"Assemblies": ["Game.Logic"], "withDefaultModule": false})");
    Publish({{"patch.ab", {{"Assets/Patch/Game.Logic.patch.bytes", "not a patch"}}}});
    ASSERT_EQ(Outcome(), "Code patch failed");
    // Shows that the boot waits at the box: after two more seconds the streaming groups are still
    // not set up. Only the press lets it go on.
    StepFor(2);
    EXPECT_FALSE(StreamingManager::IsGroupsInit());
    m_Boxes.back().Press();
    EXPECT_EQ(Outcome(), "entered");
}

// A first start whose content never arrives has no code and no first state to run: it stops at the network box, which
// says from where, and its retry gets through once the CDN serves again. The log then names what runs.
class ColdStart : public Testing::BootTest {
protected:
    // Runs one cold start against a lasting fault and then its recovery. The fault covers only the
    // content paths, so the boot learns what to fetch and fails at fetching it. The faults are
    // cleared and the stalled requests released before the press, or the retry would meet the same
    // fault.
    void NeverArrives(const DevServer::Fault& fault) {
        Publish({{"news.ab", {{"Assets/news.txt", "fresh"}}}});
        m_Cdn.Inject("*/content/*", fault, DevServer::Server::Always);
        ASSERT_EQ(Outcome(), "network");
        EXPECT_TRUE(Logged("[Logo] Failed to download bundle: news.ab"));
        EXPECT_TRUE(Logged("Stopped: Network error: The content could not be downloaded from " + m_Cdn.Url()));
        EXPECT_THAT(m_Game->Calls, ElementsAre("Init"));
        m_Cdn.ClearFaults();
        m_Cdn.Release();
        m_Boxes.back().Press();
        ASSERT_EQ(Outcome(), "entered");
        const auto lines = Messages(Engine::LogType::Log);
        const auto line = std::ranges::find_if(
            lines, [](const std::string& text) { return text.find("[Boot] Running content ") != std::string::npos; });
        ASSERT_NE(line, lines.end());
        // The bundle is counted once, however many tries came before it.
        EXPECT_THAT(*line, AllOf(HasSubstr("hotfix 7"), HasSubstr("(the update fetched 1 bundle")));
    }
};

TEST_F(ColdStart, ABundleAnswered404OnEveryTryStopsAtTheNetworkBox) {
    NeverArrives({.Status = 404});
}

TEST_F(ColdStart, ABundleStalledOnEveryTryStopsAtTheNetworkBox) {
    // Each try is given up after a second of silence rather than the default, so that the five fit in the test's
    // bound on a loaded machine too.
    WriteSettings<ResourceSettings>(R"({"projectRoot": "Assets/Q9/", "downloadStallTimeout": 1})");
    NeverArrives({.Stall = true});
}

// A bundle that the device refuses to keep more often than its download has tries is no failure of the network: each
// refusal shows the out-of-space box, whose retry tries again, and with space again the boot enters.
TEST_F(ColdStart, ABundleTheDeviceRefusesMoreOftenThanItHasTriesEntersOnceThereIsSpace) {
    const Testing::ContentTest::Bundles bundles{{"news.ab", {{"Assets/news.txt", "fresh"}}}};
    Publish(bundles);
    // Builds the same bundles under the same name and version as Publish() does, so the hash, and
    // with it the path of the partial download, is known before anything is fetched.
    const std::string hash = Testing::ContentTest::BuildSource(bundles, {.Name = "hotfix", .Version = 7})
                                 .Manifest.Datas.At("news.ab")
                                 ->bundleHash;
    // Known once the start has set up the cache folders, which is before the update.
    std::string partial;
    Start();
    ASSERT_TRUE(StepUntil([&] {
        // Asking for the cache folder throws until the boot has set it up, so the exception means
        // "not yet" and the stepping goes on.
        try {
            partial = DownloadUtil::GetCacheFolder({}, hash) + "/" + std::string(DownloadUtil::DataFileName) +
                      std::string(DownloadUtil::TmpSuffix);
            return true;
        } catch (const Base::InvalidOperationException&) {
            return false;
        }
    }));
    // Proves that the wait ended before the update began; otherwise the first link below could
    // come too late to refuse anything.
    EXPECT_FALSE(Logged("Updating the content from"));
    // The retry may show the next box within the press.
    const auto pressAndAwait = [&] {
        // Counted before the press, unlike in Outcome(), which would miss a box that comes up
        // during the press and wait for another.
        const size_t boxes = m_Boxes.size(), calls = m_Game->Calls.size();
        m_Boxes.back().Press();
        EXPECT_TRUE(StepUntil([&] { return m_Boxes.size() > boxes || m_Game->Calls.size() > calls; }));
        return m_Boxes.size() > boxes ? m_Boxes.back().Kind : std::string("entered");
    };
    const std::string diskFull = LocalizationMgr::Get(Boot::DiskFullTextKey);
    // The bound is inclusive, so there is one refusal more than a download has tries. If refusals
    // used up tries, the last round would end at the network box instead.
    for (int refused = 0; refused <= BundleManager::MaxDownloadTryCount; ++refused) {
        // Writes through it find no room; a refusal removes the empty partial download.
        std::filesystem::remove(partial);
        Base::Directory::CreateParent(partial);
        // On Linux /dev/full can be opened, but a write to it fails with ENOSPC, so the download
        // meets a full disk while the real one has room.
        std::filesystem::create_symlink("/dev/full", partial);
        ASSERT_EQ(refused == 0 ? Outcome() : pressAndAwait(), diskFull) << "refusal " << refused;
    }
    std::filesystem::remove(partial);
    ASSERT_EQ(pressAndAwait(), "entered");
    EXPECT_FALSE(Logged("Network error"));
    // The refusals spent none of the download's tries: its content never failed.
    EXPECT_FALSE(Logged("The content could not be downloaded"));
    EXPECT_TRUE(Logged("[Boot] Running content "));
}

// A saved list whose "patch" versions end with a separator, or hold a part that is not a number, once failed every
// boot with "Internal Error": the part is skipped and logged.
TEST_F(ResourceStage, APatchVersionThatIsNotANumberIsSkipped) {
    // Split at the semicolons, the version gives "12", "3" and an empty last part, which is the
    // one the warning quotes.
    auto patch = std::make_shared<BundleSource>("patch", "12;3;", UpdateType::UpdateInGame);
    patch->manifests.emplace({std::make_shared<BundleManifest>(), std::make_shared<BundleManifest>()});
    auto list = std::make_shared<BundleSourceManifest>();
    list->sources.push_back(patch);
    BundleSourceMgr::SetCached(list);
    EXPECT_NO_THROW(Boot::LogHotfixResVersion());
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "The version \"\" of patch (\"12;3;\") is not a number"));
}

TEST_F(ResourceStage, FetchesComingContentInTheBackground) {
    Publish({{"season.ab", {{"Assets/season.txt", "next"}}}}, "season", 0);
    // The client switch names the coming source and its version, 7, the same that was published;
    // the completion report below repeats the pair.
    Gateway().SetClientSwitch("bundle_source", Base::ValueMap{{"season", "7"}});
    ASSERT_EQ(Outcome(), "entered");
    ASSERT_TRUE(StepUntil([] {
        // The group is looked up first, so its readiness is asked only once it exists.
        return StreamingManager::AllGroups().Contains("PreDownload") && StreamingManager::IsGroupReady("PreDownload");
    }));
    EXPECT_TRUE(Traced(R"(PreDownload Complete: {"season":"7"})"));
}

TEST_F(ResourceStage, SummarisesDownloadsByCdn) {
    StartHub();
    DownloadStatistics::Init();
    // A second Init() must not subscribe again, or the two valid files below would be counted as
    // four.
    DownloadStatistics::Init();
    ResourceMgr::RootPathChanged.Raise("http://a");
    ResourceMgr::RootPathChanged.Raise("http://a/b");
    // The last two arguments are the speed in units of 1024 and the size in bytes. The two valid
    // records give 10 + 20 = 30 bytes, and (300 + 100) * 1024 = 409600 as the sum of speeds. The
    // record of zero bytes and the one from another host are left out. With only two speeds, the
    // median is the lower one, 102400.
    ResourceMgr::AssetDownloaded.Raise("http://a/b/1", 300, 10);
    ResourceMgr::AssetDownloaded.Raise("http://a/2", 100, 20);
    ResourceMgr::AssetDownloaded.Raise("http://a/3", 900, 0);
    ResourceMgr::AssetDownloaded.Raise("http://other/4", 900, 5);
    for (int second = 0; second < 5; ++second) {
        // Checked before each step, so the summary must still be missing after four rounds and be
        // there after the fifth.
        EXPECT_TRUE(DownloadStatistics::JsonAttrs().empty());
        Step(1, 1.01);
        Tick();
    }
    EXPECT_THAT(DownloadStatistics::JsonAttrs(),
                ElementsAre(Pair("hostname", "http://a"), Pair("files_total", "0"), Pair("duration_ms", _),
                            Pair("sum_bytes", "30"), Pair("files_count", "2"), Pair("bps_sum", "409600"),
                            Pair("bps_min", "102400"), Pair("bps_max", "307200"), Pair("bps_q50", "102400"),
                            Pair("bps_q05", "102400")));
    EXPECT_TRUE(Logged("Illegal download record"));
    EXPECT_TRUE(Traced("cdn_summary_v1"));
}

TEST_F(GameCode, RunsAnInstalledModuleBeforeTheNextStateIsChosen) {
    Publish({{"camp.ab", {{ModulePath, Module()}}, {}, {"Main"}}});
    ASSERT_EQ(Outcome(), "entered");
    // Checked without another step, so the module has to have run by the time the game was asked
    // for its first state.
    EXPECT_TRUE(Logged("Camp runs"));
}

TEST_F(GameCode, ADebugRunAsksForSymbolsThatAModuleMayLackWithoutAnError) {
    GameState::GSHotfix::SetLoadPdb(true);
    // The bundle holds the module without its symbols, so the request for them finds nothing, and
    // that must not be logged as an error.
    Publish({{"camp.ab", {{ModulePath, Module()}}, {}, {"Main"}}});
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_TRUE(Logged("Camp runs"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameCode, ATamperedModuleNeverRunsAndIsForgotten) {
    std::string module = Module();
    // Flips a single bit in the middle. The size stays the same, so only a check of the content
    // itself can tell.
    module[module.size() / 2] ^= 1;
    ExpectRefused(module);
}

TEST_F(GameCode, AnEmptyModuleIsAFailureToo) {
    ExpectRefused("");
}

TEST_F(GameCode, AModuleThatThrowsAsItStartsIsReportedFirstByNameAndWhatItThrew) {
    // Replaces the list that the fixture's constructor wrote, so Camp is not expected in this
    // boot.
    WriteSettings<HotUpdateConfig>(R"({"HotupdateDllNames": ["Broken"]})");
    const std::string module(Base::AsText(Testing::ReadCodeModule("Broken.dll.bytes")));
    Publish({{"broken.ab", {{"Assets/Domain/Broken.dll.bytes", module}}, {}, {"Main"}}});
    ASSERT_EQ(Outcome(), "Load assembly failed");
    const std::vector<std::string> errors = Errors();
    ASSERT_GE(errors.size(), 2U);
    // The order matters to whoever reads the log: the module's own exception comes first, and the
    // loader's report, which names only the path, after it.
    EXPECT_THAT(errors[0], StartsWith("The module 'Broken' threw as it started: InvalidDataException: the barracks "
                                      "table is missing"));
    EXPECT_THAT(errors[1], StartsWith("GSHotFix load assembly failed: Assets/Domain/Broken.dll.bytes"));
    // The code is at fault, not its extracted copy, which is not taken again; the stop says what the module threw.
    EXPECT_FALSE(Logged("the extracted copy"));
    EXPECT_TRUE(Logged("Stopped: Load assembly failed: The module 'Broken' threw as it started: "
                       "InvalidDataException: the barracks table is missing"));
}

TEST_F(GameCode, ADamagedFileInThePlayersFolderIsNamedAndRemoved) {
    const std::string stem = Engine::Application::PersistentDataPath() + "/Domain/Camp";
    Base::Directory::CreateParent(stem);
    Base::File::WriteAtomic(stem + ".dll.bytes", "damaged");
    Base::File::WriteAtomic(stem + ".dll.pdb.bytes", "symbols");
    // The published module is sound, so the refusal shows that the copy in the player's folder is
    // taken before the one in the bundle. The symbols beside it are removed with it, as they
    // belong to the same module.
    ExpectRefused(Module());
    EXPECT_TRUE(Logged("GSHotFix load assembly failed: " + stem + ".dll.bytes"));
    EXPECT_FALSE(Base::File::Exists(stem + ".dll.bytes"));
    EXPECT_FALSE(Base::File::Exists(stem + ".dll.pdb.bytes"));
}

// Where the module's copy is to be extracted, once the update has merged the manifest that names its bundle, which is
// frames before the code is read.
std::string ExtractPathOnceMerged(const char* module) {
    // The hash is empty until the merged manifest lists the bundle, and from then on the extract
    // path can be asked for.
    Testing::EngineTest::StepUntil([] { return !BundleManager::GetBundleHash("camp.ab").empty(); });
    const std::string path = ResourceMgr::GetExtractPath(module);
    // The parent folder is made here, so a caller can put something in the copy's place before the
    // boot writes there.
    Base::Directory::CreateParent(path);
    return path;
}

// A copy that does not fit is no fault of the bundle: the out-of-space box asks for room, the bundle stays, and the
// retry extracts it without a download. The extract folder is a small disk of its own, filled before the code is read.
TEST_F(GameCode, AFullDiskWhileExtractingTheCodeAsksForSpaceAndKeepsTheBundle) {
    // The test runs itself a second time in a process that has the small disk mounted. The first
    // process only passes on the result, where 0 means success, and the rest of the body runs in
    // the second.
    if (Testing::ProcessRole() != "small extract folder") {
        ASSERT_EQ(geteuid(), 0U) << "Only root can mount the small disk that stands in the extract folder's place.";
        EXPECT_EQ(Testing::RunOnASmallDisk("small extract folder", ResourceMgr::ExtractDirectory()), 0);
        return;
    }
    Publish({{"camp.ab", {{ModulePath, Module()}}, {}, {"Main"}}});
    Start();
    (void)ExtractPathOnceMerged(ModulePath);
    const std::string filler = ResourceMgr::ExtractDirectory() + "/filler";
    {
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        const std::string chunk(4096, '\0');
        // Writes until a chunk no longer fits. The errno check that follows makes sure that a full
        // disk ended the loop and not some other error, which would leave room for the module.
        while (std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size()) {
        }
        EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
        std::fclose(file);
    }
    ASSERT_TRUE(StepUntil([&] { return !m_Boxes.empty(); }));
    EXPECT_EQ(m_Boxes.back().Kind, LocalizationMgr::Get(Boot::DiskFullTextKey));
    EXPECT_THAT(m_Game->Calls, ElementsAre("Init"));
    EXPECT_TRUE(Logged("GSHotFix: the game code could not be extracted"));
    EXPECT_TRUE(Logged("Stopped: The disk is full"));
    EXPECT_FALSE(Logged("Load assembly failed"));
    // The index still lists the bundle, unlike after a refused module, so the retry can extract
    // from what is already there.
    EXPECT_TRUE(CacheWatcher::IsVersionCached(BundleManager::GetBundleHash("camp.ab")));
    std::filesystem::remove(filler);
    // The retry may reach the game within the press.
    m_Boxes.back().Press();
    // Init is the first call, so a second one means that the game was asked for its state.
    // Outcome() would count only after the press and could miss it.
    ASSERT_TRUE(StepUntil([&] { return m_Game->Calls.size() > 1; }));
    EXPECT_TRUE(Logged("Camp runs"));
    // One request for both attempts together: the retry downloaded nothing.
    EXPECT_THAT(m_Cdn.Requests("*/content/*"), SizeIs(1));
}

// Whatever stands where the copy goes, a folder among them, is removed and the copy taken again from its bundle.
TEST_F(GameCode, AFolderInPlaceOfTheExtractedCopyIsReplacedFromItsBundle) {
    Publish({{"camp.ab", {{ModulePath, Module()}}, {}, {"Main"}}});
    Start();
    const std::string copy = ExtractPathOnceMerged(ModulePath);
    // The folder is not empty, so removing it as if it were a file or an empty folder would fail.
    Base::Directory::Create(copy + "/inside");
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_TRUE(Logged("Camp runs"));
    EXPECT_TRUE(Base::File::Exists(copy));
    EXPECT_THAT(m_Cdn.Requests("*/content/*"), SizeIs(1));
}

TEST_F(GameCode, ADeferredModuleRunsWhenItsGroupArrives) {
    // The module's group is "Chapter2" and not "Main", so the boot enters without it, though the
    // settings name it.
    Publish({{"camp.ab", {{ModulePath, Module()}}, {}, {"Chapter2"}}}, "ondemand", 1);
    ASSERT_EQ(Outcome(), "entered");
    EXPECT_FALSE(Logged("Camp runs"));
    // Counted while the module is still awaited. Once it has run, its listener is gone, so that a
    // later group does not load it again.
    const size_t listeners = StreamingManager::OnGroupRetrieveCompleted.Count();

    StreamingManager::RetrieveGroup("Chapter2", RetrieveTiming::AnyTime, RetrieveType::Immediately);

    EXPECT_TRUE(StepUntil([] { return Logged("Camp runs"); }));
    EXPECT_EQ(StreamingManager::OnGroupRetrieveCompleted.Count(), listeners - 1);
}

TEST_F(GameCode, ABadDeferredModuleIsReportedAndStillAwaited) {
    std::string module = Module();
    module[module.size() / 2] ^= 1;
    Publish({{"camp.ab", {{ModulePath, module}}, {}, {"Chapter2"}}}, "ondemand", 1);
    ASSERT_EQ(Outcome(), "entered");
    const size_t listeners = StreamingManager::OnGroupRetrieveCompleted.Count();

    StreamingManager::RetrieveGroup("Chapter2", RetrieveTiming::AnyTime, RetrieveType::Immediately);

    EXPECT_TRUE(StepUntil([] { return Logged("Load Dynamic Assembly failed: Camp, group = Chapter2"); }));
    EXPECT_FALSE(Logged("Camp was mapped"));
    // The count is unchanged, so the listener stays after the failure and the module can still be
    // loaded if its group is completed again. The player is shown no box, as the game is already
    // running.
    EXPECT_EQ(StreamingManager::OnGroupRetrieveCompleted.Count(), listeners);
    EXPECT_THAT(m_Boxes, IsEmpty());
}

} // namespace
