#include "base/ErrorText.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/BundleExtraction.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "support/content/ResourceTest.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;

constexpr auto Logo = UpdateType::UpdateInLogo;

std::string TextOf(std::string_view path) {
    return ResourceMgr::Load<Engine::TextAsset>(ResourceMgr::GetOwner("test"), path)->Text();
}

/// What a box that the player presses at the next frame gives the update's error callback.
Base::Task<> ThePlayersRetry() {
    co_await Engine::NextFrame();
}

/// The folder where the text assets of streamed bundles are written out.
std::string ExtractFolder() {
    return Engine::Application::PersistentDataPath() + "/extract";
}

/// Every later extraction fails for good: a file stands where their folder goes.
void BlockExtraction() {
    Base::Directory::Delete(ExtractFolder());
    Testing::ContentTest::WriteFile(ExtractFolder(), "a file where the folder goes");
}

class ContentUpdate : public Testing::ContentTest {
protected:
    static Bundles Version(const std::string& news) {
        return {{"news.ab", {{"Assets/News.txt", news}}}, {"rules.ab", {{"Assets/Rules.txt", "rules"}}}};
    }

    /// Where the bundle's download is written before it is whole.
    [[nodiscard]] std::string PartialOf(const std::string& bundleName) const {
        return DownloadUtil::GetCacheFolder({}, HashOf(bundleName)) + "/" + std::string(DownloadUtil::DataFileName) +
               std::string(DownloadUtil::TmpSuffix);
    }

    /// The next try of that download finds no room, as on a full disk: its writes go to /dev/full. A refusal removes
    /// the empty partial download, and the disk is filled again for each try.
    void FillTheDiskFor(const std::string& bundleName) const {
        const std::string partial = PartialOf(bundleName);
        std::filesystem::remove(partial);
        Base::Directory::CreateParent(partial);
        std::filesystem::create_symlink("/dev/full", partial);
    }

    void StartWithVersionTwoOnTheCdn() {
        Package(Version("old"));
        Publish(2, Version("new"));
        Await(ResourceMgr::Init());
        Announce({{"Main", "2", Logo}});
    }

    /// Version 2 was downloaded and saved by an earlier update; version 3 and an in-game source are announced.
    void StartWithVersionTwoDownloaded() {
        Package(Version("old"));
        Publish(2, Version("two"));
        Publish(3, Version("three"));
        Await(ResourceMgr::Init());
        Announce({{"Main", "2", Logo}});
        Await(ResourceMgr::UpdateChanges());
        Announce({{"Main", "3", Logo}, {"Maps", "1", UpdateType::UpdateInGame}});
    }

    /// A streamed bundle whose version 2 is on the CDN and in the cache, as its download leaves it, over a packaged
    /// version in play. Answers the record of version 2.
    std::shared_ptr<BundleData> StreamedVersionTwoArrived() {
        const auto version = [](const char* news) {
            return Bundles{{.Name = "news.ab", .Files = {{"Assets/News.txt", news}}, .Streamed = true}};
        };
        Package(version("packaged"));
        Publish(2, version("two"));
        Await(ResourceMgr::Init());
        PutInCache("news.ab");
        return std::make_shared<BundleData>(RecordOf("news.ab"));
    }

    /// In the process that RunInNewProcess("finds <text>") starts: a start with the server down shows that text.
    bool IsStartWithTheServerDown() {
        const std::string role = Testing::ProcessRole();
        if (!role.starts_with("finds ")) {
            return false;
        }
        Cdn().Stop();
        Await(ResourceMgr::Init());
        EXPECT_EQ(TextOf("Assets/News.txt"), role.substr(6));
        EXPECT_EQ(TextOf("Assets/Rules.txt"), "rules");
        EXPECT_THAT(Errors(), IsEmpty());
        return true;
    }
};

TEST_F(ContentUpdate, FetchesOnlyWhatChangedAndSurvivesARestartWithTheServerDown) {
    if (Testing::ProcessRole() == "restarted") {
        Cdn().Stop();
        Await(ResourceMgr::Init());
        EXPECT_EQ(TextOf("Assets/News.txt"), "new");
        EXPECT_EQ(TextOf("Assets/Rules.txt"), "rules");
        EXPECT_THAT(Errors(), IsEmpty());
        return;
    }
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "old") << "an incomplete version must not be merged";
    EXPECT_EQ(BundleManager::ChangedCount(), 1);
    const int64_t size = RecordOf("news.ab").bundleSize;
    EXPECT_EQ(AssetManager::GetChangedSize(), size);

    std::pair<float, float> lastProgress;
    int finished = 0;
    std::vector<uint64_t> traced;
    Listen(ResourceMgr::AssetDownloaded, [&](const std::string&, float, uint64_t bytes) { traced.push_back(bytes); });
    Await(ResourceMgr::UpdateChanges([&](float done, float total) { lastProgress = {done, total}; },
                                     [&] { ++finished; }));
    EXPECT_THAT(lastProgress, Pair(size, size));
    EXPECT_EQ(finished, 1);
    EXPECT_THAT(traced, ElementsAre(size));
    EXPECT_EQ(BundleManager::ChangedCount(), 0);
    EXPECT_EQ(BundleManager::FindBundle("news.ab"), nullptr);

    Await(ResourceMgr::PullManifest({Logo}));
    ResourceMgr::DestroyOwner("test");
    ResourceMgr::Collect();
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
    EXPECT_EQ(TextOf("Assets/Rules.txt"), "rules");
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("news.ab")));
    EXPECT_THAT(Errors(), IsEmpty());

    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

TEST_F(ContentUpdate, AFailedSaveOfTheSourceListKeepsTheLastDownload) {
    if (IsStartWithTheServerDown()) {
        return;
    }
    StartWithVersionTwoDownloaded();
    // Maps 1 is on no server, so the in-game pull before the list is saved fails.
    EXPECT_THROW(Await(ResourceMgr::UpdateChanges()), BundleManifestRequestException);
    EXPECT_TRUE(BundleManifestDownloader::ExistsInCache("Main", "2"));
    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("finds two"), 0);
}

