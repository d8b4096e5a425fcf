/*
 * Checks the binary format of configuration tables from three sides: the reader, the compiler that
 * builds files from JSON, and the row classes that look rows up by key. A file holds a version,
 * the strings, an index of keys and offsets, and then the rows, whose fields carry no names and
 * are read in the order of the class's DoRead. The plain tests feed bytes straight to a CfgReader,
 * while the Table fixture goes through the static calls of the row classes, with resources, timers
 * and the recycler running. Those classes and the recycler keep state for the process, so the
 * fixture resets them before each of its tests.
 */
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

// A part nested in a row: it has no key of its own, and its fields lie among the row's bytes at
// the point where the row reads it.
struct Reward : CfgCmBase {
    int32_t Item = 0;
    std::string Note;
    void DoRead(CfgReader& reader) override { reader.Read(Item, Note); }
};

// Brings numbers of both widths, raw floats, shared strings, nested lists, a map and nested parts
// together in a single row.
struct Unit : CfgBase<Unit> {
    static constexpr std::string_view AssetPath = "Assets/Cfg/Unit.bytes";
    int32_t Id = 0;
    int64_t Big = 0;
    bool Flag = false;
    float Speed = 0;
    double Rate = 0;
    // A SharedString tells an absent string from an empty one, which the std::string of
    // Reward::Note cannot.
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
    // The order of this call must match "fields" in UnitSource, as the file does not say which
    // field comes next. The key is returned so that the reader can compare it with the one asked
    // for.
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Big, Flag, Speed, Rate, Name, Ints, Longs, Grid, Floats, Names, Labels, First, Rest);
        return Id;
    }
};
using Units = CfgBase<Unit>;

// The rows are JSON objects separated by commas, without the brackets; an empty text gives a table
// with no rows. A row may leave fields out, which are then zero, absent or empty.
std::string UnitSource(std::string_view rows) {
    return R"({"fields": {"Id": "int", "Big": "long", "Flag": "bool", "Speed": "float", "Rate": "double",
        "Name": "string", "Ints": ["int"], "Longs": ["long"], "Grid": [["int"]], "Floats": ["float"],
        "Names": ["string"], "Labels": {"$map": ["int", "string"]}, "First": {"Item": "int", "Note": "string"},
        "Rest": [{"Item": "int", "Note": "string"}]}, "rows": [)" +
           std::string(rows) + "]}";
}

// Several values sit on the edges of the encoding. A whole number is zigzagged and cut into groups
// of seven bits, lowest first, with the high bit set on the last byte: 63 becomes 126 and fits in
// one byte, 64 becomes 128 and needs two. The smallest long takes ten.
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
    // An ASSERT, because the next line indexes the third name. Equal addresses there show that
    // both fields hold the one string of the table and not two copies.
    ASSERT_THAT(unit.Names, ElementsAre(SharedString(), SharedString(""), SharedString("é")));
    EXPECT_EQ(&unit.Name.ToString(), &unit.Names[2].ToString());
    EXPECT_THAT(unit.Labels, ElementsAre(Pair(-1, "x")));
    EXPECT_EQ(std::tie(unit.First.Item, unit.First.Note), std::tuple(63, "x"));
    EXPECT_THAT(unit.Rest, ElementsAre(Field(&Reward::Item, 1)));
}

// The row is returned after the reader is gone, so it has to own what it read. Whatever opening or
// reading throws reaches the caller.
std::shared_ptr<Unit> ReadRow(Base::Bytes bytes) {
    CfgReader reader;
    const auto table = reader.DoStartRead<Unit>(std::make_shared<Base::MemoryStream>(std::move(bytes)));
    return reader.DoRead<Unit>(300);
}

// Keeps the order of the list, which the callers compare as well as the keys.
std::vector<int> IdsOf(const Units::Rows& rows) {
    std::vector<int> ids;
    std::ranges::transform(rows, std::back_inserter(ids), &Unit::Id);
    return ids;
}

// Both sides are held against the same bytes: if reader and compiler shared a mistake, reading
// compiled files back would not show it.
TEST(TableFile, ReaderAndCompilerBothAgreeWithBytesWrittenByHand) {
    ExpectFullRow(*ReadRow(HandWritten));
    EXPECT_EQ(Pack::BuildTable(Base::Json::Parse(UnitSource(FullRow))), HandWritten);
}

TEST(TableFile, EveryTruncationIsAnError) {
    // Runs from the empty file to one byte short of the whole. A cut may surface in opening the
    // table or in reading the row, and either counts.
    for (auto end = HandWritten.begin(); end != HandWritten.end(); ++end) {
        EXPECT_THROW(ReadRow({HandWritten.begin(), end}), Base::Exception) << end - HandWritten.begin();
    }
}

