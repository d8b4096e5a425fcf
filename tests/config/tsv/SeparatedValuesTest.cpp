#include "base/reflect/Class.h"
#include "base/text/Parse.h"
#include "config/tsv/TsvTable.h"
#include "config/tsv/XSVReaders.h"
#include "config/tsv/XsvReader.h"
#include "platform/engine/Application.h"
#include "support/content/ResourceTest.h"
#include "support/main/Process.h"

namespace {

using namespace Testing;
using namespace testing;
using namespace KVN::Localization;
using namespace std::string_view_literals;

struct Line : Cfg::H::ICfg, Cfg::IO::IBinaryReadWriteable {
    int32_t Key = 0;
    int Number = 0;
    KVN::SharedString Name;
    Base::ValueMap Values;

    int32_t Id() const override { return Key; }
    const Base::ValueMap& Kvs() const override { return Values; }
    void PreInitialize(int idx, const Cells& datas, const Cells& headers) override {
        Number = idx;
        for (size_t column = 0; column < datas.size(); ++column) {
            Values.Add(headers.at(column), datas[column]);
        }
    }
    void Initialize(int, const Cells& datas) override { Key = Base::Parse<int32_t>(datas[0]); }
    void AfterInitialize() override {}
    Base::Value Get(const std::string& key) const override { return Values.At(key); }
    void Read(BinaryReaderWithStringTable& reader) override {
        Key = reader.Read<uint8_t>();
        Name = reader.ReadString();
    }
};

class SeparatedValues : public EngineTest {
protected:
    static std::string Write(std::string_view content) {
        const std::string path = Engine::Application::DataPath() + "/t.tsv";
        ContentTest::WriteFile(path, content);
        return path;
    }
};

TEST_F(SeparatedValues, ATableSkipsBadAndRepeatedRows) {
    Reflect::Class<Line>("Test.Line");
    const Cfg::TsvTable table(Reflect::TypeOf<Line>(),
                              Write("\xEF\xBB\xBF"
                                    "A_INT_id\tS_INT64_uid\tX_INT_a\tA_B\r\n1\tu\t\tb\n1\nbad\n2\n"));
    ASSERT_THAT(table.configMap, ElementsAre(Key(1), Key(2)));
    EXPECT_THAT(table.configMap.At(1)->Kvs(), ElementsAre(Key("id"), Key("uid"), Key("X_INT_a"), Key("B")));
    EXPECT_EQ(static_cast<Line&>(*table.configMap.At(2)).Number, 3);
    EXPECT_THAT(Errors(), SizeIs(1));
    EXPECT_THROW(Cfg::TsvTable(Reflect::TypeOf<Line>(), "/no/such/file"), Base::IOException);
}

TEST_F(SeparatedValues, TheRowCacheSharesEqualTexts) {
    BinaryWriterWithStringTable writer;
    writer.Write<int32_t>(3);
    for (const auto& [id, name] : {std::pair<uint8_t, const char*>(7, "x"), {8, "y"}, {9, "x"}}) {
        writer.Write<uint8_t>(id);
        writer.Write(name);
    }
    Base::Bytes bytes{3, 0, 0, 0, 7, 0, 0, 0, 0, 1, 'x', 8, 1, 0, 0, 0, 1, 'y', 9, 0, 0, 0, 0, 1, 'x'};
    EXPECT_EQ(writer.Data(), bytes);
    const auto rows = Cfg::TsvTable::Deserialize<Line>(bytes);
    EXPECT_EQ(rows.At(8)->Name, "y");
    EXPECT_EQ(&rows.At(7)->Name.ToString(), &Cfg::TsvTable::Deserialize<Line>(bytes).At(9)->Name.ToString());
    bytes[11] = 7;
    EXPECT_THROW(static_cast<void>(Cfg::TsvTable::Deserialize<Line>(bytes)), Base::ArgumentException);
}

TEST_F(SeparatedValues, OnlyAKnownRowClassGetsANewPath) {
    // The game code supplies the paths once in a process, and nothing takes them away.
    if (!Testing::InFreshProcess()) {
        return;
    }
    struct Names : Cfg::H::CTypeName {
        using CTypeName::SetTns;
    };
    const Reflect::Type& known = Reflect::TypeOf<Engine::Transform>();
    std::string path;
    EXPECT_THROW(Names::TryGetAssetPath(known, path), Base::NullReferenceException);
    Names::SetTns({{&known, "old"}});
    EXPECT_FALSE(Names::SetAssetPath(Reflect::TypeOf<Engine::Component>(), "x"));
    EXPECT_TRUE(Names::SetAssetPath(known, "new") && Names::TryGetAssetPath(known, path));
    EXPECT_EQ(path, "new");
    EXPECT_THAT(Errors(), ElementsAre("Config type Engine.Component not found"));
}

TEST_F(SeparatedValues, TypedRowsEndAtTheFirstBadLine) {
    const std::string good =
        "A_INT_id\tA_XYZ_name\tA_FLT_rate\tA_ARR_list\tA_INT_max_level\n7\tSword\t1.5\t[1,2]\t10\n";
    const Base::ValueMap sword{{"name", "Sword"}, {"rate", 1.5}, {"list", Base::ValueList{1, 2}}, {"max_level", 10}};
    for (const auto& [bad, message] :
         {std::pair("8\tAxe\tabc", "[t.tsv] rate: \"abc\" parse error"), std::pair("7", "[t.tsv] [7]: add error"),
          std::pair("8\t\t1\t[]\t1\textra", "ArgumentOutOfRangeException")}) {
        Write(good + bad + "\n9\n");
        const XsvReader::Rows rows = XsvReader::Parse("t.tsv");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.At(Base::Value(7)), sword);
        EXPECT_THAT(Errors().back(), HasSubstr(message));
    }
    EXPECT_THROW(static_cast<void>(XsvReader::Parse("none.tsv")), Base::IOException);
}

