/*
 * Extracts text assets from bundles into plain files and checks on disk what was written. The
 * fixture packages two bundles before it initialises the resource manager; its tests then extract,
 * tampering with extracted files or recorded hashes, and tell from the files' contents which
 * bundles were redone. The last test does without the fixture and covers the write of a single
 * file, which goes through a temporary path.
 */
#include "base/io/File.h"
#include "platform/engine/KeptWrites.h"
#include "resources/extract/BundleTextAssetExtractor.h"
#include "resources/extract/ExtractedFile.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"
#include "support/main/Folders.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace testing;
using Extractor = KVN::ResourceManagement::BundleTextAssetExtractor;
namespace File = Base::File;

class BulkExtraction : public Testing::ContentTest {
protected:
    BulkExtraction() {
        Package({{"config.ab", {{"Assets/Hero.bytes", "hero"}, {"Assets/Readme.txt", "no"}}},
                 {"localization.ab", {{"Assets/En.txt", "en"}}}});
        Await(KVN::ResourceMgr::Init());
    }

    // An extracted file takes its asset path in lower case with the slash turned into a dot:
    // "Assets/Hero.bytes" lands as "assets.hero.bytes".
    std::string m_Hero = Extractor::TargetDirectory() + "/assets.hero.bytes";
    std::string m_English = Extractor::TargetDirectory() + "/assets.en.txt";
};

TEST_F(BulkExtraction, OnlyBundlesThatChangedOrLostAFileAreExtractedAgain) {
    std::vector<float> progress;
    Await(Extractor::ExtractAsync([&](float fraction) { progress.push_back(fraction); }));
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    EXPECT_THAT(progress, IsSupersetOf({0.5f, 1.0f}));
    Extractor::SetEnable(true);
    EXPECT_EQ(Extractor::LoadTextStream("Assets/Hero.bytes")->ReadToEnd(), Base::ToBytes("hero"));
    EXPECT_THROW((void)Extractor::LoadTextStream("Assets/Readme.txt"), Base::FileNotFoundException);

    // One file is lost and the other altered. The lost one brings its bundle back, while the
    // altered one stays, since a file that is present under an unchanged hash is not compared by
    // content.
    File::Delete(m_Hero);
    WriteFile(m_English, "untouched");
    Await(Extractor::ExtractAsync());
    EXPECT_EQ(File::ReadText(m_Hero), "hero");
    EXPECT_EQ(File::ReadText(m_English), "untouched");

    // The bundle itself stays the same; a recorded hash that differs from its own is enough to
    // have it extracted again, so "untouched" gives way to "en".
    WriteFile(Extractor::BundleHashesFile(), Base::Replace(Base::AsText(File::ReadBytes(Extractor::BundleHashesFile())),
                                                           HashOf("localization.ab"), std::string(32, '1')));
    Await(Extractor::ExtractAsync());
    EXPECT_EQ(File::ReadText(m_English), "en");
}

TEST_F(BulkExtraction, AFailedWriteRecordsNoHashesButTheRestIsWritten) {
    // A folder at the file's own path makes this one write fail. The exception must surface after
    // the other bundle is written, and with no hashes recorded the next run cannot take the failed
    // bundle for done.
    Base::Directory::Create(m_Hero);
    EXPECT_THROW(Await(Extractor::ExtractAsync()), Base::IOException);
    EXPECT_TRUE(File::Exists(m_English));
    EXPECT_FALSE(File::Exists(Extractor::BundleHashesFile()));
    EXPECT_EQ(KVN::ResourceMgr::UnusedAssetCount(), KVN::ResourceMgr::AssetCount());
}

TEST_F(BulkExtraction, DamagedHashesHaveEverythingExtractedAgain) {
    Await(Extractor::ExtractAsync());
    WriteFile(m_English, "stale");
    // Unreadable hashes are logged rather than thrown and count as none, so even a file that is
    // present, here "stale", is overwritten.
    WriteFile(Extractor::BundleHashesFile(), "\xff\xff\xff\x7f");
    Await(Extractor::ExtractAsync());
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Failed to read bundle hashes: ")));
    EXPECT_EQ(File::ReadText(m_English), "en");
    EXPECT_THAT(Extractor::ReadBundleHashes().hashes, SizeIs(5));
}

// Hashes that the disk refuses are held and read in the file's stead, and land once there is space, so that the next
// start does not extract everything again.
TEST_F(BulkExtraction, HashesThatFindTheDiskFullAreHeldAndLandOnceThereIsSpace) {
    Await(Extractor::ExtractAsync());
    const Base::Bytes written = File::ReadBytes(Extractor::BundleHashesFile());
    // With the first file gone, whatever is read below comes from the held hashes, and the file
    // found at the end can only be the retried write.
    File::Delete(Extractor::BundleHashesFile());
    {
        const Testing::NoSpace full;
        Extractor::WriteBundleHashes();
        EXPECT_FALSE(File::Exists(Extractor::BundleHashesFile()));
        EXPECT_THAT(Extractor::ReadBundleHashes().hashes, SizeIs(5));
    }
    // The retry is due after this delay, and the full disk has ended with the scope above, so this
    // time the write finds room.
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_EQ(File::ReadBytes(Extractor::BundleHashesFile()), written);
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Failed to write bundle hashes, held until it can be")));
}

// What an earlier attempt left at the temporary path of a copy, a folder with what it holds, a file its owner may not
// write, or a link, never refuses the copy: it is cleared first, and a link goes without what it names.
TEST(ExtractedFile, LandsWhateverStandsAtItsTemporaryPath) {
    namespace fs = std::filesystem;
    namespace Written = KVN::ResourceManagement::ExtractedFile;
    const std::string folder = (Testing::ScratchDir() / "extract").string();
    const auto temporary = [](const std::string& path) { return path + std::string(Written::TemporarySuffix); };
    const std::string unwritable = folder + "/unwritable.bytes";
    // This branch runs in the child process started at the end of the test, after the parent has
    // left a read-only file at the temporary path.
    if (Testing::ProcessRole() == "owner") {
        // As the player's own user, whom the file's rights bind.
        ASSERT_NO_THROW(Written::Write(unwritable, Base::ToBytes("landed")));
        EXPECT_EQ(File::ReadText(unwritable), "landed");
        EXPECT_FALSE(fs::exists(temporary(unwritable)));
        return;
    }
    const std::string held = folder + "/folder.bytes", linked = folder + "/linked.bytes", named = folder + "/named";
    Base::Directory::Create(temporary(held) + "/inside");
    File::WriteAtomic(temporary(held) + "/inside/file", "left");
    File::WriteAtomic(named, "not the copy's");
    fs::create_symlink(named, temporary(linked));
    for (const std::string& path : {held, linked}) {
        ASSERT_NO_THROW(Written::Write(path, Base::ToBytes("landed"))) << path;
        EXPECT_EQ(File::ReadText(path), "landed") << path;
        // The link itself is examined, not its target, so a link left behind would be noticed even
        // if it pointed nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary(path)))) << path;
    }
    EXPECT_EQ(File::ReadText(named), "not the copy's");

    File::WriteAtomic(temporary(unwritable), "left");
    fs::permissions(temporary(unwritable), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A privileged user could write the file despite its rights, hence the unprivileged child; its
    // failures reach this process through the exit code.
    EXPECT_EQ(Testing::RunUnprivileged("owner"), 0);
}

} // namespace