// Damage that no check can see, as a flipped bit in a float, may change a value; any other is refused, and no row is
// ever answered for another key.
TEST(TableFile, ADamagedFileIsRefusedOrReadRowByRowNeverAsAnotherRow) {
    // A refusal is a good result, so exceptions are swallowed; what must not happen is an answer
    // without a row or with another key. The inner try lets the rows after a refused one still be
    // read, and the test of the table covers an opening that yields none without throwing.
    const auto expectSound = [](const Base::Bytes& bytes, const std::string& damage) {
        CfgReader reader;
        try {
            const auto table = reader.DoStartRead<Unit>(std::make_shared<Base::MemoryStream>(Base::Bytes(bytes)));
            for (int64_t position = 0; table && position < reader.Count(); ++position) {
                const int32_t id = reader.GetIdAtRowIndex(static_cast<int>(position));
                try {
                    const auto row = reader.DoRead<Unit>(id);
                    ASSERT_NE(row, nullptr) << damage;
                    EXPECT_EQ(row->Id, id) << damage;
                } catch (const Base::Exception&) {
                }
            }
        } catch (const Base::Exception&) {
        }
    };
    // Three rows, so that a damaged key or offset has another row to land on.
    const Base::Bytes file = Pack::BuildTable(Base::Json::Parse(
        UnitSource(std::string(FullRow) + R"(, {"Id": 301, "Name": "x"}, {"Id": 302, "Ints": [5]})")));
    expectSound(Base::Bytes(file.size()), "zeroed");
    expectSound(Base::Bytes(file.begin(), file.begin() + std::ssize(file) / 2), "halved");
    for (size_t position = 0; position < file.size(); ++position) {
        // In a number, 0x80 turns the stop bit, 0x01 the sign, 0x02 moves the size by one and 0x40
        // changes the highest bit that the byte carries.
        for (const uint8_t flip : {0xFF, 0x01, 0x02, 0x40, 0x80}) {
            Base::Bytes damaged = file;
            damaged[position] ^= flip;
            expectSound(damaged, fmt::format("byte {} ^ {:#x}", position, flip));
        }
    }
}

TEST(TableFile, CountsOffsetsAndIndicesAreChecked) {
    // Positions count from the start of HandWritten: 1 is the number of strings, 2 the longest
    // length, 8 the number of rows, 11 the offset of the row, 33 the index of Name, 34 the count
    // of Ints and 66 the last index in Names.
    const auto with = [](size_t position, uint8_t byte) {
        Base::Bytes bytes = HandWritten;
        bytes[position] = byte;
        return ReadRow(bytes);
    };
    EXPECT_EQ(with(2, 0x80)->Name, "é") << "the longest length is only a hint";
    // 0x90 is 8, and the table has four strings. The single field reads as empty, while the same
    // index inside the list Names is refused below.
    EXPECT_EQ(with(33, 0x90)->Name, SharedString("")) << "an index beyond the table";
    // At 1, 0x82 leaves one string, fewer than the two that are never stored. 0x81 is -1 and 0xFE
    // is 63 rows. 0x7E has no stop bit, so the count of Ints runs on through the next two bytes
    // and becomes 8319.
    for (const auto& [position, byte] :
         {std::pair<size_t, uint8_t>{1, 0x82}, {8, 0x81}, {8, 0xFE}, {11, 0x81}, {33, 0x81}, {34, 0x7E}, {66, 0x90}}) {
        EXPECT_THROW(with(position, byte), Base::Exception) << position;
    }
}

TEST(TableFile, TheCompilerNamesWhatIsWrong) {
    // Apart from the repeated key, a message starts with the key of the row and then names the
    // fields down to the value. 3000000000 is above the largest int, 2147483647.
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
        // Attack comes last, so a file without it makes the reader ask for bytes beyond the end of
        // the row.
        reader.Read(Id, Name, Attack);
        return Id;
    }
};

// The rows 3, 1 and 2, with or without the column Attack.
std::string UnitCfgSource(bool withAttack) {
    // Gives the field with its leading comma, or nothing, so that the column and its values come
    // and go together.
    const auto attack = [&](int value) { return withAttack ? fmt::format(R"(, "Attack": {})", value) : std::string(); };
    return fmt::format(R"({{"fields": {{"Id": "int", "Name": "string"{}}}, "rows": [{{"Id": 3, "Name": "Mage"{}}},
        {{"Id": 1, "Name": "Knight"{}}}, {{"Id": 2, "Name": "Archer"{}}}]}})",
                       withAttack ? R"(, "Attack": "int")" : "", attack(4), attack(9), attack(6));
}

TEST(TableFile, ARowThatReadsAFieldTheFileLacksIsRefusedAndNeverTakesTheNextRowsBytes) {
    // The compiler lays the rows out by key: the source lists 3 first, yet its row lies last in
    // the file, and the choice of the expected message below relies on that.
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
        // Without a bound at the end of the row, key 1 of the short file would take the next row's
        // key byte, 0x84, for its attack and answer 2.
        for (const Base::Bytes* bytes : {&shortOfAttack, &outOfOrder}) {
            if (bytes == &outOfOrder && id == 3) {
                continue;
            }
            // Only a row that another follows is known to be whole; the last one may have been cut off.
            const bool last = id == (bytes == &outOfOrder ? 1 : 3);
            const std::string found = last ? "begins where the file ends, after the row's 2 bytes: the file is cut off"
                                           : "reads past the row's 2 bytes. The row class reads a field that the file "
                                             "lacks";
            EXPECT_THAT([&] { return read(*bytes, id); },
                        ThrowsMessage<Base::InvalidDataException>(StartsWith(fmt::format(
                            "Table Tables.UnitCfg, row of key {}: member 3 of its DoRead, an int, {}", id, found))))
                << id;
        }
    }
}

// Hand-built files of UnitCfg rows, each three one-byte numbers: the key, an absent name, and the attack.
Base::Bytes UnitCfgFile(int count, const std::vector<std::pair<int, int>>& index, const std::vector<int>& rows) {
    // Numbers from -64 to 63 take one byte.
    const auto small = [](int number) {
        // Zigzag with the stop bit set: 3 becomes 6 and then 0x86, -1 becomes 1 and then 0x81.
        return static_cast<uint8_t>((number < 0 ? -2 * number - 1 : 2 * number) | 0x80);
    };
    // The header is version 3, two strings, which are the absent and the empty one and take no
    // bytes, a longest length of 0, and the count as given, whether or not it matches the index.
    Base::Bytes bytes{0x86, 0x84, 0x80, small(count)};
    // Offsets count from the first byte after the index, so rows of three bytes begin at 0, 3 and
    // 6. With three rows the index takes bytes 4 to 9 and the rows 10 to 18, positions the tests
    // use to change single bytes.
    for (const auto& [id, offset] : index) {
        bytes.push_back(small(id));
        bytes.push_back(small(offset));
    }
    for (const int id : rows) {
        // The attack is the key plus 10, so an answer shows which row's bytes it came from. Keys
        // must not exceed 53, or the attack no longer fits in one byte.
        bytes.insert(bytes.end(), {small(id), 0x80, small(id + 10)});
    }
    return bytes;
}