template <class Reader>
std::vector<std::string> Fields(Reader& reader, int count) {
    std::vector<std::string> fields;
    std::generate_n(std::back_inserter(fields), count, [&] { return reader.ReadString(); });
    return fields;
}

TEST_F(SeparatedValues, TheStreamReaderFollowsTheByteOrderMark) {
    for (const std::string_view content :
         {"\u0109\t\tb\r\nc\td\ne"sv, "\xFF\xFE\x09\x01\t\0\t\0b\0\r\0\n\0c\0\t\0d\0\n\0e\0"sv}) {
        XSVStreamReader reader(std::make_unique<Base::MemoryStream>(Base::ToBytes(content)), '\t');
        EXPECT_THAT(Fields(reader, 4), ElementsAre("\u0109", "", "b", "c"));
        EXPECT_TRUE(reader.NextLine());
        EXPECT_EQ(reader.ReadString(), "e");
        EXPECT_FALSE(reader.NextLine());
        reader.Rewind();
        EXPECT_EQ(reader.ReadString(), "\u0109");
    }
    InitResources();
    EXPECT_TRUE(XSVStreamReader("Assets/None.txt", ',').EndOfStream());
}

TEST_F(SeparatedValues, TheTextReaderStaysWithinItsLine) {
    InitResources({{"Assets/t.txt", "a,b\nc\r\n,d"}});
    XSVTextReader reader("Assets/t.txt", ',');
    EXPECT_THAT(Fields(reader, 4), ElementsAre("a", "b\nc", "", ""));
    EXPECT_TRUE(reader.NextLine());
    EXPECT_THAT(Fields(reader, 2), ElementsAre("", "d"));
    EXPECT_FALSE(reader.NextLine());
    reader.Set("one,line", ',');
    EXPECT_FALSE(reader.NextLine());
    reader.Rewind();
    EXPECT_THAT(Fields(reader, 2), ElementsAre("one", "line"));
}

} // namespace
