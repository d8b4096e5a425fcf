#include "base/io/File.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "core/settings/SerializedUtils.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/Image.h"
#include "resources/assets/ResourceCache.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/AssetLoadRequest.h"
#include "support/content/ResourceTest.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;
using Engine::TextAsset;

/// The bundle "x.ab" with the one text "Assets/x.txt".
Testing::TestBundle TextBundle(const std::string& name, std::vector<std::string> dependencies = {}) {
    return {name + ".ab", {{"Assets/" + name + ".txt", name}}, std::move(dependencies)};
}

/// Keeps every thread of the pool waiting until released, so that work posted meanwhile waits its turn.
class PoolHold {
public:
    PoolHold() {
        for (size_t i = 0; i < Base::ThreadPool::MaxThreads; ++i) {
            Base::ThreadPool::Post([gate = m_Gate] {
                std::unique_lock lock(gate->Mutex);
                gate->Changed.wait(lock, [&] { return gate->Open; });
            });
        }
    }
    PoolHold(const PoolHold&) = delete;
    ~PoolHold() { Release(); }

    /// Any thread.
    void Release() {
        const std::lock_guard lock(m_Gate->Mutex);
        m_Gate->Open = true;
        m_Gate->Changed.notify_all();
    }

private:
    struct Gate {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Open = false;
    };
    std::shared_ptr<Gate> m_Gate = std::make_shared<Gate>();
};

class BundleLoading : public Testing::ContentTest {
protected:
    void ServeOnDemand(const Bundles& bundles) {
        Publish(1, bundles);
        Await(ResourceMgr::Init());
        Announce({{"Main", "1", UpdateType::UpdateOnDemand}});
        Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    }

    static size_t EngineBundleCount() { return Engine::AllObjectsOfType<Engine::AssetBundle>().size(); }

    /// Loads the bundle of "Assets/<name>.txt" once and lets it go, which leaves it in the cache. In the background, as
    /// a synchronous load of a bundle that could not be fetched again fails at once.
    static void Cache(const std::string& name) {
        ASSERT_TRUE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/" + name + ".txt")));
        ResourceMgr::Unload("Assets/" + name + ".txt");
        ResourceMgr::Collect();
        ASSERT_EQ(EngineBundleCount(), 0u);
    }

    /// Leaves that bundle in the cache, sound or damaged, and clears the log; gives the count of bundle requests.
    size_t CachedCopy(const std::string& name, bool damaged) {
        Cache(name);
        if (damaged) {
            DamageCachedCopy(name + ".ab");
        }
        ClearLog();
        return BundleRequests().size();
    }