// Opens the file with a reader of its own, so that no call depends on what an earlier one has
// read.
template <class Row>
std::shared_ptr<Row> ReadFrom(const Base::Bytes& bytes, int32_t id) {
    CfgReader reader;
    static_cast<void>(reader.DoStartRead<Row>(std::make_shared<Base::MemoryStream>(Base::Bytes(bytes))));
    return reader.DoRead<Row>(id);
}

TEST(TableFile, AnIndexThatDoesNotDescribeItsRowsIsRefusedWhenTheTableOpens) {
    const std::vector<std::pair<int, int>> index{{1, 0}, {2, 3}, {3, 6}};
    EXPECT_EQ(ReadFrom<UnitCfg>(UnitCfgFile(3, index, {1, 2, 3}), 3)->Attack, 13);
    EXPECT_EQ(ReadFrom<UnitCfg>(UnitCfgFile(3, {{1, 6}, {2, 0}, {3, 3}}, {2, 3, 1}), 1)->Attack, 11)
        << "rows need not lie in the order of their keys";
    // Forty rows would need at least 80 bytes of index, and 15 are left after the count. In the
    // file said to hold two rows it is the answer of DoRead that gives the mismatch away: the
    // leftover pair of 3 and 6 is read as the key 3 and a string index.
    for (const auto& [bytes, problem] : std::initializer_list<std::pair<Base::Bytes, std::string>>{
             {UnitCfgFile(3, {{2, 0}, {1, 3}, {3, 6}}, {2, 1, 3}),
              ": its index lists the key 1 at position 1, after the key 2: keys must ascend."},
             // One more row than the index lists: the last pair is read from the first row's bytes.
             {UnitCfgFile(4, index, {1, 2, 3}), ": its index lists the key 1 at position 3, after the key 3"},
             // One fewer: the last pair is read as the first row's bytes.
             {UnitCfgFile(2, index, {1, 2, 3}),
              ", row of key 1: its DoRead answers the key 3, so the index does not match"},
             {UnitCfgFile(-1, {}, {}), ": its index holds a negative count of rows, -1."},
             {UnitCfgFile(40, index, {1, 2, 3}), ": the file ends inside its index of 40 rows."}}) {
        EXPECT_THAT([&] { return ReadFrom<UnitCfg>(bytes, 1); },
                    ThrowsMessage<Base::InvalidDataException>(StartsWith("Table Tables.UnitCfg" + problem)))
            << problem;
    }
}

// A row class one field behind its table, and one of a table that holds a field between the two that it reads.
struct Level : CfgBase<Level> {
    int32_t Id = 0;
    int32_t Attack = 0;
    std::vector<int32_t> Costs;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        // Over a file from UnitCfgFile, Attack takes the byte of the absent name, which is 0, and
        // the third byte becomes the count of Costs.
        reader.Read(Id, Attack, Costs);
        return Id;
    }
};
struct Runner : CfgBase<Runner> {
    int32_t Id = 0;
    float Speed = 0;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Speed);
        return Id;
    }
};

TEST(TableFile, ARowMustAnswerItsOwnKeyAndReadNoMoreThanItsOwnBytes) {
    // The index puts key 2 at offset 3, where the row holds the key 5. Key 3 is still answered,
    // since the comparison concerns the row being read.
    Base::Bytes wrongKey = UnitCfgFile(3, {{1, 0}, {2, 3}, {3, 6}}, {1, 5, 3});
    EXPECT_EQ(ReadFrom<UnitCfg>(wrongKey, 3)->Attack, 13);
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(wrongKey, 2); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.UnitCfg, row of key 2: its DoRead answers the key 5, so the index")));

    // Damaged bytes and a cut-off file say what was found, and blame no row class.
    Base::Bytes damaged = UnitCfgFile(3, {{1, 0}, {2, 3}, {3, 6}}, {1, 2, 3});
    // Copied before the bytes below are changed, so that each of the two files differs from the
    // intact one in a single place.
    Base::Bytes cutOff = damaged;
    // Unbounded, the number would run on into the 0x84 that begins row 2 and come out as 267; the
    // end of the row stops it.
    damaged[12] = 0x16; // The attack of row 1 loses its stop bit.
    cutOff[18] = 0x1A;  // The file ends inside the attack of row 3.
    for (const auto& [bytes, id, found] :
         {std::tuple(&damaged, 1,
                     "begins at byte 3 of the row's 3 bytes and runs past their end: the bytes there "
                     "hold no int."),
          std::tuple(&cutOff, 3,
                     "begins at byte 3 of the row's 3 bytes and runs past their end, which is the end of "
                     "the file: the bytes there hold no int.")}) {
        // The hint about the row class belongs to rows with too few fields. Here the bytes
        // themselves hold no number, so the message must not point at the class.
        EXPECT_THAT([&] { return ReadFrom<UnitCfg>(*bytes, id); },
                    ThrowsMessage<Base::InvalidDataException>(AllOf(
                        StartsWith(fmt::format(
                            "Table Tables.UnitCfg, row of key {}: member 3 of its DoRead, an int, {}", id, found)),
                        Not(HasSubstr("row class")))))
            << id;
    }
}

