/*
 * Checks how manifests are pulled, cached and expired, and when the list of sources is saved. A
 * pull goes through the downloader to the package, memory, the disk cache or a test CDN, and
 * counting the CDN's requests shows which of them answered. The source tests announce a remote
 * list, then pull, clear and save, and read the saved file back. The order of those steps matters,
 * because old manifests are deleted only once the saved list no longer names them.
 */
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/engine/KeptWrites.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "support/content/ContentTest.h"
#include "support/main/NoSpace.h"

namespace {

using namespace KVN::ResourceManagement;
using namespace ::testing;
using enum UpdateType;
using Downloader = BundleManifestDownloader;

class ManifestPull : public Testing::ContentTest {
protected:
    ManifestPull() {
        // Gathers the message of each reported failure, so tests can count the reports, including
        // those of pulls that nobody awaits.
        Listen(Downloader::onDownloadFailed, [this](const std::string& message) { m_Failures.push_back(message); });
    }

    void PublishVersions(const std::string& source, std::initializer_list<int> versions) {
        for (const int version : versions) {
            // Each version gets a bundle of its own: version 2 of "Main" holds only "Main2.ab".
            // Putting that bundle in the cache therefore completes version 2 and no other.
            const std::string id = source + std::to_string(version);
            Publish(version, {{id + ".ab", {{id + ".txt", id}}}}, {.Name = source});
        }
    }

    // Only a BundleManifestRequestException is turned into text; any other exception escapes and
    // fails the test. A task that succeeds gives "no failure", which then shows up in the failed
    // match.
    template <class T>
    static std::string FailureOf(const Base::Task<T>& task) {
        try {
            Await(task);
        } catch (const BundleManifestRequestException& error) {
            return error.Message();
        }
        return "no failure";
    }

    // Reads the file on disk, not the list in memory, so it proves what a restart would find. The
    // list must exist and be readable, as the result is used unchecked. Name and versions are
    // joined: "Main" with "6;7" gives "Main6;7".
    static std::vector<std::string> SavedSources() {
        const auto saved = BundleSourceManifest::Deserialize(BundleSourceMgr::GetCachedSourceManifestPath());
        std::vector<std::string> names;
        for (const auto& source : saved->sources) {
            names.push_back(source->name + source->version);
        }
        return names;
    }