// A new version whose manifest cannot be pulled is one that did not all arrive, for what the logo fetches and for an
// in-game source: where the device holds a complete version, that one is merged and stays saved with its manifests.
// The run asks for such a manifest once, however often the update pulls, until a retry asks again. Without a complete
// version, the update fails as above.
TEST_F(ContentUpdate, AVersionWhoseManifestCannotBePulledLeavesTheCompleteOneInUse) {
    if (IsStartWithTheServerDown()) {
        return;
    }
    StartWithVersionTwoDownloaded();
    Publish(1, {}, {.Name = "Maps"});
    Announce({{"Main", "2", Logo}, {"Maps", "1", UpdateType::UpdateInGame}});
    Await(ResourceMgr::UpdateChanges());

    // Maps 2 is on no server.
    Announce({{"Main", "3", Logo}, {"Maps", "2", UpdateType::UpdateInGame}});
    Cdn().Inject("*/manifest/Main/3", {.Status = 404}, DevServer::Server::Always);
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo, UpdateType::UpdateInGame}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "two");
    for (const char* manifest : {"*/manifest/Main/3", "*/manifest/Maps/2"}) {
        EXPECT_THAT(Cdn().Requests(manifest), SizeIs(1)) << manifest;
    }
    BundleManager::AskAgainForGivenUpVersions();
    Await(ResourceMgr::PullManifest({Logo, UpdateType::UpdateInGame}));
    for (const char* manifest : {"*/manifest/Main/3", "*/manifest/Maps/2"}) {
        EXPECT_THAT(Cdn().Requests(manifest), SizeIs(2)) << manifest;
    }
    EXPECT_EQ(TextOf("Assets/News.txt"), "two");
    const auto saved = BundleSourceManifest::Deserialize(BundleSourceMgr::GetCachedSourceManifestPath());
    ASSERT_TRUE(saved);
    std::vector<std::string> versions;
    for (const auto& source : saved->sources) {
        versions.push_back(source->name + source->version);
    }
    EXPECT_THAT(versions, ElementsAre("Main2", "Maps1"));
    EXPECT_TRUE(BundleManifestDownloader::ExistsInCache("Main", "2"));
    EXPECT_TRUE(BundleManifestDownloader::ExistsInCache("Maps", "1"));
    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("finds two"), 0);
}

// A new manifest that came whole but that the device refuses to keep is no incomplete version: the update fails with
// the device's reason, for the box that says what to do, though an older version is complete.
TEST_F(ContentUpdate, ANewManifestThatTheDeviceRefusesFailsTheUpdateThoughAnOlderVersionIsComplete) {
    StartWithVersionTwoDownloaded();
    Announce({{"Main", "3", Logo}});
    std::exception_ptr failure;
    {
        // The pull alone: the update's save of the source list would fail on this disk too.
        const Testing::NoSpace full;
        try {
            Await(BundleManager::PullRemoteManifests({Logo}));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    ASSERT_TRUE(failure) << "The update went on with the older version.";
    EXPECT_THAT(Base::TextOf(failure).Message, HasSubstr("File too large"));
    // With room again, the new version is the one played.
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "three");
}

// Services that name no source bring no newer list: the one saved stays, with its manifests, for a start without the
// server.
TEST_F(ContentUpdate, AnUpdateThatNamesNoSourceKeepsTheSavedListAndItsManifests) {
    if (IsStartWithTheServerDown()) {
        return;
    }
    StartWithVersionTwoDownloaded();
    Announce({});
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(BundleManifestDownloader::ExistsInCache("Main", "2"));
    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("finds two"), 0);
}

TEST_F(ContentUpdate, AnUpdateWhoseServicesNameNoneOfItsSourcesKeepsTheSavedListAndItsManifests) {
    if (IsStartWithTheServerDown()) {
        return;
    }
    StartWithVersionTwoDownloaded();
    // The services named nothing; the game's own settings add a source that is never updated.
    const auto remote = std::make_shared<BundleSourceManifest>();
    remote->sources.push_back(std::make_shared<BundleSource>("dynamic", "7", UpdateType::UpdateDisabled));
    BundleSourceMgr::SetRemote(remote, 0);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(BundleManifestDownloader::ExistsInCache("Main", "2"));
    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("finds two"), 0);
}

TEST_F(ContentUpdate, AKillBeforeTheSourceListIsSavedKeepsTheLastDownload) {
    if (IsStartWithTheServerDown()) {
        return;
    }
    StartWithVersionTwoDownloaded();
    Publish(1, {{"maps.ab", {{"Assets/Maps.txt", "maps"}}}}, {.Name = "Maps"});
    Cdn().Inject("*/manifest/Maps/1", {.Stall = true});
    const auto update = ResourceMgr::UpdateChanges();
    ASSERT_TRUE(StepUntil([&] { return !Cdn().Requests("*/manifest/Maps/1").empty(); }));
    EXPECT_EQ(Testing::RunInNewProcess("finds two"), 0) << "killed while the list waits for the in-game pull";

    Cdn().Release();
    Await(update);
    EXPECT_FALSE(BundleManifestDownloader::ExistsInCache("Main", "2"));
    Cdn().Stop();
    EXPECT_EQ(Testing::RunInNewProcess("finds three"), 0);
}

TEST_F(ContentUpdate, WaitsForTheNetworkBetweenAttemptsAndSkipsABundleAfterFive) {
    StartWithVersionTwoOnTheCdn();
    Cdn().Inject("*/content/*", {.Status = 503}, 100);
    int failures = 0;
    bool finished = false;
    const auto update = ResourceMgr::UpdateChanges(
        nullptr, [&] { finished = true; },
        [&](RetrieveResult) {
            if (++failures == 1) {
                Engine::Application::SetNetworkReachability(Engine::Reachability::None);
            }
            return Base::Task<>();
        });
    ASSERT_TRUE(StepUntil([&] { return failures == 1; }));
    ClearLog();
    const size_t requests = BundleRequests().size();
    Step(200);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(BundleRequests().size(), requests);

    Engine::Application::SetNetworkReachability(Engine::Reachability::Carrier);
    Await(update);
    EXPECT_EQ(failures, 5);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(Logged("[Logo] Failed to download bundle: news.ab, hash: " + HashOf("news.ab")));
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "old");
}