    /// Lets go of the text of "<name>.ab", which may have failed to load, and reads it in the frame from the copy now
    /// cached, with that many bundle requests made in all.
    void ExpectReadInTheFrame(const std::string& name, size_t requests) const {
        ResourceMgr::Unload("Assets/" + name + ".txt");
        ResourceMgr::Collect();
        const auto text = ResourceMgr::LoadResource<TextAsset>("Assets/" + name + ".txt");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Text(), name);
        EXPECT_EQ(BundleRequests().size(), requests);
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

// A damaged cached copy is fetched again by the load that finds it. An asynchronous load heals within itself; a
// synchronous one fails at once rather than hold the frame for the CDN, and the load after the copy is back finds it.
TEST_F(BundleLoading, ADamagedCachedCopyIsFetchedAgainByTheLoadThatFindsIt) {
    ServeOnDemand({TextBundle("a"), TextBundle("b")});
    ASSERT_TRUE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    ASSERT_TRUE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt")));
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Unload("Assets/b.txt");
    ResourceMgr::Collect();
    ASSERT_EQ(EngineBundleCount(), 0u);
    DamageCachedCopy("a.ab");
    DamageCachedCopy("b.ab");

    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    const auto b = Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Text(), "b");
    EXPECT_TRUE(StepUntil([&] { return CacheWatcher::IsVersionCached(HashOf("a.ab")); }));
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Collect();
    const auto a = ResourceMgr::LoadResource<TextAsset>("Assets/a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Text(), "a");
    EXPECT_THAT(BundleRequests(),
                UnorderedElementsAre(CdnPathOf("a.ab"), CdnPathOf("b.ab"), CdnPathOf("a.ab"), CdnPathOf("b.ab")));
    EXPECT_THAT(Errors(), Contains(HasSubstr("CRC Mismatch")).Times(2));
}

// A sprite whose atlas's bundle is found damaged shows nothing while the copy is fetched again, and its atlas once the
// copy is back: the failed request kept no handle that would fail every later one.
TEST_F(BundleLoading, AnAtlasThatFailedWithItsBundleIsFoundOnceTheBundleIsBack) {
    ServeOnDemand({{"atlas.ab",
                    {{"Assets/Icons.png", std::string(Base::AsText(Engine::Texture::Create(4, 4)->EncodePng()))},
                     {"Assets/Icons.spriteatlas",
                      R"({"Texture": "Assets/Icons.png", "Sprites": {"Coin": {"Area": [0, 0, 2, 2]}}})"}}},
                   {"coin.ab", {{"Assets/Coin.sprite", R"({"Atlas": "Icons", "Size": [2, 2]})"}}}});
    // Whether the sprite gives a texture; it is let go of at once.
    const auto textureNow = [] {
        const bool found = ResourceMgr::LoadTexture("Assets/Coin.sprite");
        ResourceMgr::Unload("Assets/Coin.sprite");
        ResourceMgr::Collect();
        return found;
    };
    ASSERT_TRUE(textureNow());
    ASSERT_EQ(EngineBundleCount(), 0u);
    DamageCachedCopy("atlas.ab");
    EXPECT_FALSE(textureNow());
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("atlas.ab"); }));
    const auto texture = ResourceMgr::LoadTexture("Assets/Coin.sprite");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_THAT(BundleRequests(), Contains(CdnPathOf("atlas.ab")).Times(2));
}

// A cache's load that failed with its bundle, refused by the CDN or its cached copy found damaged, is made once the
// bundle is back, in the background or in the frame: the failure kept no reference that would meet it again.
TEST_F(BundleLoading, ACacheLoadThatFailedWithItsBundleIsMadeOnceTheBundleIsBack) {
    constexpr const char* Tree = "Assets/Tree.prefab";
    ServeOnDemand({{"tree.ab", {{Tree, R"({"name": "Tree"})"}}}});
    ResourceCache cache(2);
    const auto loadInTheBackground = [&] {
        std::optional<Engine::Ref<Engine::SceneObject>> arrived;
        cache.LoadAsync<Engine::SceneObject>(Tree, [&](Engine::Ref<Engine::SceneObject> tree) { arrived = tree; });
        EXPECT_TRUE(StepUntil([&] { return arrived.has_value(); }));
        return arrived.value_or(nullptr);
    };
    Cdn().Inject(CdnPathOf("tree.ab"), {.Status = 404}, DevServer::Server::Always);
    EXPECT_FALSE(loadInTheBackground());
    Cdn().ClearFaults();
    ResourceMgr::Collect();
    const Engine::Ref<Engine::SceneObject> tree = loadInTheBackground();
    ASSERT_TRUE(tree);
    Engine::DestroyImmediate(tree.Get());
    ResourceMgr::Collect();
    ASSERT_EQ(EngineBundleCount(), 0u);

    DamageCachedCopy("tree.ab");
    EXPECT_FALSE(cache.Load<Engine::SceneObject>(Tree));
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("tree.ab"); }));
    EXPECT_TRUE(cache.Load<Engine::SceneObject>(Tree));
}