    std::vector<std::string> m_Failures;
};

TEST_F(ManifestPull, LooksInThePackageThenMemoryTheCacheAndTheCdn) {
    Package({{"a.ab", {{"a.txt", "old"}}}});
    Publish(2, {{"a.ab", {{"a.txt", "new"}}}});
    EXPECT_TRUE(Await(Downloader::Get("Main", ""))->GetBundleData("a.ab")->bundleInPack);

    const auto pulled = Await(Downloader::Get("Main", "2"));
    // The result is there without waiting and is the same object, so this one came from memory.
    EXPECT_EQ(Downloader::Get("Main", "2").Result(), pulled);
    // Dropping what is in memory sends the next pull to the disk. It yields a new object, while
    // the CDN still counts one request.
    Downloader::Dispose();
    const auto cached = Await(Downloader::Get("Main", "2"));
    EXPECT_NE(cached, pulled);
    for (const auto& manifest : {pulled, cached}) {
        EXPECT_EQ(manifest->Version(), 2);
        EXPECT_FALSE(manifest->GetBundleData("a.ab")->bundleInPack);
    }
    EXPECT_THAT(Cdn().Requests(), SizeIs(1));
}

// A link in a cached file's place may lead to what the player keeps elsewhere, and a real folder there holds nothing
// of the cache's, so may be someone else's: the write leaves what the link leads to alone and sets the folder aside.
TEST_F(ManifestPull, AWriteToTheCacheSetsAsideAFolderInItsPlaceAndNeverTouchesWhatALinkLeadsTo) {
    namespace fs = std::filesystem;
    const std::string cache = BundleUtility::ManifestCache(), elsewhere = Testing::ScratchDir() / "elsewhere";
    Base::Directory::Create(cache + "/folder/inside");
    Base::Directory::Create(elsewhere);
    Base::File::WriteAtomic(elsewhere + "/kept", "the player's");
    fs::create_directory_symlink(elsewhere, cache + "/link");
    for (const char* name : {"folder", "link"}) {
        // Each name is written as a file where a folder or a link stands, and must afterwards read
        // as that file.
        BundleUtility::WriteToManifestCache(cache + "/" + name, Base::AsBytes(std::string_view("list")));
        EXPECT_EQ(Base::File::ReadText(cache + "/" + name), "list") << name;
    }
    EXPECT_EQ(Base::File::ReadText(elsewhere + "/kept"), "the player's");
    // The folder is moved with its contents to the path that AsidePath gives, not deleted.
    EXPECT_TRUE(Base::Directory::Exists(Base::KeptFile::AsidePath(cache + "/folder") + "/inside"));
}

TEST_F(ManifestPull, AFailureIsReportedAndCachesNothing) {
    PublishVersions("Main", {2});
    const std::string url = Cdn().Url("/android/manifest/Main/3");
    const std::string missing = FailureOf(Downloader::Get("Main", "3"));
    EXPECT_THAT(missing, AllOf(StartsWith("Failed to pull remote bundle manifest: " + url),
                               EndsWith("http status code:404, manifest url: " + url)));
    // Listeners get the same text as the caller's exception, and get it once.
    EXPECT_THAT(m_Failures, ElementsAre(missing));

    Cdn().Inject("*", {.TruncateTo = 60});
    EXPECT_THAT(FailureOf(Downloader::Get("Main", "2")), HasSubstr("The manifest is damaged."));
    Base::File::Copy(CdnFolder() + "/android/manifest/Main/2", CdnFolder() + "/android/manifest/Main/two");
    EXPECT_THAT(FailureOf(Downloader::Get("Main", "two")), StartsWith("Failed to pull remote"));
    // None of the failed pulls leaves even the cache folder behind.
    EXPECT_FALSE(Base::Directory::Exists(BundleUtility::ManifestCache()));

    // An empty version asks for the package's manifest, whose failure has a message of its own and
    // does not lead to a pull from the CDN.
    WriteFile(BundleUtility::GetInternalPath("Main"), "junk");
    EXPECT_THAT(FailureOf(Downloader::Get("Main", "")), StartsWith("Failed to load local AssetBundle manifest: "));
}

// The cache holds nothing that cannot be pulled again: a copy that cannot be read fails its pull and is removed, so
// that the next pull asks the CDN, and the cache holds it whole once more.
TEST_F(ManifestPull, ADamagedCachedManifestIsRemovedAndPulledAgain) {
    PublishVersions("Main", {2});
    const std::string cached = BundleUtility::GetBundleManifestCachePath("Main", "2");
    const Base::Bytes whole = Base::File::ReadBytes(CdnFolder() + "/android/manifest/Main/2");
    // The harms differ in what they leave intact: "zeroed" keeps the right length and "halved" a
    // valid beginning, so neither check alone would catch them.
    const struct {
        const char* Name;
        Base::Bytes Bytes;
    } harms[] = {
        {"junk", {'j', 'u', 'n', 'k'}},
        {"zeroed", Base::Bytes(whole.size())},
        {"halved", Base::Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2))},
        {"emptied", {}},
    };
    for (const auto& [name, bytes] : harms) {
        SCOPED_TRACE(name);
        // Without this, later rounds would be answered from memory and never look at the harmed
        // file.
        Downloader::Dispose();
        WriteFile(cached, Base::AsText(bytes));
        const size_t asked = Cdn().Requests().size();
        EXPECT_THAT(FailureOf(Downloader::Get("Main", "2")),
                    AllOf(StartsWith("Failed to load manifest from cache: "),
                          EndsWith("it has been removed, to be pulled again.")));
        EXPECT_FALSE(Base::File::Exists(cached));
        EXPECT_EQ(Cdn().Requests().size(), asked) << "the CDN may not be named yet";

        // The failed pull must not be remembered, or this one would only repeat its failure. It
        // costs exactly one request and restores the cached file byte for byte.
        const auto manifest = Await(Downloader::Get("Main", "2"));
        ASSERT_TRUE(manifest);
        EXPECT_TRUE(manifest->GetBundleData("Main2.ab"));
        EXPECT_EQ(Cdn().Requests().size(), asked + 1);
        EXPECT_EQ(Base::File::ReadBytes(cached), whole);
    }
}