// A copy that the device refuses is no failure of the network, however often: each refusal is told (the boot shows the
// out-of-space box and waits for the player's retry) and spends none of the five tries, which count the network's
// failures alone, so that once there is room the bundle arrives rather than being given up.
TEST_F(ContentUpdate, ATryThatTheDeviceRefusesSpendsNoneOfTheFive) {
    StartWithVersionTwoOnTheCdn();
    constexpr int NetworkFailures = BundleManager::MaxDownloadTryCount - 1;
    constexpr int Refusals = 2 * BundleManager::MaxDownloadTryCount;
    Cdn().Inject("*/content/*", {.Status = 503}, NetworkFailures);
    std::vector<ErrorCode> told;
    const auto update = ResourceMgr::UpdateChanges(nullptr, nullptr, [&](RetrieveResult result) {
        told.push_back(result.Code);
        if (told.size() < NetworkFailures) {
            return Base::Task<>();
        }
        if (told.size() < NetworkFailures + Refusals) {
            FillTheDiskFor("news.ab");
        } else {
            std::filesystem::remove(PartialOf("news.ab"));
        }
        return ThePlayersRetry();
    });
    Await(update);
    std::vector<ErrorCode> expected(NetworkFailures, ErrorCode::Unknown);
    expected.resize(NetworkFailures + Refusals, ErrorCode::DiskFull);
    EXPECT_THAT(told, ElementsAreArray(expected));
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

// Without a callback that waits for the player, a refusal spends a try like any failure; content that the boot cannot
// do without whose every try the device refused then fails as the device's, never as the network's.
TEST_F(ContentUpdate, ContentWhoseEveryTryTheDeviceRefusedFailsAsTheDevices) {
    Publish(1, Version("one"));
    Await(ResourceMgr::Init());
    Announce({{"Main", "1", Logo}});
    // Between tries the update waits for the network, which lets the disk be filled again before each. A try's refusal
    // is logged as the update goes on to that wait, so that the network given back for a frame starts the next try.
    Engine::Application::SetNetworkReachability(Engine::Reachability::None);
    FillTheDiskFor("news.ab");
    const auto update = ResourceMgr::UpdateChanges();
    const auto refusals = [&] {
        return std::ranges::count_if(Errors(), [&](const std::string& error) {
            return Base::Contains(error, "[Logo] Failed to download bundle: news.ab, hash: " + HashOf("news.ab"));
        });
    };
    for (int refused = 1; refused < BundleManager::MaxDownloadTryCount; ++refused) {
        ASSERT_TRUE(StepUntil([&] { return refusals() == refused; })) << refused;
        FillTheDiskFor("news.ab");
        Engine::Application::SetNetworkReachability(Engine::Reachability::Carrier);
        Step();
        Engine::Application::SetNetworkReachability(Engine::Reachability::None);
    }
    Engine::Application::SetNetworkReachability(Engine::Reachability::Carrier);
    Await(update);
    EXPECT_TRUE(Logged("[Logo] Failed to download bundle: news.ab, hash: " + HashOf("news.ab") + ", error: Disk full"));
    try {
        Await(ResourceMgr::PullManifest({Logo}));
        ADD_FAILURE() << "the update merged content that did not arrive";
    } catch (const BundleDownloadException& error) {
        ADD_FAILURE() << "told as the network's failure: " << error.Message();
    } catch (const Base::IOException& error) {
        EXPECT_EQ(HResult::ToErrorCode(std::current_exception()), ErrorCode::DiskFull);
        EXPECT_THAT(error.Message(), AllOf(HasSubstr("The content could not be downloaded from"),
                                           HasSubstr(HashOf("news.ab")), HasSubstr("Disk full")));
    }
    EXPECT_FALSE(Logged("Failed to download bundle: news.ab, hash: " + HashOf("news.ab") + ", error: HTTP"));
}

// Only a refusal that may pass, told to a callback that waits for the player, spends no try. One that lasts (a file or
// folder where the extracted text goes) fails every try alike, and a callback that returns at once asks nobody: each
// spends a try, so that the update ends after five rather than trying once a frame for ever. The player's boxes still
// tell each as the device's. A bundle whose text could not be written out arrived whole, and its version is played;
// one that the disk had no room for leaves the complete older version in play.
struct Refusal {
    const char* Name;
    /// Made before the update; none fills the disk for each try.
    void (*Block)(const std::string& extractedFile);
    bool PlayerAsked;
    ErrorCode Told;
    const char* Played;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.Name;
}

void FolderInTheFilesPlace(const std::string& extractedFile) {
    Base::Directory::Create(extractedFile);
}

void FileInTheFoldersPlace(const std::string&) {
    BlockExtraction();
}

class ARefusal : public ContentUpdate, public WithParamInterface<Refusal> {};

TEST_P(ARefusal, ThatLastsOrThatNobodyIsAskedAboutSpendsATry) {
    const Refusal& refusal = GetParam();
    Package(Version("old"));
    Publish(2, Version("two"));
    Publish(3, {{.Name = "news.ab", .Files = {{"Assets/News.txt", "three"}}, .Streamed = true},
                {.Name = "rules.ab", .Files = {{"Assets/Rules.txt", "rules"}}}});
    Await(ResourceMgr::Init());
    Announce({{"Main", "2", Logo}});
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo}));
    Announce({{"Main", "3", Logo}});
    const std::string extractedFile = ResourceMgr::GetExtractPath("Assets/News.txt", HashOf("news.ab"));
    const bool diskFull = refusal.Block == nullptr;
    if (diskFull) {
        FillTheDiskFor("news.ab");
    } else {
        refusal.Block(extractedFile);
    }
    std::vector<ErrorCode> told;
    const auto update = ResourceMgr::UpdateChanges(nullptr, nullptr, [&](RetrieveResult result) {
        told.push_back(result.Code);
        EXPECT_FALSE(result.RefusalMayPass() && refusal.PlayerAsked) << result.Error;
        if (diskFull) {
            FillTheDiskFor("news.ab");
        }
        return refusal.PlayerAsked ? ThePlayersRetry() : Base::Task<>();
    });
    ASSERT_TRUE(StepUntil([&] { return update.IsCompleted() || told.size() > 2 * BundleManager::MaxDownloadTryCount; }))
        << "the update neither ended nor tried again";
    ASSERT_THAT(told, ElementsAreArray(std::vector(BundleManager::MaxDownloadTryCount, refusal.Told)));
    Await(update);
    if (diskFull) {
        std::filesystem::remove(PartialOf("news.ab"));
    }
    Await(ResourceMgr::PullManifest({Logo}));
    ResourceMgr::DestroyOwner("test");
    ResourceMgr::Collect();
    EXPECT_EQ(TextOf("Assets/News.txt"), refusal.Played);
}

