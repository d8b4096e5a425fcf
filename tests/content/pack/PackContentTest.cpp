/*
 * The tests write small asset trees into a scratch folder, pack or publish them, and check the
 * manifests, the files on disk and the wording of refusals. Descriptions are JSON: the fixture's
 * builder wraps the members of one source, parses them and packs the result, which then goes to
 * the package folder, to a CDN folder, or to neither when an exception is expected. Later tests
 * pack a folder directly, with the known classes and fields supplied through hooks. Those hooks
 * outlast a single call, so a test that sets them clears them before it ends.
 */
#include "base/io/File.h"
#include "content/download/HashHelper.h"
#include "content/manifest/BundleManifest.h"
#include "pack/Bundles.h"
#include "resources/bundles/BundleUtility.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace ::testing;

class PackContent : public Testing::ContentTest {
protected:
    // Takes the inside of one source object, without its braces, and packs it over a fixed tree.
    // The files form a chain: Main.prefab names coin.sprite, and that names the atlas "Icons", so
    // a description that splits or omits them has an effect on dependencies or is refused.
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
    // Gives the source no name, and the manifests below are found under "Main". With "packaged"
    // false, maps.ab is to be published without going into the package.
    const auto built = Build(R"("version": 4, "addresses": {"": {"main": "UI/Main.prefab"}}, "bundles": [
        {"name": "ui.ab", "assets": ["UI"]}, {"name": "icons.ab", "assets": ["Icons"]},
        {"name": "maps.ab", "assets": ["Maps"], "groups": ["a", "b"], "packaged": false}])");
    Pack::WritePackage(built, Engine::Application::PackagePath());
    Pack::Publish(built, CdnFolder(), "ios");

    const auto packaged = BundleManifest::CreateFromFile(BundleUtility::GetInternalPath("Main"));
    // The description lists no dependencies for ui.ab, so this one was found through the sprite
    // that Main.prefab uses.
    EXPECT_THAT(packaged->GetBundleData("ui.ab")->bundleDependencies, ElementsAre("icons.ab"));
    EXPECT_THAT(*packaged->GetSpriteInfo("Icons/coin.sprite"), FieldsAre("Icons/Icons.spriteatlas", "coin"));
    EXPECT_EQ(packaged->GetAssetPath("main"), "UI/Main.prefab");
    EXPECT_FALSE(packaged->GetBundleData("maps.ab") || packaged->GetBundleName("Maps/1.txt"));
    EXPECT_THAT(Base::Directory::Files(BundleUtility::GetInternalPath("")), SizeIs(4));

    const auto maps = BundleManifest::CreateFromFile(CdnFolder() + "/ios/manifest/Main/4")->GetBundleData("maps.ab");
    // A bundle is stored by its hash, in a folder named after the first two characters: a hash
    // starting "3f" lies under content/3f/.
    const std::string file = CdnFolder() + "/ios/content/" + maps->bundleHash.substr(0, 2) + "/" + maps->bundleHash;
    EXPECT_EQ(maps->groups, "a;b");
    // The recorded checksum and size must be those of the stored file itself, since they are
    // compared here with what lies on the CDN.
    EXPECT_EQ(maps->bundleCrc, HashHelper::GetCRC32(file));
    EXPECT_EQ(maps->bundleSize, Base::File::Size(file));
}

TEST_F(PackContent, APublishedVersionNeverChanges) {
    Publish(1, {{"a.ab", {{"a.txt", "old"}}}});
    // Publishing the same content under the same version again is accepted; only different content
    // is refused.
    Publish(1, {{"a.ab", {{"a.txt", "old"}}}});
    EXPECT_THROW(Publish(1, {{"a.ab", {{"a.txt", "newer"}}}}), Base::InvalidOperationException);
    Publish(2, {{"a.ab", {{"a.txt", "new"}}}});
    // Two versions with one manifest and one bundle each make 2 + 2 = 4 files, so neither the
    // repeat nor the refused attempt left anything behind.
    EXPECT_THAT(Base::Directory::Files(CdnFolder(), "*", Base::Directory::Depth::Recursive), SizeIs(4));
    // The refusal names the version to pack instead: the one after the newest published, whichever was asked.
    try {
        Publish(1, {{"a.ab", {{"a.txt", "edited"}}}});
        // Without this line the test would pass if nothing were thrown, as the check of the text
        // sits in the handler.
        ADD_FAILURE() << "a published version was changed";
    } catch (const Base::InvalidOperationException& error) {
        EXPECT_THAT(error.what(), HasSubstr("is already published with other content: pack version 3 or later"));
    }
}

