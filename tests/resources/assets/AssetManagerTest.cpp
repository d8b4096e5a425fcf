/*
 * Tests asset handles, scene loading and paced instantiation through the public managers. Loads of
 * one path share a handle and count references on it; Unload gives a reference back, and a sweep,
 * run by Collect or by passing time, disposes of what has none left. The scene tests package small
 * bundles and check that replacing, unloading and failing leave nothing behind. Expected errors
 * are compared in full, so an extra report fails a test too.
 */
#include "base/ScopeExit.h"
#include "platform/engine/Scene.h"
#include "platform/engine/assets/SceneLoader.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "resources/assets/InstantiateMgr.h"
#include "resources/assets/MultipleSprite.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"
#include "support/content/ResourceTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;
using Engine::SceneLoadMode;
using Engine::TextAsset;
using Testing::InitResources;

using AssetHandles = Testing::EngineTest;

// A valid PNG of 4 by 4 pixels, as the content of a packaged file.
std::string Picture() {
    return std::string(Base::AsText(Engine::Texture::Create(4, 4)->EncodePng()));
}

TEST_F(AssetHandles, APathHasOneHandleWhateverItsCaseAndTheSweepComesAfterTwoSeconds) {
    InitResources({{"Assets/Note.txt", "note"}});
    int created = 0;
    ResourceMgr::GenericLoad = [&](const std::string&, const Reflect::Type&, bool, int32_t local) { created += local; };
    // The hook is kept for the process, and this one counts into the test's stack.
    const Base::ScopeExit unhook([] { ResourceMgr::GenericLoad = nullptr; });
    const auto handle = AssetManager::LoadAsset<TextAsset>("assets/NOTE.txt");
    // A second load through another spelling finds the same handle, so the hook counts one
    // creation, and the handle shows the path as it was packaged.
    EXPECT_EQ(AssetManager::LoadAsset<TextAsset>("Assets/Note.txt"), handle);
    EXPECT_EQ(handle->assetPath(), "Assets/Note.txt");
    EXPECT_EQ(created, 1);

    // One for each of the two loads; the handle becomes unused only with the second.
    handle->Unload();
    handle->Unload();
    // Seven steps make 1.75 seconds, just short of the sweep, and the eighth reaches 2.
    Step(7, 0.25);
    EXPECT_FALSE(handle->disposed());
    Step(1, 0.25);
    EXPECT_TRUE(handle->disposed());
    EXPECT_THAT(Errors(), IsEmpty());
    // The old handle is still held here, so the new one cannot compare equal by reusing its
    // address.
    EXPECT_NE(AssetManager::LoadAsset<TextAsset>("Assets/Note.txt"), handle);
}

TEST_F(AssetHandles, UnknownPathsCompleteEmptyAndAreSweptLikeOthers) {
    InitResources();
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("a"));
    EXPECT_FALSE(ResourceMgr::LoadResource<TextAsset>("a"));
    EXPECT_FALSE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("b")));
    EXPECT_FALSE(Await(ResourceMgr::LoadResourceAsync<TextAsset>("")));
    // The path a was loaded twice and b once, so the second unload of b is one too many and gives
    // the last error below. The failed handle of a is shared, which is why its error comes once.
    for (const char* path : {"a", "a", "b", "b"}) {
        ResourceMgr::Unload(path);
    }
    ResourceMgr::Collect();
    EXPECT_EQ(ResourceMgr::AssetCount(), 0);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("[BundleAsset] Empty bundle path for asset:a"),
                                      HasSubstr("Empty bundle path for asset: b"),
                                      HasSubstr("Failed to load Engine.TextAsset, empty asset path"),
                                      "[Asset] Asset b ref count less than 0"));
}

TEST_F(AssetHandles, AHandleDisposedWhileLoadingIsDoneWithNoObject) {
    InitResources({{"Assets/Note.txt", "note"}});
    const auto load = ResourceMgr::LoadResourceAsync<TextAsset>("Assets/Note.txt");
    const auto handle = AssetManager::FindAsset("Assets/Note.txt");
    // Disposes of the handle while its load is under way. Whoever waits must still be let go, with
    // an empty result.
    AssetManager::RemoveBundleAssets("assets.ab");
    EXPECT_TRUE(handle->isDone());
    handle->WaitForComplete();
    EXPECT_FALSE(Await(load));
    EXPECT_EQ(ResourceMgr::AssetCount(), 0);
}

TEST_F(AssetHandles, ASheetGivesItsSpritesAndGoesWithItsHandle) {
    InitResources({{"Assets/Coin.png", Picture()}, {"Assets/Gem.png", Picture()}});
    const auto coin = ResourceMgr::LoadResource<MultipleSprite>("Assets/Coin.png");
    const auto gem = Await(ResourceMgr::LoadResourceAsync<MultipleSprite>("Assets/Gem.png"));
    // A picture's one sprite is named after its file, without the extension.
    EXPECT_EQ(coin->GetSprite("Coin")->GetTexture(), coin->texture);
    EXPECT_THAT(gem->GetAllSprites(), ElementsAre(gem->GetSprite("Gem")));
    ResourceMgr::Unload("Assets/Coin.png");
    // Coin has lost its only reference and goes with its sheet, while gem is still referenced and
    // must survive the same sweep.
    ResourceMgr::Collect();
    EXPECT_FALSE(coin);
    EXPECT_TRUE(gem);
}

