/*
 * Tests the asset pipeline from text layouts and packed bundles through loading, cloning,
 * unloading and scenes to the cache and downloads on disk. The fixture registers two test types
 * and an importer, and most tests build small bundles in memory from the same few texts.
 * References between objects are followed through each stage, and faulty input has to be refused
 * without leaving objects or cache entries behind. Requests advance with the frame loop, so tests
 * step frames, await the task or read the result, which completes it. The cache tests work on real
 * folders in a scratch directory.
 */
#include "support/assets/Assets.h"
#include "base/ScopeExit.h"
#include "base/codec/Compression.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "pack/Bundles.h"
#include "platform/engine/Layers.h"
#include "platform/engine/assets/AssetImporter.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/BundleArchive.h"
#include "platform/engine/assets/BundleCache.h"
#include "platform/engine/assets/BundleDownload.h"
#include "platform/engine/assets/SceneLoader.h"
#include "platform/engine/assets/Serializer.h"
#include "platform/engine/assets/TextAsset.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Engine;
using namespace Testing;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Other can point to any object, itself included, which lets the tests build cycles and chains of
// references.
struct Record : DataAsset {
    int Number = 0;
    Ref<Object> Other;
};

// Records what a component sees during its life. Stored is the registered half of a pair and Live
// the unregistered one, so Live passes through a save or a clone only if both serialization hooks
// run.
struct Linker : Component {
    std::vector<Ref<Transform>> Places;
    Ref<Linker> Peer;
    Ref<Asset> Data;
    int Stored = 0;
    int Live = 0;
    // Stays at -1 until OnCreate runs, which shows that an asset merely loaded has not been
    // created. It is not registered, so a clone does not inherit it.
    Vector3 CreatedAt{-1};
    bool PeerWasActive = false;

    void OnBeforeSerialize() { Stored = Live; }
    void OnAfterDeserialize() { Live = Stored; }
    // Takes its readings at the first hook. Placing the object or activating its peer any later
    // would not show up in them.
    void OnCreate() override {
        CreatedAt = GetTransform()->Position();
        PeerWasActive = Peer && Peer->GetSceneObject()->ActiveInHierarchy();
    }
};

/// A text with one sub-asset for each name in its side-car.
void ImportSheet(ImportContext& context) {
    // The text is created first and is the main asset; "coin" and "gem" follow as sub-assets,
    // three assets in all for the sheet in Art.
    context.Create<TextAsset>(context.Content());
    // The settings value is held in the loop's own variable because the loop runs over the list
    // inside it.
    for (const Base::Value settings = context.Settings(); const Base::Value& name : settings.AsList()) {
        context.Create<Record>()->SetName(name.AsText());
    }
}

// Registers the types before the test body runs, since a layout finds them by their "$type" name.
struct Assets : EngineTest {
    Assets() {
        Reflect::Class<Record>("Record")
            .Base<DataAsset>()
            .Field("Number", &Record::Number)
            .Field("Other", &Record::Other);
        Reflect::Class<Linker>("Linker")
            .Base<Component>()
            .Field("Places", &Linker::Places)
            .Field("Peer", &Linker::Peer)
            .Field("Data", &Linker::Data)
            .Field("Stored", &Linker::Stored);
        AssetImporter::Register({".sheet"}, &ImportSheet);
    }
};

const AssetFiles Art{{"Art/Icons.sheet", "pixels"}, {"Art/Icons.sheet.import", R"(["coin", "gem"])"}};

// Mixes the forms a reference can take: "#second" for an id, "." and ".." for relative paths, "/"
// for the root, "/A/B" from the root down, and a file with a sub-asset after "#". A is inactive
// and the last Linker disabled, so both states have to survive as well.
constexpr const char* Panel = R"({"layer": "UI", "position": [1, 2, 3],
    "components": [{"$type": "Linker", "Peer": "#second", "Places": [".", "./A/B"], "Stored": 5,
                    "Data": "Art/Icons.sheet#gem"}],
    "children": [{"name": "A", "active": false, "children": [{"name": "B", "components": [
        {"$type": "Linker", "Peer": "/", "Places": ["..", "/A/B"]},
        {"$type": "Linker", "$id": "second", "Enabled": false}]}]}]})";

