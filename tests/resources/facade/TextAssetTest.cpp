/*
 * Checks how text assets are read from packaged bundles and how copies of them are extracted to a
 * folder on disk. The fixture writes settings and bundles and then awaits the start, and the tests
 * load, stream or extract by asset path and look at the bytes, the files left and the asset's
 * reference count. A copy's path is built from the asset's path and its bundle's hash, which is
 * how an older copy is told from the current one.
 */
#include "base/io/File.h"
#include "base/io/Path.h"
#include "platform/engine/SceneObject.h"
#include "resources/facade/ResourceMgr.h"
#include "resources/facade/StringExtentions.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;
namespace File = Base::File;

constexpr const char* Item = "Assets/Tables/item.bytes";
constexpr const char* Note = "Assets/Tables/note.txt";

class TextAssets : public Testing::ContentTest {
protected:
    // The settings and bundles must be in place before Init is awaited. With this project root,
    // Assets/Tables/item.bytes is extracted to Tables/item/, under the hash of text.ab and with
    // the extension .bytes.
    TextAssets() {
        WriteResourceSettings(R"({"projectRoot": "Assets/"})");
        // The note starts with a UTF-8 byte order mark, which LoadText is expected to leave out.
        Package({{"text.ab", {{Item, "item"}, {Note, "\xEF\xBB\xBFnote"}}},
                 {"other.ab", {{"Assets/X.prefab", R"({"name": "X"})"}, {"Assets/...txt/y.txt", "x"}}},
                 {"scripts.ab", {{"Assets/a.txt", "short"}, {"Assets/a.txt.bytes", "long"}}}});
        Await(ResourceMgr::Init());
    }

    static int References(std::string_view path) { return AssetManager::FindAsset(path)->references(); }
};

TEST_F(TextAssets, AStreamCarriesItsReferenceAndOutlivesAnUnload) {
    EXPECT_EQ(ResourceMgr::LoadText(Note), "note");
    EXPECT_EQ(References(Note), 0);

    const auto awaited = Await(ResourceMgr::LoadTextUnmanagedStreamAsync(Item));
    ResourceMgr::TextStream delivered;
    ResourceMgr::LoadTextUnmanagedStreamAsync(Item, [&](auto stream) { delivered = std::move(stream); });
    // No step follows the request, so the callback must already have run, the asset being loaded
    // by the first stream.
    ASSERT_TRUE(delivered);
    delivered->Close();
    // Two streams hold two references. Closing one of them twice must give back one, so the count
    // is 1 and not 0.
    delivered->Close();
    EXPECT_EQ(References(Item), 1);

    AssetManager::UnloadAll();
    ResourceMgr::Collect();
    // The first stream is still open, and its bytes must stay readable after the unload and the
    // collection.
    EXPECT_EQ(Base::AsText(awaited->View()), "item");
}

TEST_F(TextAssets, WhatIsMissingOrNoTextIsLogged) {
    EXPECT_EQ(ResourceMgr::LoadText("Assets/none"), "");
    EXPECT_TRUE(Logged("[ResourceMgr] Failed to load text asset: Assets/none."));
    EXPECT_FALSE(ResourceMgr::LoadTextBytes("Assets/none"));
    EXPECT_THAT(ResourceMgr::LoadTextBytesFromCache("../none"), IsEmpty());
    // For a missing asset the callback must not run, not even with an empty stream.
    ResourceMgr::LoadTextUnmanagedStreamAsync("Assets/none", [](auto) { ADD_FAILURE(); });
    ResourceMgr::LoadGameObject("Assets/X.prefab");
    EXPECT_FALSE(ResourceMgr::Extract("Assets/X.prefab"));
    EXPECT_TRUE(Logged("[ResourceMgr] Error asset type Engine.SceneObject"));
}

TEST_F(TextAssets, TheCacheReplacesOnlyOlderCopiesOfTheSameAsset) {
    const std::string folder = ResourceMgr::ExtractDirectory() + "/Tables/item/";
    // Thirty-two digits have the shape of a bundle's hash, so these files look like copies from an
    // earlier bundle.
    const std::string old = folder + std::string(32, '0');
    for (const std::string& file : {old + ".bytes", old + ".bytes.tmp", old + ".txt", folder + "mine.bytes"}) {
        WriteFile(file, "old");
    }
    EXPECT_TRUE(ResourceMgr::Extract(Item, folder + "chosen"));
    // Extracting to a chosen path adds a fifth file and removes none of the four.
    EXPECT_THAT(Base::Directory::Files(folder), SizeIs(5));

    const std::string current = folder + HashOf("text.ab") + ".bytes";
    EXPECT_EQ(ResourceMgr::LoadTextBytesFromCache(Item), Base::ToBytes("item"));
    // The read through the cache adds the current copy and removes the old .bytes file and its
    // .tmp: 5 + 1 - 2 = 4. The old .txt has another extension, and the other two names are no
    // hash, so they stay.
    EXPECT_THAT(Base::Directory::Files(folder),
                UnorderedElementsAre(current, old + ".txt", folder + "mine.bytes", folder + "chosen"));

    WriteFile(current, "from the file");
    // A copy already under the current hash is read as it stands, without comparing it with the
    // bundle.
    EXPECT_EQ(ResourceMgr::LoadTextBytesFromCache(Item), Base::ToBytes("from the file"));
    EXPECT_EQ(References(Item), 0);
}

