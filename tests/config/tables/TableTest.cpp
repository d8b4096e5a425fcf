#include "base/codec/Json.h"
#include "config/tables/CfgBase.h"
#include "core/update/FrameUpdateRegistry.h"
#include "pack/Tables.h"
#include "support/content/ResourceTest.h"

#include <fmt/format.h>

namespace Tables {

using namespace KVN;
using namespace KVN::Cfg;
using namespace Testing;
using namespace testing;

struct Reward : CfgCmBase {
    int32_t Item = 0;
    std::string Note;
    void DoRead(CfgReader& reader) override { reader.Read(Item, Note); }
};

struct Unit : CfgBase<Unit> {
    static constexpr std::string_view AssetPath = "Assets/Cfg/Unit.bytes";
    int32_t Id = 0;
    int64_t Big = 0;
    bool Flag = false;
    float Speed = 0;
    double Rate = 0;
    SharedString Name;
    std::vector<int32_t> Ints;
    std::vector<int64_t> Longs;
    std::vector<std::vector<int32_t>> Grid;
    std::vector<float> Floats;
    std::vector<SharedString> Names;
    Base::OrderedMap<int32_t, std::string> Labels;
    Reward First;
    std::vector<Reward> Rest;

    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Big, Flag, Speed, Rate, Name, Ints, Longs, Grid, Floats, Names, Labels, First, Rest);
        return Id;
    }
};
using Units = CfgBase<Unit>;

std::string UnitSource(std::string_view rows) {
    return R"({"fields": {"Id": "int", "Big": "long", "Flag": "bool", "Speed": "float", "Rate": "double",
        "Name": "string", "Ints": ["int"], "Longs": ["long"], "Grid": [["int"]], "Floats": ["float"],
        "Names": ["string"], "Labels": {"$map": ["int", "string"]}, "First": {"Item": "int", "Note": "string"},
        "Rest": [{"Item": "int", "Note": "string"}]}, "rows": [)" +
           std::string(rows) + "]}";
}

constexpr std::string_view FullRow = R"({"Id": 300, "Big": 1099511627776, "Flag": true, "Speed": 1.5, "Rate": -2,
    "Name": "é", "Ints": [-65, 2147483647], "Longs": [-9223372036854775808], "Grid": [[64], []], "Floats": [1],
    "Names": [null, "", "é"], "Labels": {"-1": "x"}, "First": {"Item": 63, "Note": "x"}, "Rest": [{"Item": 1}]})";

// clang-format off
const Base::Bytes HandWritten{
    0x86, 0x88, 0x84, 0x84, 0xC3, 0xA9, 0x82, 'x',                    // Version; four strings, two of them stored.
    0x82, 0x58, 0x84, 0x80,                                           // One row: 300, at offset 0.
    0x58, 0x84, 0, 0, 0, 0, 0, 0xC0, 0x82,                            // Id, Big, Flag.
    0, 0, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x84,                // Speed, Rate, Name.
    0x84, 0x01, 0x81, 0x7E, 0x7F, 0x7F, 0x7F, 0x8F,                   // Ints.
    0x82, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x81, // Longs.
    0x84, 0x82, 0x00, 0x81, 0x80, 0x82, 0, 0, 0x80, 0x3F,             // Grid, Floats.
    0x86, 0x80, 0x82, 0x84, 0x82, 0x81, 0x86,                         // Names, Labels.
    0xFE, 0x86, 0x82, 0x82, 0x80};                                    // First, Rest.
// clang-format on

void ExpectFullRow(const Unit& unit) {
    EXPECT_EQ(std::tie(unit.Id, unit.Big, unit.Flag, unit.Speed, unit.Rate),
              std::tuple(300, int64_t{1} << 40, true, 1.5f, -2.0));
    EXPECT_THAT(unit.Ints, ElementsAre(-65, INT32_MAX));
    EXPECT_THAT(unit.Longs, ElementsAre(INT64_MIN));
    EXPECT_THAT(unit.Grid, ElementsAre(ElementsAre(64), IsEmpty()));
    EXPECT_THAT(unit.Floats, ElementsAre(1));
    ASSERT_THAT(unit.Names, ElementsAre(SharedString(), SharedString(""), SharedString("é")));
    EXPECT_EQ(&unit.Name.ToString(), &unit.Names[2].ToString());
    EXPECT_THAT(unit.Labels, ElementsAre(Pair(-1, "x")));
    EXPECT_EQ(std::tie(unit.First.Item, unit.First.Note), std::tuple(63, "x"));
    EXPECT_THAT(unit.Rest, ElementsAre(Field(&Reward::Item, 1)));
}