TEST_F(ManifestPull, HostileNamesReachNeitherTheServerNorTheDisk) {
    const std::string save = Engine::Application::PersistentDataPath() + "/save";
    WriteFile(save, "progress");
    // A proper entry, which has to outlive the deletions below.
    Downloader::SaveBundleManifestToCache(Base::AsBytes("x"), "Main", "1");
    // Each name is tried both as source and as version. Get and SaveBundleManifestToCache refuse
    // it with an exception, while Delete ignores it silently.
    for (const std::string name : {"..", ".", "../save", "../../save", "a\\b"}) {
        EXPECT_THAT(FailureOf(Downloader::Get(name, "1")), StartsWith("Invalid"));
        EXPECT_THAT(FailureOf(Downloader::Get("Main", name)), StartsWith("Invalid"));
        EXPECT_THROW(Downloader::SaveBundleManifestToCache({}, "Main", name), Base::ArgumentException);
        Downloader::Delete(name);
        Downloader::Delete(name, "save");
        Downloader::Delete("Main", name);
    }
    // An empty name joined to the cache folder would mean the folder itself, so this must delete
    // nothing.
    Downloader::Delete("");
    EXPECT_EQ(Base::File::ReadText(save), "progress");
    EXPECT_TRUE(Downloader::ExistsInCache("Main", "1"));
    EXPECT_THAT(Cdn().Requests(), IsEmpty());
}

TEST_F(ManifestPull, OverlappingPullsShareTheVersionsInNumericOrder) {
    PublishVersions("Main", {3, 20});
    // As text "3" sorts after "20", so the latest version shows that numbers are compared. Commas
    // and spaces are accepted between versions.
    const auto source = std::make_shared<BundleSource>("Main", " 20, 3", UpdateInLogo);
    EXPECT_EQ(source->LatestVersion(), "20");
    // The first pull is left running and the second joins it, hence two requests for two versions
    // and not four. The manifests come in rising order although the list names 20 first.
    source->PullBundleManifest().Forget();
    Await(source->PullBundleManifest());
    const auto version = [](int number) { return Pointee(Property(&BundleManifest::Version, number)); };
    EXPECT_THAT(source->manifests, Optional(ElementsAre(version(3), version(20))));
    EXPECT_THAT(Cdn().Requests(), SizeIs(2));
}

// Such a list once made every boot fail: a part that is not a number names no manifest, and is skipped and logged.
TEST_F(ManifestPull, AVersionThatIsNotANumberIsSkipped) {
    PublishVersions("Main", {3, 20});
    // Empty parts count as not being numbers, so a trailing or doubled separator is enough to
    // cause the warning.
    for (const std::string list : {"20;3;", "3;;20", " 3, x, 20 "}) {
        SCOPED_TRACE(list);
        const auto source = std::make_shared<BundleSource>("Main", list, UpdateInLogo);
        EXPECT_THAT(source->SplitVersions(), UnorderedElementsAre("3", "20"));
        EXPECT_EQ(source->LatestVersion(), "20");
        Await(source->PullBundleManifest());
        EXPECT_THAT(source->manifests, Optional(SizeIs(2)));
        EXPECT_THAT(Messages(Engine::LogType::Warning), Contains(HasSubstr("is not a number; it is skipped")));
        ClearLog();
    }
    // If no part is left, the latest version is an empty string and no error is logged.
    EXPECT_EQ(std::make_shared<BundleSource>("Main", ";", UpdateInLogo)->LatestVersion(), "");
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(ManifestPull, AFailedVersionCancelsTheOthersAndALaterPullRetries) {
    PublishVersions("Main", {1});
    // Version 1 stalls, so it is still under way when version 2, which is not published, fails
    // with 404.
    Cdn().Inject("*/Main/1", {.Stall = true});
    const auto source = std::make_shared<BundleSource>("Main", "1;2", UpdateInLogo);
    EXPECT_THAT(FailureOf(source->PullBundleManifest()), HasSubstr("status code:404"));
    EXPECT_FALSE(source->manifests);
    // The cancellation is reported later than the failure that caused it, so the test has to step
    // until it arrives.
    ASSERT_TRUE(StepUntil([&] { return m_Failures.size() == 2; }));
    EXPECT_THAT(m_Failures[1], HasSubstr("canceled"));

    Cdn().ClearFaults();
    PublishVersions("Main", {2});
    // The failed attempt left no manifests set, so this call starts afresh and fetches both
    // versions.
    Await(source->PullBundleManifest());
    EXPECT_THAT(source->manifests, Optional(SizeIs(2)));
}

TEST_F(ManifestPull, UnreadableSourceListsCountAsEmpty) {
    WriteResourceSettings(R"({"appVersion": "2.10.0"})");
    Base::File::Delete(BundleUtility::GetInternalPath(BundleUtility::SourceManifest));
    // The list's file name carries the app version with underscores for dots, so it must match the
    // setting above. This one is damaged and the package's is missing; each costs one logged
    // error, and Init still completes.
    WriteFile(BundleUtility::ManifestCache() + "/sourceManifest_2_10_0", "junk");
    Await(BundleSourceMgr::Init());
    EXPECT_THAT(BundleSourceMgr::Local()->sources, IsEmpty());
    EXPECT_THAT(BundleSourceMgr::Cached()->sources, IsEmpty());
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Failed to load bundleSource manifest: "),
                                      StartsWith("Deserialize BundleSourceManifest failed: ")));
}