INSTANTIATE_TEST_SUITE_P(
    ContentUpdate, ARefusal,
    Values(Refusal{"AFolderInTheExtractedFilesPlace", &FolderInTheFilesPlace, true, ErrorCode::IOException, "three"},
           Refusal{"AFileInTheExtractFoldersPlace", &FileInTheFoldersPlace, true, ErrorCode::IOException, "three"},
           Refusal{"AFolderInTheExtractedFilesPlaceToldAtOnce", &FolderInTheFilesPlace, false, ErrorCode::IOException,
                   "three"},
           Refusal{"AFullDiskToldAtOnce", nullptr, false, ErrorCode::DiskFull, "two"}),
    [](const TestParamInfo<Refusal>& info) { return std::string(info.param.Name); });

// A streamed bundle that the update fetches is written out from the copy that arrived, under its version's name, and
// the copy it replaced is not loaded again: once the new manifest is merged, the new text is read, never the replaced
// one, which a read would also write under the new version's name for every later start. Until then the version in
// play keeps its own copy.
struct StreamedUpdate {
    const char* Name;
    bool Packaged;
    bool Downloaded;
};

void PrintTo(const StreamedUpdate& update, std::ostream* out) {
    *out << update.Name;
}

class AStreamedBundle : public ContentUpdate, public WithParamInterface<StreamedUpdate> {};

TEST_P(AStreamedBundle, IsWrittenOutFromTheVersionThatArrived) {
    constexpr const char* News = "Assets/News.txt";
    const auto version = [&](const char* news) {
        return Bundles{{.Name = "news.ab", .Files = {{News, news}}, .Streamed = true},
                       {.Name = "rules.ab", .Files = {{"Assets/Rules.txt", "rules"}}}};
    };
    const auto read = [&] { return std::string(Base::AsText(ResourceMgr::LoadTextBytesFromCache(News))); };
    if (GetParam().Packaged) {
        Package(version("packaged"));
    }
    Publish(2, version("two"));
    Publish(3, version("three"));
    Await(ResourceMgr::Init());
    std::string inPlay;
    if (GetParam().Downloaded) {
        Announce({{"Main", "2", Logo}});
        Await(ResourceMgr::UpdateChanges());
        Await(ResourceMgr::PullManifest({Logo}));
    }
    if (GetParam().Packaged) {
        EXPECT_EQ(read(), GetParam().Downloaded ? "two" : "packaged");
        inPlay = ResourceMgr::GetExtractPath(News);
        ResourceMgr::Collect();
    }

    Announce({{"Main", "3", Logo}});
    Await(ResourceMgr::UpdateChanges());
    EXPECT_EQ(BundleManager::FindBundle("news.ab"), nullptr) << "the copy that the update replaced was loaded again";
    const std::string arrived = ResourceMgr::GetExtractPath(News, HashOf("news.ab"));
    ASSERT_TRUE(Base::File::Exists(arrived));
    EXPECT_EQ(Base::File::ReadText(arrived), "three");
    if (!inPlay.empty()) {
        EXPECT_TRUE(Base::File::Exists(inPlay)) << "the version in play lost its copy";
    }

    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(ResourceMgr::GetExtractPath(News), arrived);
    EXPECT_EQ(read(), "three");
    EXPECT_EQ(Base::File::ReadText(arrived), "three");
}

INSTANTIATE_TEST_SUITE_P(ContentUpdate, AStreamedBundle,
                         Values(StreamedUpdate{"OnAFirstStart", false, false},
                                StreamedUpdate{"OverThePackagedVersion", true, false},
                                StreamedUpdate{"OverADownloadedVersion", true, true}),
                         [](const TestParamInfo<StreamedUpdate>& info) { return std::string(info.param.Name); });

// A copy that arrived whole but can no longer be read when its text is written out (damaged since its check, or gone)
// is the device's failure, told to the update so that its tries see it, never an extraction that went well.
TEST_F(ContentUpdate, AStreamedBundleWhoseArrivedCopyCannotBeReadIsNotToldExtracted) {
    const std::shared_ptr<BundleData> record = StreamedVersionTwoArrived();
    const std::string cached =
        DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("news.ab"), HashOf("news.ab"));
    const std::vector<std::pair<const char*, std::function<void()>>> unreadable = {
        {"damaged", [&] { DamageCachedCopy("news.ab"); }},
        {"gone", [&] { std::filesystem::remove(cached); }},
    };
    for (const auto& [name, spoil] : unreadable) {
        SCOPED_TRACE(name);
        PutInCache("news.ab");
        spoil();
        const RetrieveResult result = Await(ExtractDownloadedBundle(record));
        EXPECT_EQ(result.Code, ErrorCode::IOException) << result.Error;
        EXPECT_EQ(result.Target, "news.ab");
        EXPECT_FALSE(result.Error.empty());
        EXPECT_FALSE(result.RefusalMayPass()) << "no wait for the player mends a copy that cannot be read";
        EXPECT_FALSE(Base::File::Exists(ResourceMgr::GetExtractPath("Assets/News.txt", HashOf("news.ab"))));
    }
    PutInCache("news.ab");
    EXPECT_EQ(Await(ExtractDownloadedBundle(record)), RetrieveResult::success);
    EXPECT_EQ(Base::File::ReadText(ResourceMgr::GetExtractPath("Assets/News.txt", HashOf("news.ab"))), "two");
}