// Each load for a caller that keeps what it gets, each load of a copy, a load for an owner, a settings record's, and a
// scene's, whose bundle the CDN refused, finds the asset once the bundle is served: the failure gave back the reference
// that would have kept it failed, the owner was bound to nothing, and the scene's retry enters it.
TEST_F(BundleLoading, AKeepingLoadThatFailedWithItsBundleFindsTheAssetOnceTheBundleIsServed) {
    using Found = Engine::Ref<Engine::Object>;
    const auto owner = Engine::SceneObject::Create("Owner");
    const auto arrival = [](auto start) {
        std::optional<Found> arrived;
        start([&](Found object) { arrived = object; });
        EXPECT_TRUE(StepUntil([&] { return arrived.has_value(); }));
        return arrived.value_or(nullptr);
    };
    const std::vector<std::pair<std::string, std::function<Found(const std::string&)>>> loads = {
        {"blocking", [](const std::string& path) { return ResourceMgr::TryLoadResource<Engine::SceneObject>(path); }},
        {"awaited",
         [](const std::string& path) { return Await(ResourceMgr::TryLoadResourceAsync<Engine::SceneObject>(path)); }},
        {"called back",
         [&](const std::string& path) {
             return arrival([&](auto onOver) {
                 ResourceMgr::TryLoadResourceAsync<Engine::SceneObject>(path, std::move(onOver), true);
             });
         }},
        {"copy", [](const std::string& path) { return ResourceMgr::LoadGameObject(path); }},
        {"for an owner", [&](const std::string& path) { return ResourceMgr::Load<Engine::SceneObject>(owner, path); }},
        {"for an owner, called back",
         [&](const std::string& path) {
             return arrival([&](auto onOver) { ResourceMgr::LoadAsync<Engine::SceneObject>(owner, path, onOver); });
         }},
        {"for an owner, requested",
         [&](const std::string& path) {
             const auto request = AssetLoadRequest<Engine::SceneObject>::Get(path, owner);
             Await(Engine::RunRoutine(request.LoadAsync()));
             return Found(request.Object());
         }},
        {"settings record",
         [](const std::string& path) { return Found(Settings::SerializedUtils::SerializedLoader(path)); }},
        {"copy awaited", [](const std::string& path) { return Await(ResourceMgr::LoadGameObjectAsync(path)); }},
        {"copy called back",
         [&](const std::string& path) {
             return arrival([&](auto onOver) {
                 ResourceMgr::LoadGameObjectAsync(
                     path, [onOver](const std::string&, Engine::Ref<Engine::SceneObject> copy) { onOver(copy); }, true);
             });
         }},
        {"scene",
         [](const std::string& path) {
             try {
                 Await(ResourceMgr::LoadSceneAsync(path, Engine::SceneLoadMode::Additive));
             } catch (const Base::Exception&) {
                 return Found();
             }
             const Found tree = Engine::SceneObject::Find("Tree");
             ResourceMgr::UnloadScene(path);
             return tree;
         }},
    };
    const auto pathOf = [&](size_t row) {
        const std::string& load = loads[row].first;
        return "Assets/tree" + std::to_string(row) +
               (load == "scene"             ? ".scene"
                : load == "settings record" ? ".asset"
                                            : ".prefab");
    };
    const auto contentOf = [&](size_t row) -> std::string {
        const std::string& load = loads[row].first;
        if (load == "scene") {
            return R"({"objects": [{"name": "Tree"}]})";
        }
        return load == "settings record" ? R"({"$type": "Displaykey.DKTypeDef", "typeNames": ["Tree"]})"
                                         : R"({"name": "Tree"})";
    };
    Bundles bundles;
    for (size_t row = 0; row < loads.size(); ++row) {
        bundles.push_back({"tree" + std::to_string(row) + ".ab", {{pathOf(row), contentOf(row)}}});
    }
    ServeOnDemand(bundles);
    for (size_t row = 0; row < loads.size(); ++row) {
        SCOPED_TRACE(loads[row].first);
        const std::string name = "tree" + std::to_string(row);
        const std::string path = pathOf(row);
        Cdn().Inject(CdnPathOf(name + ".ab"), {.Status = 404}, DevServer::Server::Always);
        EXPECT_FALSE(loads[row].second(path));
        Cdn().ClearFaults();
        ResourceMgr::Collect();
        EXPECT_TRUE(loads[row].second(path));
    }
}

