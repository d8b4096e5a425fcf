/*
 * The tests drive the static StreamingManager against a test CDN whose transfers can be stalled,
 * failed and released, while frames are stepped by hand. The fixture publishes five small bundles,
 * starts the resource and cache layers before the manager, and then adds one group per bundle. A
 * typical test stalls a transfer, requests groups, waits until ten bytes are on disk, changes the
 * network or adds a rival request, and releases the CDN. Results are read from the group states,
 * the requests the CDN saw, and two lists filled by the manager's events. The manager outlives a
 * test object, so the fixture shuts it down at the end.
 */
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleManifest.h"
#include "content/streaming/StreamingManager.h"
#include "content/streaming/StreamingSettings.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/KeptWrites.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"
#include "support/main/NoSpace.h"

namespace {

using namespace KVN::ResourceManagement;
using Engine::Reachability;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using Manager = StreamingManager;
using enum RetrieveTiming;
using enum RetrieveType;

/// The bundles "a" to "e" are on the CDN, and each is a group of its own. Two groups fit in the background.
class Streaming : public Testing::ContentTest {
protected:
    Streaming() {
        Bundles bundles;
        for (const std::string name : {"a", "b", "c", "d", "e"}) {
            bundles.push_back({name, {{"Assets/" + name + ".txt", name}}});
        }
        Publish(1, bundles, {.Name = "Extra"});
        Testing::WriteSettings<KVN::StreamingSettings>(R"({"streamingThreshold": 2})");
        // The registry gets its updates from this listener, once per update phase, so time passes
        // for whatever is registered there only when a test steps frames.
        Listen(Engine::FrameLoop::On(Engine::Phase::Update),
               [] { KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
        Listen(Manager::OnGroupRetrieveCompleted, [this](const std::string& name) { Completed.push_back(name); });
        Listen(Manager::OnDownloadException,
               [this](const std::string&, const RetrieveResult& result) { Failures.push_back(result); });
        Await(KVN::ResourceMgr::Init());
        Await(EngineCacheMgr::Migrate());
        Await(Manager::Init());
        // The groups come after Init because a later Init starts afresh: the test that calls it
        // again has to add its group anew.
        for (const auto& bundle : bundles) {
            Add(bundle.Name, {bundle.Name});
        }
    }
    ~Streaming() override { Manager::DeInit(); }

    // Makes new record objects on each call, so two groups with the same bundle share the file on
    // disk but not the record. Adding to a name that exists extends that group.
    void Add(const std::string& group, const std::vector<std::string>& bundles) {
        Manager::Records records;
        for (const std::string& name : bundles) {
            records.push_back(std::make_shared<BundleData>(RecordOf(name)));
        }
        Manager::AddGroup(group, records);
    }

    /// The next transfer of that bundle sticks after ten bytes.
    void Stall(const std::string& bundle) { Cdn().Inject(CdnPathOf(bundle), {.StallAfter = 10}); }
    // The temporary file holding exactly ten bytes shows that the transfer has reached its stall.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void AwaitStalled(const std::string& bundle) {
        ASSERT_TRUE(StepUntil(
            [&] { return DownloadUtil::GetTempFileSize(EngineCacheMgr::GetCacheFilePath(HashOf(bundle))) == 10; }));
    }
    // Idle means the run has ended, by completion or by failure, so callers still check which of
    // the two it was.
    void AwaitIdle(const std::string& group) {
        ASSERT_TRUE(StepUntil([&] { return !Manager::IsGroupRetrieving(group); }));
    }
    // Covers 2.5 of clock time in steps of 0.1, about 25 updates, long enough for the manager to
    // act on a change or to show that it does not.
    static void Tick() { StepFor(2.5, 0.1); }
    static void SetNetwork(Reachability network) {
        Engine::Application::SetNetworkReachability(network);
        Tick();
    }

    // Names are kept in order of completion, which is how the tests prove which group went first.
    std::vector<std::string> Completed;
    std::vector<RetrieveResult> Failures;
};

TEST_F(Streaming, BackgroundGroupsKeepToTheirLimitAndGiveWayToAnImmediateOne) {
    // The threshold is 2, so "a" and "b" take both background places and "c" has to wait.
    for (const std::string name : {"a", "b", "c"}) {
        Stall(name);
        Manager::RetrieveGroup(name, AnyTime, Background);
    }
    AwaitStalled("a");
    AwaitStalled("b");
    Tick();
    EXPECT_TRUE(Manager::IsGroupWaiting("c"));
    EXPECT_THAT(BundleRequests(), SizeIs(2));
    // The ten bytes in the temporary file already count as downloaded, though the bundle is
    // incomplete.
    EXPECT_EQ(Manager::GetGroupUnDownloadedSize("a"), Manager::GetGroupSize("a") - 10);

    // "c" has not been requested, so its stall is still pending and would catch it later; "a" and
    // "b" stay stuck until the release.
    Cdn().ClearFaults();
    Stall("d");
    Manager::RetrieveGroup("d", AnyTime, Immediately);
    AwaitStalled("d");
    Tick();
    EXPECT_TRUE(Manager::IsGroupWaiting("a") && Manager::IsGroupWaiting("b") && Manager::IsGroupWaiting("c"));
    // The requests are the two from before plus the one for "d": giving way does not make "a" or
    // "b" ask again.
    EXPECT_THAT(BundleRequests(), SizeIs(3));

    Cdn().Release();
    ASSERT_TRUE(StepUntil([&] { return Completed.size() == 4; }));
    EXPECT_EQ(Completed.front(), "d");
    // The second request for "a" starts at byte 10, so the partial file is kept and continued
    // rather than fetched anew.
    EXPECT_EQ(Cdn().Requests(CdnPathOf("a")).back().Header("Range"), "bytes=10-");
    // Of the five bundles four have arrived, which leaves only "e" to fetch: 5 - 4 = 1.
    EXPECT_EQ(Manager::GetChangedCount(), 1);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Streaming, AWifiGroupNeverUsesTheCarrier) {
    SetNetwork(Reachability::Carrier);
    Stall("a");
    // On the carrier a background group that needs Wi-Fi stays waiting, while an immediate one is
    // taken up and then suspended. "c" accepts any network and is the only one to send a request.
    Manager::RetrieveGroup("a", WifiAvailable, Background);
    Manager::RetrieveGroup("b", WifiAvailable, Immediately);
    Manager::RetrieveGroup("c", AnyTime, Background);
    AwaitIdle("c");
    Tick();
    EXPECT_TRUE(Manager::IsGroupWaiting("a"));
    EXPECT_TRUE(Manager::IsGroupSuspended("b"));
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("c")));

