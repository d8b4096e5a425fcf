/*
 * Checks the binary formats of the bundle manifest and the source list, and the lookups, merges
 * and diffs built on them. Input is either laid out by hand, number by number, or serialized from
 * a BundleDatas, then wrapped by ManifestFile and read back. Damaged input is expected to give an
 * empty result and a logged cause, while keys that clash only by case throw. The later tests work
 * on loaded manifests and check which records, paths and flags survive a merge.
 */
#include "base/codec/Zip.h"
#include "base/io/BinaryWriter.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/HashTable.h"
#include "content/manifest/ManifestFile.h"
#include "support/content/ContentTest.h"

namespace {

using namespace KVN::ResourceManagement;
using namespace ::testing;

class ManifestFormat : public Testing::ContentTest {};

/// Lays out numbers as they are typed and texts with their length.
template <class... Fields>
Base::Bytes Layout(const Fields&... fields) {
    Base::BinaryWriter out;
    // The width written follows the argument's own type, so callers must spell it out where it
    // matters, as in int64_t{5'000'000'000} or uint8_t{3}. A plain int written in place of either
    // would shift everything after it. String literals arrive as char arrays and take the text
    // branch.
    const auto write = [&]<class T>(const T& field) {
        if constexpr (std::is_arithmetic_v<T>) {
            out.Write<T>(field);
        } else {
            out.WriteString(field);
        }
    };
    (write(fields), ...);
    return out.Take();
}

// The digit is repeated to a 32-character hash, so two bundles given the same digit count as the
// same content.
void AddBundle(BundleDatas& data, const std::string& name, char digit, bool inPack = false) {
    data.Datas.Add(name, std::make_shared<BundleData>(BundleData{
                             .bundleHash = std::string(32, digit), .bundleInPack = inPack, .bundleName = name}));
}

// The result of Create is dereferenced unchecked, so the data must be readable. Going through
// Serialize means that the tests see a manifest as it would come from a file.
BundleManifest Load(const BundleDatas& data) {
    return *BundleManifest::Create(BundleDatas::Serialize(data));
}

// clang-format off
const Base::Bytes EveryTable = Layout(
    7, 8, 0, "", 1, "Ui.ab", 2, "g;;h", 3, "base.ab", 4, "A/Icon.png", 5, "A/Ui.atlas", 6, "Icon", 7, "Ui",
    1, 1, "hash", true, false, 2, 1, 3, int64_t{5'000'000'000}, 0xFEDCBA98u,
    1, 4, 1,
    1, 4, 5, 6,
    1, 7, 5,
    1, 0, 1, 6, 4);
// clang-format on

TEST_F(ManifestFormat, ReadsAndWritesTheSameBytes) {
    // EveryTable starts with 7 and eight numbered texts, and the tables after them refer to texts
    // by number: the name row 4, 1 puts "A/Icon.png" in "Ui.ab". Only the first zip entry is read,
    // whatever its name, and writing gives it the name "BundleDatas".
    const auto data = BundleDatas::Deserialize(Base::WriteZip({{"any", EveryTable}, {"other", {1}}}));
    ASSERT_TRUE(data);
    const BundleData& bundle = *data->Datas.At("Ui.ab");
    EXPECT_THAT(bundle, FieldsAre("hash", 0xFEDCBA98u, true, false, "g;;h", "Ui.ab", ElementsAre("base.ab"),
                                  5'000'000'000, std::nullopt));
    // Splitting "g;;h" keeps the empty group in the middle.
    EXPECT_THAT(bundle.Groups(), ElementsAre("g", "", "h"));
    EXPECT_THAT(*data->Sprites.At("A/Icon.png"), FieldsAre("A/Ui.atlas", "Icon"));
    EXPECT_THAT(Base::ReadZip(BundleDatas::Serialize(*data), 1000),
                ElementsAre(Base::ZipEntry{"BundleDatas", EveryTable}));
    // Even without data, text 0 is written as the empty string, followed by a zero count for each
    // of the five tables.
    EXPECT_EQ(ManifestFile::Unwrap(BundleDatas::Serialize({})), Layout(7, 1, 0, "", 0, 0, 0, 0, 0));

    // Before collecting, bundleAssets is unset. Afterwards a bundle without assets has an empty
    // list, which is different from unset.
    AddBundle(*data, "empty.ab", '1');
    data->CollectAllBundleAssets();
    EXPECT_THAT(bundle.bundleAssets, Optional(ElementsAre("A/Icon.png")));
    EXPECT_THAT(data->Datas.At("empty.ab")->bundleAssets, Optional(IsEmpty()));
}

// The ids come as 2, 1, -5, 1, 9, 3, and the row -5, 1 reads as "A/x.png" in "a.ab". Repeating id
// 1 is allowed because its text is the same. Names come back in the order of their rows, not of
// their ids.
TEST_F(ManifestFormat, TextsUnderIdsOutOfTurnAndAssetsOfAlternatingBundlesReadBack) {
    // Older writers hash their ids; a text may come twice under its id.
    const auto manifest =
        BundleManifest::Create(ManifestFile::Wrap(Layout(7, 6, 2, "b.ab", 1, "a.ab", -5, "A/x.png", 1, "a.ab", 9,
                                                         "A/y.png", 3, "A/z.png", 0, 3, -5, 1, 9, 2, 3, 1, 0, 0, 0)));
    ASSERT_TRUE(manifest);
    std::string entries;
    for (const auto& [asset, name] : manifest->Names()) {
        entries += std::string(asset) + ":" + name->bundleName + " ";
    }
    EXPECT_EQ(entries, "A/x.png:a.ab A/y.png:b.ab A/z.png:a.ab ");
}

TEST_F(ManifestFormat, LongTablesReadBackAndOnesNamingAnUnknownTextOrCutShortLateAreRefused) {
    BundleDatas data;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        // Dropping the first digit makes rows share a bundle: 7, 17 and so on differ, but 17, 27
        // and 37 all land in "b7.ab", and single digits give "b.ab".
        data.Names.Add("A/Icon" + n + ".png", std::make_shared<BundleName>(BundleName{"b" + n.substr(1) + ".ab"}));
        data.Sprites.Add("S/" + n + ".png", std::make_shared<SpriteInfo>(SpriteInfo{"At" + n.substr(1), "s" + n}));
        data.Atlases.Add("At" + n, "A/At" + n + ".atlas");
    }
    const Base::Bytes file = BundleDatas::Serialize(data);
    const auto read = BundleDatas::Deserialize(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(BundleDatas::Serialize(*read), file);
    const auto manifest = BundleManifest::Create(file);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetBundleName("a/icon37.PNG")->bundleName, "b7.ab");
    EXPECT_EQ(manifest->GetSpriteInfo("S/29.png")->spriteName, "s29");
    EXPECT_EQ(manifest->GetAtlasPath("at0"), "A/At0.atlas");

    // Thirty asset names, or thirty sprites stated and twenty there.
    const auto layout = [](int unknownAt, bool sprites, int records) {
        Base::BinaryWriter out;
        out.Write<int32_t>(7);
        out.Write<int32_t>(31);
        out.Write<int32_t>(0);
        out.WriteString("");
        for (int32_t id = 1; id <= 30; ++id) {
            out.Write<int32_t>(id);
            out.WriteString("A/" + std::to_string(id) + ".png");
        }
        for (int table = 0; table < 5; ++table) {
            // The tables follow in a fixed order: bundles, names, sprites, atlases, addresses.
            // Only index 1 or 2 is filled, and the others consist of their zero count.
            const bool filled = table == (sprites ? 2 : 1);
            out.Write<int32_t>(filled ? 30 : 0);
            for (int i = 0; filled && i < records; ++i) {
                // No text has the id 99. An unknownAt of -1 matches no row and leaves the table
                // sound.
                out.Write<int32_t>(i == unknownAt ? 99 : i + 1);
                out.Write<int32_t>(1);
                if (sprites) {
                    out.Write<int32_t>(2);
                }
            }
        }
        return ManifestFile::Wrap(out.Take());
    };
    // The sound layout is read first, so that the refusals below can be put down to the one thing
    // changed in each.
    EXPECT_THAT(BundleDatas::Deserialize(layout(-1, false, 30))->Names, SizeIs(30));
    EXPECT_FALSE(BundleDatas::Deserialize(layout(25, false, 30)));
    // After twenty sprites only the zero counts of the last two tables are left. They are read as
    // the start of the next sprite, whose third number then meets the end of the stream.
    EXPECT_FALSE(BundleDatas::Deserialize(layout(-1, true, 20)));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Hash not found: '99'"), HasSubstr("EndOfStream")));
}

TEST_F(ManifestFormat, EveryTruncationIsRefused) {
    // The cuts run from no bytes at all to one byte short of the whole, which is size() attempts.
    // Each must log exactly one error.
    for (auto end = EveryTable.begin(); end != EveryTable.end(); ++end) {
        EXPECT_FALSE(BundleManifest::Create(ManifestFile::Wrap({EveryTable.begin(), end})));
    }
    EXPECT_THAT(Errors(), SizeIs(EveryTable.size()));
}

TEST_F(ManifestFormat, HostileTablesAreRefusedWithTheCause) {
    // One long text named a thousand times as a dependency.
    Base::Bytes inflating = Layout(7, 1, 1, std::string(1 << 20, 'x'), 1, 0, "", false, false, 0, 1000);
    // A file of about 1 MB would grow to about 1 GB once each dependency held its own copy of the
    // text. The ten numbers beyond the thousand stand in for the fields after the list, so the
    // input does not end early.
    for (int i = 0; i < 1010; ++i) {
        std::ranges::copy(Layout(1), std::back_inserter(inflating));
    }
    // Id 0 means the empty text even when the file does not list it, so giving it "x" is a
    // conflict. The row 9, 0 names an unknown text, and the two rows 0, 0 repeat one asset name.
    const std::pair<Base::Bytes, const char*> cases[] = {
        {Layout(7, INT32_MAX), "EndOfStream"},
        {Layout(7, 0, -1), "InvalidData"},
        {Layout(7, 0, 1, 0, "", false, false, 0, INT32_MAX), "EndOfStream"},
        {Layout(7, 1, 0, "x"), "HashTable add failed: x, hash conflict with ''"},
        {Layout(7, 2, 5, "p", 5, "q"), "HashTable add failed: q, hash conflict with 'p'"},
        {Layout(7, 0, 0, 1, 9, 0), "Hash not found: '9'"},
        {Layout(7, 0, 0, 2, 0, 0, 0, 0), "same key"},
        {inflating, "too large"},
    };
    for (const auto& [content, cause] : cases) {
        // Clearing the log for each case lets the check demand exactly one error with the expected
        // cause.
        ClearLog();
        EXPECT_FALSE(BundleDatas::Deserialize(ManifestFile::Wrap(content)));
        EXPECT_THAT(Errors(), ElementsAre(HasSubstr(cause)));
    }
}

TEST_F(ManifestFormat, SourceListsRoundTripAndDamagedOnesAreRefused) {
    // A source is laid out as name, versions, one byte for the update type and a flag. The byte 3
    // reads back as UpdateInGame.
    const Base::Bytes content = Layout(1, "Main", "3;4", uint8_t{3}, true);
    const auto list = BundleSourceManifest::Deserialize(ManifestFile::Wrap(content));
    ASSERT_TRUE(list);
    EXPECT_TRUE(BundleSource("Main", "3;4", UpdateType::UpdateInGame, true).Equals(list->Get("Main").get()));
    EXPECT_FALSE(list->Get("main"));
    EXPECT_EQ(ManifestFile::Unwrap(BundleSourceManifest::Serialize(*list)), content);

    for (const Base::Bytes& damaged : {Layout(-1), Layout(INT32_MAX), Layout(1, "Main", "3")}) {
        EXPECT_FALSE(BundleSourceManifest::Deserialize(ManifestFile::Wrap(damaged)));
    }
    // Content that was not wrapped is refused too, which makes the fourth error after the three
    // damaged lists.
    EXPECT_FALSE(BundleSourceManifest::Deserialize(content));
    EXPECT_THAT(Errors(), AllOf(SizeIs(4), Each(StartsWith("Deserialize BundleSourceManifest failed: "))));
}

TEST_F(ManifestFormat, HashedIdsCollideWhenCaseIsIgnored) {
    HashTable table(false, true);
    table.Add("abc");
    // Both spellings hash to the same id. The second is refused, since an id that stood for two
    // texts could not be read back.
    EXPECT_EQ(table["abc"], 721197021);
    EXPECT_THROW(table.Add("ABC"), Base::InvalidDataException);
}

TEST_F(ManifestFormat, LookupsIgnoreCaseExceptForSprites) {
    const auto manifest = BundleManifest::Create(ManifestFile::Wrap(EveryTable));
    EXPECT_TRUE(manifest->GetBundleData("UI.AB"));
    EXPECT_EQ(manifest->GetAtlasPath("ui"), "A/Ui.atlas");
    EXPECT_TRUE(manifest->GetSpriteInfo("A/Icon.png"));
    EXPECT_FALSE(manifest->GetSpriteInfo("a/icon.png"));
    EXPECT_EQ(manifest->GetAssetPath("a/icon.PNG"), "A/Icon.png");
    EXPECT_EQ(manifest->GetAssetPath("Icon"), "A/Icon.png");

    // Addresses lose their case only in a group that a merge created.
    EXPECT_EQ(manifest->GetAssetPath("icon"), "icon");
    EXPECT_EQ(BundleManifest().Merge(manifest.get()).GetAssetPath("icon"), "A/Icon.png");
    // The address group is static and applies to manifests already loaded. EveryTable has
    // addresses only under the empty group, so "Icon" is no longer found.
    BundleManifest::SetAddressGroup("other");
    EXPECT_EQ(manifest->GetAssetPath("Icon"), "Icon");

    // These names are two keys in BundleDatas but one in the manifest's index, which ignores case,
    // so building the index throws. Two identical names are caught earlier, while reading, and
    // give an empty result.
    BundleDatas twins;
    AddBundle(twins, "a.ab", '1');
    AddBundle(twins, "A.ab", '2');
    EXPECT_THROW(Load(twins), Base::ArgumentException);
    EXPECT_THROW(static_cast<void>(BundleManifest::Create(BundleDatas::Serialize(twins))), Base::ArgumentException);
    EXPECT_FALSE(BundleManifest::Create(ManifestFile::Wrap(Layout(7, 0, 0, 2, 0, 0, 0, 0))));
}

TEST_F(ManifestFormat, AMergeFindsAssetsInAnyOrderAndCase) {
    const auto listing = [](const std::string& bundle, const std::vector<std::string>& assets) {
        BundleDatas data;
        for (const std::string& asset : assets) {
            data.Names.Add(asset, std::make_shared<BundleName>(BundleName{bundle}));
        }
        return Load(data);
    };
    BundleManifest merged = listing("old", {"a", "b", "c", "d", "e"});
    const BundleManifest incoming = listing("new", {"a", "x", "D", "e", "b"});
    std::string entries;
    // A name already present keeps its place and its first spelling but takes the new record, so
    // "D" updates "d". "c" is missing from the incoming list and stays with "old", and "x" is
    // appended.
    for (const auto& [asset, name] : merged.Merge(&incoming).Names()) {
        entries += std::string(asset) + ":" + name->bundleName + " ";
    }
    EXPECT_EQ(entries, "a:new b:new c:old d:new e:new x:new ");
}

// Asset paths are views into what the manifest holds, so each must outlive the file, the data or the manifest that it
// came from, and a copy must never write its new paths over its original's. A manifest moved onto itself is left in a
// state that still takes new paths.
TEST_F(ManifestFormat, AssetPathsOutliveWhereTheyCameFromAndCopiesKeepTheirOwn) {
    const auto listing = [](const std::vector<std::string>& assets) {
        auto data = std::make_unique<BundleDatas>();
        for (const std::string& asset : assets) {
            data->Names.Add(asset, std::make_shared<BundleName>(BundleName{"b.ab"}));
        }
        return data;
    };
    const std::string longPath = "Assets/" + std::string(20'000, 'x') + ".png";
    auto original = BundleManifest::Create(BundleDatas::Serialize(*listing({"Assets/UI/Read/From/A/File.png"})));
    ASSERT_TRUE(original);
    // The merged manifest is a temporary that dies at the end of this statement, so any view into
    // it would dangle in the checks below.
    original->Merge(BundleManifest::Create(BundleDatas::Serialize(*listing({"Assets/UI/Merged/In/Later.png"}))).get());
    {
        BundleManifest fromData;
        fromData.ReadFromData(listing({"Assets/UI/Copied/From/Data.png", longPath}).get());
        original->Merge(&fromData);
    }
    // From here the two manifests share four paths and then each takes one of its own. Storage
    // shared for writing would let the second merge overwrite the path added by the first.
    BundleManifest copy = *original;
    original->Merge(
        BundleManifest::Create(BundleDatas::Serialize(*listing({"Assets/UI/Only/In/The/Original.png"}))).get());
    copy.Merge(BundleManifest::Create(BundleDatas::Serialize(*listing({"Assets/UI/Only/In/The/Copy.png"}))).get());
    const auto paths = [](const BundleManifest& manifest) {
        std::vector<std::string> listed;
        for (const auto& [path, name] : manifest.Names()) {
            listed.emplace_back(path);
        }
        return listed;
    };
    const std::vector<std::string> shared = {"Assets/UI/Read/From/A/File.png", "Assets/UI/Merged/In/Later.png",
                                             "Assets/UI/Copied/From/Data.png", longPath};
    EXPECT_THAT(paths(*original),
                ElementsAre(shared[0], shared[1], shared[2], shared[3], "Assets/UI/Only/In/The/Original.png"));
    // With the original gone, the copy has to keep the shared paths alive by itself.
    original.reset();
    EXPECT_THAT(paths(copy), ElementsAre(shared[0], shared[1], shared[2], shared[3], "Assets/UI/Only/In/The/Copy.png"));
    EXPECT_EQ(copy.GetAssetPath("ASSETS/ui/merged/in/later.PNG"), "Assets/UI/Merged/In/Later.png");
    EXPECT_TRUE(copy.GetBundleName(longPath));

    BundleManifest& itself = copy;
    // The reference is a second name for copy, so this moves the object onto itself. Only a later
    // merge is checked; what it held before may be lost.
    copy = std::move(itself);
    copy.Merge(BundleManifest::Create(BundleDatas::Serialize(*listing({"Assets/UI/After/A/Move.png"}))).get());
    EXPECT_EQ(copy.GetAssetPath("assets/ui/after/a/move.png"), "Assets/UI/After/A/Move.png");
}

TEST_F(ManifestFormat, AMergeKeepsInThePackageOnlyWhatIsUnchanged) {
    BundleDatas old;
    BundleDatas next;
    AddBundle(old, "same.ab", 'a', true);
    // Name and hash are both compared without case, so this record counts as unchanged and takes
    // over the package flag that it lacked.
    AddBundle(next, "SAME.ab", 'A');
    AddBundle(old, "changed.ab", '1', true);
    // This record claims to be in the package, but its hash differs from the old one, so the merge
    // clears the flag.
    AddBundle(next, "changed.ab", '2', true);
    BundleManifest merged = Load(old);
    const BundleManifest incoming = Load(next);
    merged.Merge(&incoming);
    EXPECT_TRUE(incoming.GetBundleData("same.ab")->bundleInPack);
    EXPECT_FALSE(incoming.GetBundleData("changed.ab")->bundleInPack);
    // Both manifests hold the same record, not equal copies. That is why a merge alters flags seen
    // through incoming, although it is passed as const.
    EXPECT_EQ(merged.GetBundleData("changed.ab"), incoming.GetBundleData("changed.ab"));
}

TEST_F(ManifestFormat, ADiffListsWhatIsNewOrChangedAndNotCached) {
    EngineCacheMgr::Init(4);
    Publish(1, {{"cached.ab", {{"a.txt", "x"}}}});
    PutInCache("cached.ab");
    BundleDatas old;
    BundleDatas next;
    AddBundle(old, "same.ab", '1', true);
    AddBundle(old, "changed.ab", '2', true);
    AddBundle(next, "same.ab", '1');
    AddBundle(next, "new.ab", '3');
    AddBundle(next, "changed.ab", '4');
    // The record matches a bundle already in the cache, so it is left out of the diff although the
    // old manifest does not have it.
    next.Datas.Add("cached.ab", std::make_shared<BundleData>(RecordOf("cached.ab")));
    const BundleManifest src = Load(old);
    const BundleManifest dst = Load(next);
    // The last argument decides whether bundles unknown to the source are listed. The result
    // follows the order of the new manifest, so "new.ab" comes before "changed.ab".
    EXPECT_THAT(BundleManifest::Diff(&src, &dst, true), ElementsAre(Key("new.ab"), Key("changed.ab")));
    EXPECT_THAT(BundleManifest::Diff(&src, &dst, false), ElementsAre(Key("changed.ab")));
    // Without a source manifest the diff is empty; it does not list everything as new.
    EXPECT_THAT(BundleManifest::Diff(nullptr, &dst, true), IsEmpty());
}

} // namespace