// A read handed over while its bundle's damaged copy is fetched again runs once, when the copy is back, and says
// whether it then succeeded; with nothing on its way it does not run, and after a fetch that failed it fails.
TEST_F(BundleLoading, AReadRunOnceRefetchedRunsWhenTheCopyIsBack) {
    ServeOnDemand({TextBundle("a"), TextBundle("b")});
    CachedCopy("a", true);
    CachedCopy("b", true);
    Cdn().Inject(CdnPathOf("b.ab"), {.Status = 404}, DevServer::Server::Always);
    int runs = 0;
    const auto reader = [&](const std::string& path) {
        return [&runs, path] {
            ++runs;
            return ResourceMgr::TryLoadResource<TextAsset>(path) != nullptr;
        };
    };
    const auto runOnceRefetched = [&](const std::string& path) {
        return Await(ResourceMgr::RunOnceRefetched({"Assets/none.txt", path}, reader(path)));
    };
    EXPECT_FALSE(ResourceMgr::TryLoadResource<TextAsset>("Assets/a.txt"));
    EXPECT_TRUE(ResourceMgr::RefetchingFor({"Assets/none.txt", "Assets/a.txt"}));
    EXPECT_TRUE(runOnceRefetched("Assets/a.txt"));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(runOnceRefetched("Assets/a.txt"));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(ResourceMgr::TryLoadResource<TextAsset>("Assets/b.txt"));
    EXPECT_FALSE(runOnceRefetched("Assets/b.txt"));
    EXPECT_EQ(runs, 2);
}