TEST_F(AssetHandles, APackedSpriteAskedForAsATextureGivesThatOfItsAtlas) {
    InitResources({{"Assets/Icons.png", Picture()},
                   {"Assets/Icons.spriteatlas",
                    R"({"Texture": "Assets/Icons.png", "Sprites": {"Coin": {"Area": [0, 0, 2, 2]}}})"},
                   {"Assets/Coin.sprite", R"({"Atlas": "Icons", "Size": [2, 2]})"}});
    // The sprite is 2 by 2, so a width of 4 shows that the texture is the atlas's.
    EXPECT_EQ(ResourceMgr::LoadTexture("Assets/Coin.sprite")->Width(), 4);
    // The atlas is listed but holds no reference from this load, so a sweep can take it.
    EXPECT_EQ(AssetManager::FindAsset("Assets/Icons.spriteatlas")->references(), 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

class Scenes : public Testing::ContentTest {
protected:
    Scenes() {
        // A scene that an earlier test loaded stays loaded, and this test's load of it would find it in place: start
        // in an empty one, as a new process does.
        const Engine::Ref<Engine::Scene> empty = Engine::Scene::Create("Untitled");
        // The empty scene becomes the active one before the others are unloaded.
        Engine::Scene::SetActive(*empty);
        for (const Engine::Ref<Engine::Scene>& scene : Engine::Scene::All()) {
            if (scene != empty) {
                Engine::SceneLoader::Unload(scene->Name());
            }
        }
        // Every scene has a bundle of its own, so freeing one can be seen by its bundle. One scene
        // names a component type that does not exist, and one bundle holds no scene at all.
        Package({{"a.ab", {{"Assets/A.scene", R"({"objects": [{"name": "InA"}]})"}}},
                 {"b.ab", {{"Assets/B.scene", R"({"objects": [{"name": "InB"}]})"}}},
                 {"bad.ab", {{"Assets/Bad.scene", R"({"objects": [{"components": [{"$type": "Nothing"}]}]})"}}},
                 {"text.ab", {{"Assets/Note.txt", "note"}}}});
        Await(ResourceMgr::Init());
    }
};

TEST_F(Scenes, OneThatWasReplacedLoadsAgain) {
    // The third load has to bring A back, although B replaced it after the first.
    for (const char* path : {"Assets/A.scene", "Assets/B.scene", "Assets/A.scene"}) {
        Await(ResourceMgr::LoadSceneAsync(path));
    }
    EXPECT_TRUE(Engine::SceneObject::Find("InA"));
    EXPECT_FALSE(Engine::SceneObject::Find("InB"));
}

TEST_F(Scenes, UnloadingFreesTheBundleAndALoadWaitsForIt) {
    Await(ResourceMgr::LoadSceneAsync("Assets/A.scene", SceneLoadMode::Additive));
    const auto first = Engine::SceneObject::Find("InA");
    // Not awaited: the load that follows has to let this unload finish first. The old object is
    // then gone and a new one stands in its place, rather than the old scene being found again.
    ResourceMgr::UnloadScene("Assets/A.scene");
    Await(ResourceMgr::LoadSceneAsync("Assets/A.scene", SceneLoadMode::Additive));
    EXPECT_FALSE(first);
    EXPECT_TRUE(Engine::SceneObject::Find("InA"));

    Await(ResourceMgr::UnloadSceneAsync("Assets/A.scene"));
    EXPECT_FALSE(BundleManager::FindBundle("a.ab"));
}

TEST_F(Scenes, OneThatCannotLoadFailsAndKeepsNoReference) {
    for (const char* path : {"Assets/Unknown.scene", "Assets/Bad.scene", "Assets/Note.txt"}) {
        SCOPED_TRACE(path);
        bool completed = false;
        // Both ways of asking are tried: the callback must stay silent, while the awaited task
        // throws.
        ResourceMgr::LoadSceneAsync(path, SceneLoadMode::Single, [&] { completed = true; });
        EXPECT_THROW(Await(ResourceMgr::LoadSceneAsync(path)), Base::Exception);
        Step(2);
        EXPECT_FALSE(completed);
        // The failed handle stays listed without a reference, so it can be swept and the path
        // tried again.
        EXPECT_EQ(AssetManager::FindAsset(path)->references(), 0);
    }
}

using PacedInstantiation = Testing::ContentTest;

TEST_F(PacedInstantiation, RunsByPriorityUntilTheBudgetIsSpent) {
    WriteResourceSettings(R"({"frameInstantiate": true})");
    const auto source = Engine::SceneObject::CreateInert();
    std::vector<int32_t> order;
    std::vector<Base::Task<Engine::Ref<Engine::SceneObject>>> copies;
    // The two extremes show up an order made by subtracting priorities, which would overflow.
    for (const int32_t priority : {0, INT32_MIN, INT32_MAX}) {
        const auto slowHandler = [&order, priority](Engine::Ref<Engine::SceneObject>) {
            order.push_back(priority);
            // Each handler uses up 4 milliseconds of the frame and then throws, which must not
            // stop the queue.
            AdvanceClock(0.004);
            throw Base::InvalidOperationException("handler");
        };
        copies.push_back(InstantiateMgr::I().Add(source, slowHandler, true, priority));
    }
    // Adding only queues a copy; nothing runs before the next frame.
    EXPECT_THAT(order, IsEmpty());
    Step();
    // The highest priority runs first. After 4 milliseconds there is still time for another, after
    // 8 there is none, so the lowest waits for the next frame.
    EXPECT_THAT(order, ElementsAre(INT32_MAX, 0));
    // The copy still queued loses its source, so it completes with an empty result instead of
    // hanging.
    Engine::DestroyImmediate(source);
    Step();
    // The copies stand in the order they were added: index 0 has priority 0 and index 1 the
    // lowest. A handler that threw does not cost its caller the copy.
    EXPECT_TRUE(copies[0].Result());
    EXPECT_FALSE(copies[1].Result());
    EXPECT_THAT(Errors(), SizeIs(3));
}

} // namespace