std::shared_ptr<Unit> ReadRow(Base::Bytes bytes) {
    CfgReader reader;
    const auto table = reader.DoStartRead<Unit>(std::make_shared<Base::MemoryStream>(std::move(bytes)));
    return reader.DoRead<Unit>(300);
}

std::vector<int> IdsOf(const Units::Rows& rows) {
    std::vector<int> ids;
    std::ranges::transform(rows, std::back_inserter(ids), &Unit::Id);
    return ids;
}

TEST(TableFile, ReaderAndCompilerBothAgreeWithBytesWrittenByHand) {
    ExpectFullRow(*ReadRow(HandWritten));
    EXPECT_EQ(Pack::BuildTable(Base::Json::Parse(UnitSource(FullRow))), HandWritten);
}

TEST(TableFile, EveryTruncationIsAnError) {
    for (auto end = HandWritten.begin(); end != HandWritten.end(); ++end) {
        EXPECT_THROW(ReadRow({HandWritten.begin(), end}), Base::Exception) << end - HandWritten.begin();
    }
}

TEST(TableFile, CountsOffsetsAndIndicesAreChecked) {
    const auto with = [](size_t position, uint8_t byte) {
        Base::Bytes bytes = HandWritten;
        bytes[position] = byte;
        return ReadRow(bytes);
    };
    EXPECT_EQ(with(2, 0x80)->Name, "é") << "the longest length is only a hint";
    EXPECT_EQ(with(33, 0x90)->Name, SharedString("")) << "an index beyond the table";
    for (const auto& [position, byte] :
         {std::pair<size_t, uint8_t>{1, 0x82}, {8, 0x81}, {8, 0xFE}, {11, 0x81}, {33, 0x81}, {34, 0x7E}, {66, 0x90}}) {
        EXPECT_THROW(with(position, byte), Base::Exception) << position;
    }
}

TEST(TableFile, TheCompilerNamesWhatIsWrong) {
    for (const auto& [rows, message] : {std::pair(R"({"Id": 1}, {"Id": 1})", "Two rows have the key 1"),
                                        std::pair(R"({"Id": 1, "Nmae": "x"})", "1: There is no field 'Nmae'"),
                                        std::pair(R"({"Id": 2, "First": {"Item": 3000000000}})", "2: First: Item: ")}) {
        EXPECT_THAT([&] { return Pack::BuildTable(Base::Json::Parse(UnitSource(rows))); },
                    ThrowsMessage<Base::InvalidDataException>(HasSubstr(message)));
    }
}

// A row class one field ahead of its table: the file was built from a source without Attack.
struct UnitCfg : CfgBase<UnitCfg> {
    int32_t Id = 0;
    SharedString Name;
    int32_t Attack = 0;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Name, Attack);
        return Id;
    }
};

// The rows 3, 1 and 2, with or without the column Attack.
std::string UnitCfgSource(bool withAttack) {
    const auto attack = [&](int value) { return withAttack ? fmt::format(R"(, "Attack": {})", value) : std::string(); };
    return fmt::format(R"({{"fields": {{"Id": "int", "Name": "string"{}}}, "rows": [{{"Id": 3, "Name": "Mage"{}}},
        {{"Id": 1, "Name": "Knight"{}}}, {{"Id": 2, "Name": "Archer"{}}}]}})",
                       withAttack ? R"(, "Attack": "int")" : "", attack(4), attack(9), attack(6));
}

TEST(TableFile, ARowThatReadsAFieldTheFileLacksIsRefusedAndNeverTakesTheNextRowsBytes) {
    const Base::Bytes full = Pack::BuildTable(Base::Json::Parse(UnitCfgSource(true)));
    const Base::Bytes shortOfAttack = Pack::BuildTable(Base::Json::Parse(UnitCfgSource(false)));
    // clang-format off
    const Base::Bytes outOfOrder{
        0x86, 0x84, 0x80,       // Version; no stored strings.
        0x84, 0x82, 0x84, 0x84, 0x80, // Two rows: 1 at offset 2, 2 at offset 0.
        0x84, 0x82, 0x82, 0x82};      // Row 2 (Id, Name), then row 1.
    // clang-format on
    const auto read = [](const Base::Bytes& bytes, int32_t id) {
        CfgReader reader;
        static_cast<void>(reader.DoStartRead<UnitCfg>(std::make_shared<Base::MemoryStream>(Base::Bytes(bytes))));
        return reader.DoRead<UnitCfg>(id);
    };
    for (const auto& [id, name, attack] :
         {std::tuple(1, "Knight", 9), std::tuple(2, "Archer", 6), std::tuple(3, "Mage", 4)}) {
        const auto row = read(full, id);
        EXPECT_EQ(std::tie(row->Name.ToString(), row->Attack), std::tuple(name, attack));
        for (const Base::Bytes* bytes : {&shortOfAttack, &outOfOrder}) {
            if (bytes == &outOfOrder && id == 3) {
                continue;
            }
            EXPECT_THAT([&] { return read(*bytes, id); },
                        ThrowsMessage<Base::InvalidDataException>(StartsWith(
                            fmt::format("Table Tables.UnitCfg, row of key {}: member 3 of its DoRead, an int, reads "
                                        "past the row's 2 bytes.",
                                        id))))
                << id;
        }
    }
}