// Files of the format's own rules that no packer of ours writes: a row class that reads its key after another field,
// padding between rows and after the last, and rows whose class reads fewer fields than the file holds.
struct Named : CfgBase<Named> {
    SharedString Name;
    int32_t Id = 0;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        // The key is the second field, so the first byte of a row says nothing about its key; only
        // the answer of DoRead does.
        reader.Read(Name, Id);
        return Id;
    }
};

// Built on EngineTest because its tests clear the log and read messages back from it.
class TableFormat : public EngineTest {};

TEST_F(TableFormat, RowsThatDoNotBeginWithTheirKeyOrLeaveBytesUnreadAreRead) {
    // The row of key 7 begins with its name, the string 2.
    const Base::Bytes nameFirst{0x86, 0x86, 0x82, 0x82, 'x', 0x82, 0x8E, 0x80, 0x84, 0x8E};
    // The header counts three strings, of which only "x" is stored, so index 2 is the first one
    // with bytes in the file.
    const auto named = ReadFrom<Named>(nameFirst, 7);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::tie(named->Id, named->Name.ToString()), std::tuple(7, "x"));

    // Three spare bytes after row 1, and two after row 2, the last.
    Base::Bytes padded = UnitCfgFile(2, {{1, 0}, {2, 6}}, {1});
    // Row 1 thus has six bytes and row 2 five, and DoRead takes three of each. The last two count
    // as row 2's, as no other row begins after them.
    padded.insert(padded.end(), {0x80, 0x80, 0x80, 0x84, 0x80, 0x98, 0x80, 0x80});
    for (const auto& [id, attack] : {std::pair(1, 11), std::pair(2, 12)}) {
        EXPECT_EQ(ReadFrom<UnitCfg>(padded, id)->Attack, attack) << id;
    }
    // One line for each opening of the table, naming the table, the row and the side that holds more.
    CfgReader reader;
    ASSERT_NE(reader.DoStartRead<UnitCfg>(std::make_shared<Base::MemoryStream>(Base::Bytes(padded))), nullptr);
    // Drops what was logged so far, so that only the two reads below are counted. Key 2 is read
    // first and is the one named; key 1 has spare bytes too, but adds no second line.
    ClearLog();
    EXPECT_EQ(reader.DoRead<UnitCfg>(2)->Attack, 12);
    EXPECT_EQ(reader.DoRead<UnitCfg>(1)->Attack, 11);
    EXPECT_THAT(Messages(Engine::LogType::Warning),
                ElementsAre(StartsWith("Table Tables.UnitCfg, row of key 2: its DoRead reads 3 of the row's 5 bytes, "
                                       "so the file holds 2 byte(s) more than the row class reads.")));
    EXPECT_THAT(Errors(), IsEmpty());

    // A row class one field behind its table reads the fields it has.
    const Base::Bytes withExtra = Pack::BuildTable(Base::Json::Parse(
        R"({"fields": {"Id": "int", "Speed": "float", "Extra": "int"}, "rows": [{"Id": 1, "Speed": 2.5, "Extra": 5}]})"));
    // Extra lies after Speed and stays unread, which does not keep the row from being answered.
    EXPECT_EQ(ReadFrom<Runner>(withExtra, 1)->Speed, 2.5f);
}