TEST_F(ManifestPull, AnInGameSourceIsSavedOnlyInAVersionThatIsComplete) {
    PublishVersions("Main", {1});
    PublishVersions("Maps", {1, 2});
    PublishVersions("Voice", {1});
    EngineCacheMgr::Init(1);
    PutInCache("Maps1.ab");
    Await(BundleManager::Initialize());
    // No remote list has been announced yet, so there is nothing to save and the call throws.
    EXPECT_THROW(Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(false)), Base::NullReferenceException);

    Announce({{"Main", "1", UpdateInLogo},
              {"Old", "1", UpdateDisabled},
              {"Maps", "1", UpdateInGame},
              {"Voice", "1", UpdateInGame}});
    Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(true));
    // "Old" is disabled and "Voice" lacks its bundle, so both are left out. "Maps" is complete
    // through the cached "Maps1.ab".
    EXPECT_THAT(SavedSources(), ElementsAre("Main1", "Maps1"));

    Announce({{"Maps", "2", UpdateInGame}});
    Await(BundleSourceMgr::ClearExpiredCacheFiles());
    Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(false));
    // "Maps2.ab" is not in the cache, so the complete version 1 is saved again in place of the
    // announced 2. "Main" is no longer announced and drops out, and its manifest goes with it.
    EXPECT_THAT(SavedSources(), ElementsAre("Maps1"));
    EXPECT_THAT(BundleSourceMgr::Cached()->sources, SizeIs(2));
    EXPECT_TRUE(Downloader::ExistsInCache("Maps", "1")) << "expired, but the saved list still needs it";
    EXPECT_FALSE(Downloader::ExistsInCache("Main", "1"));
}

// A new version of what the logo fetches whose bundles did not all arrive is not saved over the complete one that
// the device runs, which keeps its manifests; once it is whole, it is saved and the older one expires.
TEST_F(ManifestPull, ALogoSourceIsSavedInItsNewVersionOnlyOnceItIsComplete) {
    PublishVersions("Main", {2, 3});
    EngineCacheMgr::Init(1);
    PutInCache("Main2.ab");
    Await(BundleManager::Initialize());
    // Runs one update in the order that the code relies on: announce, pull, clear, save. Clearing
    // comes first and still spares what the saved list names.
    const auto update = [](const char* version) {
        Announce({{"Main", version, UpdateInLogo}});
        Await(BundleManager::PullRemoteManifests({UpdateInLogo}));
        Await(BundleSourceMgr::ClearExpiredCacheFiles());
        Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(true));
    };
    update("2");
    EXPECT_THAT(SavedSources(), ElementsAre("Main2"));
    update("3");
    EXPECT_THAT(SavedSources(), ElementsAre("Main2"));
    EXPECT_TRUE(Downloader::ExistsInCache("Main", "2"));
    // As its download would leave it.
    PutInCache("Main3.ab");
    // The bundle was put on disk directly, so the watcher has to be told of it before it counts as
    // cached.
    CacheWatcher::MarkCached(HashOf("Main3.ab"));
    update("3");
    EXPECT_THAT(SavedSources(), ElementsAre("Main3"));
    EXPECT_FALSE(Downloader::ExistsInCache("Main", "2"));
}