    SetNetwork(Reachability::LocalNetwork);
    AwaitStalled("a");
    // The switch steps frames before the release, so "a" is already suspended when its stuck
    // transfer could move again and must not finish over the carrier.
    SetNetwork(Reachability::Carrier);
    Cdn().Release();
    Tick();
    EXPECT_TRUE(Manager::IsGroupSuspended("a"));
    EXPECT_THAT(Completed, ElementsAre("c", "b"));

    SetNetwork(Reachability::LocalNetwork);
    AwaitIdle("a");
    EXPECT_TRUE(Manager::IsGroupReady("a"));
    EXPECT_EQ(Cdn().Requests(CdnPathOf("a")).back().Header("Range"), "bytes=10-");
}

TEST_F(Streaming, OnlyTheMostUrgentImmediateGroupRuns) {
    Stall("a");
    Stall("b");
    // A lower number is more urgent: "a" at 5 is already running when "b" at 0 arrives, and has to
    // give way until "b" is done.
    Manager::RetrieveGroup("a", 5, AnyTime, Immediately);
    Manager::RetrieveGroup("b", 0, AnyTime, Immediately);
    AwaitStalled("a");
    AwaitStalled("b");
    Tick();
    EXPECT_TRUE(Manager::IsGroupSuspended("a"));
    Cdn().Release();
    AwaitIdle("a");
    EXPECT_THAT(Completed, ElementsAre("b", "a"));
}

TEST_F(Streaming, GroupsThatOthersCompletedHoldNoSlotAndAreNotSuspended) {
    // These groups hold the bundle of group "a", so once that has been fetched they have nothing
    // left to transfer.
    for (const std::string name : {"x", "y", "z"}) {
        Add(name, {"a"});
    }
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    AwaitIdle("a");
    // "x" and "y" would fill both background places if finished groups were counted, and "b" would
    // then not get its turn.
    for (const std::string name : {"x", "y", "b"}) {
        Manager::RetrieveGroup(name, AnyTime, Background);
    }
    ASSERT_TRUE(Manager::GetGroup("x")->IsReady(true) && Manager::GetGroup("y")->IsReady(true));
    AwaitIdle("b");

    // "z" asks for Wi-Fi while only the carrier is there. Having nothing to fetch, it completes at
    // once instead of being suspended, and no frame is stepped before the check.
    SetNetwork(Reachability::Carrier);
    Manager::RetrieveGroup("z", WifiAvailable, Immediately);
    EXPECT_EQ(Manager::GetGroup("z")->Status(), RetrieveStatus::Completed);
    EXPECT_THAT(Completed, ElementsAre("a", "x", "y", "b", "z"));
}

