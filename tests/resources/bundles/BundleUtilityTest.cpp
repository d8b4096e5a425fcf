/*
 * Checks the string rules that turn bundle names, hashes and asset paths into URLs, bundle names
 * and text hashes, mostly through BundleUtility. Tests that depend on a root write their resource
 * settings first. Bad input yields an empty or unchanged string and a logged error rather than an
 * exception, so some tests also compare the whole error log.
 */
#include "resources/bundles/BundleUtility.h"

#include "resources/bundles/PathManager.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN::ResourceManagement;
using namespace ::testing;

class BundlePaths : public Testing::ContentTest {};

TEST_F(BundlePaths, UrlsNameThePlatformAndNeedAWellFormedHash) {
    WriteResourceSettings(R"({"assetRootPath": "http://cdn/x/"})");
    // 4 + 28 gives 32 characters, and the first two, "3f", name the folder in the URL.
    const std::string hash = "3fa0" + std::string(28, '1');
    EXPECT_EQ(BundleUtility::GetBundleUrl("ui.ab", hash), "http://cdn/x/android/content/3f/" + hash);
    EXPECT_EQ(BundleUtility::GetBundleManifestPath("Main", "7"), "http://cdn/x/android/manifest/Main/7");
    EXPECT_EQ(BundleUtility::GetBundleManifestPath("", "Main", "7"), "");
    EXPECT_EQ(BundleUtility::GetDataPath("a", true), "http://cdn/x/AssetBundles/a");
    Engine::Application::SetPlatform(Engine::PlatformKind::Linux);
    // Linux has an empty platform segment, but the slashes around it stay, hence the "//".
    EXPECT_EQ(BundleUtility::GetBundleManifestPath("http://cdn", "Main", "7"), "http://cdn//manifest/Main/7");

    // The last value is also 32 characters long (6 + 26), so a check of length alone would let its
    // "../" into the URL.
    for (const std::string& bad : {std::string(), std::string("3"), "../../" + hash.substr(6)}) {
        EXPECT_EQ(BundleUtility::GetBundleUrl("ui.ab", bad), "");
    }
    // One error for each bad hash and no other: the empty root above gives "" silently.
    EXPECT_THAT(Errors(), AllOf(SizeIs(3), Each("Bundle hash not found for bundle: ui.ab")));
}

TEST_F(BundlePaths, BundleNamesFollowTheAssetPath) {
    WriteResourceSettings(R"({"resRoot": "Assets/Res/"})");
    EXPECT_EQ(BundleUtility::ConvertToBundleName("Assets/Res/UI/Main Icon.png"), "ui.main_icon.png.ab");
    // With the flag set, the asset's folder names the bundle; a file without a folder falls back
    // to its own name without the extension, as icon.png does below.
    EXPECT_EQ(BundleUtility::ConvertToBundleName("Assets/Res/UI/Main Icon.png", true), "ui.ab");
    EXPECT_EQ(BundleUtility::ConvertToBundleName("/UI\\A/b.png", true, "x"), "ui.a.merge.ab");
    EXPECT_EQ(BundleUtility::ConvertToBundleName("icon.png", true), "icon.ab");
    // The marker goes in at each dot, and a name that already carries it comes back unchanged.
    EXPECT_EQ(BundleUtility::GetStreamedBundleName("x.abc.ab"), "x.__streamed.abc.__streamed.ab");
    EXPECT_EQ(BundleUtility::GetStreamedBundleName("ui.__streamed.ab"), "ui.__streamed.ab");
}

TEST_F(BundlePaths, AnEmptyResourceRootRemovesNothing) {
    // No settings are written here, so the "assets." part stays in the name.
    EXPECT_EQ(BundleUtility::ConvertToBundleName("Assets/a.txt"), "assets.a.txt.ab");
}

TEST_F(BundlePaths, OnlyScriptsGainAndLoseTheTextExtension) {
    // The second pair guards real .bytes assets: trimming must not strip an extension that fixing
    // did not add.
    for (const auto& [plain, packed] : {std::pair("a/b.lua", "a/b.lua.bytes"), std::pair("a/b.bytes", "a/b.bytes")}) {
        std::string path = plain;
        BundleUtility::FixTextAssetExt(path);
        EXPECT_EQ(path, packed);
        BundleUtility::TrimTextAssetExt(path);
        EXPECT_EQ(path, plain);
    }
}

TEST_F(BundlePaths, TheTextHashWalksUtf16Units) {
    EXPECT_EQ(BundleUtility::CalculateHash("", true), 3);
    EXPECT_EQ(BundleUtility::CalculateHash("abc", true), 721197021);
    EXPECT_EQ(BundleUtility::CalculateHash("ABC", false), 721197021);
    // One step from the seed 3: 3 ^ 0x4E2D is 0x4E2E, then the product wraps in 32 bits. The
    // character is one UTF-16 unit but three UTF-8 bytes, so hashing bytes would take three steps.
    EXPECT_EQ(BundleUtility::CalculateHash("中", true), static_cast<int32_t>((3u ^ 0x4E2Du) * 16777619u));
}

TEST_F(BundlePaths, TheLastRegistrationOfASourceWins) {
    PathManager::Initialize();
    PathManager::RegisterAssetSource(AssetSource::RemoteMain, "http://one");
    PathManager::RegisterAssetSource(AssetSource::RemoteMain, "http://two/");
    EXPECT_EQ(PathManager::GetFullPath(AssetSource::RemoteMain, "a"), "http://two/AssetBundles/a");
    // A source that was never registered gives the path back as it came and logs the second error.
    EXPECT_EQ(PathManager::GetFullPath(AssetSource::RemoteDynamic, "a"), "a");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Duplicate"), "[PathManager] Source path for RemoteDynamic not found"));
}

} // namespace