TEST_F(ManifestPull, TheLaterOfTwoOverlappingSavesWins) {
    Publish(1, {}, {.Name = "Maps"});
    Await(BundleManager::Initialize());
    Announce({{"Maps", "1", UpdateInGame}});
    // This save is left running with the older list. It is awaited last, and even then must not
    // replace the newer list.
    const auto slow = BundleSourceMgr::SaveRemoteSourceManifestToCache(false);
    Announce({{"Main", "2", UpdateInLogo}});
    Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(false));
    Await(slow);
    EXPECT_THAT(SavedSources(), ElementsAre("Main2"));
}

// A list that a full disk refuses is held and lands once there is room. The boot's save still fails, so that the player
// is told; the save after an in-game update, which no one waits for, goes on.
TEST_F(ManifestPull, ASourceListThatAFullDiskRefusesLandsOnceThereIsRoom) {
    Publish(1, {}, {.Name = "Maps"});
    Await(BundleManager::Initialize());
    Announce({{"Maps", "1", UpdateInGame}});
    // The manifest is fetched while there is still room, so that only the writing of the list
    // meets the full disk.
    Await(BundleManager::PullRemoteManifests({UpdateInGame}));
    const std::string list = BundleSourceMgr::GetCachedSourceManifestPath();
    for (const bool boot : {false, true}) {
        ASSERT_FALSE(Base::File::Exists(list));
        {
            // The disk counts as full only while this object lives. Its scope ends before the
            // clock moves on, so the retry finds room.
            const Testing::NoSpace full;
            if (boot) {
                EXPECT_THROW(Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(true)), Base::IOException);
            } else {
                Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(false));
            }
            EXPECT_TRUE(Base::KeptFile::IsHeld(list)) << boot;
        }
        AdvanceClock(Engine::KeptWrites::RetrySeconds);
        EXPECT_FALSE(Base::KeptFile::IsHeld(list)) << boot;
        EXPECT_THAT(SavedSources(), ElementsAre("Maps1")) << boot;
        // Removes the list so that the second round also starts without one, as the assertion at
        // the top of the loop demands.
        Base::File::Delete(list);
    }
}

TEST_F(ManifestPull, ExpiryDeletesWhatTheServerNoLongerListsOnceTheNewListIsSaved) {
    WriteResourceSettings(R"({"appVersion": "1.0"})");
    for (const auto& [name, version] : {std::pair("Main", "5"), {"Main", "6"}, {"Gone", "1"}, {"Off", "1"}}) {
        Downloader::SaveBundleManifestToCache(Base::AsBytes("x"), name, version);
    }
    WriteFile(BundleUtility::ManifestCache() + "/sourceManifest_0_9", "x");
    WriteFile(BundleUtility::ManifestCache() + "/sourceManifest_1_0", "x");
    // With no remote list there is nothing to compare against, so clearing logs an error and
    // deletes nothing, as the count of six below confirms.
    Await(BundleSourceMgr::ClearExpiredCacheFiles());
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Clear expired cache files failed: ")));

    Announce({{"Main", "5;6", UpdateInLogo}, {"Gone", "1", UpdateInLogo}, {"Off", "1", UpdateInLogo}});
    // Makes the first list the saved one, so that all four manifests are still named when the new
    // list arrives.
    BundleSourceMgr::SetCached(BundleSourceMgr::Remote());
    Announce({{"Main", "6;7", UpdateInLogo}, {"Off", "1", UpdateDisabled}});
    const auto files = [] {
        return Base::Directory::Files(BundleUtility::ManifestCache(), "*", Base::Directory::Depth::Recursive);
    };
    Await(BundleSourceMgr::ClearExpiredCacheFiles());
    EXPECT_THAT(files(), SizeIs(6)) << "the saved list still names them";

    Await(BundleSourceMgr::SaveRemoteSourceManifestToCache(false));
    // Version 5 and "Gone" are no longer listed, "Off" is disabled, and the list of app version
    // 0.9 is not the current one. Version 7 was not pulled, so it has no file, yet the saved list
    // names it.
    EXPECT_THAT(files(), UnorderedElementsAre(EndsWith("/Main/6"), EndsWith("/sourceManifest_1_0")));
    EXPECT_THAT(SavedSources(), ElementsAre("Main6;7"));
}

} // namespace