// An extraction of the version in play and one of a version that arrived never answer for each other, whichever runs
// first, nor take away what the other is writing: each writes out its own text.
TEST_F(ContentUpdate, ExtractionsOfTwoVersionsOfABundleDoNotAnswerForEachOther) {
    const std::shared_ptr<BundleData> record = StreamedVersionTwoArrived();
    const std::string inPlay = ResourceMgr::GetExtractPath("Assets/News.txt");
    const std::string arrived = ResourceMgr::GetExtractPath("Assets/News.txt", HashOf("news.ab"));
    ASSERT_NE(inPlay, arrived);
    const auto written = [](const std::string& file) {
        return Base::File::Exists(file) ? Base::File::ReadText(file) : std::string("nothing");
    };

    ResourceMgr::AddToExtracting("news.ab");
    WriteFile(inPlay + ".tmp", "being written");
    EXPECT_TRUE(Await(ResourceMgr::ExtractBundleAsync(record, true, false)));
    EXPECT_EQ(written(arrived), "two");
    EXPECT_EQ(written(inPlay + ".tmp"), "being written");
    ResourceMgr::RemoveExtracting("news.ab");
    EXPECT_FALSE(ResourceMgr::IsExtracting("news.ab"));

    Base::Directory::Delete(ExtractFolder());
    const auto first = ResourceMgr::ExtractBundleAsync(record, true, false);
    ASSERT_TRUE(ResourceMgr::IsExtracting("news.ab"));
    const auto second = ResourceMgr::ExtractBundleAsync("news.ab", true, false);
    EXPECT_FALSE(second.IsCompleted()) << "it answered for the version that arrived";
    EXPECT_TRUE(Await(second));
    EXPECT_EQ(written(inPlay), "packaged");
    EXPECT_TRUE(Await(first));
    EXPECT_FALSE(ResourceMgr::IsExtracting("news.ab"));

    // One version's extraction still runs once.
    const auto once = ResourceMgr::ExtractBundleAsync(record, true, false);
    const auto again = ResourceMgr::ExtractBundleAsync(std::make_shared<BundleData>(*record), true, false);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.Result());
    EXPECT_TRUE(Await(once));
    EXPECT_EQ(written(arrived), "two");
}

// The version in play that a caller marked as extracting is unmarked by the bundle's name, though a merge in between
// gave the bundle another hash.
TEST_F(ContentUpdate, AMarkOfTheVersionInPlayIsTakenOffThoughAMergeGaveItAnotherHash) {
    StartWithVersionTwoOnTheCdn();
    const std::string before = BundleManager::GetBundleHash("news.ab");
    ResourceMgr::AddToExtracting("news.ab");
    Await(ResourceMgr::PullManifest({Logo}));
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo}));
    ASSERT_NE(BundleManager::GetBundleHash("news.ab"), before);
    ASSERT_TRUE(ResourceMgr::IsExtracting("news.ab"));
    ResourceMgr::RemoveExtracting("news.ab");
    EXPECT_FALSE(ResourceMgr::IsExtracting("news.ab"));
}

// Where two sources of what the logo fetches did not arrive, the failure told is that of a bundle of the source that
// failed, whichever failed last in the run: a network failure is never told as the device's, nor the reverse. The
// parameter says whether the device refused the first source's bundle; the other one the network lost.
class TwoSourcesThatFailed : public ContentUpdate, public WithParamInterface<bool> {};

TEST_P(TwoSourcesThatFailed, EachToldByItsOwnBundlesFailure) {
    const bool firstRefusedByTheDevice = GetParam();
    const std::string refused = firstRefusedByTheDevice ? "a.ab" : "b.ab";
    const std::string lost = firstRefusedByTheDevice ? "b.ab" : "a.ab";
    Publish(1, {{"a.ab", {{"Assets/A.txt", "a"}}}}, {.Name = "A"});
    Publish(1, {{"b.ab", {{"Assets/B.txt", "b"}}}}, {.Name = "B"});
    Await(ResourceMgr::Init());
    Announce({{"A", "1", Logo}, {"B", "1", Logo}});
    Cdn().Inject(CdnPathOf(lost), {.Status = 404}, DevServer::Server::Always);
    // Between tries the update waits for the network, which lets the disk be filled again before each: the network is
    // given back for a frame once each failure is logged.
    Engine::Application::SetNetworkReachability(Engine::Reachability::None);
    FillTheDiskFor(refused);
    const auto update = ResourceMgr::UpdateChanges();
    const auto failures = [&] {
        return std::ranges::count_if(Errors(), [](const std::string& error) {
            return Base::Contains(error, "[Logo] Failed to download bundle: ");
        });
    };
    for (int failed = 1; failed < 2 * BundleManager::MaxDownloadTryCount; ++failed) {
        ASSERT_TRUE(StepUntil([&] { return failures() == failed; })) << failed;
        FillTheDiskFor(refused);
        Engine::Application::SetNetworkReachability(Engine::Reachability::Carrier);
        Step();
        Engine::Application::SetNetworkReachability(Engine::Reachability::None);
    }
    Engine::Application::SetNetworkReachability(Engine::Reachability::Carrier);
    Await(update);
    std::filesystem::remove(PartialOf(refused));
    // The first source of the list is the one told.
    try {
        Await(ResourceMgr::PullManifest({Logo}));
        ADD_FAILURE() << "the update merged content that did not arrive";
    } catch (const BundleDownloadException& error) {
        EXPECT_FALSE(firstRefusedByTheDevice) << "told as the network's failure: " << error.Message();
        EXPECT_THAT(error.Message(), EndsWith(HashOf("a.ab")));
    } catch (const Base::IOException& error) {
        EXPECT_TRUE(firstRefusedByTheDevice) << "told as the device's failure: " << error.Message();
        EXPECT_THAT(error.Message(), HasSubstr(HashOf("a.ab")));
    }
}