void ExpectPanel(SceneObject& panel) {
    const Ref<Transform> root = panel.GetTransform();
    // The argument includes inactive objects, without which the two Linkers below A would be
    // missing. The order is the root's Linker, then the two on B as written.
    const auto linkers = panel.GetComponentsInChildren<Linker>(true);
    // Guards the indices used below. A failure returns from this helper alone, and the calling
    // test goes on.
    ASSERT_EQ(linkers.size(), 3u);
    EXPECT_EQ(panel.Layer(), Layers::UI);
    EXPECT_EQ(root->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_FALSE(root->Find("A")->GetSceneObject()->ActiveSelf());
    EXPECT_THAT(linkers[0]->Places, ElementsAre(root, root->Find("A/B")));
    EXPECT_THAT(linkers[1]->Places, ElementsAre(root->Find("A"), root->Find("A/B")));
    EXPECT_EQ(linkers[0]->Peer, linkers[2]);
    EXPECT_EQ(linkers[1]->Peer, linkers[0]);
    EXPECT_FALSE(linkers[2]->Enabled());
    EXPECT_EQ(AssetPathOf(*linkers[0]->Data), "Art/Icons.sheet#gem");
}

TEST_F(Assets, ALayoutKeepsItsReferencesThroughLoadingCloningAndSaving) {
    // Loaded before the panel, whose Data field points into this bundle.
    LoadBundle(Art);
    const Ref<Linker> loaded = LoadBundle({{"UI/Panel.prefab", Panel}})->LoadAsset<Linker>("UI/Panel.prefab");
    ASSERT_THAT(Errors(), IsEmpty());
    ExpectPanel(*loaded->GetSceneObject());
    // Live was never in the layout; it is 5 because OnAfterDeserialize copied it from Stored.
    EXPECT_EQ(loaded->Live, 5);
    // Loading a prefab deserializes it but does not run OnCreate.
    EXPECT_EQ(loaded->CreatedAt, Vector3(-1));

    // Changes the unregistered half only. The clone gets the 6 because OnBeforeSerialize writes it
    // to Stored before the copy and OnAfterDeserialize reads it back.
    loaded->Live = 6;
    const Ref<Linker> clone = Instantiate(loaded);
    ExpectPanel(*clone->GetSceneObject());
    EXPECT_EQ(clone->Name(), "Panel(Clone)");
    EXPECT_EQ(clone->Live, 6);
    // Saves the clone rather than the original, so the references must by now point within the
    // clone's own tree to be written out correctly.
    ExpectPanel(*LoadLayout(Base::Json::Write(Serializer::Save(*clone->GetSceneObject()))));
}

TEST_F(Assets, ACloneIsInPlaceBeforeItsFirstHook) {
    const auto source =
        InstantiateLayout(R"({"position": [1, 0, 0], "components": [{"$type": "Linker"}]})")->GetComponent<Linker>();
    const auto parent = InstantiateLayout(R"({"position": [0, 5, 0], "scale": [2, 2, 2]})")->GetTransform();
    // The source's local position is kept under the parent: 1 times the scale 2 gives x = 2, and
    // the parent's own position adds 5 to y.
    EXPECT_EQ(Instantiate(source, parent)->CreatedAt, Vector3(2, 5, 0));
    // An explicit position is in world space, so the parent's scale and offset do not change it.
    EXPECT_EQ(Instantiate(source, Vector3(4, 4, 4), Quaternion(1, 0, 0, 0), parent)->CreatedAt, Vector3(4));
    // With true the clone keeps its place and size in the world: it stays at (1, 0, 0) with a
    // world scale of 1 despite the parent's scale of 2.
    const Ref<Linker> kept = Instantiate(source, parent, true);
    EXPECT_EQ(kept->CreatedAt, Vector3(1, 0, 0));
    EXPECT_EQ(kept->GetTransform()->LossyScale(), Vector3(1));
    EXPECT_THROW(Instantiate(Ref<Linker>()), Base::ArgumentNullException);
}

TEST_F(Assets, AMalformedLayoutNamesItsFaultAndLeavesNothingBehind) {
    // Each case pairs a layout with a piece of text its error must contain, such as the path of
    // the object or the field at fault. In the last one Loop.asset points back to the prefab, so
    // the failure strikes in the middle of a cycle.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": )", "line 1"},
        {R"([])", "list"},
        {R"({"name": "Top", "children": [{"name": "Kid", "actve": true}]})", "/Top/Kid: actve"},
        {R"({"layer": "Nowhere"})", "Nowhere"},
        {R"({"children": {}})", "children"},
        {R"({"id": "x", "children": [{"id": "x"}]})", "'x' is used twice"},
        {R"({"components": [{"$type": "Nope"}]})", "'Nope'"},
        {R"({"components": [{"$type": "Record"}]})", "Record"},
        {R"({"components": [{"$type": "Linker", "Stored": "five"}]})", "Linker.Stored"},
        {R"({"components": [{"$type": "Linker", "Peer": "./Gone"}]})", "Linker.Peer: './Gone'"},
        {R"({"components": [{"$type": "Linker", "Data": "Loop.asset", "Peer": "#no"}]})", "'#no'"},
    };
    for (const auto& [json, fault] : cases) {
        const auto bundle =
            LoadBundle({{"Bad.prefab", json}, {"Loop.asset", R"({"$type": "Record", "Other": "Bad.prefab"})"}});
        // Counted after the bundle is open, so the bundle is part of both counts and any
        // difference comes from the failed load.
        const size_t before = AllObjects().size();
        // Clears what came before, because exactly one error is expected for each case.
        ClearLog();
        EXPECT_EQ(bundle->LoadAsset("Bad.prefab"), nullptr) << json;
        EXPECT_THAT(Errors(), ElementsAre(testing::AllOf(HasSubstr("Bad.prefab: "), HasSubstr(fault))));
        EXPECT_EQ(AllObjects().size(), before) << json;
    }
}

TEST_F(Assets, BuiltinResourcesLoadOnceByNameAndTypeAndAgainAfterAnUnload) {
    // The record names its own file, so loading it has to find the object that is still being
    // loaded instead of starting over.
    WriteSettings<Record>(R"({"Number": 3, "Other": "Record.asset"})");
    // Shares its name with the settings record but has another type, which makes the requested
    // type decide. The byte order mark in front is not part of the text.
    WriteBuiltinResource("Record.txt", "\xEF\xBB\xBFnotes");
    Base::File::WriteAtomic(ScratchDir() / "data/secret.txt", "secret");

    const Ref<Record> record = BuiltinResources::Load<Record>("Record");
    EXPECT_EQ(record->Other, record);
    // Asking for a base type returns the same object, not a second copy.
    EXPECT_EQ(BuiltinResources::Load("Record", &Reflect::TypeOf<DataAsset>()), record);
    EXPECT_EQ(BuiltinResources::Load<TextAsset>("Record")->Text(), "notes");
    EXPECT_EQ(BuiltinResources::Load("../secret"), nullptr);
    EXPECT_EQ(Instantiate(record)->Number, 3);

    UnloadAsset(record);
    EXPECT_FALSE(record);
    // Unloading also removes the entry by which the asset is found again, so this reads the file
    // anew instead of returning the dead reference.
    EXPECT_EQ(BuiltinResources::Load<Record>("Record")->Number, 3);
}

TEST_F(Assets, UnloadingSparesWhatIsStillInUse) {
    const auto bundle = LoadBundle({{"Used.asset", R"({"$type": "Record", "Other": "Indirect.txt"})"},
                                    {"Indirect.txt", "a"},
                                    {"Unused.prefab", "{}"}});
    const Ref<Linker> user = Spawn<Linker>();
    // The component keeps Used alive, and Used keeps Indirect alive. The local Ref variables do
    // not count as use: unused is destroyed below although this test still holds it.
    user->Data = bundle->LoadAsset<Record>("Used");
    const Ref<Object> indirect = bundle->LoadAsset("Indirect.txt");
    const Ref<Object> unused = bundle->LoadAsset("Unused");
    UnloadUnusedAssets();
    // With false the bundle goes and its loaded assets stay. The prefab outlived the first sweep
    // while the bundle was loaded and falls to the second one.
    bundle->Unload(false);
    EXPECT_TRUE(unused && !bundle);
    UnloadUnusedAssets();
    EXPECT_TRUE(user->Data && indirect && !unused);
    DestroyImmediate(user);
    UnloadUnusedAssets();
    EXPECT_FALSE(indirect);

    const auto art = LoadBundle(Art);
    const Ref<TextAsset> text = art->LoadAsset<TextAsset>("Icons");
    // The shared bytes have an owner of their own and stay readable after the text asset itself is
    // destroyed.
    const SharedBytes shared = text->Share();
    // Still pending when the bundle goes, this request has to end without a result rather than
    // reach into the closed bundle.
    const auto late = art->LoadAssetAsync("Icons");
    art->Unload(true);
    Step(2);
    EXPECT_FALSE(text);
    EXPECT_EQ(late->GetAsset(), nullptr);
    EXPECT_EQ(Base::AsText(shared.View), "pixels");
}

TEST_F(Assets, RequestsFinishInTheFrameLoopOrWhenTheirResultIsRead) {
    const std::string path = WriteBundle("art.ab", Art);
    const auto opening = AssetBundle::LoadFromFileAsync(path, Base::Crc32(MakeBundle(Art)));
    Await(opening->AsTask());
    EXPECT_EQ(opening->Progress(), 1);
    const auto all = opening->GetBundle()->LoadAssetWithSubAssetsAsync("Art/Icons.sheet");
    // The request needs frames to finish, so it cannot be done right after it was made.
    EXPECT_FALSE(all->IsDone());
    Await(all->AsTask());
    EXPECT_EQ(all->AllAssets().size(), 3u);

    // GetBundle completes the opening on the spot, with no frame in between, and GetAsset below
    // does the same for the load.
    const auto one =
        AssetBundle::LoadFromFileAsync(path)->GetBundle()->LoadAssetAsync("Icons", &Reflect::TypeOf<Record>());
    // The requested type passes over the main text asset and picks the first Record of the sheet.
    EXPECT_EQ(one->GetAsset()->Name(), "coin");
    EXPECT_TRUE(one->IsDone());
    // Lets frames run over the requests that were already completed by reading them.
    Step(2);
}

TEST_F(Assets, ADamagedBundleIsRefused) {
    const Base::Bytes whole = MakeBundle(Art);
    // Tries each length from empty to one byte short of the whole.
    for (size_t size = 0; size < whole.size(); ++size) {
        Base::Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_THROW(BundleArchive(SharedBytes::Own(cut)), Base::InvalidDataException) << size;
        // With a checksum that fits, only the bounds checks stand in the way.
        const auto crc = std::bit_cast<std::array<uint8_t, 4>>(Engine::BundleArchive::Checksum(cut));
        cut.insert(cut.end(), crc.begin(), crc.end());
        // Cutting off exactly the checksum and adding it again restores the whole bundle, which is
        // valid and must be left out.
        if (cut != whole) {
            EXPECT_THROW(BundleArchive(SharedBytes::Own(cut)), Base::InvalidDataException) << size;
        }
    }
    const std::string path = WriteBundle("art.ab", Art);
    // The expected checksum 1 does not match, so the file is refused with a CRC error although it
    // is intact.
    EXPECT_EQ(AssetBundle::LoadFromFile(path, 1), nullptr);
    std::filesystem::resize_file(path, whole.size() - 9);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("CRC"), HasSubstr("art.ab': The bundle is truncated")));
}

