/*
 * Asks BundleManager about bundles by name, hash, asset path and editor path after a single start
 * of the content. The fixture packages two sets of bundles and then awaits ResourceMgr::Init, so
 * each test begins from the same merged state. One set is not loaded on its own, which lets the
 * tests tell a packaged bundle from a known one.
 */
#include "base/text/Strings.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;

class BundleQueries : public Testing::ContentTest {
protected:
    BundleQueries() {
        Package({{"ui.ab", {{"Assets/UI/A.txt", "a"}, {"Assets/UI/b.bytes", "b"}}}});
        // With AutoLoad off, extra.ab is packaged but stays out of the merged manifest, so its
        // name must answer just as missing.ab does.
        Package({{"extra.ab", {{"Assets/Extra.txt", "x"}}}}, {.Name = "Extra", .AutoLoad = false});
        Await(ResourceMgr::Init());
    }
};

TEST_F(BundleQueries, UnknownNamesGiveBlankAnswers) {
    for (const char* name : {"missing.ab", "extra.ab"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(BundleManager::GetBundleHash(name), "");
        EXPECT_FALSE(BundleManager::GetHash128(name).IsValid());
        EXPECT_EQ(BundleManager::GetCrc32(name), 0u);
        EXPECT_FALSE(BundleManager::IsInternalBundle(name));
        EXPECT_THAT(BundleManager::GetBundleDependencies(name), IsEmpty());
        EXPECT_FALSE(BundleManager::LocalBundles()->contains(name));
    }
    EXPECT_FALSE(BundleManager::GetBundleData("Assets/Extra.txt"));
    EXPECT_THAT(BundleManager::GetBundleGroups("Assets/Extra.txt"), IsEmpty());
    EXPECT_THAT(BundleManager::GetBundleDependencies("ui.ab"), IsEmpty());
    // An empty map has nothing absent and counts as complete, whereas a null manifest does not.
    EXPECT_TRUE(BundleManager::IsAllBundlesInPackOrCached(BundleDataMap()));
    EXPECT_FALSE(BundleManager::IsAllBundlesInPackOrCached(static_cast<const BundleManifest*>(nullptr)));
}

TEST_F(BundleQueries, APackagedBundleMatchesItsExactNameAndHash) {
    const std::string& hash = HashOf("ui.ab");
    EXPECT_TRUE(BundleManager::IsBundleInPack("ui.ab", hash));
    // Holds only while the hash contains a letter: one made of digits alone would equal its
    // upper-case form.
    EXPECT_FALSE(BundleManager::IsBundleInPack("ui.ab", Base::ToUpper(hash)));
    EXPECT_FALSE(BundleManager::IsBundleInPack("UI.ab", hash));
    EXPECT_FALSE(BundleManager::IsBundleInPack("ui.ab", HashOf("extra.ab")));
    EXPECT_TRUE(BundleManager::IsAllBundlesInPackOrCached(BundleManager::Manifest().get()));

    // The entry already present shows that results are appended. The lookup ignores case, unlike
    // IsBundleInPack, and the filter drops A.txt.
    std::vector<std::string> assets{"kept"};
    BundleManager::GetBundleAssets("UI.AB", assets, [](const std::string& path) { return path.ends_with(".bytes"); });
    EXPECT_THAT(assets, ElementsAre("kept", "Assets/UI/b.bytes"));
}

TEST_F(BundleQueries, EditorPathsBecomeBundleNamesInTheirOwnCase) {
    // A path outside Assets gains a lower-case "assets." prefix; one that already starts with
    // Assets/ gains none.
    EXPECT_EQ(BundleManager::ConvertEditorPathToBundleName("UI/icon.png"), "assets.UI.icon.png.ab");
    EXPECT_EQ(BundleManager::ConvertEditorPathToBundleName("Assets/Q9/a.asset"), "Assets.Q9.a.asset.ab");
}

} // namespace
