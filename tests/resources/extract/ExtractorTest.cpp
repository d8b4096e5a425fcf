#include "base/io/File.h"
#include "platform/engine/KeptWrites.h"
#include "resources/extract/BundleTextAssetExtractor.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"
#include "support/main/NoSpace.h"

#include <algorithm>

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

    File::Delete(m_Hero);
    WriteFile(m_English, "untouched");
    Await(Extractor::ExtractAsync());
    EXPECT_EQ(File::ReadText(m_Hero), "hero");
    EXPECT_EQ(File::ReadText(m_English), "untouched");

    WriteFile(Extractor::BundleHashesFile(), Base::Replace(Base::AsText(File::ReadBytes(Extractor::BundleHashesFile())),
                                                           HashOf("localization.ab"), std::string(32, '1')));
    Await(Extractor::ExtractAsync());
    EXPECT_EQ(File::ReadText(m_English), "en");
}

TEST_F(BulkExtraction, AFailedWriteRecordsNoHashesButTheRestIsWritten) {
    Base::Directory::Create(m_Hero);
    EXPECT_THROW(Await(Extractor::ExtractAsync()), Base::IOException);
    EXPECT_TRUE(File::Exists(m_English));
    EXPECT_FALSE(File::Exists(Extractor::BundleHashesFile()));
    EXPECT_EQ(KVN::ResourceMgr::UnusedAssetCount(), KVN::ResourceMgr::AssetCount());
}

TEST_F(BulkExtraction, DamagedHashesHaveEverythingExtractedAgain) {
    Await(Extractor::ExtractAsync());
    WriteFile(m_English, "stale");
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
    File::Delete(Extractor::BundleHashesFile());
    {
        const Testing::NoSpace full;
        Extractor::WriteBundleHashes();
        EXPECT_FALSE(File::Exists(Extractor::BundleHashesFile()));
        EXPECT_THAT(Extractor::ReadBundleHashes().hashes, SizeIs(5));
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_EQ(File::ReadBytes(Extractor::BundleHashesFile()), written);
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Failed to write bundle hashes, held until it can be")));
}

} // namespace
