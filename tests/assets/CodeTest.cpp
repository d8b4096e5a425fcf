/*
 * These tests load signed code modules and patches into the running engine and watch what they
 * change there. Images are read ready-made or signed on the spot with the development key, and the
 * loader checks them against the key setting that the fixture puts in place. Modules answer
 * through reflection by class and method name, while a patch swaps the function behind a
 * Patchable. Loaded code outlives the test that loaded it, so two tests do their work only in a
 * fresh process and the patch test unloads what it applied.
 */
#include "base/io/File.h"
#include "pack/Bundles.h"
#include "pack/Signing.h"
#include "platform/code/CodeLoader.h"
#include "platform/code/PatchRuntime.h"
#include "platform/engine/assets/TextAsset.h"
#include "support/assets/Assets.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"

namespace {

using namespace Engine;
using namespace Testing;

// A patch finds this function by the string, so the name and the signature must both match what
// the patch passes to Replace.
const Patchable<int(int)> Price("Shop.Price", +[](int count) { return count * 10; });

struct Code : EngineTest {
    // The loads below are checked against this key, so it has to be trusted before a test body
    // runs.
    Code() { TrustDevelopmentKey(); }

    // The image is empty by default, which is enough where the name or kind decides the outcome.
    static Base::Bytes Signed(CodeKind kind, const std::string& name, Base::ByteView image = {}) {
        return KVN::Pack::Sign(kind, name, image, DevelopmentPrivateKeyPath());
    }

    // The class is looked up in the given module, so two modules with a class of the same name
    // each run their own.
    static std::string RunMain(const Reflect::Module& module) {
        return Reflect::Invoke(module.Find("HotFix.HotFixLogicMain")->Create(), "Main").AsText();
    }
};

TEST_F(Code, APackedLayoutRunsAComponentOfAPackedModule) {
    const std::string root = ScratchDir() / "content";
    Base::Directory::Create(root + "/Assets");
    Base::File::WriteAtomic(root + "/Assets/North.dll.bytes", ReadCodeModule("North.dll.bytes"));
    // "./Flag" is a path from the component's own object to its child, and it fills the Flag field
    // when the prefab is loaded.
    Base::File::WriteAtomic(root + "/Assets/Tower.prefab",
                            R"({"components": [{"$type": "HotFix.Beacon", "Flag": "./Flag"}],
                                                               "children": [{"name": "Flag"}]})");
    Base::File::WriteAtomic(root + "/game.ab", KVN::Pack::BuildBundle(root, {"Assets"}));

    const Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(root + "/game.ab");
    // The module goes first because the prefab names HotFix.Beacon, a class that this module
    // registers.
    const Reflect::Module& module = CodeLoader::Load(bundle->LoadAsset<TextAsset>("Assets/North.dll.bytes")->Bytes());
    const Ref<SceneObject> layout = bundle->LoadAsset<SceneObject>("Assets/Tower.prefab");
    const Ref<SceneObject> tower = Instantiate(layout);
    const Ref<Transform> flag = tower->GetTransform()->GetChild(0);
    // The test has no C++ declaration of the component, so it finds it by reflected class and
    // calls it by name.
    const auto beacon = Base::AnyObject::Borrow(tower->GetComponent(*module.Find("HotFix.Beacon")).Get());