// Files the format allows that were refused whole as they opened: bytes before the first row, bytes after an index of
// no rows, and a key the index lists twice. Each is read, with one warning naming the table.
TEST_F(TableFormat, BytesBeforeTheRowsOrWithoutRowsAndARepeatedKeyAreReadWithAWarning) {
    // The header and the index take ten bytes, so the byte inserted at 10 stands before the first
    // row, and the offsets are one higher to match.
    Base::Bytes leading = UnitCfgFile(3, {{1, 1}, {2, 4}, {3, 7}}, {1, 2, 3});
    leading.insert(leading.begin() + 10, 0x80);
    Base::Bytes repeated = UnitCfgFile(3, {{1, 0}, {1, 3}, {3, 6}}, {1, 1, 3});
    repeated[15] = 0xA8; // The second row of key 1 has the attack 20.
    const struct {
        Base::Bytes bytes;
        // The count is what the index lists and keys how many different ones there are: 3 and 2
        // when key 1 is listed twice.
        int count;
        size_t keys;
        std::string warning;
    } cases[] = {
        {leading, 3, 3, "its first row, of key 1, begins at offset 1: the 1 byte(s) before it belong to no row."},
        {UnitCfgFile(0, {}, {1}), 0, 0, "its index lists no rows, but 3 byte(s) follow it, which no row reads."},
        {repeated, 3, 2,
         "its index lists the key 1 more than once, first at positions 0 and 1; the first row of a key is the one "
         "read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        ClearLog();
        CfgReader reader;
        const auto table = reader.DoStartRead<UnitCfg>(std::make_shared<Base::MemoryStream>(Base::Bytes(c.bytes)));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(reader.Count(), c.count);
        EXPECT_THAT(Messages(Engine::LogType::Warning), ElementsAre("Table Tables.UnitCfg: " + c.warning));
        EXPECT_THAT(Errors(), IsEmpty());
        // A table without rows answers null for a key and does not throw.
        if (c.count == 0) {
            EXPECT_EQ(reader.DoRead<UnitCfg>(1), nullptr);
            continue;
        }
        EXPECT_EQ(reader.DoRead<UnitCfg>(1)->Attack, 11);
        EXPECT_EQ(reader.DoRead<UnitCfg>(3)->Attack, 13);
        // The whole read comes after single lookups. An attack of 20 for key 1 would show that the
        // second of its rows had been taken.
        reader.DoReadAll(*table);
        EXPECT_EQ(table->size(), c.keys);
        EXPECT_EQ((*table->Lookup(1))->Attack, 11) << "a whole read takes the same row of a key as a lookup";
    }
}

// A damaged offset refused the whole table as it opened, and with it every row a first state needs.
TEST(TableFile, ARowWhoseOffsetIsDamagedIsRefusedAloneWhenRead) {
    using Index = std::vector<std::pair<int, int>>;
    // Here refused maps a key to the rest of the message expected for it; the keys it leaves out
    // must read as usual.
    struct Case {
        Index index;
        std::vector<int> rows;
        std::map<int, std::string> refused;
    };
    // The position is the key less one because the cases list the keys 1, 2, 3 and so on in order,
    // and the 9 bytes are three rows of three.
    const auto outside = [](int id, int offset) {
        return fmt::format("at position {}: its offset {} lies outside the rows' 9 bytes.", id - 1, offset);
    };
    const auto shared = [](int id, int other) {
        return fmt::format("at position {}: the row of key {} begins at its offset 3 too, which leaves one of them no "
                           "bytes, and which one owns the bytes there is unknown.",
                           id - 1, other);
    };
    // Offset 9 is the first one outside, as the rows take bytes 0 to 8. In the last case the keys
    // that share an offset, 1 and 3, are not neighbours in the index, so comparing each offset
    // with the one listed before it would not find them.
    const Case cases[] = {
        {{{1, 0}, {2, 3}, {3, 9}}, {1, 2, 3}, {{3, outside(3, 9)}}},
        {{{1, 0}, {2, -3}, {3, 6}}, {1, 2, 3}, {{2, outside(2, -3)}}},
        {{{1, 50}, {2, 0}, {3, 3}}, {2, 3, 1}, {{1, outside(1, 50)}}},
        // Two keys at one offset: neither is known to own the bytes there, and the rows around them still read.
        {{{1, 0}, {2, 3}, {3, 3}, {4, 6}}, {1, 2, 4}, {{2, shared(2, 3)}, {3, shared(3, 2)}}},
        {{{1, 3}, {2, 0}, {3, 3}, {4, 6}}, {2, 1, 4}, {{1, shared(1, 3)}, {3, shared(3, 1)}}},
    };
    for (const Case& c : cases) {
        const Base::Bytes bytes = UnitCfgFile(int(c.index.size()), c.index, c.rows);
        CfgReader reader;
        ASSERT_NE(reader.DoStartRead<UnitCfg>(std::make_shared<Base::MemoryStream>(Base::Bytes(bytes))), nullptr);
        // One reader serves all keys of a case, so a refusal has to leave it fit for the next
        // read.
        for (const auto& [id, offset] : c.index) {
            if (const auto refused = c.refused.find(id); refused != c.refused.end()) {
                EXPECT_THAT([&] { return reader.DoRead<UnitCfg>(id); },
                            ThrowsMessage<Base::InvalidDataException>(
                                StartsWith(fmt::format("Table Tables.UnitCfg, row of key {} {}", id, refused->second))))
                    << id;
                continue;
            }
            const auto row = reader.DoRead<UnitCfg>(id);
            ASSERT_NE(row, nullptr) << id << " at " << offset;
            EXPECT_EQ(row->Attack, id + 10) << id;
        }
    }
}

// 2^32 + 3 read as 3; and, as the format has it, a string of negative length is absent and takes no bytes.
TEST(TableFile, ACountOrLengthBeyond32BitsIsTheTablesErrorNamingTableAndRow) {
    // 2^32 + 3, zigzagged: 2^33 + 6, in five groups of seven bits.
    const std::initializer_list<uint8_t> huge{0x06, 0x00, 0x00, 0x00, 0xA0};
    // Swaps a single byte for the longer number. The bytes come by value, so the same file can
    // serve several cases.
    const auto replaced = [](Base::Bytes bytes, size_t at, std::initializer_list<uint8_t> with) {
        bytes.erase(bytes.begin() + ptrdiff_t(at));
        bytes.insert(bytes.begin() + ptrdiff_t(at), with);
        return bytes;
    };
    // Level 1: its costs' count.
    const Base::Bytes costs = replaced(UnitCfgFile(1, {{1, 0}}, {1}), 8, huge);
    // In a file of one row, byte 8 is the third field of the row, byte 3 the count of rows and
    // byte 1 the count of strings.
    EXPECT_THAT([&] { return ReadFrom<Level>(costs, 1); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.Level, row of key 1: member 3 of its DoRead, a list, holds a count that "
                               "does not fit in 32 bits.")));
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(replaced(UnitCfgFile(1, {{1, 0}}, {1}), 3, huge), 1); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.UnitCfg: its count of rows does not fit in 32 bits.")));
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(replaced(UnitCfgFile(1, {{1, 0}}, {1}), 1, huge), 1); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.UnitCfg: its count of strings does not fit in 32 bits.")));
    // 2^32 + 6 read as 6: a key refuses the index, an offset its own row.
    const std::initializer_list<uint8_t> six{0x0C, 0x00, 0x00, 0x00, 0xA0};
    // With three rows, byte 8 is the key at position 2 and byte 7 the offset at position 1.
    const Base::Bytes rows = UnitCfgFile(3, {{1, 0}, {2, 3}, {3, 6}}, {1, 2, 3});
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(replaced(rows, 8, six), 1); },
                ThrowsMessage<Base::InvalidDataException>(StartsWith(
                    "Table Tables.UnitCfg: the key of the row at position 2 of its index does not fit in 32 bits.")));
    // Cut to 32 bits this offset would be 6, where row 3 begins, and key 2 would be sent to the
    // bytes of that row.
    const Base::Bytes wideOffset = replaced(rows, 7, six);
    EXPECT_EQ(ReadFrom<UnitCfg>(wideOffset, 3)->Attack, 13);
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(wideOffset, 2); },
                ThrowsMessage<Base::InvalidDataException>(StartsWith(
                    "Table Tables.UnitCfg, row of key 2 at position 1: its offset does not fit in 32 bits.")));
    // Strings 2 and 3: the first of length -5, absent, then "x".
    const Base::Bytes absent{0x86, 0x88, 0x82, 0x89, 0x82, 'x', 0x82, 0x8E, 0x80, 0x84, 0x8E};
    EXPECT_TRUE(ReadFrom<Named>(absent, 7)->Name.IsNull());
    Base::Bytes second = absent;
    // The row now names the string after the absent one, and "x" comes out only if the negative
    // length took no bytes.
    second[9] = 0x86;
    EXPECT_EQ(ReadFrom<Named>(second, 7)->Name, "x");
    // 2^32 + 3 would name the string 3.
    EXPECT_THAT([&] { return ReadFrom<Named>(replaced(absent, 9, huge), 7); },
                ThrowsMessage<Base::InvalidDataException>(
                    AllOf(StartsWith("Table Tables.Named, row of key 7: member 1 of its DoRead"),
                          HasSubstr("holds a string index that does not fit in 32 bits."))));
    EXPECT_THAT([&] { return ReadFrom<Named>(replaced(absent, 3, huge), 7); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.Named: the length of its string 2 does not fit in 32 bits.")));
}

struct Prices : CfgBase<Prices> {
    int32_t Id = 0;
    // Stored as a count and then key and value in turn.
    Base::OrderedMap<int32_t, int32_t> Costs;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Costs);
        return Id;
    }
};

