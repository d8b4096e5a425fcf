/*
 * Pins down the edge cases of the shared helpers: text patterns, packed maps, decoding, XML,
 * folders, streams, collections, type lookup, numbers and geometry. Most cases feed one helper
 * small literals and compare the result, while the decoding and lookup tests first register types,
 * because those helpers work from the reflection registry. Helpers that report trouble through the
 * log are checked through what the fixture captured. Tests that depend on state kept for the whole
 * process run their body in a fresh one.
 */
#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "core/RegisterTypes.h"
#include "core/assets/TextAssetEx.h"
#include "core/common/AssemblyUtils.h"
#include "core/common/Collections.h"
#include "core/common/Files.h"
#include "core/common/Math.h"
#include "core/common/SCommon.h"
#include "core/common/Text.h"
#include "core/common/Xml.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"

#include <map>

namespace KVN::Common {
namespace {

using Engine::Vector3;
using testing::ElementsAre;
using testing::Pair;
using testing::StartsWith;
using CommonHelpers = Testing::EngineTest;

TEST_F(CommonHelpers, Patterns) {
    // The optional group takes no part in the match but still yields an empty string, so a
    // position in the result keeps matching its group number.
    EXPECT_THAT(Scanf("hp:10/20", R"((\d+)/(x)?(\d+))"), ElementsAre("10", "", "20"));
    EXPECT_TRUE(Scanf("hp", R"((\d+))").empty());
    EXPECT_EQ(WildCardToRegex("*.t?t"), R"(^.*\.t.t$)");
    // Neither the undotted number nor the dashed date passes for an address, and the port is left
    // off.
    EXPECT_EQ(GetUrlIP("http://1234567/2024-01-02-03/10.0.12.1:80"), "10.0.12.1");
    EXPECT_TRUE(CheckStringChineseReg("a中"));
    EXPECT_FALSE(IsStringIllegal("中 عربي \xED\xA0\xBD"));
    EXPECT_TRUE(IsStringIllegal("a😀"));
    // Lowering happens in place and touches ASCII letters: A and Z change, Ä stays.
    std::string text = "AbZ-Ä";
    ToLowerInvariantUnsafe(text);
    EXPECT_EQ(text, "abz-Ä");
}

TEST_F(CommonHelpers, PackedMapsAndDumps) {
    // Of the four pieces, the empty one and x, which has no separator, are dropped. From a=2=3 the
    // value is 2, and the spaces around b and 1 are trimmed.
    const StringStringMap map = SplitStringStringMap(" b = 1 ||x|a=2=3", '|', '=', true);
    EXPECT_EQ(ConcatStringStringMap(map, ';'), "b=1;a=2");
    EXPECT_EQ(ToDebuggingStr(map), "[b:1, a:2]");
    EXPECT_EQ(LogDictionaryString(map, 1), "    b = 1,\n    a = 2,\n");
    EXPECT_EQ(LogCollectionString(std::vector{true}), "True,\n");
    EXPECT_THAT(SplitIntStringMap(" -4 =x"), ElementsAre(Pair(-4, "x")));
    // A repeated key is an error here; it does not overwrite the earlier value.
    EXPECT_THROW((void)SplitStringStringMap("a=1|a=2"), Base::ArgumentException);
    EXPECT_THROW((void)SplitIntStringMap("x=1"), Base::FormatException);
}

enum class Side { Left, Right };
struct Reward {
    int Count = 0;
};

TEST_F(CommonHelpers, DecodingLogsBadInputAndAnswersZero) {
    // Kept out of "Main", whose absence another test looks for.
    const Reflect::ModuleScope module("Tests");
    Reflect::Class<Reward>("Test.Reward").Field("Count", &Reward::Count);
    // The key count finds the field Count despite its case, and the unknown key new is skipped.
    // Loading directly through reflection, as the next line does, rejects an unknown key.
    EXPECT_EQ(SafeDeserialize<std::vector<Reward>>(R"([{"count":3,"new":1}])").at(0).Count, 3);
    EXPECT_THROW((void)Reflect::Load<Reward>(Base::ValueMap{{"new", 1}}), Base::InvalidDataException);
    // Empty text gives a default object without logging; the list of errors below has no entry for
    // it.
    EXPECT_EQ(SafeDeserialize<Reward>("").Count, 0);
    EXPECT_TRUE(SafeDeserialize<std::vector<int>>("[1,{}]").empty());
    // Twelve characters with one padding sign hold 8 bytes, which is two floats, so the third
    // component stays 0.
    EXPECT_EQ(DecodeVec3Base64("AACAPwAAAEA="), Vector3(1, 2, 0));
    EXPECT_EQ(DecodeVec3Base64("!!!"), Vector3(0));
    // More bytes than three floats take is thrown back at the caller, whereas text that is not
    // Base64 is logged and read as a zero vector.
    EXPECT_THROW((void)DecodeVec3Base64("AAAAAAAAAAAAAAAAAA=="), Base::ArgumentException);
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Failed to deserialize [1,{}]: "), "Exception: !!!"));

    Reflect::Enum<Side>().Values({"Left", "Right"});
    Side side{};
    EXPECT_TRUE(EnumTryParse("Right", side) && side == Side::Right);
    // Names match by exact case and numbers are refused. A failed parse also resets the output:
    // side held Right from the line before and is Left again.
    EXPECT_FALSE(EnumTryParse("right", side) || EnumTryParse("1", side) || side != Side::Left);
}

TEST_F(CommonHelpers, XmlAttributes) {
    pugi::xml_document document;
    // The list alternates names and values. The last name has no partner, so tag is written with
    // an empty value, and reading it gives that empty text instead of the default.
    WriteElementAttribute(document, "unit", {"name", "archer", "tag"});
    const pugi::xml_node unit = document.child("unit");
    EXPECT_EQ(ParseXmlNodeAttribute(unit, "tag", "none"), "");
    EXPECT_EQ(ParseXmlNodeAttribute(unit, "rank", "none"), "none");
    EXPECT_EQ(ParseXmlNodeAttribute(unit, "name", size_t{0}, [](const std::string& text) { return text.size(); }), 6U);
}

TEST_F(CommonHelpers, FoldersCompareByPathAndLength) {
    const std::string root = Testing::ScratchDir() / "trees";
    for (const char* file : {"/a/x/f", "/b/x/f", "/c/y/f"}) {
        Base::Directory::CreateParent(root + file);
        Write(root + file, "é");
    }
    // The é takes two bytes in UTF-8; the other three are the byte order mark, which reading
    // strips again.
    EXPECT_EQ(Base::File::Size(root + "/a/x/f"), 5);
    EXPECT_EQ(ReadText(root + "/a/x/f"), "é");
    EXPECT_THAT(GetSubDirectoryNames(root), ElementsAre("a", "b", "c"));
    // A trailing slash on either root must not shift the relative paths being compared.
    EXPECT_TRUE(CompareFileDirectory(root + "/a", root + "/b/"));
    EXPECT_FALSE(CompareFileDirectory(root + "/a", root + "/c"));
    EXPECT_FALSE(CompareFileDirectory(root + "/a", root + "/none"));
    // Two missing folders count as equal, while one missing folder against an existing one does
    // not.
    EXPECT_TRUE(CompareFileDirectory(root + "/neither", root + "/none"));
    Write(root + "/b/x/f", "longer");
    EXPECT_FALSE(CompareFileDirectory(root + "/a", root + "/b"));

    EXPECT_EQ(GetRelativePath("a/b/c.txt", "a/b"), "c.txt");
    EXPECT_EQ(GetRelativePath("a/b/c.txt", "a/"), "b/c.txt");
    // The base has to be a leading part of the path; b occurs inside it but does not start it.
    EXPECT_THROW((void)GetRelativePath("a/b/c.txt", "b"), Base::ArgumentException);
}

TEST_F(CommonHelpers, CopyToChecksBothStreams) {
    Base::MemoryStream source = String2Stream("abcde");
    Base::MemoryStream copy;
    // A buffer of 2 forces the five bytes through in rounds of 2, 2 and 1, so a short last read is
    // covered.
    CopyTo(source, &copy, 2);
    EXPECT_EQ(Base::AsText(copy.Data()), "abcde");
    Misc::TextAssetExStream readOnly(copy.Data().data(), 5);
    EXPECT_THROW(CopyTo(source, nullptr), Base::ArgumentNullException);
    EXPECT_THROW(CopyTo(source, &readOnly), Base::NotSupportedException);
    readOnly.Close();
    // The stream is now both closed and read-only, and being closed is what gets reported.
    EXPECT_THROW(CopyTo(source, &readOnly), Base::ObjectDisposedException);
}

TEST_F(CommonHelpers, Collections) {
    // The filter drops 5 before grouping. Groups stand in the order their keys first appear, so
    // the odd numbers under 1 come before the even ones under 0.
    auto groups = GroupList(std::vector{1, 2, 3, 4, 5}, [](int n) { return n % 2; }, [](int n) { return n != 5; });
    // Key 0 already has a list, so 6 is appended to it and the answer is false.
    EXPECT_FALSE(DictionaryListAdd(groups, 0, 6));
    EXPECT_THAT(groups, ElementsAre(Pair(1, ElementsAre(1, 3)), Pair(0, ElementsAre(2, 4, 6))));

    std::map<char, int> map;
    EXPECT_TRUE(DictionarySet(map, 'a', 9));
    // Merging keeps what the target already holds: a stays 9 and b is added. SCommon::TableMerge,
    // tested further down, lets the source win instead.
    MergeTo(std::map<char, int>{{'a', 1}, {'b', 2}}, map);
    EXPECT_THAT(map, ElementsAre(Pair('a', 9), Pair('b', 2)));
    D::SetEnable(true);
    EXPECT_EQ(TryGetDictionaryValue(map, 'c', 7, "no {c}"), 7);
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "[TryGetDictionaryValue]"));