// A sprite loaded for an owner, of a sheet or alone, in the frame, in the background or into an image, whose bundle the
// CDN refused, is found once the bundle is served: the owner kept no failed handle.
TEST_F(BundleLoading, ASpriteLoadedForAnOwnerIsFoundOnceItsRefusedBundleIsServed) {
    using Engine::Sprite;
    const auto owner = Engine::SceneObject::Create("Owner");
    const auto image = Engine::SceneObject::Create("Image")->AddComponent<Engine::Image>();
    // Whether the sprite was found, once the load has ended.
    const auto arrival = [](auto start) {
        std::optional<Engine::Ref<Sprite>> arrived;
        start([&](Engine::Ref<Sprite> sprite) { arrived = sprite; });
        EXPECT_TRUE(StepUntil([&] { return arrived.has_value(); }));
        return arrived.value_or(nullptr) != nullptr;
    };
    const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> loads = {
        {"of a sheet",
         [&](const std::string& path) {
             return ResourceMgr::LoadSpriteFromSpriteSheet(owner, path, std::filesystem::path(path).stem().string()) !=
                    nullptr;
         }},
        {"of a sheet, called back",
         [&](const std::string& path) {
             return arrival([&](auto onOver) {
                 ResourceMgr::LoadSpriteFromSpriteSheetAsync(
                     owner, path, std::filesystem::path(path).stem().string(),
                     [onOver](const std::string&, const std::string&, Engine::Ref<Sprite> sprite) { onOver(sprite); });
             });
         }},
        {"called back",
         [&](const std::string& path) {
             // A failure is logged, and the callback does not hear of it.
             ClearLog();
             bool found = false;
             ResourceMgr::LoadSprite(owner, path, [&](Engine::Ref<Sprite> sprite) { found = sprite; }, true, false);
             EXPECT_TRUE(StepUntil([&] { return found || Logged("Failed to load "); }));
             return found;
         }},
        {"into an image",
         [&](const std::string& path) {
             ClearLog();
             image->SetSprite(nullptr);
             ResourceMgr::LoadImage(owner, image, path, true, false);
             EXPECT_TRUE(StepUntil([&] { return image->GetSprite() || Logged("Failed to load Sprite: "); }));
             return image->GetSprite() != nullptr;
         }},
    };
    const Base::Bytes png = Engine::Texture::Create(4, 4)->EncodePng();
    Bundles bundles;
    for (size_t row = 0; row < loads.size(); ++row) {
        const std::string name = "coin" + std::to_string(row);
        bundles.push_back({name + ".ab", {{"Assets/" + name + ".png", std::string(Base::AsText(png))}}});
    }
    ServeOnDemand(bundles);
    for (size_t row = 0; row < loads.size(); ++row) {
        SCOPED_TRACE(loads[row].first);
        const std::string name = "coin" + std::to_string(row);
        Cdn().Inject(CdnPathOf(name + ".ab"), {.Status = 404}, DevServer::Server::Always);
        EXPECT_FALSE(loads[row].second("Assets/" + name + ".png"));
        Cdn().ClearFaults();
        ResourceMgr::Collect();
        EXPECT_TRUE(loads[row].second("Assets/" + name + ".png"));
    }
    // Each reference the owner held is given back once, the failures' too.
    ClearLog();
    Engine::DestroyImmediate(owner);
    Engine::DestroyImmediate(image->GetSceneObject());
    ResourceMgr::UpdateImmediate();
    ResourceMgr::Collect();
    EXPECT_EQ(ResourceMgr::AssetCount(), 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

// A damaged copy that could not be fetched again fails every synchronous load of its bundle at once, sweep or not,
// with no request that would hold the frame, until a copy is cached again.
TEST_F(BundleLoading, ABundleThatCouldNotBeFetchedAgainFailsItsBlockingLoadsAtOnceUntilCached) {
    ServeOnDemand({TextBundle("a")});
    CachedCopy("a", true);
    Cdn().Inject(CdnPathOf("a.ab"), {.Status = 404}, DevServer::Server::Always);
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    ASSERT_TRUE(StepUntil([] { return Logged("[Bundle] a.ab could not be fetched again"); }));
    const size_t requests = BundleRequests().size();
    for (int load = 0; load < 2; ++load) {
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Collect();
        EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    }
    EXPECT_EQ(BundleRequests().size(), requests);

    Cdn().ClearFaults();
    ResourceMgr::Unload("Assets/a.txt");
    ResourceMgr::Collect();
    ASSERT_TRUE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt")));
    ExpectReadInTheFrame("a", requests + 1);
}

// A load that finds its copy damaged has lost nothing yet: the bundle is said to be unavailable only once the fetch in
// the background fails, never while the CDN can give it, and once however many loads wait for that fetch.
TEST_F(BundleLoading, ADamagedCopyIsUnavailableOnlyOnceItsFetchAgainFails) {
    ServeOnDemand({TextBundle("a")});
    std::vector<std::string> unavailable;
    Listen(Bundle::Unavailable, [&](const std::string& name) { unavailable.push_back(name); });
    for (const auto& [cdnFails, async] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(cdnFails ? "the CDN fails" : "the CDN works") + (async ? ", asynchronous" : ""));
        CachedCopy("a", true);
        if (cdnFails) {
            Cdn().Inject(CdnPathOf("a.ab"), {.Status = 404}, DevServer::Server::Always);
        }
        std::optional<Base::Task<Engine::Ref<TextAsset>>> pending;
        if (async) {
            pending = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt");
            ASSERT_TRUE(StepUntil([] { return Bundle::IsRefetching("a.ab"); }));
        } else {
            EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
        }
        EXPECT_TRUE(Bundle::IsRefetching("a.ab"));
        EXPECT_THAT(unavailable, IsEmpty());
        ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("a.ab"); }));
        if (pending) {
            EXPECT_EQ(static_cast<bool>(Await(*pending)), !cdnFails);
        }
        EXPECT_EQ(unavailable, cdnFails ? std::vector<std::string>{"a.ab"} : std::vector<std::string>{});
        Cdn().ClearFaults();
        unavailable.clear();
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Collect();
    }
}

// A copy that the cache kept and holds no more, its entry removed out of sight, is fetched again in the background as a
// damaged one is: the synchronous load fails at once rather than wait for a stalled CDN, and the load after the copy is
// back finds it. A bundle never fetched is still downloaded by its synchronous load, as the other tests show.
TEST_F(BundleLoading, ACopyRemovedOutOfSightIsFetchedAgainInTheBackground) {
    ServeOnDemand({TextBundle("a")});
    const size_t requests = CachedCopy("a", false);
    std::filesystem::remove_all(
        std::filesystem::path(DownloadUtil::GetCacheFilePath(BundleUtility::GetBundleUrl("a.ab"), HashOf("a.ab")))
            .parent_path());
    Cdn().Inject(CdnPathOf("a.ab"), {.Stall = true}, DevServer::Server::Always);
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    EXPECT_TRUE(Bundle::IsRefetching("a.ab"));
    Cdn().ClearFaults();
    Cdn().Release();
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("a.ab"); }));
    ExpectReadInTheFrame("a", requests + 1);
}