TEST(TableFile, RowsThatOverlapOrHoldBadCountsAndIndicesAreRefusedNamingTheirKey) {
    // Row 2 is said to begin inside row 1, on its attack.
    const Base::Bytes overlapping = UnitCfgFile(3, {{1, 0}, {2, 2}, {3, 6}}, {1, 2, 3});
    // Row 1 holds 1, 0 and 11, so a read at offset 2 meets the 11 as its key. Row 1 in turn ends
    // where row 2 begins, which leaves it two bytes for three fields.
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(overlapping, 2); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.UnitCfg, row of key 2: its DoRead answers the key 11")));
    EXPECT_THROW(static_cast<void>(ReadFrom<UnitCfg>(overlapping, 1)), Base::InvalidDataException);
    EXPECT_EQ(ReadFrom<UnitCfg>(overlapping, 3)->Attack, 13);

    Base::Bytes badName = UnitCfgFile(1, {{1, 0}}, {1});
    badName[7] = 0x81; // The name's string index is -1.
    // A negative index is not taken for an absent string, which has the index 0.
    EXPECT_THAT([&] { return ReadFrom<UnitCfg>(badName, 1); },
                ThrowsMessage<Base::IndexOutOfRangeException>(
                    StartsWith("Table Tables.UnitCfg, row of key 1: member 2 of its DoRead, a string, holds the "
                               "string index -1, outside the table's 2 strings.")));
    Base::Bytes negativeCount = UnitCfgFile(1, {{1, 0}}, {1});
    negativeCount[8] = 0x83; // The costs' count is -2.
    EXPECT_THAT([&] { return ReadFrom<Level>(negativeCount, 1); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.Level, row of key 1: member 3 of its DoRead, a list, holds a negative "
                               "count, -2.")));
    // Key 1 costs 2, and then 3.
    const Base::Bytes twice{0x86, 0x84, 0x80, 0x82, 0x82, 0x80, 0x82, 0x84, 0x82, 0x84, 0x82, 0x86};
    // The row holds a count of two pairs, then 1 and 2, then 1 and 3. The second pair is refused
    // and does not overwrite the first.
    EXPECT_THAT([&] { return ReadFrom<Prices>(twice, 1); },
                ThrowsMessage<Base::ArgumentException>(StartsWith(
                    "Table Tables.Prices, row of key 1: member 2 of its DoRead, a map, holds one key twice.")));
}