TEST_F(PackContent, SaysWhatItPublishedAndRefusesAVersionOlderThanTheNewest) {
    // Only a.ab depends on the text; b.ab is the same in each version, which lets the counts below
    // tell changed bundles from kept ones.
    const auto built = [](int64_t version, const char* text) {
        return std::vector{BuildSource({{"a.ab", {{"a.txt", text}}}, {"b.ab", {{"b.txt", "same"}}}},
                                       {.Name = "hotfix", .Version = version})};
    };
    const auto platform = BundleUtility::GetPlatformName();
    EXPECT_EQ(Pack::NewestPublished(CdnFolder(), platform, "hotfix"), std::nullopt);
    // After the version come the bundles in the source and those newly stored: 2 and 2 at first, 2
    // and 0 for the repeat, 2 and 1 once only a.ab differs. The last field is true when that
    // version was there already.
    EXPECT_THAT(Pack::Publish(built(9, "one"), CdnFolder(), platform),
                ElementsAre(FieldsAre("hotfix", 9, 2, 2, false)));
    EXPECT_THAT(Pack::Publish(built(9, "one"), CdnFolder(), platform), ElementsAre(FieldsAre("hotfix", 9, 2, 0, true)));
    EXPECT_THAT(Pack::Publish(built(10, "two"), CdnFolder(), platform),
                ElementsAre(FieldsAre("hotfix", 10, 2, 1, false)));
    // Versions 9 and 10 are chosen because they sort the other way as text: "9" comes after "10",
    // so the newest has to be found by number.
    EXPECT_EQ(Pack::NewestPublished(CdnFolder(), platform, "hotfix"), 10);

    const auto check = [&](int64_t version) {
        Pack::RefuseOlderThanPublished({{.Name = "hotfix", .Version = version}}, CdnFolder(), platform);
    };
    // The newest version itself passes, which leaves room for repeating a publish; only a lower
    // number is refused.
    EXPECT_NO_THROW(check(10));
    EXPECT_NO_THROW(check(11));
    try {
        check(9);
        ADD_FAILURE() << "an older version was let through";
    } catch (const Base::InvalidOperationException& error) {
        EXPECT_THAT(error.what(), AllOf(HasSubstr("Version 9 of 'hotfix' is older than version 10"),
                                        HasSubstr("pack version 11 or later")));
    }
    // Another source has versions of its own.
    EXPECT_NO_THROW(Pack::RefuseOlderThanPublished({{.Name = "dynamic", .Version = 1}}, CdnFolder(), platform));
}

TEST_F(PackContent, RefusesALayoutThatNamesAClassItDoesNotKnowWithTheClassAndTheFile) {
    Pack::SetKnownClasses([](std::string_view name) { return name == "Image"; });
    const std::string root = Testing::ScratchDir() / "art";
    WriteFile(root + "/UI/Good.prefab", R"({"components": [{"$type": "Image"}]})");
    // The unknown class sits in a child, beside a known one, so the check has to go through nested
    // children and every component.
    WriteFile(root + "/UI/Bad.prefab", R"({"children": [{"components": [{"$type": "Image"}, {"$type": "Imagee"}]}]})");
    EXPECT_NO_THROW(static_cast<void>(Pack::BuildBundle(root, {"UI/Good.prefab"})));
    // Naming the folder takes in both prefabs, and the message starts with the path of the faulty
    // one relative to the root.
    EXPECT_THAT(
        [&] { static_cast<void>(Pack::BuildBundle(root, {"UI"})); },
        ThrowsMessage<Base::InvalidDataException>(StartsWith("UI/Bad.prefab: no code registers the class 'Imagee'")));
    // An empty function turns the check off, so the folder refused above now packs. It also keeps
    // this test's predicate from reaching later tests.
    Pack::SetKnownClasses({});
    EXPECT_NO_THROW(static_cast<void>(Pack::BuildBundle(root, {"UI"})));
}

