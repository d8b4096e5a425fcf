/*
 * Checks how a bundle hash leads to a cache folder and how CacheWatcher learns which entries are
 * there. Entries are written by hand under the paths that EngineCacheMgr gives, so Init must set
 * up the folders before an entry is written or a scan starts. A worker scans the folders, and a
 * later step merges what it found with the marks and removals made in the meantime; with
 * collecting off, the engine's own cache answers instead.
 */
#include "base/io/File.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/cache/EngineCacheMigrator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN::ResourceManagement;
using namespace ::testing;

// Pads or cuts to the 32 characters of a hash: "1F" becomes 1F and thirty zeros. Hash("00/../../")
// thus has the right length, and only its characters can get it refused.
std::string Hash(std::string start) {
    start.resize(32, '0');
    return start;
}

class CacheIndex : public Testing::ContentTest {
protected:
    static void WriteEntry(const std::string& hash, const std::string& file) {
        WriteFile(EngineCacheMgr::GetCacheDirectory(hash) + "/" + file, "x");
    }

    /// Stops between the end of the worker's scan and the merge of what it found.
    static Base::Task<> ScanWithoutMerging() {
        const auto startUp = CacheWatcher::Start();
        Step(2);
        // Waiting on the pool runs no step, so the worker finishes while the merge is still
        // pending in the returned task.
        EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(60)));
        return startUp;
    }
};

// The count is held to 16, and the second Init changes nothing. Index 0 is the default cache and
// index n is named EngineCache(n-1): 0x1F is 31, 31 % 16 is 15, hence EngineCache14; 0xA0 is 160,
// 160 % 16 is 0, hence the default cache.
TEST_F(CacheIndex, TheFirstByteOfAHashPicksTheFolder) {
    EngineCacheMgr::Init(20);
    EngineCacheMgr::Init(3);
    const std::string data = Engine::Application::PersistentDataPath();
    EXPECT_EQ(EngineCacheMgr::CacheCount(), 16);
    EXPECT_EQ(EngineCacheMgr::GetCacheFilePath(Hash("1F")), data + "/EngineCache14/1F/" + Hash("1F") + "/__data");
    EXPECT_EQ(EngineCacheMgr::GetCachePath(Hash("a0")), Engine::BundleCache::Default().Path());
    EXPECT_EQ(EngineCacheMgr::GetCache(Hash("01")).ExpirationDelay(), 30 * 86400);
    // The int overload holds the index to the last folder, 20 to 15; the unsigned one takes it as
    // given.
    EXPECT_EQ(EngineCacheMgr::GetCachePath(20), data + "/EngineCache14");
    EXPECT_EQ(EngineCacheMgr::GetCachePath(20u), data + "/EngineCache19");

    EXPECT_FALSE(EngineCacheMigrator::IsDone());
    EngineCacheMigrator::SetIsDone(true);
    EXPECT_EQ(Engine::Preferences::GetInt("EngineCacheCount"), 16);
}

TEST_F(CacheIndex, AMalformedHashHasNoPathAndIsNeverCached) {
    EngineCacheMgr::Init(0);
    CacheWatcher::Start().Forget();
    // Empty, too short, the right length with path parts in it, and 33 characters long.
    for (const std::string& hash : {std::string(), std::string("a"), Hash("00/../../"), Hash("0") + "0"}) {
        EXPECT_THROW(static_cast<void>(EngineCacheMgr::GetCacheDirectory(hash)), Base::ArgumentOutOfRangeException);
        CacheWatcher::MarkCached(hash);
        EXPECT_FALSE(CacheWatcher::IsVersionCached(hash) || CacheWatcher::Exists(hash) || CacheWatcher::Contains(hash));
    }
}