TEST_F(Assets, ScenesLoadFromResourcesAndBundlesAndABadOneChangesNothing) {
    WriteBuiltinResource("Scenes/City.scene", R"({"objects": [
        {"name": "Hall", "components": [{"$type": "Linker", "Peer": "/Wall/Gate"}]},
        {"name": "Wall", "children": [{"name": "Gate", "components": [{"$type": "Linker"}]}]}]})");
    const Ref<SceneObject> old = SceneObject::Create();
    const Ref<Scene> city = SceneLoader::Load("City");
    EXPECT_FALSE(old);
    // Hall's peer sits in Wall, which comes later in the file. It was active at Hall's first hook,
    // so the whole scene is built before any hook runs.
    EXPECT_TRUE(SceneObject::Find("Hall")->GetComponent<Linker>()->PeerWasActive);

    // No loaded bundle holds this scene yet, so there is no operation to wait for.
    EXPECT_EQ(SceneLoader::LoadAsync("Map"), nullptr);
    const Ref<AssetBundle> scenes =
        LoadBundle({{"A/Map.scene", R"({"objects": [{"name": "Sea"}]})"}, {"Bad.scene", R"({"objects": [3]})"}});
    // Loaded bundles are the process's: a later test, or this one again, does not find these scenes.
    const Base::ScopeExit unload([&] { scenes->Unload(true); });
    EXPECT_TRUE(scenes->IsSceneBundle());
    const auto loading = SceneLoader::LoadAsync("A/Map.scene", SceneLoadMode::Additive);
    Step();
    // After one frame the load has made progress, but its objects must not be visible until it is
    // complete.
    EXPECT_TRUE(loading->Progress() > 0 && !loading->IsDone() && !SceneObject::Find("Sea"));
    Await(loading->AsTask());
    EXPECT_EQ(SceneObject::Find("Sea")->GetScene(), Scene::Find("Map"));

    EXPECT_THROW(Await(SceneLoader::LoadAsync("Bad")->AsTask()), Base::InvalidDataException);
    Await(SceneLoader::UnloadAsync("Map")->AsTask());
    // The failed load left no scene behind and did not replace the active one, so City alone
    // remains once Map is unloaded.
    EXPECT_THAT(Scene::All(), ElementsAre(city));
    EXPECT_EQ(Scene::Active(), city);
}