class Table : public EngineTest {
protected:
    Table() {
        // The row class and the recycler live for the process: what an earlier test set on them, a fallback that
        // reaches into its stack among it, is put back as a first start has it.
        CfgRecycle::I().DeInit();
        Unit::SetDefaultCfgCallback(nullptr);
        Unit::SetAutoRelease(true);
        Unit::DoResetAssetName("Unit", true);
        Unit::Clear();
        const std::string bytes(Base::AsText(HandWritten));
        InitResources({{"Assets/Cfg/Unit.table", UnitSource(std::string(FullRow) + R"(, {"Id": 7}, {"Id": -4})")},
                       {"Assets/Cfg/Empty.table", UnitSource("")},
                       {"Assets/Cfg/Other.table", UnitSource(R"({"Id": 8})")},
                       {"Assets/Cfg/Old.bytes", "\x84"},
                       {"Assets/Cfg/NoIndex.bytes", bytes.substr(0, 10)},
                       {"Assets/Cfg/NoRow.bytes", bytes.substr(0, 20)}});
        TimerManager::Init();
        CfgRecycle::I().Init();
    }

    static void Pass(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            Step(1, 1);
            FrameUpdateRegistry::Update(1);
            FrameUpdateRegistry::LateUpdate(1);
        }
    }

    static int AssetReferences() {
        const auto* handle = ResourceMgr::AllAssets().Find(Unit::AssetPath);
        return handle ? (*handle)->references() : 0;
    }
};

TEST_F(Table, ReadsByKeyByPositionAndWhole) {
    ExpectFullRow(*Unit::I(300));
    EXPECT_EQ(Unit::I(300), Unit::Last());
    EXPECT_FALSE(Unit::GetHasCfg(8) || Unit::GetHasCfg(-5) || Unit::GetHasCfg(301));
    EXPECT_EQ(Unit::Count(), 3);
    EXPECT_THROW(static_cast<void>(Unit::GetAtIndex(3)), Base::ArgumentOutOfRangeException);
    EXPECT_EQ(Units::First()->Id, -4);
    EXPECT_EQ(Unit::Peek(7)->Id, 7);
    EXPECT_EQ(Unit::Peek(8), nullptr);
    EXPECT_EQ(AssetReferences(), 1);

    EXPECT_THAT(IdsOf(*Unit::RawList()), ElementsAre(300, -4, 7));
    EXPECT_EQ(AssetReferences(), 0);
    EXPECT_EQ(Unit::RawList(), Unit::RawList());
    EXPECT_EQ(Unit::GetAtIndex(1)->Id, 7);
    EXPECT_THAT(IdsOf(*Unit::FindAll([](const Unit& unit) { return !unit.Flag; })), ElementsAre(-4, 7));
    int index = 0;
    EXPECT_EQ(Unit::FindInValues([](const Unit& unit) { return unit.Id == 7; }, index), Unit::I(7));
    EXPECT_EQ(index, 2);
    int sum = 0;
    Unit::ForEach([&](const Unit& unit) { sum += unit.Id; });
    EXPECT_EQ(sum, 303);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Table, IsDroppedWhenIdleAndReopenedOnDemand) {
    const auto held = Unit::I(300);
    for (int round = 0; round < 4; ++round) {
        Pass(8);
        EXPECT_EQ(Unit::I(300), held);
    }
    Pass(22);
    EXPECT_EQ(AssetReferences(), 0);
    ResourceMgr::Collect();
    Step(2);
    ExpectFullRow(*held);

    const auto fresh = Unit::I(300);
    EXPECT_NE(fresh, held);
    ExpectFullRow(*fresh);
    Unit::SetAutoRelease(false);
    Pass(40);
    EXPECT_EQ(Unit::I(300), fresh);
    EXPECT_EQ(AssetReferences(), 1);

    // Let go of while in use, not after going idle.
    CfgRecycle::I().DeInit();
    const auto reopened = Unit::I(300);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, fresh);
    ExpectFullRow(*reopened);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Table, TheRecyclerKeepsOneTableOfAName) {
    auto first = std::make_shared<Units::Table>();
    CfgRecycle::I().AddCfg(first, {});
    CfgRecycle::I().AddCfg(std::make_shared<Units::Table>(), [] { FAIL() << "No pass follows DeInit."; });
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_THAT(Errors(), ElementsAre("Tables.Unit Not Remove"));
    CfgRecycle::I().DeInit();
    Pass(25);
}