TEST_F(Streaming, AGroupThatGivesWayAfterItsLastTransferCompletesOnce) {
    Manager::RetrieveGroup("a", AnyTime, Background);
    // Stops in the narrow gap where the last bundle has arrived but completion has not been
    // announced. The next assertion proves the gap was hit; otherwise the immediate request would
    // not interrupt anything.
    ASSERT_TRUE(StepUntil([] { return Manager::GetGroup("a")->ChangedCount() == 0; }));
    ASSERT_THAT(Completed, IsEmpty());
    Manager::RetrieveGroup("b", AnyTime, Immediately);
    AwaitIdle("b");
    Tick();
    // "a" must appear exactly once: a lost announcement and a second one after the interruption
    // would both show here.
    EXPECT_THAT(Completed, ElementsAre("a", "b"));
}

TEST_F(Streaming, AWatcherCountsTheBytesOfTheBundlesItShares) {
    // Both groups get the same record object, unlike groups made with Add, which builds a record
    // for each.
    const Manager::Records shared{std::make_shared<BundleData>(RecordOf("a"))};
    for (const std::string name : {"leader", "watcher"}) {
        Manager::AddGroup(name, shared);
        Manager::RetrieveGroup(name, AnyTime, Immediately);
    }
    const auto watcher = Manager::GetGroup("watcher");
    Manager::GetGroup("leader")->AddWatcherGroup(watcher);
    watcher->SetPriority(1);
    // Once suspended, the watcher transfers nothing itself, so the bytes it counts come from the
    // leader.
    watcher->SuspendRetrieve();
    ASSERT_TRUE(StepUntil([] { return Manager::GetGroup("leader")->ChangedCount() == 0; }));
    EXPECT_EQ(watcher->LastDownloadedSize(), static_cast<float>(RecordOf("a").bundleSize));
    // The watched bytes are counted apart and do not move the watcher's own progress.
    EXPECT_EQ(watcher->Progress(), 0);
}

TEST_F(Streaming, AFailedBundleIsReportedAndAListenerMayRetry) {
    Add("both", {"a", "b"});
    Cdn().Inject(CdnPathOf("a"), {.Status = 503}, StreamingGroup::RetryCount);
    // The last argument is the failure listener. It removes itself before asking again, so a
    // second failure would not start an endless round of retries.
    Manager::RegisterGroupRetrieveEvent("retry", "both", {}, {}, [](const RetrieveResult&) {
        Manager::UnregisterGroupRetrieveEvent("retry", "both");
        Manager::RetrieveGroup("both", AnyTime, Immediately);
    });
    Manager::RetrieveGroup("both", AnyTime, Background);
    AwaitIdle("both");

    ASSERT_THAT(Failures, SizeIs(1));
    EXPECT_EQ(Failures[0].Target, "a");
    EXPECT_EQ(Failures[0].Code, ErrorCode::Unknown);
    const std::string a = CdnPathOf("a");
    // Three failed tries for "a" use up the injected faults and give one report. The run still
    // goes on to "b", and the listener's new request then fetches only "a", as "b" is on disk.
    EXPECT_THAT(BundleRequests(), ElementsAre(a, a, a, CdnPathOf("b"), a));
    EXPECT_THAT(Completed, ElementsAre("both"));
}

TEST_F(Streaming, AFullDiskStopsTheRun) {
    Add("both", {"a", "b"});
    const std::string partial = DownloadUtil::GetTmpPath(EngineCacheMgr::GetCacheFilePath(HashOf("a")));
    Base::Directory::CreateParent(partial);
    // Every write to /dev/full fails for lack of space, so a link to it in place of the partial
    // file imitates a full disk for this bundle alone. The parent folder must exist before the
    // link can be made.
    std::filesystem::create_symlink("/dev/full", partial);
    Manager::RetrieveGroup("both", AnyTime, Immediately);
    AwaitIdle("both");
    ASSERT_THAT(Failures, SizeIs(1));
    EXPECT_EQ(Failures[0].Code, ErrorCode::DiskFull);
    // An ordinary failure lets the run go on to the next bundle, but a full disk ends it before
    // "b" is requested.
    EXPECT_THAT(Cdn().Requests(CdnPathOf("b")), IsEmpty());
}