TEST_F(TextAssets, NothingIsExtractedOutsideTheFolder) {
    // It climbs only once the extension is taken out.
    EXPECT_FALSE(ResourceMgr::Extract("Assets/...txt/y.txt"));
    EXPECT_TRUE(Logged("no place in the extract folder"));
    EXPECT_THROW(ResourceMgr::EnsureExtractPath("Assets/../../x"), Base::ArgumentException);
    // The refusals come before anything is created, even the extract folder itself.
    EXPECT_FALSE(Base::Directory::Exists(ResourceMgr::ExtractDirectory()));
}

TEST_F(TextAssets, ABundleIsExtractedOnceAndStreamedPathsAreCut) {
    const auto first = ResourceMgr::ExtractBundleAsync("scripts.ab", true, false);
    // Asked again before the first task is awaited, and the result is read without awaiting this
    // one.
    EXPECT_TRUE(ResourceMgr::ExtractBundleAsync("scripts.ab", true, false).Result());
    EXPECT_TRUE(Await(first));
    EXPECT_FALSE(ResourceMgr::IsExtracting("scripts.ab"));
    // The bundle holds a.txt and a.txt.bytes, yet one file is expected, at the path of a.txt.
    EXPECT_THAT(Base::Directory::Files(ResourceMgr::ExtractDirectory(), "*", Base::Directory::Depth::Recursive),
                ElementsAre(ResourceMgr::GetExtractPath("Assets/a.txt")));
}

TEST_F(TextAssets, AFailedWriteFailsTheTaskUnlessItIsSafe) {
    // A folder in the copy's own place, which its write cannot replace.
    Base::Directory::Create(ResourceMgr::GetExtractPath(Item) + "/inside");
    // The last argument decides how a failed write ends: with false the exception leaves the
    // await, with true the task's result is false.
    EXPECT_THROW(Await(ResourceMgr::ExtractBundleAsync("text.ab", false, false)), Base::IOException);
    EXPECT_FALSE(Await(ResourceMgr::ExtractBundleAsync("text.ab", false, true)));
    EXPECT_FALSE(File::Exists(ResourceMgr::GetExtractPath(Item)));
    // One asset's failure does not keep the bundle's other asset from being written.
    EXPECT_TRUE(File::Exists(ResourceMgr::GetExtractPath(Note)));
    EXPECT_EQ(References(Item), 0);
}

using PlainTextAssets = Testing::ContentTest;

// The default settings name no project root, and an asset may have no extension.
TEST_F(PlainTextAssets, EmptyPartsOfThePathAreNotRemovedAndLooseFilesKeepTheirNeighbours) {
    WriteResourceSettings();
    Package({{"docs.ab", {{"Assets/LICENSE", "terms"}, {Item, "item"}}}});
    Await(ResourceMgr::Init());
    const std::string folder = ResourceMgr::ExtractDirectory() + "/Assets/";
    // Without a project root the Assets folder stays in the path, and without an extension the
    // file's name is the bare hash, with no dot after it.
    EXPECT_EQ(ResourceMgr::GetExtractPath("Assets/LICENSE"), folder + "LICENSE/" + HashOf("docs.ab"));
    EXPECT_EQ(ResourceMgr::LoadTextBytesFromCache(Item), Base::ToBytes("item"));
    EXPECT_TRUE(File::Exists(folder + "Tables/item/" + HashOf("docs.ab") + ".bytes"));

    // A path of no bundle has no folder of its own, so what lies beside it is not an older copy.
    const std::string neighbour = folder + std::string(32, '0') + ".txt";
    WriteFile(neighbour, "kept");
    EXPECT_EQ(ResourceMgr::EnsureExtractPath("Assets/loose.txt"), folder + "loose.txt");
    EXPECT_TRUE(File::Exists(neighbour));
}

TEST(StringExtentions, ReplacesTheFirstOccurrenceInAnyCase) {
    // The accented letter takes two bytes in UTF-8, so a position counted in characters would cut
    // the text at the wrong place. The second World stays.
    EXPECT_EQ(StringExtentions::ReplaceIgnoreCase("Héllo World World", "WORLD", "There"), "Héllo There World");
    EXPECT_EQ(StringExtentions::ReplaceIgnoreCase("Hello", "x", "y"), "Hello");
}

} // namespace