// The code's load waits for a bundle's fetch in the background; a boot that ends meanwhile ends that wait too.
TEST_F(BundleLoading, AWaitForAFetchAgainEndsWithItsCancellation) {
    ServeOnDemand({TextBundle("a")});
    CachedCopy("a", true);
    Cdn().Inject(CdnPathOf("a.ab"), {.Stall = true}, DevServer::Server::Always);
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    ASSERT_TRUE(Cdn().WaitForRequests(CdnPathOf("a.ab"), 1));
    Base::CancellationSource cancel;
    const Base::Task<> wait = Bundle::Refetched("a.ab", cancel.Token());
    StepFor(1);
    EXPECT_FALSE(wait.IsCompleted());
    cancel.Cancel();
    ASSERT_TRUE(StepUntil([&] { return wait.IsCompleted(); }));
    EXPECT_EQ(wait.Status(), Base::TaskStatus::Canceled);
    EXPECT_TRUE(Bundle::IsRefetching("a.ab"));
    Cdn().ClearFaults();
    Cdn().Release();
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("a.ab"); }));
}

TEST_F(BundleLoading, ALargeCachedCopyIsCheckedOnThePoolWhileFramesRun) {
    std::string large(4 << 20, 'a');
    uint32_t noise = 1;
    for (char& letter : large) {
        noise = noise * 1664525 + 1013904223;
        letter = static_cast<char>('a' + (noise >> 24) % 26);
    }
    ServeOnDemand({{"large.ab", {{"Assets/large.txt", large}}}});
    ASSERT_GT(BytesOf("large.ab").size(), 3u << 20);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        const size_t requests = CachedCopy("large", damaged);

        PoolHold hold;
        const auto bundle = BundleManager::LoadBundleAsync("large.ab", true);
        int frames = 0;
        for (; frames < 10 && !bundle->isDone(); ++frames) {
            Step();
        }
        EXPECT_EQ(frames, 10) << "the load waits for a pool thread, not the frames for the load";
        EXPECT_THAT(Errors(), IsEmpty());
        hold.Release();

        ASSERT_TRUE(StepUntil([&] { return bundle->isDone(); }));
        const auto text = bundle->LoadAsset<TextAsset>("Assets/large.txt");
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->Text() == large);
        EXPECT_EQ(BundleRequests().size(), requests + (damaged ? 1 : 0));
        EXPECT_THAT(Errors(), Contains(HasSubstr("CRC Mismatch")).Times(damaged ? 1 : 0));
        BundleManager::UnloadAssetBundle("large.ab");
    }
}

TEST_F(BundleLoading, ABlockingLoadDuringAnAsynchronousOnesCheckTakesTheSameVerdictOnce) {
    ServeOnDemand({TextBundle("a")});
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        const size_t requests = CachedCopy("a", damaged);

        PoolHold hold;
        const auto pending = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt");
        // The blocking load may find the read queued, running or ended without its verdict: each must do. A damaged
        // copy fails it at once, and only the asynchronous load waits for the copy fetched again.
        std::thread opener([&hold] { hold.Release(); });
        const auto text = ResourceMgr::LoadResource<TextAsset>("Assets/a.txt");
        opener.join();
        EXPECT_EQ(text ? text->Text() : "", damaged ? "" : "a");
        EXPECT_EQ(Await(pending)->Text(), "a");
        StepFor(1);
        EXPECT_EQ(BundleRequests().size(), requests + (damaged ? 1 : 0));
        EXPECT_THAT(Errors(), Contains(HasSubstr("CRC Mismatch")).Times(damaged ? 1 : 0));
        EXPECT_EQ(EngineBundleCount(), 1u);
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Collect();
    }
}

