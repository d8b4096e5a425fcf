#include "base/io/File.h"
#include "content/download/DownloadUtil.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "support/content/ResourceTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;
using Engine::TextAsset;

/// The bundle "x.ab" with the one text "Assets/x.txt".
Testing::TestBundle TextBundle(const std::string& name, std::vector<std::string> dependencies = {}) {
    return {name + ".ab", {{"Assets/" + name + ".txt", name}}, std::move(dependencies)};
}

class BundleLoading : public Testing::ContentTest {
protected:
    void ServeOnDemand(const Bundles& bundles) {
        Publish(1, bundles);
        Await(ResourceMgr::Init());
        Announce({{"Main", "1", UpdateType::UpdateOnDemand}});
        Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    }

    static size_t EngineBundleCount() { return Engine::AllObjectsOfType<Engine::AssetBundle>().size(); }

    /// Inverts one byte of the bundle's cached copy, which the cache still counts as whole.
    void Damage(const std::string& bundleName) const {
        const std::string path =
            DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl(bundleName), HashOf(bundleName));
        Base::Bytes bytes = Base::File::ReadBytes(path);
        bytes[bytes.size() / 2] ^= 0xFF;
        Base::File::WriteAtomic(path, bytes);
    }
};

TEST_F(BundleLoading, OneBlockingAndTwoAsynchronousLoadsMakeOneRequest) {
    ServeOnDemand({{"pair.ab", {{"Assets/a.txt", "a"}, {"Assets/b.txt", "b"}}}});
    const auto first = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt");
    const auto second = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt");
    EXPECT_EQ(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt")->Text(), "a");
    EXPECT_EQ(Await(first)->Text(), "a");
    EXPECT_EQ(Await(second)->Text(), "b");
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("pair.ab")));
    EXPECT_EQ(EngineBundleCount(), 1u);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(BundleLoading, ADiamondGoesWithItsLastOwnerAndWhatIsStillUsedSurvives) {
    Package({TextBundle("top", {"left.ab", "right.ab"}), TextBundle("left", {"base.ab"}),
             TextBundle("right", {"base.ab"}), TextBundle("base")});
    Await(ResourceMgr::Init());
    const auto window = Engine::SceneObject::Create();
    auto model = std::make_shared<int>();
    auto widget = std::make_shared<int>();
    const auto top = ResourceMgr::Load<TextAsset>(window, "Assets/top.txt");
    ResourceMgr::Load<TextAsset>(model, "Assets/top.txt");
    const auto right = ResourceMgr::Load<TextAsset>(widget, "Assets/right.txt");
    EXPECT_EQ(BundleManager::FindBundle("base.ab")->references(), 1);
    EXPECT_THAT(BundleManager::FindBundle("right.ab")->dependencies(), IsEmpty());

    Engine::Destroy(window);
    StepFor(8, 0.25);
    EXPECT_EQ(EngineBundleCount(), 4u);

    model.reset();
    StepFor(8, 0.25);
    EXPECT_FALSE(top);
    EXPECT_EQ(right->Text(), "right");
    EXPECT_FALSE(BundleManager::FindBundle("left.ab"));
    EXPECT_TRUE(BundleManager::FindBundle("base.ab")) << "marked by name, though counted under the other parent";
    EXPECT_EQ(EngineBundleCount(), 2u);

    widget.reset();
    StepFor(8, 0.25);
    EXPECT_EQ(EngineBundleCount(), 0u);
    EXPECT_EQ(ResourceMgr::AssetCount(), 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(BundleLoading, ACycleOfDependenciesLoadsAndUnloads) {
    Package({TextBundle("a", {"b.ab"}), TextBundle("b", {"a.ab"})});
    Await(ResourceMgr::Init());
    EXPECT_TRUE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt")));
    ResourceMgr::Collect();
    EXPECT_EQ(EngineBundleCount(), 2u);
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Collect();
    EXPECT_EQ(EngineBundleCount(), 0u);
}

TEST_F(BundleLoading, AFailedDependencyFailsItsParentWhoseOwnBundleIsStillUnloaded) {
    ServeOnDemand({TextBundle("top", {"base.ab"}), TextBundle("base")});
    Cdn().Inject(CdnPathOf("base.ab"), {.Status = 404}, 100);
    EXPECT_FALSE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/top.txt")));
    EXPECT_THAT(BundleManager::FindBundle("top.ab")->error(), StartsWith("Failed to load dependency: base.ab, "));
    ASSERT_TRUE(StepUntil([] { return EngineBundleCount() == 1; }));
    EXPECT_THAT(Errors(), Contains("base.ab").Times(1));
    EXPECT_THAT(Errors(), Contains(StartsWith("[BundleAssetAsync] ")).Times(1));

    ResourceMgr::Unload("Assets/top.txt");
    ResourceMgr::Collect();
    EXPECT_EQ(EngineBundleCount(), 0u);
}

TEST_F(BundleLoading, AFailedBlockingLoadCanBeRepeatedOnceSwept) {
    ServeOnDemand({TextBundle("a")});
    Cdn().Inject(CdnPathOf("a.ab"), {.Status = 503});
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    EXPECT_EQ(BundleManager::FindBundle("a.ab")->error(), "a.ab LoadFromFile failed");
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Collect();
    EXPECT_TRUE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
}

TEST_F(BundleLoading, ADamagedCachedCopyIsFetchedAgainWithinTheLoadThatFindsIt) {
    ServeOnDemand({TextBundle("a"), TextBundle("b")});
    ASSERT_TRUE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    ASSERT_TRUE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt")));
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Unload("Assets/b.txt");
    ResourceMgr::Collect();
    ASSERT_EQ(EngineBundleCount(), 0u);
    Damage("a.ab");
    Damage("b.ab");

    const auto a = ResourceMgr::LoadResource<TextAsset>("Assets/a.txt");
    const auto b = Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->Text(), "a");
    EXPECT_EQ(b->Text(), "b");
    EXPECT_THAT(BundleRequests(),
                ElementsAre(CdnPathOf("a.ab"), CdnPathOf("b.ab"), CdnPathOf("a.ab"), CdnPathOf("b.ab")));
    EXPECT_THAT(Errors(), Contains(HasSubstr("CRC Mismatch")).Times(2));
}

TEST_F(BundleLoading, ACopyDamagedOnEveryTransferFailsAfterOneMoreTry) {
    ServeOnDemand({TextBundle("a"), TextBundle("b")});
    Cdn().Inject(CdnPathOf("a.ab"), {.FlipByte = 10}, DevServer::Server::Always);
    Cdn().Inject(CdnPathOf("b.ab"), {.FlipByte = 10}, DevServer::Server::Always);
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    EXPECT_FALSE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt")));
    EXPECT_THAT(BundleRequests(),
                ElementsAre(CdnPathOf("a.ab"), CdnPathOf("a.ab"), CdnPathOf("b.ab"), CdnPathOf("b.ab")));
}

TEST_F(BundleLoading, NoBundleIsSweptWhileAHandleIsLoading) {
    ServeOnDemand({TextBundle("done"), TextBundle("slow")});
    const auto done = ResourceMgr::LoadResource<TextAsset>("Assets/done.txt");
    ResourceMgr::Unload("Assets/done.txt");
    const auto slow = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/slow.txt");
    ResourceMgr::Collect();
    EXPECT_FALSE(AssetManager::FindAsset("Assets/done.txt"));
    EXPECT_TRUE(done);

    const auto loaded = Await(slow);
    StepFor(2.5, 0.25);
    EXPECT_FALSE(done);
    EXPECT_TRUE(loaded);
}

TEST_F(BundleLoading, ADisposedBundleReleasesItsDependenciesOnceAndStaysListed) {
    Package({TextBundle("top", {"base.ab"}), TextBundle("base")});
    Await(ResourceMgr::Init());
    const auto top = BundleManager::LoadBundle("top.ab");
    EXPECT_EQ(BundleManager::LoadBundle("top.ab"), top);
    EXPECT_EQ(top->references(), 2);
    const auto base = BundleManager::FindBundle("base.ab");
    ASSERT_THAT(top->dependencies(), ElementsAre(base));
    EXPECT_EQ(base->references(), 1);
    const auto text = top->LoadAsset<TextAsset>("Assets/top.txt");
    ASSERT_TRUE(text);

    top->Dispose(true);
    EXPECT_FALSE(text);
    EXPECT_THAT(top->dependencies(), IsEmpty());
    EXPECT_EQ(base->references(), 0);
    EXPECT_EQ(BundleManager::FindBundle("top.ab"), top);
    base->Unload();
    EXPECT_EQ(base->references(), -1);
    EXPECT_THAT(Errors(), ElementsAre("[Bundle] Bundle 'base.ab' ref count less than 0"));
}

TEST_F(BundleLoading, UnloadingByNameOrAllAtOnceSparesLoadedObjects) {
    Package({TextBundle("a"), TextBundle("b")});
    Await(ResourceMgr::Init());
    const auto a = BundleManager::LoadBundle("a.ab")->LoadAsset<TextAsset>("Assets/a.txt");
    const auto b = BundleManager::LoadBundle("b.ab")->LoadAsset<TextAsset>("Assets/b.txt");
    BundleManager::UnloadAssetBundle("missing.ab");
    BundleManager::UnloadAssetBundle("a.ab");
    EXPECT_FALSE(BundleManager::FindBundle("a.ab"));
    EXPECT_EQ(EngineBundleCount(), 1u);
    BundleManager::UnloadAllBundles(false);
    EXPECT_FALSE(BundleManager::FindBundle("b.ab"));
    EXPECT_EQ(EngineBundleCount(), 0u);
    EXPECT_EQ(a->Text(), "a");
    EXPECT_EQ(b->Text(), "b");
}

} // namespace