TEST_F(CacheIndex, TheScanWaitsForTheMigrationAndTellsWholeFromPartial) {
    EngineCacheMgr::Init(4);
    WriteEntry(Hash("01"), "__data");
    WriteEntry(Hash("02"), "__data_tmp");
    WriteEntry(Hash("03"), "__info");
    const auto startUp = CacheWatcher::Start();
    // No file backs this mark, so only a merge that keeps earlier marks can leave it cached below.
    CacheWatcher::MarkCached(Hash("04"));
    Step(10);
    EXPECT_FALSE(CacheWatcher::Ready());
    // Before the merge the answers are looser: the entry with nothing but its info file still
    // counts as contained, and no longer does after the scan.
    EXPECT_TRUE(CacheWatcher::Exists(Hash("01")) && CacheWatcher::Contains(Hash("03")));

    EngineCacheMigrator::SetIsDone(true);
    Await(startUp);
    EXPECT_TRUE(CacheWatcher::Valid());
    EXPECT_TRUE(CacheWatcher::IsVersionCached(Hash("01")) && CacheWatcher::IsVersionCached(Hash("04")));
    EXPECT_TRUE(CacheWatcher::Contains(Hash("02")));
    EXPECT_FALSE(CacheWatcher::Exists(Hash("02")) || CacheWatcher::Contains(Hash("03")));

    CacheWatcher::MarkDownloading(Hash("01"));
    std::string hash;
    // Starts as true so that the call is seen to clear it; || makes sure that the call has run
    // before it is read.
    bool exists = true;
    EXPECT_FALSE(CacheWatcher::IsVersionCached(EngineCacheMgr::GetCacheFilePath(Hash("01")), hash, exists) || exists);
    EXPECT_EQ(hash, Hash("01"));
}

TEST_F(CacheIndex, WithoutAScanTheEngineAnswers) {
    Publish(1, {{"a.ab", {{"a.txt", "x"}}}});
    EngineCacheMgr::Init(1);
    PutInCache("a.ab");
    CacheWatcher::SetCollect(false);
    Await(CacheWatcher::Start());
    EXPECT_TRUE(CacheWatcher::Ready() && !CacheWatcher::Valid());
    EXPECT_TRUE(CacheWatcher::IsVersionCached(HashOf("a.ab")));
    EXPECT_FALSE(CacheWatcher::IsVersionCached(Hash("01")));
}

TEST_F(CacheIndex, TheScanDoesNotBringBackWhatWasRemovedMeanwhile) {
    EngineCacheMgr::Init(1);
    WriteEntry(Hash("01"), "__data");
    const auto startUp = ScanWithoutMerging();
    // The worker has already seen the entry on disk, so the merge must honour the later removal.
    CacheWatcher::RemoveCached(Hash("01"));
    Await(startUp);
    EXPECT_FALSE(CacheWatcher::IsVersionCached(Hash("01")));
}

TEST_F(CacheIndex, AReleasedStartUpLeavesNoTrace) {
    EngineCacheMgr::Init(1);
    const auto startUp = ScanWithoutMerging();
    Engine::Application::Quitting.Raise();
    Await(startUp);
    EXPECT_FALSE(CacheWatcher::Ready());
    EXPECT_THAT(Errors(), IsEmpty());
    Await(CacheWatcher::Start());
    EXPECT_TRUE(CacheWatcher::Valid());
}

TEST_F(CacheIndex, TheDailyPassAdoptsOnlyCompleteEntries) {
    Publish(1, {{"whole.ab", {{"a.txt", "a"}}}, {"partial.ab", {{"b.txt", "b"}}}});
    EngineCacheMgr::Init(2);
    const auto source = std::make_shared<BundleSource>("Main", "1", UpdateType::UpdateInLogo);
    const auto known = [&](const char* name) { return CacheWatcher::IsVersionCached(HashOf(name)); };
    WriteEntry(HashOf("whole.ab"), "__data");
    WriteEntry(HashOf("partial.ab"), "__data_tmp");
    // With no manifest pulled yet, this call must not use up the day's pass, or the next one would
    // adopt nothing.
    EngineCacheMgr::MarkAsUsed(source.get());
    Await(source->PullBundleManifest());
    EngineCacheMgr::MarkAsUsed(source.get());
    EXPECT_TRUE(known("whole.ab"));
    EXPECT_FALSE(Base::File::Exists(EngineCacheMgr::GetCacheDirectory(HashOf("partial.ab")) + "/__info"));

    WriteEntry(HashOf("partial.ab"), "__data");
    EngineCacheMgr::MarkAsUsed(source.get());
    EXPECT_FALSE(known("partial.ab"));
    // The entry is complete by now, but the pass has run today; a day of 86400 seconds has to go
    // by.
    AdvanceClock(86400);
    EngineCacheMgr::MarkAsUsed(source.get());
    EXPECT_TRUE(known("partial.ab"));
}

} // namespace