INSTANTIATE_TEST_SUITE_P(ContentUpdate, TwoSourcesThatFailed, Bool(), [](const TestParamInfo<bool>& info) {
    return info.param ? "TheDeviceRefusedTheFirst" : "TheNetworkLostTheFirst";
});

TEST_F(ContentUpdate, TriesAgainAfterADamagedDownload) {
    StartWithVersionTwoOnTheCdn();
    Cdn().Inject("*/content/*", {.FlipByte = 20});
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
    EXPECT_THAT(BundleRequests(), SizeIs(2));
}

// A bundle whose CDN stops sending, after its headers or some of its body, is given up on once nothing has come for the
// stall time and fetched again; what had come is kept and resumed.
TEST_F(ContentUpdate, TriesAgainAfterAStalledDownload) {
    StartWithVersionTwoOnTheCdn();
    Cdn().Inject("*/content/*", {.StallAfter = 10});
    int failures = 0;
    const auto update = ResourceMgr::UpdateChanges(nullptr, nullptr, [&](RetrieveResult result) {
        EXPECT_THAT(result.Error, HasSubstr("No byte arrived for 30 s"));
        ++failures;
        return Base::Task<>();
    });
    Await(update);
    Cdn().Release();
    EXPECT_EQ(failures, 1);
    const auto requests = Cdn().Requests("*/content/*");
    ASSERT_THAT(requests, SizeIs(2));
    EXPECT_EQ(requests[1].Header("Range"), "bytes=10-");
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

/// Writes a cached copy's data file anew, as something outside the client would: 5 s after the info file that vouches
/// for it was written, or (`after` false) 5 s before, as damage that leaves no trace.
void Rewrite(const std::string& data, const Base::Bytes& bytes, bool after) {
    using std::chrono::seconds;
    const auto now = std::filesystem::file_time_type::clock::now();
    Base::File::WriteAtomic(data, bytes);
    std::filesystem::last_write_time(Base::Path::DirectoryName(data) + "/__info", now - seconds(10));
    std::filesystem::last_write_time(data, now - seconds(after ? 5 : 15));
}

// A copy written to since it was kept is read by the next update, and fetched again when it is damaged; one whose
// bytes are sound is vouched for again and not read by the updates after. A damaged copy whose times tell nothing is
// left to the repair path, which reads every copy, or to the load that reads it.
TEST_F(ContentUpdate, AnUpdateReadsTheCopiesChangedSinceTheyWereKeptAndTheRepairPathReadsEvery) {
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    const std::string hash = HashOf("news.ab");
    const std::string path = DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("news.ab", hash), hash);
    Base::Bytes damaged = BytesOf("news.ab");
    damaged[damaged.size() / 2] ^= 0xFF;
    const std::string found = "[BundleManager] The cached copy of news.ab is damaged, hash: " + hash;

    Rewrite(path, BytesOf("news.ab"), true);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_FALSE(Logged(found));
    EXPECT_THAT(BundleRequests(), SizeIs(1));
    const std::string info = Base::Path::DirectoryName(path) + "/__info";
    EXPECT_GE(std::filesystem::last_write_time(info), std::filesystem::last_write_time(path));

    Rewrite(path, damaged, true);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(Logged(found));
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("news.ab"), CdnPathOf("news.ab")));
    EXPECT_EQ(Base::File::ReadBytes(path), BytesOf("news.ab"));

    ClearLog();
    Rewrite(path, damaged, false);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_FALSE(Logged(found));
    EXPECT_THAT(BundleRequests(), SizeIs(2));
    BundleManager::CheckCachedCopiesOnNextUpgrade();
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(Logged(found));
    EXPECT_THAT(BundleRequests(), SizeIs(3));
    EXPECT_EQ(Base::File::ReadBytes(path), BytesOf("news.ab"));
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

// A sound copy that cannot be vouched for again, here for a folder in place of its info file, is logged and read again
// by a later update: the update goes on.
TEST_F(ContentUpdate, ACopyThatCannotBeVouchedForAgainDoesNotStopTheUpdate) {
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    const std::string hash = HashOf("news.ab");
    const std::string path = DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("news.ab", hash), hash);
    const std::string info = Base::Path::DirectoryName(path) + "/__info";
    Base::File::Delete(info);
    Base::Directory::Create(info + "/in the way");
    Rewrite(path, BytesOf("news.ab"), true);
    int finished = 0;
    EXPECT_NO_THROW(Await(ResourceMgr::UpdateChanges(nullptr, [&] { ++finished; })));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "Could not settle the cached copy of news.ab"));
    EXPECT_THAT(BundleRequests(), SizeIs(1));
}

// A synchronous load that finds its cached copy damaged fetches it again in the background: the load fails at once
// rather than hold the frame while the CDN stalls, and the load after the copy is back finds it.
TEST_F(ContentUpdate, ASynchronousLoadThatFindsItsCopyDamagedWaitsForNoCdn) {
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    Await(ResourceMgr::PullManifest({Logo}));
    const std::string hash = HashOf("news.ab");
    const std::string path = DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("news.ab", hash), hash);
    Base::Bytes damaged = BytesOf("news.ab");
    damaged[damaged.size() / 2] ^= 0xFF;
    Base::File::WriteAtomic(path, damaged);
    Cdn().Inject("*/content/*", {.Stall = true});
    // A load that waited for the CDN would be let through by this, and read the new copy.
    std::thread releaser([this] {
        EXPECT_TRUE(Cdn().WaitForRequests("*/content/*", 2));
        Cdn().Release();
    });
    const auto owner = ResourceMgr::GetOwner("test");
    EXPECT_FALSE(ResourceMgr::Load<Engine::TextAsset>(owner, "Assets/News.txt"));
    EXPECT_FALSE(ResourceMgr::Load<Engine::TextAsset>(owner, "Assets/News.txt"));
    // The frames go on, and the fetch with them.
    EXPECT_TRUE(StepUntil([&] { return CacheWatcher::IsVersionCached(hash); }));
    releaser.join();
    EXPECT_EQ(Base::File::ReadBytes(path), BytesOf("news.ab"));
    EXPECT_THAT(BundleRequests(), SizeIs(2));
    // As a window lets go of a layout that failed to load, and the sweep of the bundles that nothing uses.
    ResourceMgr::UnloadAssets(owner);
    BundleManager::UnloadUnusedBundles();
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