    // Comparing by tens makes 21 and 20 tie, as well as 12 and 11, which exposes how ties are
    // handled. The minimum is the first of its equals, at index 1, and sorting is stable: 12, 11,
    // 21, 20 before the swap.
    const auto byTens = [](int a, int b) { return a / 10 - b / 10; };
    std::vector list{21, 12, 20, 11};
    EXPECT_EQ(MinInList(list, byTens), 1);
    InsertionSort(list, byTens);
    EXPECT_THAT(Swap(list, 0, 3), ElementsAre(20, 11, 21, 12));
    EXPECT_THROW(Swap(list, 0, 4), Base::IndexOutOfRangeException);
    Shuffle(list);
    EXPECT_THAT(ToObjectArray(list), testing::UnorderedElementsAre(11, 12, 20, 21));
}

struct IUnit {
    virtual ~IUnit() = default;
    virtual int Range() const = 0;
};
struct Soldier : IUnit {
    int Range() const override { return 1; }
};
struct Archer : Soldier {
    int Range() const override { return 5; }
};
struct Foreigner : Soldier {};

TEST_F(CommonHelpers, TypeLookupMakesOnlyTypesOfTheCoreModule) {
    // The lookup is made once in a process, at its first use.
    if (!Testing::InFreshProcess()) {
        return;
    }
    // A lookup that fails is not kept, so the one after the first registration succeeds.
    EXPECT_THROW((void)AssemblyUtils::GetAssemblyScripts(), Base::InvalidOperationException);
    // Registered before the scope below opens, so this type is not part of the core module. It can
    // be found by name but must not be instantiated.
    Reflect::Class<Foreigner>("Foreigner").Base<Soldier>();
    EXPECT_EQ(AssemblyUtils::GetAssemblyScripts().Types.size(), 1U);
    const Reflect::ModuleScope module(Core::ModuleName);
    Reflect::Class<IUnit>("Army.IUnit");
    Reflect::Class<Soldier>("Army.Soldier").Base<IUnit>();
    Reflect::Class<Archer>("Army.Archer").Base<Soldier>();

    EXPECT_TRUE(AssemblyUtils::CheckClassExist("Archer", "Army") && AssemblyUtils::CheckClassExist("Foreigner"));
    // Name and namespace are separate arguments; a full name passed as the first one finds
    // nothing.
    EXPECT_FALSE(AssemblyUtils::CheckClassExist("Archer") || AssemblyUtils::CheckClassExist("Army.Archer"));
    // With Soldier excluded, Archer is the one candidate left, hence the range of 5. Foreigner
    // would answer 1 if it were picked.
    const auto made = AssemblyUtils::GetNewInstanceOfInterface(Reflect::TypeOf<IUnit>(), {&Reflect::TypeOf<Soldier>()});
    EXPECT_EQ(made.As<IUnit>()->Range(), 5);
    // Neither Soldier itself nor Foreigner counts, which leaves Archer. Asking for the children of
    // an interface gives nothing, even though Soldier names it as its base.
    EXPECT_EQ(AssemblyUtils::GetChildTypeObjectList<Soldier>().size(), 1U);
    EXPECT_TRUE(AssemblyUtils::GetChildTypeObjectList<IUnit>().empty());
}

