/*
 * Tests the text filter from the SDK call, through a local server, to the callback, and then the
 * reply parser by itself. The fixture turns the asynchronous call into one that returns an Answer,
 * so a test reads in order. Requests need a character token, which is why LogIn comes before the
 * calls that should reach the server.
 */
#include "sdk/chat/SDKChat.h"

#include "base/codec/Json.h"
#include "devserver/services/filter/FilterService.h"
#include "sdk/core/Codes.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX::Chat {
namespace {

using namespace testing;
using Words = std::vector<std::optional<std::string>>;

class FilterText : public Testing::SdkServicesTest {
protected:
    // A constructor cannot use ASSERT macros, so a failed start is recorded and the test body
    // still runs. m_Service already exists here, since members are built before this body.
    FilterText() { EXPECT_TRUE(StartSdk().Success); }

    struct Answer {
        int Calls = 0;
        bool Replied = false;
        int Code = 0;
        std::string Message;
        std::optional<FilterWords> Words;
    };
    // The callback writes to a local by reference, so StepUntil has to see it run before this
    // returns. If it does not, the expectation fails and the default Answer comes back.
    Answer Filter(const std::optional<std::string>& content) {
        Answer answer;
        SDKChat::FilterText(content, "chat", "world", "from-1", std::nullopt,
                            [&](bool replied, int code, const std::string& message, const auto& words) {
                                // The values follow the field order of Answer. Adding to Calls
                                // makes a repeated callback show up as 2.
                                answer = {answer.Calls + 1, replied, code, message, words};
                            });
        EXPECT_TRUE(StepUntil([&] { return answer.Calls > 0; }, 60));
        return answer;
    }

    DevServer::FilterService m_Service{Server(), Gateway()};
};

TEST_F(FilterText, OneRequestNamesTheHitsAndTheVerdicts) {
    LogIn();
    const Answer answer = Filter("You idiot, a SCAM at www.example.com");
    EXPECT_EQ(answer.Calls, 1);
    EXPECT_TRUE(answer.Replied);
    EXPECT_EQ(answer.Code, Codes::CODE_SUCCEED);
    ASSERT_TRUE(answer.Words);
    EXPECT_EQ(answer.Words->OriginContent(), "You idiot, a SCAM at www.example.com");
    EXPECT_EQ(answer.Words->AfterFilterContent(), "You *****, a **** at www.example.com");
    // Hits come in lower case and not in text order: "idiot" stands first in the text but second
    // here.
    EXPECT_EQ(answer.Words->SensitiveWords(), (Words{"scam", "idiot"}));
    EXPECT_TRUE(answer.Words->IsNlpToxic());
    EXPECT_TRUE(answer.Words->IsNlpAdvertisement());
    EXPECT_TRUE(answer.Words->IsSensitive());

    const std::vector<DevServer::Request> sent = Server().Requests("/cproxyapi/filter/content");
    ASSERT_THAT(sent, SizeIs(1));
    EXPECT_EQ(sent[0].Method, "POST");
    EXPECT_EQ(sent[0].Field("set"), "chat");
    EXPECT_EQ(sent[0].Field("stype"), "world");
    EXPECT_EQ(sent[0].Field("from_user_id"), "from-1");
    EXPECT_EQ(sent[0].Field("content"), "You idiot, a SCAM at www.example.com");

    const Answer clean = Filter(std::nullopt);
    ASSERT_TRUE(clean.Words);
    EXPECT_EQ(clean.Words->OriginContent(), "");
    EXPECT_FALSE(clean.Words->IsSensitive());
    // The list is present but empty, which differs from having no list.
    EXPECT_EQ(clean.Words->SensitiveWords(), Words{});
}

TEST_F(FilterText, FailuresReachTheCallbackWithoutData) {
    const Answer unsent = Filter("hello");
    EXPECT_FALSE(unsent.Replied) << "Without a character token nothing is sent.";
    EXPECT_FALSE(unsent.Words);
    EXPECT_THAT(Server().Requests("/cproxyapi/filter/content"), IsEmpty());

    LogIn();
    // This reply takes the place of the filter service's answer for the path.
    Server().Serve("/cproxyapi/filter/content",
                   DevServer::Response::Json(R"({"error_code":1001,"error_msg":"too long"})", 400));
    const Answer refused = Filter("hello");
    EXPECT_NE(refused.Code, Codes::CODE_SUCCEED);
    EXPECT_FALSE(refused.Words);

    SDKChat::FilterText("hello", {}, {}, {}, {}, nullptr);
    // The refused call was the first request, so the one without a callback makes two.
    EXPECT_TRUE(Server().WaitForRequests("/cproxyapi/filter/content", 2)) << "No callback is no reason not to ask.";
}

TEST(FilterWords, ReadsItsVerdictsFromTheReply) {
    // Toxicity or a changed text makes a reply sensitive, and so does an empty reply; an
    // advertisement or a hit list alone does not. "maybe" is no boolean and reads as false. Hits
    // need a list: the plain string "b" gives none, while in ["x",null,3] the null stays an empty
    // entry and 3 becomes "3".
    const struct {
        const char* Reply;
        bool Sensitive;
        bool Advertisement;
        std::optional<Words> Hits;
    } cases[] = {
        {R"({})", true, false, std::nullopt},
        {R"({"origin_content":"a","after_filter_content":"a","nlp_check_is_toxic":true})", true, false, std::nullopt},
        {R"({"origin_content":"a","after_filter_content":"a","nlp_check_is_advertisement":true})", false, true,
         std::nullopt},
        {R"({"origin_content":"a","after_filter_content":"a","nlp_check_is_toxic":"maybe"})", false, false,
         std::nullopt},
        {R"({"origin_content":"ab","after_filter_content":"a*","hit_key_word":"b"})", true, false, std::nullopt},
        {R"({"origin_content":"a","after_filter_content":"a","hit_key_word":["x",null,3]})", false, false,
         Words{"x", std::nullopt, "3"}},
    };
    for (const auto& test : cases) {
        const Base::Value reply = Base::Json::Parse(test.Reply);
        const FilterWords words(&reply.AsMap());
        EXPECT_EQ(words.IsSensitive(), test.Sensitive) << test.Reply;
        EXPECT_EQ(words.IsNlpAdvertisement(), test.Advertisement) << test.Reply;
        EXPECT_EQ(words.SensitiveWords(), test.Hits) << test.Reply;
    }
}

} // namespace
} // namespace NYX::Chat