TEST_F(Streaming, AFailedExtractionFailsTheRunWithoutARetry) {
    Publish(2,
            {{.Name = "movie.ab", .Files = {{"Assets/movie.txt", "frames"}}, .Groups = {"movies"}, .Streamed = true}},
            {.Name = "Movies"});
    Announce({{"Movies", "2", UpdateType::UpdateOnDemand}});
    Await(KVN::ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    // Given only records, AddGroup makes the groups from the names the bundles carry, here
    // "movies".
    Manager::AddGroup(BundleManager::Datas());
    const std::string extractFolder = Engine::Application::PersistentDataPath() + "/extract";
    Base::Directory::Delete(extractFolder);
    // A plain file at the folder's path makes creating the folder fail, so the download succeeds
    // and only the extraction breaks.
    WriteFile(extractFolder, "a file where the folder must go");

    Manager::RetrieveGroup("movies", AnyTime, Immediately);
    AwaitIdle("movies");
    ASSERT_THAT(Failures, SizeIs(1));
    EXPECT_EQ(Failures[0].Code, ErrorCode::IOException);
    EXPECT_THAT(Completed, IsEmpty());
    // One request shows that the bundle was not downloaded again, since repeating the transfer is
    // the answer to a failed download only.
    EXPECT_THAT(BundleRequests(), SizeIs(1));
}

// A group may fetch a version that is not in play, as one made from a manifest pulled ahead: a streamed bundle's text
// is written out from the copy that arrived, under that version's name, while the version in play keeps its own copy
// and its text.
TEST_F(Streaming, AStreamedBundleOfAVersionNotInPlayIsWrittenOutBesideTheOneInPlay) {
    const auto version = [](const char* frames) {
        return Bundles{
            {.Name = "movie.ab", .Files = {{"Assets/movie.txt", frames}}, .Groups = {"movies"}, .Streamed = true}};
    };
    Publish(2, version("two"), {.Name = "Movies"});
    // HashOf gives the hash of the latest publish, so that of version 2 has to be kept before
    // version 3 goes out.
    const std::string two = HashOf("movie.ab");
    Publish(3, version("three"), {.Name = "Movies"});
    // Version 3 is already on the CDN, but 2 is the one announced, and that puts 2 in play.
    Announce({{"Movies", "2", UpdateType::UpdateOnDemand}});
    Await(KVN::ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    Manager::AddGroup(BundleManager::Datas());
    Manager::RetrieveGroup("movies", AnyTime, Immediately);
    AwaitIdle("movies");
    const std::string inPlay = KVN::ResourceMgr::GetExtractPath("Assets/movie.txt");
    // Without a hash the path is that of the version in play, so it must equal the path asked for
    // with the hash of version 2.
    ASSERT_EQ(inPlay, KVN::ResourceMgr::GetExtractPath("Assets/movie.txt", two));
    EXPECT_EQ(Base::File::ReadText(inPlay), "two");

    ASSERT_TRUE(Await(Manager::AddGroup("ahead", Await(BundleManager::PullBundleManifest("Movies", "3")))));
    Manager::RetrieveGroup("ahead", AnyTime, Immediately);
    AwaitIdle("ahead");
    EXPECT_THAT(Failures, IsEmpty());
    // By now HashOf refers to version 3, so this is the extracted copy of the version pulled
    // ahead.
    const std::string arrived = KVN::ResourceMgr::GetExtractPath("Assets/movie.txt", HashOf("movie.ab"));
    ASSERT_TRUE(Base::File::Exists(arrived));
    EXPECT_EQ(Base::File::ReadText(arrived), "three");
    ASSERT_TRUE(Base::File::Exists(inPlay)) << "the version in play lost its copy";
    EXPECT_EQ(Base::File::ReadText(inPlay), "two");
    // Loading by asset name must still reach version 2, as pulling and fetching version 3 does not
    // switch to it.
    EXPECT_EQ(Base::AsText(KVN::ResourceMgr::LoadTextBytesFromCache("Assets/movie.txt")), "two");
}

TEST_F(Streaming, RecordsAddedDuringARunAreFetchedToo) {
    std::pair<float, float> progress;
    Manager::RegisterGroupRetrieveEvent(this, "a", [&](float done, float total) { progress = {done, total}; }, {}, {});
    Stall("a");
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    AwaitStalled("a");
    // "b" is given twice while "a" is still held, so the run has to pick up new records and count
    // the duplicate once.
    Add("a", {"b", "b"});
    Cdn().Release();
    AwaitIdle("a");

    const int64_t size = RecordOf("a").bundleSize + RecordOf("b").bundleSize;
    EXPECT_EQ(Manager::GetGroupSize("a"), size);
    // The last progress report has done equal to the enlarged total, the sizes of "a" and "b"
    // together, not the total known when the run began.
    EXPECT_EQ(progress, std::pair(static_cast<float>(size), static_cast<float>(size)));
    // Group "b" was not requested itself; it is ready because its bundle reached the cache through
    // "a".
    EXPECT_TRUE(Manager::GetGroup("b")->IsReady(true));
}

TEST_F(Streaming, ACancelledRunReportsUnlessANewOneHasBegun) {
    // Without a network the runs can start but not finish, so each is still going when it is
    // cancelled.
    SetNetwork(Reachability::None);
    for (const std::string name : {"a", "b"}) {
        Manager::RetrieveGroup(name, AnyTime, Immediately);
        Step(3);
        Manager::CancelGroup(name);
    }
    // No frame passes between cancelling "b" and asking again, so the new run replaces the report
    // of the old one. "a" had the three frames of the loop's second pass in which to report.
    Manager::RetrieveGroup("b", AnyTime, Immediately);
    Step(3);
    EXPECT_THAT(Failures, ElementsAre(RetrieveResult{"a", "Player Cancelled.", ErrorCode::UserCancel}));
    EXPECT_TRUE(Manager::IsGroupRetrieving("b"));
    SetNetwork(Reachability::LocalNetwork);
    AwaitIdle("b");
    EXPECT_THAT(Completed, ElementsAre("b"));
}

TEST_F(Streaming, ARunCancelledByANewInitReportsNothing) {
    SetNetwork(Reachability::None);
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    Step(3);
    // The new Init drops the running request. The group is then added under the same name with a
    // new listener, which must not hear of the old run ending.
    Await(Manager::Init());
    Add("a", {"a"});
    Manager::RegisterGroupRetrieveEvent("new", "a", {}, {},
                                        [this](const RetrieveResult& result) { Failures.push_back(result); });
    Step(3);
    EXPECT_THAT(Failures, IsEmpty());
    EXPECT_FALSE(Manager::IsGroupRetrieving("a"));
}

TEST_F(Streaming, AThrowingListenerDoesNotBlockTheGroup) {
    // Accepts any arguments, so the same function serves as a completion listener for "a" and as a
    // progress listener for "both".
    const auto fail = [](auto...) { throw Base::InvalidOperationException("listener"); };
    Add("both", {"a", "b"});
    Manager::RegisterGroupRetrieveEvent("key", "a", {}, fail, {});
    Manager::RegisterGroupRetrieveEvent("key", "both", fail, {}, {});
    for (const std::string name : {"a", "both"}) {
        Manager::RetrieveGroup(name, AnyTime, Background);
        AwaitIdle(name);
    }
    // Whatever the listeners throw, both runs have to end, and the two of them together report one
    // failure that carries the listener's text.
    ASSERT_THAT(Failures, SizeIs(1));
    EXPECT_THAT(Failures[0].Error, testing::StartsWith("listener"));
    EXPECT_FALSE(Manager::GetGroup("both")->IsRetrieving());
}

TEST_F(Streaming, UnfinishedRequestsAreSavedAndRestoredOnce) {
    SetNetwork(Reachability::None);
    Manager::RetrieveGroup("b", WifiAvailable, Background);
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    // Saving before the quit, at it and after it must leave each request in the file once, not
    // three times.
    Manager::SaveWaitAndRetrievingTasks();
    Manager::OnApplicationQuit();
    Manager::SaveWaitAndRetrievingTasks();
    // Each entry is name, timing and type, closed by a bar. The immediate "a" comes before the
    // background "b" although it was requested later.
    EXPECT_EQ(Base::File::ReadText(Manager::TaskCachePath()), "a,AnyTime,Immediately|b,WifiAvailable,Background|");

    // Adds an unknown timing, an empty entry and one written with numbers. The first is reported
    // and skipped, the empty one is passed over silently, and "d,0,1" is accepted and ends up
    // waiting.
    Base::File::Append(Manager::TaskCachePath(), "c,Sometimes,Background||d,0,1");
    Manager::RestoreWaitAndRetrievingTasks();
    EXPECT_TRUE(Manager::GetGroup("a")->IsRetrieving());
    EXPECT_TRUE(Manager::IsGroupWaiting("b") && Manager::IsGroupWaiting("d"));
    EXPECT_THAT(Errors(), ElementsAre("Failed to restore streaming task: c,Sometimes,Background"));
    // The file is emptied once read, so the same requests are not restored a second time.
    EXPECT_EQ(Base::File::ReadText(Manager::TaskCachePath()), "");
}

// The list saved at the quit, on a full disk, is held and written once there is space again, so that a kill then still
// leaves the next start what to fetch.
TEST_F(Streaming, UnfinishedRequestsSavedOnAFullDiskLandOnceThereIsSpace) {
    SetNetwork(Reachability::None);
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    {
        // The disk counts as full until this object leaves the block.
        const Testing::NoSpace full;
        Manager::SaveWaitAndRetrievingTasks();
        // While the text is held there must be no file at all, not even a partial one that a
        // restore might read.
        EXPECT_FALSE(Base::File::Exists(Manager::TaskCachePath()));
        EXPECT_TRUE(Base::KeptFile::IsHeld(Manager::TaskCachePath()));
        EXPECT_THAT(Errors(), ElementsAre(testing::StartsWith("Failed to write tasks, held until it can be")));
    }
    // Moving the clock by the retry interval is enough for the held text to be written, without
    // another save.
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_FALSE(Base::KeptFile::IsHeld(Manager::TaskCachePath()));
    EXPECT_EQ(Base::File::ReadText(Manager::TaskCachePath()), "a,AnyTime,Immediately|");
}

TEST_F(Streaming, AGroupMadeFromAManifestHoldsOnlyWhatIsMissing) {
    const auto manifest = Await(BundleManager::PullBundleManifest("Extra", "1"));
    Manager::RetrieveGroup("a", AnyTime, Immediately);
    AwaitIdle("a");
    ASSERT_TRUE(Await(Manager::AddGroup("rest", manifest)));
    // The manifest lists five bundles and "a" is already on disk, which leaves 5 - 1 = 4.
    EXPECT_EQ(Manager::GetGroup("rest")->BundleDatas().size(), 4u);
    Manager::RetrieveGroup("rest", AnyTime, Immediately);
    AwaitIdle("rest");
    // With all five present there is nothing to hold, so AddGroup answers false and no empty group
    // is registered.
    EXPECT_FALSE(Await(Manager::AddGroup("none", manifest)));
    EXPECT_FALSE(Manager::AllGroups().Contains("none"));
}

TEST_F(Streaming, InitRequestsTheGroupsOfTheSettingsAndTheHotfixGroup) {
    Publish(2, {{"map.ab", {{"Assets/map.txt", "map"}}, {}, {"maps"}}}, {.Name = "Maps"});
    // This bundle names no group. Its source is updated in game, and it is fetched through the
    // "__Auto_Streaming__" group.
    Publish(2, {{"fix.ab", {{"Assets/fix.txt", "fix"}}}}, {.Name = "Fixes"});
    Announce({{"Maps", "2", UpdateType::UpdateOnDemand}, {"Fixes", "2", UpdateType::UpdateInGame}});
    Await(KVN::ResourceMgr::PullManifest({UpdateType::UpdateOnDemand, UpdateType::UpdateInGame}));
    // The settings keep the map as two parallel lists, so the first value belongs to the key
    // "maps".
    Testing::WriteSettings<KVN::StreamingSettings>(R"({"streamingGroups": {
        "m_keys": ["maps"], "m_values": [{"retrieveType": "Immediately", "priority": 3}]}})");
    // The fixture has already run Init with the earlier settings, so the new file must be loaded
    // before Init is called again.
    KVN::StreamingSettings::Reload();

    // No group is requested by hand in this test: both runs checked below are started by Init.
    Await(Manager::Init());
    EXPECT_EQ(Manager::GetGroup("maps")->Priority(), 3u);
    AwaitIdle("__Auto_Streaming__");
    EXPECT_THAT(Completed, ElementsAre("maps", "__Auto_Streaming__"));
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("map.ab"), CdnPathOf("fix.ab")));
    // Lets work on the pool's threads finish first, so that an error it logs late is still seen by
    // the next check.
    ASSERT_TRUE(StepUntil([] { return Base::ThreadPool::WaitUntilIdle({}); }));
    EXPECT_THAT(Errors(), IsEmpty());
}

} // namespace
