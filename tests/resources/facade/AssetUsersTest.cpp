/*
 * Exercises the code that consumes loaded assets: sprites and images, the object cache, the prefab
 * replacer, the load log, display keys and serialised object graphs. A test usually hands
 * InitResources a map from asset path to content, acts, and steps frames by hand where work
 * finishes later. The streamed display key tests instead publish bundles, initialise, announce a
 * manifest and pull it, in that order. Logged errors are compared as a whole list in several
 * tests, so an unexpected one fails them too.
 */
#include "content/RegisterTypes.h"
#include "content/streaming/StreamingManager.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/Image.h"
#include "resources/assets/PrefabReplacer.h"
#include "resources/assets/ResourceCache.h"
#include "resources/bundles/Bundle.h"
#include "resources/facade/AssetLogger.h"
#include "resources/facade/DataFormatter.h"
#include "resources/facade/DisplayKeys.h"
#include "support/content/ResourceTest.h"

#include <set>

namespace {

using namespace KVN;
using namespace testing;
using Engine::SceneObject;
using KVN::ResourceManagement::StreamingManager;
using KVN::ResourceManagement::UpdateType;
using Testing::InitResources;

constexpr const char* Tree = "Assets/Tree.prefab";

class AssetUsers : public Testing::EngineTest {
protected:
    static void InitTree() { InitResources({{Tree, R"({"name": "Tree"})"}}); }
    static std::string Picture() { return std::string(Base::AsText(Engine::Texture::Create(4, 4)->EncodePng())); }
};

TEST_F(AssetUsers, AnAtlasSpriteBindsItsAtlasAndAMissingOneIsWhite) {
    InitResources(
        {{"Assets/I.png", Picture()},
         {"Assets/I.spriteatlas", R"({"Texture": "Assets/I.png", "Sprites": {"Coin": {"Area": [0, 0, 2, 2]}}})"},
         {"Assets/Coin.sprite", R"({"Atlas": "I", "Size": [2, 2]})"}});
    const auto owner = SceneObject::Create();
    EXPECT_EQ(ResourceMgr::LoadSprite(owner, "Assets/Coin.sprite")->Name(), "Coin");
    // The atlas is held on behalf of the sprite's owner, so releasing the owner's assets brings
    // its count to 0. It can still be found afterwards: an unused asset is not dropped at once.
    ResourceMgr::UnloadAssets(owner);
    EXPECT_EQ(ResourceMgr::AssetManager::FindAsset("Assets/I.spriteatlas")->references(), 0);
    EXPECT_EQ(ResourceMgr::LoadSprite("Assets/none"), ResourceMgr::DefaultSprite());
}

TEST_F(AssetUsers, AnImageShowsTheSpriteAskedForLast) {
    InitResources({{"Assets/Slow.png", Picture()}, {"Assets/Fast.png", Picture()}});
    const auto image = Spawn<Engine::Image>();
    ResourceMgr::LoadImage(image, "Assets/Slow.png", true, true);
    ResourceMgr::LoadImage(image, "Assets/Fast.png", false, true);
    // Waiting for the slow picture gives the earlier request its chance to finish last. If its
    // late result were applied, the image would show "Slow" instead of "Fast".
    EXPECT_TRUE(Await(ResourceMgr::LoadResourceAsync<Engine::Sprite>("Assets/Slow.png")));
    Step(2);
    EXPECT_EQ(image->GetSprite()->Name(), "Fast");
}

TEST_F(AssetUsers, TheCacheReusesLiveObjectsOnly) {
    InitTree();
    ResourceCache cache(2);
    const auto first = cache.Load<SceneObject>(Tree);
    EXPECT_TRUE(cache.Unload(Tree, first));
    // An object given back is kept alive and moved out of the way, which is why the next load can
    // return the very same one.
    EXPECT_EQ(first->GetTransform()->Position().x, ResourceCache::OffsetPos);
    EXPECT_EQ(cache.Load<SceneObject>(Tree), first);
    cache.Unload(Tree, first);
    // The kept object dies while the cache still holds it. The next load has to notice this and
    // supply a living one rather than the dead reference.
    Engine::DestroyImmediate(first);
    EXPECT_TRUE(cache.Load<SceneObject>(Tree));
}

TEST_F(AssetUsers, AKeptObjectIsHandedOverATimerTickLaterWithOrWithoutACallback) {
    using Engine::FrameLoop;
    // Kept objects are handed over by a timer, and timers advance through the update registry, so
    // the test has to drive the registry from the frame loop itself.
    FrameLoop::On(Engine::Phase::Update).Add([] { FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
    FrameLoop::On(Engine::Phase::Late).Add([] { FrameUpdateRegistry::LateUpdate(Engine::Time::DeltaTime()); });
    TimerManager::Init();
    InitTree();
    ResourceCache cache(2);
    const auto tree = cache.Load<SceneObject>(Tree), other = cache.Load<SceneObject>(Tree);
    cache.Unload(Tree, tree);
    EXPECT_FALSE(cache.Unload(Tree, tree)) << "one object kept twice would go to two callers";
    cache.Unload(Tree, other);
    // The object kept last goes out first: this call without a callback takes `other`, which
    // leaves `tree` for the next call. Neither is delivered before a frame has run, although both
    // are ready.
    cache.LoadAsync<SceneObject>(Tree);
    Engine::Ref<SceneObject> delivered;
    cache.LoadAsync<SceneObject>(Tree, [&](Engine::Ref<SceneObject> object) { delivered = object; });
    EXPECT_FALSE(delivered);
    Step(3);
    EXPECT_EQ(delivered, tree);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AssetUsers, AReplacerToggledDuringItsLoadHoldsOneCopyWhileEnabled) {
    InitTree();
    const auto replacer = Spawn<PrefabReplacer>();
    replacer->GetSceneObject()->SetLayer(5);
    replacer->prefab.assetPath = Tree;
    replacer->loadAsync = true;
    // The replacer is enabled twice with no frame in between, so a load begun by the first
    // enabling can still be under way at the second. Both results must not end up as children.
    for (const bool enabled : {false, true, false, true}) {
        replacer->SetEnabled(enabled);
    }
    ASSERT_TRUE(StepUntil([&] { return replacer->IsLoaded(); }));
    // Further frames give a superfluous load time to add its copy before the children are counted.
    Step(3);
    ASSERT_EQ(replacer->GetTransform()->ChildCount(), 1);
    EXPECT_EQ(replacer->GetTransform()->GetChild(0)->GetSceneObject()->Layer(), 5);
    replacer->SetEnabled(false);
    Step();
    EXPECT_EQ(replacer->GetTransform()->ChildCount(), 0);
}

TEST_F(AssetUsers, TheLogListsLoadsUntilItIsFinished) {
    InitTree();
    AssetLogger::Start();
    // A second start is reported as an error and leaves the running log as it is, so the load
    // below is still listed.
    AssetLogger::Start();
    EXPECT_THAT(Errors(), ElementsAre("AssetLogger already start"));
    ResourceMgr::LoadGameObject(Tree);
    AssetLogger::Finish();
    ResourceMgr::LoadGameObject(Tree);
    const auto files = Base::Directory::Files(Engine::Application::PersistentDataPath() + "/log/asset");
    EXPECT_EQ(Base::File::ReadText(files.at(0)), "Assets/Tree.prefab\n");
}

using DisplayKeys = Displaykey::DisplayKeyExtension;

// The path is pasted into the JSON unescaped, so it must hold no quotes or backslashes. The same
// goes for the paths given to KeyTable.
std::string KeyList(const std::string& tablePath) {
    return R"({"$type": "Displaykey.DKPathAssetList", "paths": [")" + tablePath + "\"]}";
}

/// A table of the type "Icon" that maps the key 7 to `objPath`.
std::string KeyTable(const std::string& objPath) {
    return R"({"$type": "Displaykey.DisplayKeyPathAsset", "type": "Icon",
               "paths": {"keys": [7], "values": [{"key": 7, "objPath": ")" +
           objPath + "\"}]}}";
}

// Called before the resources are initialised. The group "Late" has its own list in a folder of
// that name beside the main one: "Assets/List.asset" becomes "Assets/Late/List.asset".
void WriteDisplayKeySettings() {
    Content::RegisterTypes();
    Testing::WriteSettings<Displaykey::DisplayKeySettings>(
        R"({"manifestPath": "Assets/List.asset", "typeNamePath": "Assets/Types.asset", "groups": ["Late"]})");
}

// A lookup goes from the list to its tables and from there to the key: List.asset names A.asset,
// which maps 7 to "main". Types are numbered from 1, so "Icon" is type 1.
const Testing::AssetFiles MainKeys{
    {"Assets/Types.asset", R"({"$type": "Displaykey.DKTypeDef", "typeNames": ["Icon"]})"},
    {"Assets/List.asset", KeyList("Assets/A.asset")},
    {"Assets/A.asset", KeyTable("main")}};

TEST_F(AssetUsers, ALaterGroupOverridesADisplayKey) {
    WriteDisplayKeySettings();
    Testing::AssetFiles files = MainKeys;
    files.insert({{"Assets/Late/List.asset", KeyList("Assets/B.asset")}, {"Assets/B.asset", KeyTable("late")}});
    InitResources(files);
    EXPECT_EQ(DisplayKeys::ToDisplayKeyAssetPath(7), "late");
    // An unknown key and an unknown type each give an empty path and log an error of their own;
    // joining the two results checks both for emptiness at once.
    EXPECT_EQ(DisplayKeys::ToDisplayKeyAssetPath(8, 1) + DisplayKeys::ToDisplayKeyAssetPath(7, 2), "");
    EXPECT_THAT(Errors(), ElementsAre("dk:8 在类型Icon的dk表中找不到", "dk:7 没有找到类型2的dk表"));
}

using StreamedDisplayKeys = Testing::ContentTest;

TEST_F(StreamedDisplayKeys, AGroupNotOnTheDeviceLoadsOnceItsStreamingGroupCompletes) {
    WriteDisplayKeySettings();
    WriteResourceSettings();
    Package({{"keys.ab", MainKeys}});
    // The bundle is published rather than packaged, so it is not on the device at first. Its
    // streaming group bears the name listed in the settings, which ties its arrival to the display
    // key group.
    Publish(1,
            {{"late.ab",
              {{"Assets/Late/List.asset", KeyList("Assets/B.asset")}, {"Assets/B.asset", KeyTable("late")}},
              {},
              {"Late"}}},
            {.Name = "Extra", .Update = UpdateType::UpdateOnDemand});
    Await(ResourceMgr::Init());
    Announce({{"Extra", "1", UpdateType::UpdateOnDemand}});
    Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));

    EXPECT_EQ(DisplayKeys::ToDisplayKeyAssetPath(7), "main");
    // Completion of an unrelated group must not bring the late list in; the key still resolves
    // through the main table until "Late" itself is raised.
    StreamingManager::OnGroupRetrieveCompleted.Raise("Other");
    EXPECT_EQ(DisplayKeys::ToDisplayKeyAssetPath(7), "main");
    StreamingManager::OnGroupRetrieveCompleted.Raise("Late");
    EXPECT_EQ(DisplayKeys::ToDisplayKeyAssetPath(7), "late");
    EXPECT_THAT(BundleRequests(), ElementsAre(CdnPathOf("late.ab")));
    EXPECT_THAT(Errors(), IsEmpty());
}

// The type names, read while their bundle's damaged copy is fetched again, are read once it is back rather than kept
// empty.
TEST_F(StreamedDisplayKeys, TypeNamesReadWhileTheirBundleIsFetchedAgainAreReadOnceItIsBack) {
    WriteDisplayKeySettings();
    WriteResourceSettings();
    Publish(1, {{"types.ab", {*MainKeys.find("Assets/Types.asset")}}});
    Await(ResourceMgr::Init());
    Announce({{"Main", "1", UpdateType::UpdateOnDemand}});
    Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    PutInCache("types.ab");
    // The copy has to be in the cache before it can be damaged. Reading it then starts the new
    // fetch that the wait below looks for.
    DamageCachedCopy("types.ab");
    int32_t type = -1;
    // While the fetch runs the call still succeeds but sets the type to 0, replacing the -1. Were
    // that empty result kept, "Icon" would never become 1.
    EXPECT_TRUE(DisplayKeys::GetDKTypeValue("Icon", type));
    EXPECT_EQ(type, 0);
    ASSERT_TRUE(StepUntil([] { return !KVN::ResourceManagement::Bundle::IsRefetching("types.ab"); }));
    EXPECT_TRUE(DisplayKeys::GetDKTypeValue("Icon", type));
    EXPECT_EQ(type, 1);
}

struct Bank {
    float range = 0;
    std::set<std::string> needs;

    // Gives the serialiser each member under a name, for writing and reading alike; a member left
    // out here would not survive the round trip.
    void VisitMembers(auto visit) {
        visit("range", range);
        visit("needs", needs);
    }
};

TEST_F(AssetUsers, AnObjectGraphComesBackWithItsSharingAndDamageIsRefused) {
    using Banks = Base::OrderedMap<std::string, std::shared_ptr<Bank>>;
    const auto bank = std::make_shared<Bank>(Bank{2.5f, {"x", "y"}});
    const std::string file = Engine::Application::PersistentDataPath() + "/banks";
    DataFormatter::Serialize(Banks{{"a", bank}, {"b", bank}, {"none", nullptr}}, file);
    const Base::Bytes bytes = Base::File::ReadBytes(file);
    // Deserialize takes an asset path, so the bytes written to disk are served again as an asset.
    InitResources({{"Assets/Banks.bytes", std::string(Base::AsText(bytes))}});

    const auto banks = DataFormatter::Deserialize<Banks>("Assets/Banks.bytes");
    ASSERT_TRUE(banks);
    // This compares pointers: both keys must lead to one shared object, not to two equal copies.
    EXPECT_EQ(banks->At("a"), banks->At("b"));
    EXPECT_EQ(banks->At("a")->needs, bank->needs);
    EXPECT_EQ(banks->At("a")->range, 2.5f);
    EXPECT_FALSE(banks->At("none"));
    // Data of another type yields an empty result instead of an exception. The extra parentheses
    // keep the comma in the map type from splitting the macro's arguments.
    EXPECT_FALSE((DataFormatter::Deserialize<std::map<std::string, int32_t>>("Assets/Banks.bytes")));
    // Each cut-off form is tried, from no bytes at all to one byte short of the whole, and has to
    // end in an exception rather than a partial graph.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_THROW((void)ObjectGraph::Read(Base::ByteView(bytes).first(length)), Base::Exception);
    }
}

} // namespace