// A row that names another as its template takes the attack of that one when it has none of its own; one whose
// template is -1 looks at all rows while it reads.
struct Soldier : CfgBase<Soldier> {
    static constexpr std::string_view AssetPath = "Assets/Cfg/Soldier.bytes";
    int32_t Id = 0;
    int32_t Template = 0;
    int32_t Attack = 0;
    int32_t GetId() const override { return Id; }
    int32_t DoRead(CfgReader& reader) override {
        reader.Read(Id, Template, Attack);
        if (const auto base = Attack == 0 && Template > 0 ? I(Template) : nullptr) {
            Attack = base->Attack;
        } else if (Template < 0) {
            // DoLoad reads the whole table, this row included, which is how row 0 comes to ask for
            // itself.
            Attack = static_cast<int32_t>(DoLoad()->size());
        }
        return Id;
    }
};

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
        Soldier::Clear();
        const std::string bytes(Base::AsText(HandWritten));
        // Entries ending in .table hold JSON source and those ending in .bytes the finished file;
        // the row classes ask for .bytes in both cases. NoIndex stops after ten bytes, in the
        // middle of the key in its index, and NoRow after twenty, with the index whole and the row
        // cut short.
        InitResources(
            {{"Assets/Cfg/Unit.table", UnitSource(std::string(FullRow) + R"(, {"Id": 7}, {"Id": -4})")},
             {"Assets/Cfg/Soldier.table", R"({"fields": {"Id": "int", "Template": "int", "Attack": "int"},
                            "rows": [{"Id": 0, "Template": -1}, {"Id": 1, "Template": 2}, {"Id": 2, "Template": 1}, {"Id": 3, "Template": 4},
                                     {"Id": 4, "Template": 5}, {"Id": 5, "Attack": 7}, {"Id": 6, "Template": 6}]})"},
             {"Assets/Cfg/Descending.bytes", std::string(Base::AsText(UnitCfgFile(2, {{2, 0}, {1, 3}}, {2, 1})))},
             {"Assets/Cfg/Empty.table", UnitSource("")},
             {"Assets/Cfg/Other.table", UnitSource(R"({"Id": 8})")},
             {"Assets/Cfg/Old.bytes", "\x84"},
             // 2^32 + 3, which wraps to 3.
             {"Assets/Cfg/Wide.bytes", std::string("\x06\x00\x00\x00\xA0", 5) + bytes.substr(1)},
             {"Assets/Cfg/NoIndex.bytes", bytes.substr(0, 10)},
             {"Assets/Cfg/NoRow.bytes", bytes.substr(0, 20)}});
        TimerManager::Init();
        CfgRecycle::I().Init();
    }

    static void Pass(int seconds) {
        // Time moves in steps of one second rather than in one leap, and the registry is updated
        // by hand after each step.
        for (int second = 0; second < seconds; ++second) {
            Step(1, 1);
            FrameUpdateRegistry::Update(1);
            FrameUpdateRegistry::LateUpdate(1);
        }
    }

    static int AssetReferences() {
        // Answers 0 both for a file without references and for one that is not found at all.
        const auto* handle = ResourceMgr::AllAssets().Find(Unit::AssetPath);
        return handle ? (*handle)->references() : 0;
    }
};

TEST_F(Table, ReadsByKeyByPositionAndWhole) {
    ExpectFullRow(*Unit::I(300));
    EXPECT_EQ(Unit::I(300), Unit::Last());
    // The keys are -4, 7 and 300, so these ask between two keys, below the lowest and above the
    // highest.
    EXPECT_FALSE(Unit::GetHasCfg(8) || Unit::GetHasCfg(-5) || Unit::GetHasCfg(301));
    EXPECT_EQ(Unit::Count(), 3);
    EXPECT_THROW(static_cast<void>(Unit::GetAtIndex(3)), Base::ArgumentOutOfRangeException);
    // First goes by the order of the keys and not by the source, where -4 is the last row.
    EXPECT_EQ(Units::First()->Id, -4);
    EXPECT_EQ(Unit::Peek(7)->Id, 7);
    EXPECT_EQ(Unit::Peek(8), nullptr);
    // The open table holds one reference to its file. After the whole read below nothing is left
    // to fetch, and the file is let go.
    EXPECT_EQ(AssetReferences(), 1);

    // The list gives the rows in the order in which they were first read, 300 before -4, and not
    // by key. GetAtIndex below still counts by key, so its position 1 is 7.
    EXPECT_THAT(IdsOf(*Unit::RawList()), ElementsAre(300, -4, 7));
    EXPECT_EQ(AssetReferences(), 0);
    EXPECT_EQ(Unit::RawList(), Unit::RawList());
    EXPECT_EQ(Unit::GetAtIndex(1)->Id, 7);
    EXPECT_THAT(IdsOf(*Unit::FindAll([](const Unit& unit) { return !unit.Flag; })), ElementsAre(-4, 7));
    int index = 0;
    // The index receives the position in the list above, where 7 stands third.
    EXPECT_EQ(Unit::FindInValues([](const Unit& unit) { return unit.Id == 7; }, index), Unit::I(7));
    EXPECT_EQ(index, 2);
    int sum = 0;
    Unit::ForEach([&](const Unit& unit) { sum += unit.Id; });
    EXPECT_EQ(sum, 303);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Table, IsDroppedWhenIdleAndReopenedOnDemand) {
    const auto held = Unit::I(300);
    // The rounds last 32 seconds together, longer than the 22 idle ones that drop the table below,
    // so each lookup has to start the wait anew.
    for (int round = 0; round < 4; ++round) {
        Pass(8);
        EXPECT_EQ(Unit::I(300), held);
    }
    Pass(22);
    EXPECT_EQ(AssetReferences(), 0);
    // Once the file is collected too, the held row must still be whole: a row may outlive its
    // table.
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
    // The table was dropped although automatic release is off, and this lookup opens it again with
    // new rows.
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
    // The second table of the same row class has replaced the first, and with the recycler's
    // reference gone only the one of this test is left.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_THAT(Errors(), ElementsAre("Tables.Unit Not Remove"));
    CfgRecycle::I().DeInit();
    // Longer than the idle time, so a pass that still ran would call the releaser and fail the
    // test.
    Pass(25);
}