TEST_F(Assets, TheCacheFindsEntriesInAnyFolderAndExpiresTheUnused) {
    // Upper-case digits are accepted and written back in lower case, which matters because the
    // text also names the cache folder.
    const Hash128 hash = Hash128::Parse("1F0102030405060708090a0b0c0d0eff");
    EXPECT_EQ(hash.ToString(), "1f0102030405060708090a0b0c0d0eff");
    EXPECT_FALSE(Hash128::Parse("1x0102030405060708090a0b0c0d0eff").IsValid());

    const std::string folder = ScratchDir() / "added";
    WriteBundle(folder + "/1f/" + hash.ToString() + "/__data", Art);
    const BundleCache cache = BundleCache::Add(folder);
    // The data file alone does not make an entry; the info file written next is needed too.
    EXPECT_FALSE(BundleCache::IsVersionCached("1f", hash));
    // The fixture's date, in tens of seconds.
    Base::File::WriteAtomic(folder + "/1f/" + hash.ToString() + "/__info", "-1\n171845280\n1\n__data\n");
    AdvanceClock(900);
    cache.SetExpirationDelay(1000);
    // Loading marks the entry as used. It is 900 seconds old here, within the delay of 1000, and
    // its age starts again from this moment.
    EXPECT_TRUE(AssetBundle::LoadFromCacheAsync("1f", hash)->GetBundle());
    AdvanceClock(900);
    cache.SetExpirationDelay(1000);
    // 1800 seconds have passed since the written date but 900 since the last use, so the entry
    // remains.
    EXPECT_TRUE(BundleCache::IsVersionCached("1f", hash));
    AdvanceClock(200);
    cache.SetExpirationDelay(1000);
    // Asking whether the entry was cached did not renew it: 900 and 200 make 1100 seconds since
    // the load, more than the delay allows.
    EXPECT_FALSE(BundleCache::MarkAsUsed("1f", hash));
    EXPECT_FALSE(AssetBundle::LoadFromCacheAsync("1f", hash)->GetBundle());

    EXPECT_THROW(BundleCache::Store("1f", hash, Base::AsBytes("<html>")), Base::InvalidDataException);
    // The name becomes a folder, so ".." has to be refused even with a valid bundle.
    EXPECT_THROW(BundleCache::Store("..", hash, MakeBundle(Art)), Base::ArgumentException);
    BundleCache::Store("1f", hash, MakeBundle(Art));
    EXPECT_TRUE(BundleCache::IsVersionCached("1f", hash));
    EXPECT_TRUE(BundleCache::Clear());
    EXPECT_FALSE(BundleCache::IsVersionCached("1f", hash));
    Step(2);
}