TEST_F(CommonHelpers, Numbers) {
    // Offsets take the short way round: 10 to 350 is -20. AngleStep adds its offset without
    // wrapping, so 350 goes to 370, while DegreeTowards wraps back to 10. A tiny negative angle
    // plus 360 rounds to 360 in float and still has to come out as 0. The full int64 span does not
    // fit in an int64, yet its middle must be 0.5.
    const std::pair<float, float> cases[] = {
        {AngleTool::AngleOffset(10, 350), -20},
        {AngleTool::AngleOffset(0, 180), 180},
        {AngleTool::AngleStep(350, 10, 50), 370},
        {AngleTool::DirToAngle({-1, 5, 0}), -90},
        {SimplifyDegree_360(-1e-8f), 0},
        {SimplifyDegree_90(200), -20},
        {SimplifyDegree_90(300), -60},
        {DegreeTowards(350, 10, 5), 355},
        {DegreeTowards(350, 10, 30), 10},
        {DegreeTowards(10, 350, 5), 5},
        {Round(-0.125f, 2), -0.13f},
        {InverseLerpLong(INT64_MAX, INT64_MIN, 0), 0.5f},
        {GetRangeValue(9, 1, 1), 9},
    };
    for (const auto& entry : cases) {
        EXPECT_FLOAT_EQ(entry.first, entry.second) << "case " << &entry - cases;
    }
    // The exact midpoint is 49.5, which rounds to 50.
    EXPECT_EQ(LerpLong(100, -1, 0.5f), 50);
    // Bits pushed out at one end return at the other: 10000001 turned left by one is 00000011. A
    // count past the width wraps, so 33 on 32 bits acts as 1.
    EXPECT_EQ(RecyclingShiftLeft(uint8_t{0x81}, 1), 0x03);
    EXPECT_EQ(RecyclingShiftRight(uint8_t{0x81}, 1), 0xC0);
    EXPECT_EQ(RecyclingShiftLeft(0x80000001U, 33), 3U);
    EXPECT_EQ(ConverHex2RGBA(0xFF0000FF), Engine::Color::Red());

    // Both ends are inclusive: 0 to 3 averages 2 and 3 to 2.5. An expected 0 marks a refused
    // range, where the call returns false and also overwrites the -1 with 0.
    for (const auto& [start, end, expected] :
         {std::tuple{0, 3, 2.5f}, {1, 3, 3}, {0, -1, 1}, {0, 4, 0}, {-1, 2, 0}, {3, 0, 0}}) {
        float median = -1;
        EXPECT_EQ(CalcMedian(median, {1, 2, 3, 4}, start, end), expected != 0);
        EXPECT_EQ(median, expected);
    }
}