TEST_F(Table, AReleaserThatReopensItsTableDuringAPassIsReplacedForTheNextPass) {
    // A releaser is kept for every later pass, past the end of this test, so it shares what it notes.
    const auto calls = std::make_shared<std::vector<std::string>>();
    // The tag is a string inside the closure, so reading it after the replacement would touch
    // freed memory if the releaser were destroyed while it runs.
    auto reopen = [calls, tag = std::string("first")] {
        calls->push_back(tag);
        CfgRecycle::I().AddCfg(std::make_shared<Units::Table>(), [calls] { calls->push_back("second"); });
        // Still this releaser's own state, though it has just been replaced.
        calls->push_back(tag + " done");
    };
    CfgRecycle::I().AddCfg(std::make_shared<Units::Table>(), reopen);
    const auto passUntil = [&](size_t count) {
        // Stops as soon as enough calls are noted, so the test does not depend on how often a pass
        // comes; 30 seconds bound the wait.
        for (int second = 0; second < 30 && calls->size() < count; ++second) {
            Pass(1);
        }
    };
    passUntil(1);
    // No "second" yet: a releaser added during a pass waits for the next one.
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
    // One row under two keys: the table goes by the key it is given and not by the row's Id, which
    // is 0 here.
    table.Set(-3, first);
    EXPECT_EQ(*table.Lookup(5), first);
    table.Set(5, second);
    EXPECT_EQ(*table.Lookup(5), second);
    EXPECT_EQ(*table.Lookup(-3), first);
    EXPECT_EQ(table.Lookup(6), nullptr);
}

TEST_F(Table, SearchesOtherFilesBeforeTheDefaultAndThenReturnsToItsOwn) {
    const auto fallback = std::make_shared<Unit>();
    // Answers for any key that is not found. It refers to a local of this test, so it must not be
    // called after the test has ended; the fixture takes it out before the next one.
    Unit::SetDefaultCfgCallback([&](Units::Table*, int32_t) { return fallback; });
    // Key 8 is only in the second file and key 9 in neither, so the default has to be asked after
    // the last file and not at the first miss.
    EXPECT_EQ(Unit::GetCfgInAllAsset(8, {"Empty", "Other"})->Id, 8);
    EXPECT_EQ(Unit::GetCfgInAllAsset(9, {"Empty", "Other"}), fallback);
    EXPECT_THAT(*Unit::GetDictInAsset("Other"), ElementsAre(Key(8)));
    // The index of this file is whole but its one row is cut short, and the whole read passes that
    // error on to the caller.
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
    // Version 4294967299 is 2^32 + 3. The message gives it in full, so it was not cut to 32 bits
    // and taken for the 3 that is accepted.
    for (const auto& [name, message] :
         {std::pair("Missing", "CfgReader start read Unit on null stream"),
          std::pair("Old", "CfgReader Version 2 != 3"), std::pair("Wide", "CfgReader Version 4294967299 != 3"),
          std::pair("NoIndex", "Failed to load Unit: "),
          std::pair("Descending", "Failed to load Unit: Table Tables.Unit: its index lists the key 1 at position 1")}) {
        Unit::DoResetAssetName(name, true);
        // When a file cannot be opened the static calls log the error and answer null, 0 or false,
        // while a CfgReader used directly may throw.
        EXPECT_EQ(Unit::I(300), nullptr);
        EXPECT_EQ(Unit::Count(), 0);
        EXPECT_FALSE(Unit::Last() || Unit::Is() || Unit::RawList());
        EXPECT_TRUE(Logged(Engine::LogType::Error, message)) << message;
    }
}

TEST_F(Table, RowsThatTakeEachOtherAsTemplatesAreRefusedAndTheOthersStillRead) {
    // Row 3 takes its attack from 4, and 4 from 5, which has a 7 of its own.
    EXPECT_EQ(Soldier::I(3)->Attack, 7);
    // The chain in the message begins and ends with the key asked for. Row 0 names no other row
    // and meets itself through DoLoad.
    for (const auto& [id, cycle] :
         {std::pair(1, "1 → 2 → 1"), std::pair(2, "2 → 1 → 2"), std::pair(6, "6 → 6"), std::pair(0, "0 → 0")}) {
        EXPECT_THAT([&] { return Soldier::I(id); },
                    ThrowsMessage<Base::InvalidDataException>(StartsWith(fmt::format(
                        "Table Tables.Soldier: the row of key {} is asked for while it is being read, through the rows "
                        "{}.",
                        id, cycle))))
            << id;
    }
    EXPECT_EQ(Soldier::I(4)->Attack, 7);
    // A whole read meets the circular rows and throws. These errors go to the caller, and none of
    // them is logged.
    EXPECT_THROW(static_cast<void>(Soldier::DoLoad()), Base::InvalidDataException);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Table, ALongChainOfTemplatesIsRefusedBeforeItOverflowsTheStack) {
    // Each row takes the next as its template, and the last has an attack of 7.
    const auto chain = [](int length) {
        std::string rows;
        // The last row is added after the loop, so a comma stands only between two rows.
        for (int id = 1; id < length; ++id) {
            rows += fmt::format(R"({{"Id": {}, "Template": {}}},)", id, id + 1);
        }
        return R"({"fields": {"Id": "int", "Template": "int", "Attack": "int"}, "rows": [)" + rows +
               fmt::format(R"({{"Id": {}, "Attack": 7}}]}})", length);
    };
    Soldier::Clear();
    InitResources({{"Assets/Cfg/Soldier.table", chain(128)}});
    // Row 1 waits for 127 others, so 128 rows are being read inside one another, which is just
    // within the limit.
    EXPECT_EQ(Soldier::I(1)->Attack, 7);
    // Drops the rows of the shorter chain, which could otherwise still answer for key 1.
    Soldier::Clear();
    InitResources({{"Assets/Cfg/Soldier.table", chain(5000)}});
    EXPECT_THAT([] { return Soldier::I(1); },
                ThrowsMessage<Base::InvalidDataException>(
                    StartsWith("Table Tables.Soldier: the row of key 129 is asked for while 128 rows are being read "
                               "inside one another, from the row of key 1.")));
    // From 4900 to 5000 there are 101 rows, within the limit, and the refusal before must not have
    // left any of its depth behind.
    EXPECT_EQ(Soldier::I(4900)->Attack, 7);
}

} // namespace Tables