// A cache folder that a full disk kept from being made holds nothing to clear: clearing succeeds, and the first entry
// stored once there is room makes the folder.
TEST_F(Assets, ClearingTheCacheOnAFullDiskSucceedsAndTheNextStoreMakesTheFolders) {
    const std::filesystem::path disk = ScratchDir() / "disk";
    // The parent process starts this test again on a small disk mounted at this path, and the rest
    // of the body runs in the child.
    if (ProcessRole() != "on a small disk") {
        ASSERT_EQ(geteuid(), 0u) << "Only root can mount the small disk that fills up.";
        EXPECT_EQ(RunOnASmallDisk("on a small disk", disk), 0);
        return;
    }
    const std::string folder = disk / "cache";
    const BundleCache cache = BundleCache::Add(folder);
    std::vector<std::string> fillers;
    // Makes folders until one cannot be made. The name uses the count after the push, so filler1
    // follows filler0.
    for (std::string filler = disk / "filler0"; mkdir(filler.c_str(), 0700) == 0;
         filler = fmt::format("{}/filler{}", disk.string(), fillers.size())) {
        fillers.push_back(filler);
    }
    // The failed mkdir is the last call before this check, so errno still tells its reason. Any
    // other reason would mean that the disk is not full.
    ASSERT_EQ(errno, ENOSPC);
    EXPECT_TRUE(BundleCache::Clear());
    // Gives the room back, so that the store below can create the missing folders.
    for (const std::string& filler : fillers) {
        rmdir(filler.c_str());
    }
    const Hash128 hash = Hash128::Compute(MakeBundle(Art));
    BundleCache::StoreAt(fmt::format("{}/1f/{}", folder, hash.ToString()), MakeBundle(Art));
    EXPECT_TRUE(BundleCache::IsVersionCached("1f", hash));
    EXPECT_TRUE(BundleCache::Clear());
    EXPECT_FALSE(BundleCache::IsVersionCached("1f", hash));
    // Clearing takes the cache folder itself away, not just its entries.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(Assets, TheCacheRemovesAnEntryWhoseFilesAreNotPlainFilesAndFindsItNoMore) {
    namespace fs = std::filesystem;
    const Base::Bytes bundle = MakeBundle(Art);
    const Hash128 hash = Hash128::Compute(bundle);
    const std::string name = hash.ToString().substr(0, 2);
    // An entry lives in a folder named by its hash, below one named by the hash's first two
    // characters. The damages reach into that layout directly.
    const std::string entry = BundleCache::Default().Path() + "/" + name + "/" + hash.ToString();
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"a folder in place of the data file",
         [&] {
             fs::remove(entry + "/__data");
             // The inner folder makes this one non-empty, so removing it takes more than a plain
             // remove.
             fs::create_directories(entry + "/__data/inside");
         }},
        {"a folder in place of the info file",
         [&] {
             fs::remove(entry + "/__info");
             fs::create_directory(entry + "/__info");
         }},
        {"a file in place of the entry folder",
         [&] {
             fs::remove_all(entry);
             Base::File::WriteAtomic(entry, "x");
         }},
        {"a data file that no read gets past",
         [&] {
             fs::remove(entry + "/__data");
             // The target lies below something that is no folder, so the link exists but opening
             // it fails.
             fs::create_symlink("/dev/null/none", entry + "/__data");
         }},
    };
    for (const auto& [what, damage] : damages) {
        // Each round stores the entry afresh, which also shows that the previous damage does not
        // stand in the way of a new store.
        BundleCache::Store(name, hash, bundle);
        ASSERT_TRUE(BundleCache::IsReadable(entry)) << what;
        damage();
        EXPECT_FALSE(BundleCache::IsReadable(entry)) << what;
        EXPECT_FALSE(BundleCache::IsVersionCached(name, hash)) << what;
        // Looks at the path itself without following a link, so a dangling one left in its place
        // would be noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(entry))) << what;
    }
    // A folder whose modes let nobody in is emptied all the same, and a missing one is whole.
    BundleCache::Store(name, hash, bundle);
    // The file's mode is changed first, because the closed folder may no longer let the test reach
    // it.
    fs::permissions(entry + "/__data", fs::perms::none);
    fs::permissions(entry, fs::perms::none);
    EXPECT_TRUE(BundleCache::RemoveEntry(entry));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(BundleCache::IsReadable(entry));
    // The result tells whether something was removed: true for the closed folder above, false now
    // that nothing is left.
    EXPECT_FALSE(BundleCache::RemoveEntry(entry));
    Step(2);
}