TEST_F(ContentUpdate, TheRepairPathFetchesAgainACachedCopyThatCannotBeRead) {
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    const std::string hash = HashOf("news.ab");
    const std::string path = DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("news.ab", hash), hash);
    // Its reads fail whoever the process runs as.
    Base::File::Delete(path);
    std::filesystem::create_symlink("/proc/self/mem", path);

    BundleManager::CheckCachedCopiesOnNextUpgrade();
    Await(ResourceMgr::UpdateChanges());
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("news.ab"), CdnPathOf("news.ab")));
    EXPECT_EQ(Base::File::ReadBytes(path), BytesOf("news.ab"));
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

TEST_F(ContentUpdate, AnUpdateRemovesCachedCopiesThatLostTheirInfoUnlessTheManifestsStillWantThem) {
    const auto folderOf = [](const std::string& hash) { return DownloadUtil::GetCacheFolder("https://x/", hash); };
    // A copy that no manifest names any more, which lost its info file, as a damage or a kill can leave it.
    const auto orphan = [&] { return folderOf("0123456789abcdef0123456789abcdef"); };
    // A partial download of a version that is no longer published, which nothing would resume.
    const auto withdrawn = [&] {
        return DownloadUtil::GetTmpPath(folderOf("fedcba9876543210fedcba9876543210") + "/__data");
    };
    if (const std::string role = Testing::ProcessRole(); role.starts_with("damaged ")) {
        // The next start, whose update comes after the damage.
        Await(ResourceMgr::Init());
        Announce({{"Main", "2", Logo}});
        Await(ResourceMgr::UpdateChanges());
        const std::string entry = folderOf(role.substr(8));
        EXPECT_FALSE(Base::Directory::Exists(orphan()));
        EXPECT_FALSE(Base::Directory::Exists(Base::Path::DirectoryName(withdrawn())));
        EXPECT_TRUE(Base::File::Exists(entry + "/__info")) << "The copy that the manifest wants is whole again.";
        Await(ResourceMgr::PullManifest({Logo}));
        EXPECT_EQ(TextOf("Assets/News.txt"), "new");
        return;
    }
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    const std::string hash = HashOf("news.ab");
    ASSERT_TRUE(Base::File::Exists(folderOf(hash) + "/__info"));
    Base::File::Delete(folderOf(hash) + "/__info");
    WriteFile(orphan() + "/__data", "old");
    WriteFile(withdrawn(), "part");
    EXPECT_EQ(Testing::RunInNewProcess("damaged " + hash), 0);
}

TEST_F(ContentUpdate, APartialDownloadThatAManifestNamesStaysToBeResumedAndAnyOtherGoes) {
    const auto folderOf = [](const std::string& hash) { return DownloadUtil::GetCacheFolder("https://x/", hash); };
    StartWithVersionTwoOnTheCdn();
    const std::string hash = HashOf("news.ab");
    const std::string named = DownloadUtil::GetTmpPath(folderOf(hash) + "/__data");
    const std::vector<std::string> withdrawn{folderOf(hash.substr(0, 2) + std::string(30, '0')),
                                             folderOf("fedcba9876543210fedcba9876543210")};
    const Base::Bytes& whole = BytesOf("news.ab");
    const std::string half(Base::AsText(Base::ByteView(whole).first(whole.size() / 2)));
    WriteFile(named, half);
    for (const std::string& entry : withdrawn) {
        WriteFile(DownloadUtil::GetTmpPath(entry + "/__data"), "part");
    }
    // An update that cannot fetch leaves the named partial download as it was, and removes the others.
    Cdn().Inject("*/content/*", {.Status = 503}, DevServer::Server::Always);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_EQ(Base::File::ReadText(named), half);
    for (const std::string& entry : withdrawn) {
        EXPECT_FALSE(Base::Directory::Exists(entry)) << entry;
    }
    // While a pre-download may resume them, none goes.
    WriteFile(DownloadUtil::GetTmpPath(withdrawn[1] + "/__data"), "part");
    BundleManager::KeepPartialDownloads(true);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(Base::Directory::Exists(withdrawn[1]));
    BundleManager::KeepPartialDownloads(false);

    Cdn().ClearFaults();
    Await(ResourceMgr::UpdateChanges());
    EXPECT_EQ(Base::File::ReadBytes(folderOf(hash) + "/__data"), whole);
    EXPECT_FALSE(Base::Directory::Exists(withdrawn[1]));
    Await(ResourceMgr::PullManifest({Logo}));
    EXPECT_EQ(TextOf("Assets/News.txt"), "new");
}