TEST_F(CommonHelpers, UniqueNamesCountOnAndEvenRoundingGoesAwayFromZero) {
    // The counters start once in a process and only count on.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_EQ(GetUniqueName("obj"), "obj_100000");
    EXPECT_EQ(GetUniqueName("obj"), "obj_100001");
    EXPECT_EQ(SCommon::GetUniqueID(), 1000);
    // Ids and names draw on one counter, but not in steps of one: after id 1000 the name carries
    // 1002.
    EXPECT_EQ(SCommon::GetUniqueName("item"), "item1002");

    // The fraction is cut off first, then an odd result moves one away from zero: 2.9 becomes 2,
    // and -3 becomes -4. Values below the int range stop at INT_MIN.
    for (const auto& [input, expected] :
         {std::pair{1.0f, 2}, {0.9f, 0}, {3, 4}, {-3, -4}, {2.9f, 2}, {-1e10f, INT_MIN}}) {
        EXPECT_EQ(SCommon::RoundToEven(input), expected) << input;
    }
    EXPECT_EQ(SCommon::ListToString(std::vector<int>()), "[]");
    std::map<char, int> dest{{'a', 1}, {'b', 2}};
    EXPECT_THAT(SCommon::TableMerge(dest, std::map<char, int>{{'b', 3}, {'c', 4}}),
                ElementsAre(Pair('a', 1), Pair('b', 3), Pair('c', 4)));
}

TEST_F(CommonHelpers, Geometry) {
    std::vector<Engine::Vector2Int> ring;
    // The bounds are inclusive, first in x and then in y. The walk visits the six border cells
    // once and does not repeat the start at the end.
    GetSurroundPath(0, 2, 0, 1, ring);
    EXPECT_EQ(ring, (std::vector<Engine::Vector2Int>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));

    Vector3 first, second;
    // Height is ignored: the start lies 7 up, yet the crossings are those of the flat line with
    // radius 2.
    EXPECT_EQ(LineInterCircle({-4, 7, 0}, {4, 0, 0}, Vector3(0), 2, first, second), 2);
    EXPECT_TRUE(first == Vector3(-2, 0, 0) && second == Vector3(2, 0, 0));
    // Starting at the centre, the segment crosses the circle once, and the unused second point is
    // reset to zero rather than keeping its earlier value.
    EXPECT_EQ(LineInterCircle({2, 0, 0}, {5, 0, 0}, {2, 0, 0}, 1, first, second), 1);
    EXPECT_TRUE(first == Vector3(3, 0, 0) && second == Vector3(0));
    // This segment runs straight up, so seen flat it has no length and yields no crossing.
    EXPECT_EQ(LineInterCircle({1, 0, 0}, {1, 5, 0}, Vector3(0), 1, first, second), 0);
}

} // namespace
} // namespace KVN::Common