TEST_F(PackContent, RefusesARecordThatGivesAKnownClassAFieldItDoesNotHaveWithTheFieldTheClassAndTheFile) {
    Pack::SetKnownClasses([](std::string_view name) { return name == "Text" || name == "Game.Banner"; });
    // Text has the one field "Text"; a module's class is not known to the packer, so its fields are not checked.
    Pack::SetKnownFields([](std::string_view type, std::string_view key) { return type != "Text" || key == "Text"; });
    const std::string root = Testing::ScratchDir() / "fields";
    // The predicate would reject "$id" on a Text, yet this layout must pack: keys such as "$type"
    // and "$id" are not treated as stored fields.
    const std::string good =
        R"({"components": [{"$type": "Text", "$id": "t", "Text": "Hi"}, {"$type": "Game.Banner", "Any": 1}]})";
    // The cases are a misspelt field in a nested child, a field wrong only in its case, and a
    // record at the top of the file with no component list around it.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"children": [{"components": [{"$type": "Text", "Txet": "Hi"}]}]})",
         "UI/Bad.prefab: the class 'Text' has no stored field 'Txet'"},
        {R"({"components": [{"$type": "Text", "text": "Hi"}]})",
         "UI/Bad.prefab: the class 'Text' has no stored field 'text'"},
        {R"({"$type": "Text", "Colour": 1})", "UI/Bad.prefab: the class 'Text' has no stored field 'Colour'"},
    };
    WriteFile(root + "/UI/Good.prefab", good);
    // An importer's side-car holds its settings, not fields.
    WriteFile(root + "/UI/Good.prefab.import", R"({"$type": "Text", "Compress": true})");
    EXPECT_NO_THROW(static_cast<void>(Pack::BuildBundle(root, {"UI/Good.prefab"})));
    for (const auto& [layout, message] : refused) {
        SCOPED_TRACE(layout);
        WriteFile(root + "/UI/Bad.prefab", layout);
        EXPECT_THAT([&] { static_cast<void>(Pack::BuildBundle(root, {"UI/Bad.prefab"})); },
                    ThrowsMessage<Base::InvalidDataException>(AllOf(StartsWith(message), HasSubstr("letter case"))));
    }
    // With both hooks empty, the last refused layout, still on disk, packs without complaint.
    Pack::SetKnownFields({});
    Pack::SetKnownClasses({});
    EXPECT_NO_THROW(static_cast<void>(Pack::BuildBundle(root, {"UI/Bad.prefab"})));
}

TEST_F(PackContent, BundlesOfOtherContentHaveOtherChecksums) {
    Publish(1, {{"a.ab", {{"a.txt", "one"}}}, {"b.ab", {{"b.txt", "two"}}}});
    EXPECT_NE(RecordOf("a.ab").bundleCrc, RecordOf("b.ab").bundleCrc);
}

TEST_F(PackContent, AFaultyDescriptionIsExplained) {
    // Each entry pairs source members with a piece of the expected message. The first shows that
    // the message gives the path through the description to the unknown member. "main" is refused
    // although no other bundle listed has that name. The folder "Maps" already includes
    // Maps/1.txt, so listing the file again puts it in two bundles. The sprite is listed without
    // the atlas it names, and the address "x" leads to an asset outside the bundles.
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
        // Build both parses and packs, so a fault may surface in either step as long as the
        // exception type and text match.
        EXPECT_THAT([&] { Build(members); }, ThrowsMessage<Base::InvalidDataException>(HasSubstr(cause)));
    }
}

} // namespace
