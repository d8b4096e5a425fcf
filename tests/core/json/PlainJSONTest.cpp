/*
 * Covers a forgiving JSON reader and its compact writer. Input falls into three classes: odd text
 * that is still read, broken structure that reads as null, and text that is refused with an
 * exception. Written output is then read back both by this reader and by an independent library,
 * so a mistake shared by reader and writer would show.
 */
#include "core/json/PlainJSON.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace KVN {
namespace {

using Base::Value;
using List = Base::ValueList;
using Map = Base::ValueMap;

TEST(PlainJSON, ReadsLeniently) {
    // Missing or doubled commas are tolerated, a repeated key keeps its last value, and numbers
    // that cannot be read become 0. Invalid UTF-8 turns into replacement characters, so two
    // different broken keys can become the same one, and the later value wins.
    const std::vector<std::pair<std::string, Value>> cases{
        {R"({"a":1,"b":[true,false,null],"c":"x\u0041y"})",
         Map{{"a", 1}, {"b", List{true, false, nullptr}}, {"c", "xAy"}}},
        {"[1,,2 3\u00a04\u20285] trailing", List{1, 2, 3, 4, 5}},
        {R"({"a":1 "b":2,"a":3})", Map{{"a", 3}, {"b", 2}}},
        {"[1}2]", List{1, nullptr, 2}},
        {"[-3,2.5e3,1e5,1E+20,18446744073709551616,-.5]", List{-3, 2500.0, 1e5, 1e20, 18446744073709551616.0, -0.5}},
        {"[-,12px,-inf,1.2.3,1e999]", List{0, 0, 0, 0.0, 0}},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {R"("a\qb\é\/\ud83d\ude00\t")", "ab/😀\t"},
        {R"("cut off\)", "cut off"},
        {"\xEF\xBB\xBF{\"a\":[1]}", Map{{"a", List{1}}}},
        {"{\"b\xF4\":1,\"b\xEA\":2,\"\xE2\x82\":3}", Map{{"b\uFFFD", 2}, {"\uFFFD\uFFFD", 3}}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_TRUE(PlainJSON::Deserialize(text) == expected) << text;
    }
}

TEST(PlainJSON, MalformedStructureReadsAsNull) {
    // The trailing space matters in the unclosed list: with it the result is null, while the same
    // text without it throws in the next test.
    for (const char* text : {" ", "+1", ".5", "// x", "]", ":", R"({"a" 1})", "[1 ", "[nope]", "[1:2]", "[[1:2]]"}) {
        EXPECT_TRUE(PlainJSON::Deserialize(text).IsNull()) << text;
    }
    EXPECT_TRUE(PlainJSON::Deserialize(std::optional<std::string>()).IsNull());
}

TEST(PlainJSON, RefusesCutOffTextBadEscapesAndEndlessNesting) {
    for (const char* text : {"", "[1", R"({"a":)", "{,", R"("\u00)", R"("\u00zz")", R"("\u-001")"}) {
        EXPECT_THROW((void)PlainJSON::Deserialize(text), Base::FormatException) << text;
    }
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Nesting of 512 is the deepest accepted, and one more level throws.
    EXPECT_TRUE(PlainJSON::Deserialize(nested(512)).IsList());
    EXPECT_THROW((void)PlainJSON::Deserialize(nested(513)), Base::FormatException);
}

TEST(PlainJSON, WritesCompactAscii) {
    // The float is written in its short form, 0.1, not with the digits it gains as a double. Keys
    // keep their order, z before a, and bytes become a list of numbers.
    const Value value = Map{{"z", List{1.0, "é/\x7f", Base::LenientJson::FromFloat(0.1F)}}, {"a", Base::Bytes{0, 255}}};
    EXPECT_EQ(PlainJSON::Serialize(value), R"({"z":[1,"\u00e9/\u007f",0.1],"a":[0,255]})");
    // A number that is not finite keeps the text form that game code has always had from this writer.
    EXPECT_EQ(PlainJSON::Serialize(List{std::nan(""), -std::numeric_limits<double>::infinity()}), "[NaN,-Infinity]");
}

TEST(PlainJSON, BothReadersGetBackWhatWasWritten) {
    // The length is passed because the text contains a zero byte, which would otherwise end it
    // after seven characters.
    const std::string text("\"\\\b\f\n\r\t\0\x1f 中😀", 17);
    // The same text is used as key and as value, so escaping is tested in both places.
    const Value value = Map{{text, List{text, nullptr, true, INT64_MIN, 0.1, 1e21, -2.5e-300, Map{}}}};
    const nlohmann::json expected{
        {text, {text, nullptr, true, INT64_MIN, 0.1, 1e21, -2.5e-300, nlohmann::json::object()}}};
    const std::string written = PlainJSON::Serialize(value);
    EXPECT_EQ(nlohmann::json::parse(written), expected);
    EXPECT_TRUE(PlainJSON::Deserialize(written) == value);
}

TEST(PlainJSON, SafeGetStringNeverFails) {
    const Value map = PlainJSON::Deserialize(R"({"n":5,"none":null})");
    EXPECT_EQ(PlainJSON::SafeGetString(map, "n"), "5");
    // A map may be passed by pointer as well, and a null value reads like an absent key: as empty
    // text.
    EXPECT_EQ(PlainJSON::SafeGetString(&map.AsMap(), "none"), "");
    EXPECT_EQ(PlainJSON::SafeGetString(map, "absent"), "");
    EXPECT_EQ(PlainJSON::SafeGetString(nullptr, "n"), "");
}

} // namespace
} // namespace KVN