// The update pulls only the logo sources' manifests, but the game resumes the downloads of the in-game and on-demand
// sources too: a partial download that one of those names stays, and one that none names still goes.
TEST_F(ContentUpdate, APartialDownloadOfAnInGameOrOnDemandSourceStaysForTheGameToResume) {
    const auto partialOf = [](const std::string& hash) {
        return DownloadUtil::GetTmpPath(DownloadUtil::GetCacheFolder("https://x/", hash) + "/__data");
    };
    Package(Version("old"));
    Publish(2, Version("new"));
    Publish(1, {{"maps.ab", {{"Assets/Maps.txt", "maps"}}}}, {.Name = "Maps"});
    Publish(1, {{"extra.ab", {{"Assets/Extra.txt", "extra"}}}}, {.Name = "Extra"});
    Await(ResourceMgr::Init());
    Announce(
        {{"Main", "2", Logo}, {"Maps", "1", UpdateType::UpdateInGame}, {"Extra", "1", UpdateType::UpdateOnDemand}});
    const std::vector<std::string> named{partialOf(HashOf("maps.ab")), partialOf(HashOf("extra.ab"))};
    const std::string withdrawn = partialOf("fedcba9876543210fedcba9876543210");
    for (const std::string& partial : named) {
        WriteFile(partial, "part");
    }
    WriteFile(withdrawn, "part");

    Await(ResourceMgr::UpdateChanges());
    for (const std::string& partial : named) {
        EXPECT_EQ(Base::File::ReadText(partial), "part") << partial;
    }
    EXPECT_FALSE(Base::Directory::Exists(Base::Path::DirectoryName(withdrawn)));

    // While a source's manifest cannot be known, nothing can say that a partial download is named by none. Gone 1 is
    // on no server, so the saving of the list fails after the sweep.
    WriteFile(withdrawn, "part");
    Announce({{"Main", "2", Logo}, {"Gone", "1", UpdateType::UpdateOnDemand}});
    EXPECT_THROW(Await(ResourceMgr::UpdateChanges()), BundleManifestRequestException);
    EXPECT_TRUE(Base::File::Exists(withdrawn));
}

TEST_F(ContentUpdate, ACachedCopyThatCannotBeReadIsLeftForTheNextSweepAndTheOthersAreStillRemoved) {
    StartWithVersionTwoOnTheCdn();
    Await(ResourceMgr::UpdateChanges());
    const auto folderOf = [](const std::string& hash) { return DownloadUtil::GetCacheFolder("https://x/", hash); };
    // The copy the manifest wants lost its info file, and its data fails to read, whoever the process runs as.
    const std::string hash = HashOf("news.ab");
    const std::string wanted = folderOf(hash);
    const Base::Bytes data = Base::File::ReadBytes(wanted + "/__data");
    Base::File::Delete(wanted + "/__info");
    Base::File::Delete(wanted + "/__data");
    std::filesystem::create_symlink("/proc/self/mem", wanted + "/__data");
    // Copies no manifest names, in the same folder, one swept before the unreadable one and one after it.
    const std::vector<std::string> orphans{folderOf(hash.substr(0, 2) + std::string(30, '0')),
                                           folderOf(hash.substr(0, 2) + std::string(30, 'f'))};
    for (const std::string& orphan : orphans) {
        WriteFile(orphan + "/__data", "old");
    }

    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "Could not settle the cached copy " + wanted));
    for (const std::string& orphan : orphans) {
        EXPECT_FALSE(Base::Directory::Exists(orphan));
    }
    // Left as it was, the copy is settled by the next sweep once it reads again.
    ASSERT_TRUE(std::filesystem::is_symlink(wanted + "/__data"));
    Base::File::Delete(wanted + "/__data");
    Base::File::WriteAtomic(wanted + "/__data", data);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_TRUE(Base::File::Exists(wanted + "/__info"));
}

TEST_F(ContentUpdate, AFailedPullChangesNothingAndRaisesNoEvent) {
    StartWithVersionTwoOnTheCdn();
    int pulled = 0;
    Listen(ResourceMgr::ManifestPulled, [&](const std::vector<UpdateType>&) { ++pulled; });
    Announce({{"Main", "9", Logo}});
    EXPECT_THROW(Await(ResourceMgr::PullManifest({Logo})), BundleManifestRequestException);
    EXPECT_THROW(Await(ResourceMgr::UpdateChanges()), BundleManifestRequestException);
    EXPECT_EQ(pulled, 0);
    EXPECT_EQ(TextOf("Assets/News.txt"), "old");

    Announce({{"Main", "2", Logo}});
    Await(AssetManager::PullManifest({Logo}));
    EXPECT_EQ(pulled, 1);
}

// A first start whose bundle could not be fetched names that bundle's address when no version is complete; content
// started afresh, as a new process, names the CDN again rather than the bundle of the content before.
TEST_F(ContentUpdate, TheBundleThatCouldNotBeFetchedIsNamedOnlyForItsOwnContent) {
    Publish(1, Version("one"));
    const auto failure = [] {
        try {
            Await(ResourceMgr::PullManifest({Logo}));
        } catch (const BundleDownloadException& error) {
            return error.Message();
        }
        return std::string("no failure");
    };
    Await(ResourceMgr::Init());
    Announce({{"Main", "1", Logo}});
    Cdn().Inject(CdnPathOf("news.ab"), {.Status = 404}, DevServer::Server::Always);
    Await(ResourceMgr::UpdateChanges());
    EXPECT_THAT(failure(), EndsWith(HashOf("news.ab")));

    Content::StartAfresh();
    Await(ResourceMgr::Init());
    Announce({{"Main", "1", Logo}});
    EXPECT_EQ(failure(), "The content could not be downloaded from " + ResourceMgr::RootPath());
}

TEST_F(ContentUpdate, TheNewestVersionWinsWhateverTheOrderOfTheSources) {
    Publish(7, Version("seven"), {.Name = "A"});
    const std::string newest = HashOf("news.ab");
    Publish(3, Version("three"), {.Name = "B"});
    Await(ResourceMgr::Init());

    const auto apart = Await(BundleManager::PullBundleManifest({{"A", "7"}, {"B", "3"}}, Base::CancellationToken()));
    EXPECT_EQ(apart->GetBundleData("news.ab")->bundleHash, newest);
    EXPECT_EQ(BundleManager::GetBundleHash("news.ab"), "");

    Announce({{"A", "7", UpdateType::UpdateOnDemand}, {"B", "3", UpdateType::UpdateOnDemand}});
    Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    EXPECT_EQ(BundleManager::GetBundleHash("news.ab"), newest);
    EXPECT_TRUE(ResourceMgr::Exists("Assets/News.txt", false));
    EXPECT_FALSE(ResourceMgr::Exists("Assets/News.txt", true));
}

} // namespace
