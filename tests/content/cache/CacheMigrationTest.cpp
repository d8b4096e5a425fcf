/*
 * Checks that cached bundles survive a change in the number of cache folders, and what happens
 * when the move is interrupted, fails or meets a file where a folder belongs. The first test plays
 * both sides of such a change in two child processes, which hand over through the files and
 * preferences left behind. The others lay out the old and new folders by hand, after Init has
 * fixed where each hash belongs, and then run Migrate.
 */
#include "base/io/File.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/WebRequestAssetBundle.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"
#include "support/main/Process.h"

namespace {

using namespace KVN::ResourceManagement;
using CacheMigration = Testing::ContentTest;
namespace Directory = Base::Directory;

/// The entry's folder in the default cache, where a single-folder layout keeps it.
std::string OldFolder(const std::string& hash) {
    return fmt::format("{}/{}/{}", EngineCacheMgr::GetCachePath(0), HashPrefix(hash), hash);
}

TEST_F(CacheMigration, LeavesEveryBundleLoadableWithNoRequest) {
    Bundles bundles;
    for (int i = 0; i < 24; ++i) {
        bundles.push_back({fmt::format("{}.ab", i), {{fmt::format("Assets/{}.txt", i), "text"}}});
    }
    Publish(1, bundles);
    if (Testing::ProcessRole() == "ten folders") {
        EngineCacheMgr::Init(10);
        // Migrating the empty cache records ten as the folder count. The next process then finds
        // 10 stored against the 4 it asks for, and has entries to move.
        Await(EngineCacheMgr::Migrate());
        std::ranges::for_each(bundles, [&](const auto& bundle) { PutInCache(bundle.Name); });
        return;
    }
    if (Testing::ProcessRole().empty()) {
        // The parent only starts the two children, in this order; without the entries of the
        // first, the second would have nothing to move.
        ASSERT_EQ(Testing::RunInNewProcess("ten folders"), 0);
        EXPECT_EQ(Testing::RunInNewProcess("four folders"), 0);
        return;
    }

    EngineCacheMgr::Init(4);
    const auto scan = CacheWatcher::Start();
    std::vector<float> progress;
    // The scan waits for the migration, so it may be started first but must be awaited last:
    // awaited here, it would wait for a move that nobody has begun.
    Await(EngineCacheMgr::Migrate([&](float percent) { progress.push_back(percent); }));
    Await(scan);

    EXPECT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(Engine::Preferences::GetInt(EngineCacheMigrator::CacheCountKey, 1), 4);
    // Unsigned on purpose: the int overload holds an index to the last folder, so 9 would name one
    // of the four folders in use.
    for (uint32_t index = 4; index < 10; ++index) {
        EXPECT_FALSE(Directory::Exists(EngineCacheMgr::GetCachePath(index)));
    }
    for (const auto& bundle : bundles) {
        const BundleData& record = RecordOf(bundle.Name);
        // An entry lost in the move would have to be fetched again and would show up in
        // BundleRequests.
        const auto request = WebRequestAssetBundle::GetAssetBundle(Cdn().Url(CdnPathOf(bundle.Name)), record.bundleHash,
                                                                   record.bundleCrc, true, record.MaxLength());
        request->SendWebRequest().WaitForComplete();
        EXPECT_TRUE(WebRequestHandlerAssetBundle::GetContent(request)) << bundle.Name;
    }
    EXPECT_THAT(BundleRequests(), testing::IsEmpty());
}

TEST_F(CacheMigration, FinishesAnInterruptedOneAndSkipsStrangeFolders) {
    // Of eight folders, 0x11 belongs in 17 % 8 = 1, 0x22 in 34 % 8 = 2, and 0x00 stays in 0.
    EngineCacheMgr::Init(8);
    const std::string halfCopied(32, '1'), doubled(32, '2'), stable(32, '0');
    for (const std::string& name : {halfCopied, doubled, stable, std::string("11-not-a-hash")}) {
        WriteFile(OldFolder(name) + "/__data", "whole");
    }
    // What a move cut short leaves behind: a partial copy under the temporary name, with the old
    // entry still whole. The move starts over from the old one.
    WriteFile(EngineCacheMgr::GetCacheDirectory(halfCopied) + "_temp/__data", "wh");
    WriteFile(EngineCacheMgr::GetCacheFilePath(doubled), "whole");

    Await(EngineCacheMgr::Migrate());
    EXPECT_EQ(Base::File::ReadText(EngineCacheMgr::GetCacheFilePath(halfCopied)), "whole");
    // An entry found in both places is dropped from both; the listing below shows that its old
    // folder is gone too.
    EXPECT_FALSE(Directory::Exists(EngineCacheMgr::GetCacheDirectory(doubled)));
    EXPECT_THAT(Directory::Files(EngineCacheMgr::GetCachePath(0), "*", Directory::Depth::Recursive),
                testing::ElementsAre(OldFolder(stable) + "/__data", OldFolder("11-not-a-hash") + "/__data"));
}

TEST_F(CacheMigration, ClearsTheCacheAfterTwoFailures) {
    EngineCacheMgr::Init(8);
    const std::string hash(32, '1');
    WriteFile(OldFolder(hash) + "/__data", "whole");
    // Blocks the folder for the prefix 11, so that each attempt to move the entry throws.
    WriteFile(EngineCacheMgr::GetCachePath(hash) + "/11", "a file where a folder must go");
    std::vector<std::string> traces;
    Listen(KVN::ResourceMgr::TraceEvent,
           [&](const std::string& name, const std::string&, bool) { traces.push_back(name); });

    EXPECT_THROW(Await(EngineCacheMgr::Migrate()), Base::IOException);
    EXPECT_THROW(Await(EngineCacheMgr::Migrate()), Base::IOException);
    EXPECT_FALSE(EngineCacheMigrator::IsDone());
    EXPECT_TRUE(Directory::Exists(OldFolder(hash)));
    // The third call gives up the entry instead of moving it: it clears the old folder, throws
    // nothing and counts as done.
    Await(EngineCacheMgr::Migrate());
    EXPECT_TRUE(EngineCacheMigrator::IsDone());
    EXPECT_FALSE(Directory::Exists(OldFolder(hash)));
    EXPECT_THAT(traces, testing::ElementsAre("EngineCache Migrate Exception", "EngineCache Migrate Exception",
                                             "EngineCache Migrate Clear"));
}

// A file where a cache folder must go hides nothing that cannot be fetched again: it is removed, and the folder made.
TEST_F(CacheMigration, AFileInPlaceOfACacheFolderIsRemovedAsTheFoldersAreMade) {
    // The third of four folders, which the first added folder is.
    const std::string folder = Engine::Application::PersistentDataPath() + "/EngineCache1", hash(32, '2');
    WriteFile(folder, "a file where a folder must go");
    EngineCacheMgr::Init(4);
    EXPECT_TRUE(Directory::Exists(folder));
    // 0x22 is 34 and 34 % 4 is 2; as index 0 is the default cache, index 2 is EngineCache1.
    EXPECT_EQ(EngineCacheMgr::GetCachePath(hash), folder);
}

// The data folder above the cache folders is the player's, not the cache's: whatever stands in its place is left whole.
TEST_F(CacheMigration, AFileInPlaceOfTheDataFolderIsLeftWholeAsTheCacheFoldersAreMade) {
    const std::string data = Engine::Application::PersistentDataPath();
    std::filesystem::rename(data, data + ".kept");
    WriteFile(data, "not a cache's");
    EngineCacheMgr::Init(4);
    EXPECT_EQ(Base::File::ReadText(data), "not a cache's");
    Base::File::Delete(data);
    std::filesystem::rename(data + ".kept", data);
}

} // namespace