TEST_F(Assets, ADownloadCachesAWholeBundleAndOnlyOnce) {
    const Hash128 hash = Hash128::Compute(MakeBundle(Art));
    const std::string path = ScratchDir() / "served.ab";
    // Starts a new operation at each call and waits for its end, so the four calls below differ
    // only in what lies at the path and in the cache.
    const auto download = [&] {
        const auto operation = BundleDownload::Start(path, hash);
        Await(operation->AsTask());
        return operation;
    };
    EXPECT_FALSE(download()->Succeeded());
    Base::File::WriteAtomic(path, "<html>");
    // Neither the missing file nor this wrong content may leave an entry under the hash, or the
    // good bundle would not be fetched afterwards.
    EXPECT_THAT(download()->Error(), HasSubstr("not a bundle"));
    WriteBundle(path, Art);
    EXPECT_TRUE(download()->Succeeded());
    EXPECT_TRUE(BundleCache::IsVersionCached(hash.ToString().substr(0, 2), hash));
    Base::File::Delete(path);
    // The source is gone, so the bytes can come only from the entry that the successful download
    // stored.
    EXPECT_EQ(download()->Data(), MakeBundle(Art));
}

TEST_F(Assets, PackingIsDeterministicAndListsReferences) {
    for (const auto& [path, content] : Art) {
        WriteBuiltinResource(path, content);
    }
    // The expected bundle does not contain this file, so packing the folder has to skip names that
    // begin with a dot.
    WriteBuiltinResource("Art/.hidden", "x");
    WriteBuiltinResource("UI/Panel.prefab", Panel);
    WriteBuiltinResource("Bad.asset", "{");
    const std::string root = BuiltinResources::Folder();

    EXPECT_EQ(KVN::Pack::BuildBundle(root, {"Art"}), MakeBundle(Art));
    // Neither the order of the arguments nor a trailing slash changes the bytes, and naming the
    // sheet alone also brings in its import file.
    EXPECT_EQ(KVN::Pack::BuildBundle(root, {"UI", "Art/"}), KVN::Pack::BuildBundle(root, {"Art/Icons.sheet", "UI"}));
    // The sub-asset name is cut from "Art/Icons.sheet#gem", and references within the panel, such
    // as "#second" and "/", are not listed.
    EXPECT_THAT(KVN::Pack::ListReferences(root, "UI/Panel.prefab"), ElementsAre("Art/Icons.sheet"));
    // Packing reads the contents as well, so broken JSON is reported here and not first when the
    // bundle is loaded.
    EXPECT_THROW(static_cast<void>(KVN::Pack::BuildBundle(root, {"Bad.asset"})), Base::InvalidDataException);
    EXPECT_THROW(static_cast<void>(KVN::Pack::BuildBundle(root, {"Gone"})), Base::FileNotFoundException);
}

} // namespace