TEST_F(Table, AReleaserThatReopensItsTableDuringAPassIsReplacedForTheNextPass) {
    // A releaser is kept for every later pass, past the end of this test, so it shares what it notes.
    const auto calls = std::make_shared<std::vector<std::string>>();
    auto reopen = [calls, tag = std::string("first")] {
        calls->push_back(tag);
        CfgRecycle::I().AddCfg(std::make_shared<Units::Table>(), [calls] { calls->push_back("second"); });
        // Still this releaser's own state, though it has just been replaced.
        calls->push_back(tag + " done");
    };
    CfgRecycle::I().AddCfg(std::make_shared<Units::Table>(), reopen);
    const auto passUntil = [&](size_t count) {
        for (int second = 0; second < 30 && calls->size() < count; ++second) {
            Pass(1);
        }
    };
    passUntil(1);
    EXPECT_THAT(*calls, ElementsAre("first", "first done"));
    passUntil(3);
    EXPECT_THAT(*calls, ElementsAre("first", "first done", "second"));
    EXPECT_THAT(Errors(), ElementsAre("Tables.Unit Not Remove"));
}

TEST(TableRows, ARowReplacedUnderItsKeyIsTheOneLookedUp) {
    Units::Table table;
    const auto first = std::make_shared<Unit>();
    const auto second = std::make_shared<Unit>();
    table.Set(5, first);
    table.Set(-3, first);
    EXPECT_EQ(*table.Lookup(5), first);
    table.Set(5, second);
    EXPECT_EQ(*table.Lookup(5), second);
    EXPECT_EQ(*table.Lookup(-3), first);
    EXPECT_EQ(table.Lookup(6), nullptr);
}

TEST_F(Table, SearchesOtherFilesBeforeTheDefaultAndThenReturnsToItsOwn) {
    const auto fallback = std::make_shared<Unit>();
    Unit::SetDefaultCfgCallback([&](Units::Table*, int32_t) { return fallback; });
    EXPECT_EQ(Unit::GetCfgInAllAsset(8, {"Empty", "Other"})->Id, 8);
    EXPECT_EQ(Unit::GetCfgInAllAsset(9, {"Empty", "Other"}), fallback);
    EXPECT_THAT(*Unit::GetDictInAsset("Other"), ElementsAre(Key(8)));
    EXPECT_THROW(static_cast<void>(Unit::GetDictInAsset("NoRow")), Base::Exception);
    EXPECT_EQ(Unit::I(7)->Id, 7);
    EXPECT_EQ(Unit::I(8), fallback);

    // The other file's table, still held and looked up in, is not the one read once the class points back.
    Unit::DoResetAssetName("Other", true);
    const auto other = Unit::RawDict();
    EXPECT_EQ(Unit::I(8)->Id, 8);
    Unit::DoResetAssetName("Unit", true);
    EXPECT_EQ(Unit::I(7)->Id, 7);
    EXPECT_EQ(Unit::I(8), fallback);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Table, OneThatCannotBeOpenedIsLoggedAndHasNoRows) {
    for (const auto& [name, message] :
         {std::pair("Missing", "CfgReader start read Unit on null stream"),
          std::pair("Old", "CfgReader Version 2 != 3"), std::pair("NoIndex", "Failed to load Unit: ")}) {
        Unit::DoResetAssetName(name, true);
        EXPECT_EQ(Unit::I(300), nullptr);
        EXPECT_EQ(Unit::Count(), 0);
        EXPECT_FALSE(Unit::Last() || Unit::Is() || Unit::RawList());
        EXPECT_TRUE(Logged(Engine::LogType::Error, message)) << message;
    }
}

} // namespace Tables