    Reflect::Invoke(beacon, "Begin");
    EXPECT_EQ(flag->Name(), "Flag");
    // The routine yields once before it renames the flag, so the name is still "Flag" right after
    // Begin.
    Step(2);
    EXPECT_EQ(flag->Name(), "counted");
    // This outlasts the one-second delay but stays far below the 1000-second one, which only
    // Cancel can end here.
    StepFor(1.1);
    EXPECT_EQ(flag->Name(), "waited");
    Reflect::Invoke(beacon, "Cancel");
    Step();
    EXPECT_EQ(flag->Name(), "cancelled");
    // The instance was renamed three times, and the layout it was made from must not have changed.
    EXPECT_EQ(layout->GetTransform()->GetChild(0)->Name(), "Flag");
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(Code, ModulesKeepTheirClassesApartAndShareTheClientsStatics) {
    const Reflect::Module& north = CodeLoader::Load(ReadCodeModule("North.dll.bytes"));
    // The second argument holds no real symbols, and the load must succeed all the same.
    const Reflect::Module& south = CodeLoader::Load(ReadCodeModule("South.dll.bytes"), Base::AsBytes("symbols"));
    // Being static, this can be written by the listener without a capture.
    static std::string s_Heard;
    Listen(Log::MessageReceived, [](const std::string& message, const std::string&, LogType) { s_Heard = message; });

    EXPECT_EQ(RunMain(south), "south");
    EXPECT_EQ(RunMain(north), "north");
    EXPECT_EQ(s_Heard, "North is here");
    // Loading the same bytes again gives back the same module object instead of a second one.
    EXPECT_EQ(&CodeLoader::Load(ReadCodeModule("North.dll.bytes")), &north);
    // A different image under a loaded module's name, or under the engine's own, is refused for
    // its name.
    EXPECT_THROW(CodeLoader::Load(Signed(CodeKind::Module, "North")), Base::InvalidOperationException);
    EXPECT_THROW(CodeLoader::Load(Signed(CodeKind::Module, "Engine")), Base::InvalidOperationException);
}

TEST_F(Code, NothingUntrustedIsEverMapped) {
    // A module stays mapped for the life of its process, so only a process that has loaded none shows that none was.
    if (!InFreshProcess()) {
        return;
    }
    const Base::Bytes good = ReadCodeModule("North.dll.bytes");
    // The magic, the kind, the name, the image and the signature.
    for (const size_t offset : {size_t{0}, size_t{8}, size_t{11}, good.size() / 2, good.size() - 1}) {
        Base::Bytes tampered = good;
        // One flipped bit in a fresh copy per round ties each refusal to a single part of the
        // file.
        tampered[offset] ^= 1;
        EXPECT_THROW(CodeLoader::Load(tampered), Base::Exception) << offset;
    }
    EXPECT_THROW(CodeLoader::Load(Base::ByteView(good).first(40)), Base::InvalidDataException);
    // The third argument is the name the caller expects, and a genuine North must not pass as
    // South.
    EXPECT_THROW(CodeLoader::Load(good, {}, "South"), Base::InvalidDataException);
    EXPECT_THROW(PatchRuntime::Load(good), Base::InvalidDataException);
    // The signature is valid here, so the refusal comes from the image itself.
    EXPECT_THROW(CodeLoader::Load(Signed(CodeKind::Module, "Junk", Base::AsBytes("junk"))), Base::InvalidDataException);

    const std::string setting = ScratchDir() / "data/Resources/CodeSigningKey.txt";
    // This overwrites the trusted setting with that of a new key pair, so the unchanged North no
    // longer verifies.
    KVN::Pack::GenerateKeys(ScratchDir() / "other.key", setting);
    EXPECT_EQ(std::filesystem::status(ScratchDir() / "other.key").permissions(), std::filesystem::perms(0600));
    EXPECT_THROW(CodeLoader::Load(good), Base::CryptographicException);
    // A missing setting must refuse code too, not switch the check off.
    Base::File::Delete(setting);
    EXPECT_THROW(CodeLoader::Load(good), Base::CryptographicException);
    // North logs this line from a constructor that runs on mapping, so its absence shows that none
    // of the refused loads got that far.
    EXPECT_FALSE(Logged("North was mapped"));
    EXPECT_EQ(Reflect::FindModule("North"), nullptr);

    // The same bytes now load and log, which proves that the check above could have seen a
    // mapping.
    TrustDevelopmentKey();
    CodeLoader::Load(good, {}, "North");
    EXPECT_TRUE(Logged("North was mapped"));
}

TEST_F(Code, MetadataAnswersAResultCode) {
    // A module's metadata is registered once in a process, and never taken back.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_EQ(CodeLoader::RegisterMetadata(Base::AsBytes("junk")), MetadataResult::BadImage);
    // The signature is good but no module has this name, which gives a different code from a bad
    // image.
    EXPECT_EQ(CodeLoader::RegisterMetadata(Signed(CodeKind::Metadata, "Nobody")), MetadataResult::UnknownModule);
    EXPECT_EQ(CodeLoader::RegisterMetadata(Signed(CodeKind::Metadata, "Engine")), MetadataResult::Ok);
    EXPECT_EQ(CodeLoader::RegisterMetadata(Signed(CodeKind::Metadata, "Engine")), MetadataResult::AlreadyRegistered);
}

TEST_F(Code, APatchAppliesWholeOrNotAtAllAndCanBeUnloaded) {
    PatchRuntime::Load(ReadCodeModule("Good.patch.bytes"));
    EXPECT_EQ(Price(2), 14);
    // The first replacement in this patch fits and would make the price 0. A price still at 14
    // shows that it was not kept when the second one failed.
    EXPECT_THROW(PatchRuntime::Load(ReadCodeModule("Unfit.patch.bytes")), Base::InvalidOperationException);
    EXPECT_THROW(PatchRuntime::Load(ReadCodeModule("Good.patch.bytes"), true), Base::InvalidOperationException);
    EXPECT_EQ(Price(2), 14);
    // Neither the refused patch nor the repeated one is counted.
    EXPECT_EQ(PatchRuntime::LoadedCount(), 1u);
    PatchRuntime::UnloadAll();
    // The original function is back: 2 * 10 is 20, where the patch gave 2 * 7.
    EXPECT_EQ(Price(2), 20);
}

} // namespace
