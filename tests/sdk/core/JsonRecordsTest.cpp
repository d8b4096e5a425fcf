#include "sdk/core/json/Convert.h"
#include "sdk/core/json/DictObject.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/json/Reply.h"

#include <cmath>
#include <limits>

namespace NYX {
namespace {

using namespace testing;

Base::ValueMap Object(std::string_view json) {
    return PlainJSON::Deserialize(json).AsMap();
}

std::optional<int> ReadId(const Base::ValueMap* dict) {
    return dict ? std::optional(DictObject<>::GetInt("id", 0, dict)) : std::nullopt;
}

TEST(SdkJson, ReadsAnythingElseAsNull) {
    for (const char* text : {"", "<html>502</html>", R"({"a":[1,)", R"("\u12")"}) {
        EXPECT_TRUE(PlainJSON::Deserialize(text).IsNull()) << text;
    }
    EXPECT_EQ(PlainJSON::SafeGetString(Object(R"({"a":true})"), "a"), "True");
    // A reply saved with a byte-order mark reads as it would without one; the mark alone is still no JSON.
    EXPECT_EQ(PlainJSON::SafeGetString(Object("\xEF\xBB\xBF{\"error_code\":0}"), "error_code"), "0");
    EXPECT_TRUE(PlainJSON::Deserialize("\xEF\xBB\xBF").IsNull());
}

TEST(SdkJson, ANumberThatDoesNotParseIsNoTextIdCodeOrBoolean) {
    // The framework's tables read such a number as 0; a reply's 0 would be a success that nobody sent, and its word
    // as a text an order id that nobody made.
    // Nor is one that standard JSON would not take, such as a leading zero: `00` is no success, `01` no removal.
    const Base::Value bad = PlainJSON::Deserialize("[1e999,-1e999,0x10,12px,-inf,00,01,-01,1.,1e,1e+,-]");
    ASSERT_TRUE(bad.IsList());
    ASSERT_EQ(bad.AsList().size(), 12U);
    for (const Base::Value& number : bad.AsList()) {
        EXPECT_TRUE(number.IsDouble() && std::isnan(number.AsDouble())) << Base::ToText(number);
        EXPECT_THROW((void)Convert::ToBoolean(number), Base::FormatException);
        EXPECT_THROW((void)Convert::ToInt64(number), Base::Exception);
    }
    EXPECT_TRUE(PlainJSON::Deserialize("[1e5,-0,0,0.5,-0.0e-1,10E2]") ==
                Base::Value(Base::ValueList{1e5, 0, 0, 0.5, -0.0, 10e2}));
    // A number too small for any double is read, as every reader reads it: zero, of its sign. Too large is no number.
    const Base::Value tiny =
        PlainJSON::Deserialize("[1e-400,-1e-400,0.00001e-320,4e-320,1000e-326,1e999999999999999,[]]");
    ASSERT_TRUE(tiny.IsList() && tiny.AsList().size() == 7U);
    const Base::ValueList& small = tiny.AsList();
    EXPECT_TRUE(Base::ValueList(small.begin(), small.begin() + 5) == (Base::ValueList{0.0, -0.0, 0.0, 4e-320, 1e-323}));
    EXPECT_TRUE(std::signbit(small[1].AsDouble()) && !std::signbit(small[0].AsDouble()));
    EXPECT_TRUE(std::isnan(small[5].AsDouble()));

    const Base::Value reply = PlainJSON::Deserialize(
        R"({"text":"0","whole":-42,"null":null,"fraction":0.0,"yes":true,"list":[0],"map":{},"huge":1e999,"px":12px})");
    const std::pair<const char*, std::optional<std::string>> members[] = {
        {"text", "0"},          {"whole", "-42"},           {"null", ""},
        {"absent", ""},         {"fraction", std::nullopt}, {"yes", std::nullopt},
        {"list", std::nullopt}, {"map", std::nullopt},      {"huge", std::nullopt},
        {"px", std::nullopt}};
    for (const auto& [key, expected] : members) {
        EXPECT_EQ(PlainJSON::GetTextOrWhole(reply, key), expected) << key;
    }
    EXPECT_EQ(PlainJSON::GetTextOrWhole(Base::Value(Base::ValueList{}), "text"), "");

    // The texts kept of replies read the same way.
    const std::optional<Base::ValueMap> dict = CommonUtil::String2dict(R"({"id":12x,"code":00})");
    const std::optional<Base::ValueList> list = CommonUtil::String2List("[12x,01]");
    ASSERT_TRUE(dict && list && list->size() == 2);
    for (const Base::Value* number : {dict->Find("id"), dict->Find("code"), &(*list)[0], &(*list)[1]}) {
        EXPECT_TRUE(number && number->IsDouble() && std::isnan(number->AsDouble()));
    }

    // The shared reply reader takes a code that could not be read for a failure, never for the lack of a code.
    for (const char* text : {R"({"error_code":1e999})", R"({"error_code":12px})"}) {
        const Base::ValueMap code = Object(text);
        EXPECT_EQ(ReplyStatus::Read(true, "", &code).ErrorCode, Codes::CODE_FAIL) << text;
    }

    // Written and read again, such a number is still one that could not be read: no null, no text, no 0.
    const std::string written = PlainJSON::Serialize(reply);
    EXPECT_THAT(written, HasSubstr(R"("huge":1e999,"px":1e999)"));
    const Base::Value again = PlainJSON::Deserialize(written);
    EXPECT_TRUE(again["huge"].IsDouble() && std::isnan(again["huge"].AsDouble()));
    EXPECT_EQ(PlainJSON::Serialize(again), written);
    EXPECT_EQ(PlainJSON::Serialize(Base::Value(-std::numeric_limits<double>::infinity())), "-1e999");
    // What was kept as a text, such a word among them, is still a text: an id kept so names its order as before.
    EXPECT_EQ(PlainJSON::GetTextOrWhole(PlainJSON::Deserialize(R"({"order_id":"1e999"})"), "order_id"), "1e999");
}

TEST(DictObject, FallsBackForMissingNullAndMistypedMembers) {
    DictObject<> dict(Object(R"({"text":"12","int":1,"real":12.5,"null":null,"big":5000000000,"yes":"TRUE"})"));
    const std::pair<const char*, int> ints[] = {{"text", 12}, {"int", 1}, {"real", 7},
                                                {"null", 7},  {"big", 7}, {"", 7}};
    for (const auto& [key, expected] : ints) {
        EXPECT_EQ(dict.GetInt(key, 7), expected) << key;
    }
    EXPECT_EQ(dict.GetLong("big"), 5'000'000'000);
    EXPECT_TRUE(dict.GetBool("yes"));
    EXPECT_FALSE(dict.GetBool("int"));
    EXPECT_EQ(dict.GetString("null", "def"), "def");
    EXPECT_TRUE(dict.Get("null", "def").IsNull());

    dict.Set("text", nullptr).Set("int", nullptr, true);
    EXPECT_TRUE(dict.Contains("text"));
    EXPECT_FALSE(dict.Contains("int"));
    EXPECT_EQ((DictObject<std::string, std::string>().Set("n", "4").Set("n", std::nullopt).GetInt("n")), 4);
}

TEST(ListObject, KeepsWhatTheParserMakes) {
    const Base::ValueMap dict = Object(R"({"items":[{"id":1},5,{"id":2}],"text":"[]"})");
    EXPECT_THAT(ListObject<int>(&dict, "items", ReadId).Set(&dict, "text", ReadId).Set({9}), ElementsAre(1, 2, 9));
}

TEST(Reply, HasDataOnlyForASuccessWithoutErrorCode) {
    const struct {
        bool Success;
        const char* Body;
        int Code;
        const char* Message;
    } cases[] = {
        {true, R"({"id":3,"error_code":null})", 2000, "M serverError="},
        {true, R"({"err":"E","error_msg":"F","error_code":0})", 2001, "M serverError=E"},
        {false, R"({"id":3,"error_msg":"F"})", 2001, "M serverError=F"},
        {true, "{}", 2001, "M"},
    };
    for (const auto& [success, body, code, message] : cases) {
        const Base::ValueMap data = Object(body);
        const auto reply = Reply<int>::Parse(success, "M", &data, ReadId);
        EXPECT_EQ(reply.Replied, success) << body;
        EXPECT_EQ(reply.ErrorCode, code) << body;
        EXPECT_EQ(reply.ErrorMsg, message) << body;
        EXPECT_EQ(reply.Data, code == 2000 ? std::optional(3) : std::nullopt) << body;
    }
}

} // namespace
} // namespace NYX