// A synchronous load that joins an asynchronous one waits for a cached copy to be read, never for a damaged one to come
// back from a stalled CDN: it fails at once while the copy is fetched again in the background, however it reaches the
// asynchronous load, and that load and the loads after it find the copy once it is back. One fetch serves them all.
TEST_F(BundleLoading, ASynchronousLoadJoiningAnAsynchronousOneNeverWaitsForAFetchAgain) {
    ServeOnDemand({TextBundle("a"), TextBundle("top", {"a.ab"})});
    std::vector<std::string> unavailable;
    Listen(Bundle::Unavailable, [&](const std::string& name) { unavailable.push_back(name); });
    struct Case {
        const char* Name;
        /// A synchronous load finds the damage first, and the asynchronous load joins its fetch.
        bool FoundInTheFrame;
        /// What the synchronous load that joins the asynchronous one reads.
        std::string Joining;
        /// The cached file is gone, its entry still listed, rather than damaged.
        bool Gone = false;
    };
    for (const Case& row :
         {Case{"the same asset", false, "Assets/a.txt"}, Case{"a bundle that depends on it", false, "Assets/top.txt"},
          Case{"the same asset, fetched again for a load in the frame", true, "Assets/a.txt"},
          Case{"the same asset, its cached file gone", false, "Assets/a.txt", true}}) {
        SCOPED_TRACE(row.Name);
        CachedCopy("a", !row.Gone);
        if (row.Gone) {
            ASSERT_TRUE(Base::File::Delete(DownloadUtil::GetCacheFilePath(
                ResourceManagement::BundleUtility::GetBundleUrl("a.ab"), HashOf("a.ab"))));
        }
        const auto fetches = [&] { return std::ranges::count(BundleRequests(), CdnPathOf("a.ab")); };
        const auto before = fetches();
        Cdn().Inject(CdnPathOf("a.ab"), {.Stall = true}, DevServer::Server::Always);
        if (row.FoundInTheFrame) {
            EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
            ResourceMgr::Unload("Assets/a.txt");
            ResourceMgr::Collect();
        }
        const auto pending = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/a.txt");
        const auto joined = ResourceMgr::LoadResource<TextAsset>(row.Joining);
        EXPECT_TRUE(Bundle::IsRefetching("a.ab")) << "the synchronous load waited for the CDN";
        EXPECT_EQ(joined ? joined->Text() : "", row.Joining == "Assets/top.txt" ? "top" : "");

        Cdn().ClearFaults();
        Cdn().Release();
        const auto a = Await(pending);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Text(), "a");
        const auto again = ResourceMgr::LoadResource<TextAsset>("Assets/a.txt");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Text(), "a");
        EXPECT_EQ(fetches(), before + 1);
        EXPECT_THAT(unavailable, IsEmpty());
        ResourceMgr::Unload(row.Joining);
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Unload("Assets/a.txt");
        ResourceMgr::Collect();
        ASSERT_EQ(EngineBundleCount(), 0u);
    }
}

TEST_F(BundleLoading, ACopyDamagedOnEveryTransferFailsAfterOneMoreTry) {
    ServeOnDemand({TextBundle("a"), TextBundle("b")});
    Cdn().Inject(CdnPathOf("a.ab"), {.FlipByte = 10}, DevServer::Server::Always);
    Cdn().Inject(CdnPathOf("b.ab"), {.FlipByte = 10}, DevServer::Server::Always);
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("Assets/a.txt"));
    EXPECT_FALSE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("Assets/b.txt")));
    // The synchronous load fetches its copy again in the background, so its second request may come after b's.
    ASSERT_TRUE(Cdn().WaitForRequests(CdnPathOf("a.ab"), 2));
    EXPECT_THAT(BundleRequests(),
                UnorderedElementsAre(CdnPathOf("a.ab"), CdnPathOf("a.ab"), CdnPathOf("b.ab"), CdnPathOf("b.ab")));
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
