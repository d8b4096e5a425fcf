#include "base/io/File.h"
#include "content/download/HashHelper.h"
#include "content/manifest/BundleManifest.h"
#include "resources/bundles/BundleUtility.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace ::testing;

class PackContent : public Testing::ContentTest {
protected:
    static std::vector<Pack::BuiltSource> Build(const std::string& sourceMembers) {
        const std::string root = Testing::ScratchDir() / "art";
        WriteFile(root + "/UI/Main.prefab", R"({"components": [{"$type": "Image", "m_Sprite": "Icons/coin.sprite"}]})");
        WriteFile(root + "/Icons/coin.sprite", R"({"Atlas": "Icons"})");
        WriteFile(root + "/Icons/Icons.spriteatlas", "{}");
        WriteFile(root + "/Maps/1.txt", "map");
        return Pack::BuildContent(root, Pack::ParseDescription(R"({"sources": [{)" + sourceMembers + "}]}"));
    }
};

TEST_F(PackContent, WritesThePackageAndTheCdnTree) {
    const auto built = Build(R"("version": 4, "addresses": {"": {"main": "UI/Main.prefab"}}, "bundles": [
        {"name": "ui.ab", "assets": ["UI"]}, {"name": "icons.ab", "assets": ["Icons"]},
        {"name": "maps.ab", "assets": ["Maps"], "groups": ["a", "b"], "packaged": false}])");
    Pack::WritePackage(built, Engine::Application::PackagePath());
    Pack::Publish(built, CdnFolder(), "ios");

    const auto packaged = BundleManifest::CreateFromFile(BundleUtility::GetInternalPath("Main"));
    EXPECT_THAT(packaged->GetBundleData("ui.ab")->bundleDependencies, ElementsAre("icons.ab"));
    EXPECT_THAT(*packaged->GetSpriteInfo("Icons/coin.sprite"), FieldsAre("Icons/Icons.spriteatlas", "coin"));
    EXPECT_EQ(packaged->GetAssetPath("main"), "UI/Main.prefab");
    EXPECT_FALSE(packaged->GetBundleData("maps.ab") || packaged->GetBundleName("Maps/1.txt"));
    EXPECT_THAT(Base::Directory::Files(BundleUtility::GetInternalPath("")), SizeIs(4));

    const auto maps = BundleManifest::CreateFromFile(CdnFolder() + "/ios/manifest/Main/4")->GetBundleData("maps.ab");
    const std::string file = CdnFolder() + "/ios/content/" + maps->bundleHash.substr(0, 2) + "/" + maps->bundleHash;
    EXPECT_EQ(maps->groups, "a;b");
    EXPECT_EQ(maps->bundleCrc, HashHelper::GetCRC32(file));
    EXPECT_EQ(maps->bundleSize, Base::File::Size(file));
}

TEST_F(PackContent, APublishedVersionNeverChanges) {
    Publish(1, {{"a.ab", {{"a.txt", "old"}}}});
    Publish(1, {{"a.ab", {{"a.txt", "old"}}}});
    EXPECT_THROW(Publish(1, {{"a.ab", {{"a.txt", "newer"}}}}), Base::InvalidOperationException);
    Publish(2, {{"a.ab", {{"a.txt", "new"}}}});
    EXPECT_THAT(Base::Directory::Files(CdnFolder(), "*", Base::Directory::Depth::Recursive), SizeIs(4));
}

TEST_F(PackContent, BundlesOfOtherContentHaveOtherChecksums) {
    Publish(1, {{"a.ab", {{"a.txt", "one"}}}, {"b.ab", {{"b.txt", "two"}}}});
    EXPECT_NE(RecordOf("a.ab").bundleCrc, RecordOf("b.ab").bundleCrc);
}

TEST_F(PackContent, AFaultyDescriptionIsExplained) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("bundles": [{"asets": []}])", "sources: bundles: asets: "},
        {R"("update": "soon")", "no update type"},
        {R"("bundles": [{"name": "../a"}])", "no plain file name"},
        {R"("bundles": [{"name": "main"}])", "is taken"},
        {R"("bundles": [{"name": "a", "dependencies": ["b"]}])", "no bundle"},
        {R"("bundles": [{"name": "a", "assets": ["Maps"]}, {"name": "b", "assets": ["Maps/1.txt"]}])", "in both"},
        {R"("bundles": [{"name": "a", "assets": ["Icons/coin.sprite"]}])", "atlas"},
        {R"("addresses": {"": {"x": "y"}})", "no bundle holds"},
    };
    for (const auto& [members, cause] : cases) {
        EXPECT_THAT([&] { Build(members); }, ThrowsMessage<Base::InvalidDataException>(HasSubstr(cause)));
    }
}

} // namespace
