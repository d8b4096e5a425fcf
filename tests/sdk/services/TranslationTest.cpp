/*
 * Drives the translation client against a development server in the test, through the manager that
 * takes many target languages, the request form with one target, and the routine that the caller
 * steps. The fixture starts the SDK but does not log in, so a test chooses whether a character
 * token exists. AskManager and AskOne turn the callbacks into return values by stepping until an
 * answer comes, and Targets shows what reached the server. ReplyWith puts a fixed body in place of
 * the phrasebook when a test is about reading malformed replies.
 */
#include "sdk/services/translate/Translation.h"

#include "devserver/services/translate/TranslateService.h"
#include "sdk/core/GlobalUtil.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX {
namespace {

using namespace testing;

class Translation : public Testing::SdkServicesTest {
protected:
    // The members are built before this body runs, so the translate service is already in place
    // when the SDK starts. "Hello" is known in German and French; "xx" is left out, and the tests
    // use it as the language that fails.
    Translation() {
        EXPECT_TRUE(StartSdk().Success);
        m_Service.AddPhrase("en", "Hello", "de", "Hallo");
        m_Service.AddPhrase("en", "Hello", "fr", "Bonjour");
    }

    /// Answers every translate request with this body, in place of the service.
    void ReplyWith(std::string body) {
        // Serving the same path again replaces the body before it, which the tests that loop over
        // several bodies count on.
        Server().Serve("/translate/translate", DevServer::Response::Json(std::move(body)));
    }

    // Calls is a count and not a flag, so that a manager answering once per language would show as
    // 3 instead of 1.
    struct ManagerAnswer {
        int Calls = 0;
        bool Requested = false;
        std::vector<TranslationResponseItem> Items;
    };
    /// Steps until the manager has answered, when it sends anything at all.
    ManagerAnswer AskManager(const std::optional<TranslationRequest>& request) {
        ManagerAnswer answer;
        // The callback writes to the local answer by reference, so it has to run while this
        // function is still waiting.
        TranslationManager::Instance().Request(request, [&](bool requested, const auto& items) {
            ++answer.Calls;
            answer.Requested = requested;
            answer.Items = items;
        });
        EXPECT_TRUE(StepUntil([&] { return answer.Calls > 0; }, 60));
        return answer;
    }
    SDKTranslate::Response AskOne(SDKTranslate::Request request) {
        // The optional tells "no answer yet" from an answer whose fields are all at their
        // defaults. After a time-out the expectation fails and the caller gets a default response,
        // so its own checks still run.
        std::optional<SDKTranslate::Response> answer;
        SDKTranslate::Translate(std::make_shared<const SDKTranslate::Request>(std::move(request)),
                                [&](const SDKTranslate::Response& response) { answer = response; });
        EXPECT_TRUE(StepUntil([&] { return answer.has_value(); }, 60));
        return answer.value_or(SDKTranslate::Response{});
    }
    // Reads the target of each request in the order of arrival. The manager sends one request for
    // each language, so callers with several languages compare without regard to order.
    [[nodiscard]] std::vector<std::string> Targets() {
        std::vector<std::string> targets;
        for (const DevServer::Request& request : Server().Requests("/translate/translate")) {
            targets.push_back(request.Field("target"));
        }
        return targets;
    }

private:
    DevServer::TranslateService m_Service{Server(), Gateway()};
};

// Three languages make three requests but one callback, which comes with three items once the last
// reply is in. The failure of "xx" stays in its own item, with the fixed error text, and the flag
// for the whole request remains true.
TEST_F(Translation, ThreeLanguagesWithOneFailureGiveOneAnswerWithEveryItem) {
    LogIn();
    const ManagerAnswer answer = AskManager(TranslationRequest("Hello", std::vector<std::string>{"de", "xx", "fr"}));
    EXPECT_EQ(answer.Calls, 1);
    EXPECT_TRUE(answer.Requested) << "A failed language does not fail the request.";
    ASSERT_THAT(answer.Items, SizeIs(3));
    // Sorting the items by language keeps the checks free of the order in which replies arrive. An
    // item without a language would land under the blank key, and the lookup of the language it
    // belongs to would then find a default item and fail.
    std::map<std::string, TranslationResponseItem> byLanguage;
    for (const TranslationResponseItem& item : answer.Items) {
        EXPECT_EQ(item.soureceText, "Hello");
        byLanguage[item.destinationLanguage.value_or("")] = item;
    }
    EXPECT_TRUE(byLanguage["de"].suceeded);
    EXPECT_EQ(byLanguage["de"].destinationText, "Hallo");
    EXPECT_EQ(byLanguage["de"].sourceLanguage, "en");
    EXPECT_EQ(byLanguage["fr"].destinationText, "Bonjour");
    EXPECT_FALSE(byLanguage["xx"].suceeded);
    EXPECT_EQ(byLanguage["xx"].destinationText, "translation error!");
    EXPECT_THAT(Targets(), UnorderedElementsAre("de", "xx", "fr"));
    for (const DevServer::Request& request : Server().Requests("/translate/translate")) {
        EXPECT_EQ(request.Method, "POST");
        EXPECT_EQ(request.Field("q"), "Hello");
        EXPECT_EQ(request.Header("Authorization"), "Bearer " + GlobalUtil::CharacterJwtToken());
        EXPECT_FALSE(request.Parameters.contains("source")) << "No source language was given.";
    }
}

// None of the cases in the table has a token, so a refusal for another reason shows that its check
// comes before the token's. The request with a target but no text is refused for the text, and the
// one with both gets as far as the token.
TEST_F(Translation, TheManagerRefusesBeforeSendingInItsOrder) {
    const std::vector<std::string> none;
    const struct {
        std::optional<TranslationRequest> Request;
        const char* Refusal;
    } cases[] = {
        {std::nullopt, "translation: reqeust is null"},
        {TranslationRequest("", none), "translation: not specify destination languages"},
        {TranslationRequest("Hello", std::nullopt), "translation: not specify destination languages"},
        {TranslationRequest(std::nullopt, std::vector<std::string>{"de"}), "translation: not specify source text"},
        {TranslationRequest("Hello", std::vector<std::string>{"de"}), "translation: Character Jwt Token is empty"},
    };
    // This loop has to run before LogIn, or the last case would pass the token check and be sent.
    // The count is read straight after the call, with no step between, so an answer that came
    // later would fail here.
    for (const auto& test : cases) {
        int calls = 0;
        TranslationManager::Instance().Request(test.Request, [&](bool requested, const auto& items) {
            ++calls;
            EXPECT_FALSE(requested);
            ASSERT_THAT(items, SizeIs(1));
            EXPECT_EQ(items[0].errorMessage, test.Refusal);
            EXPECT_FALSE(items[0].suceeded);
        });
        EXPECT_EQ(calls, 1) << test.Refusal << ": a refusal answers inside the call.";
    }
    LogIn();
    // With a token present, the closed service is the one thing left to stop this request. The
    // caller gets a single item with neither a message nor a language, unlike the refusals above,
    // which carry their reason.
    Hub().ServiceStatus().TranslateServiceOpened = false;
    int calls = 0;
    TranslationManager::Instance().Request(TranslationRequest("Hello", std::vector<std::string>{"de"}),
                                           [&](bool requested, const auto& items) {
                                               ++calls;
                                               EXPECT_FALSE(requested);
                                               ASSERT_THAT(items, SizeIs(1));
                                               EXPECT_FALSE(items[0].errorMessage.has_value());
                                               EXPECT_FALSE(items[0].destinationLanguage.has_value());
                                           });
    // The service is opened again first, so that the next request, complete but for its callback,
    // is held back by the missing callback and not by the closed service.
    Hub().ServiceStatus().TranslateServiceOpened = true;
    TranslationManager::Instance().Request(TranslationRequest("Hello", std::vector<std::string>{"de"}), nullptr);
    // The steps give a wrongly sent request time to arrive; checking the targets at once could
    // pass too early.
    Step(30);
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(Targets(), IsEmpty()) << "Neither a closed service nor a missing answer sends anything.";
}

TEST_F(Translation, TheManagerReadsOnlyTheFirstEntryAndMarksUnreadableRepliesFailed) {
    LogIn();
    // Text is optional because success does not promise a text: the number 7 in place of the
    // string gives a successful item with no text. An empty list, or an array where an object
    // belongs, gives a failed item with the fixed error text. In the first body the second entry,
    // "two", must leave no trace.
    const struct {
        const char* Body;
        bool Succeeded;
        std::optional<std::string> Text;
    } cases[] = {
        {R"({"data":{"translations":[{"translatedText":"one","detectedSourceLanguage":"en"},)"
         R"({"translatedText":"two"}]}})",
         true, "one"},
        {R"({"data":{"translations":[{"translatedText":7}]}})", true, std::nullopt},
        {R"({"data":{"translations":[]}})", false, "translation error!"},
        {R"({"data":[]})", false, "translation error!"},
        {R"([1])", false, "translation error!"},
    };
    for (const auto& test : cases) {
        ReplyWith(test.Body);
        const ManagerAnswer answer = AskManager(TranslationRequest("Hello", std::vector<std::string>{"de"}));
        ASSERT_THAT(answer.Items, SizeIs(1)) << test.Body;
        EXPECT_EQ(answer.Items[0].suceeded, test.Succeeded) << test.Body;
        EXPECT_EQ(answer.Items[0].destinationText, test.Text) << test.Body;
    }
}

// This form takes one target and returns a map from language to item, so the translation is looked
// up under "fr". The source language given here is sent along as its own field.
TEST_F(Translation, TheRequestFormFillsItsResultByLanguage) {
    LogIn();
    const SDKTranslate::Response done = AskOne({"Hello", "fr", "en", "", nullptr});
    EXPECT_TRUE(done.success);
    EXPECT_EQ(done.soureceText, "Hello");
    EXPECT_EQ(done.sourceLanguage, "en");
    ASSERT_TRUE(done.result && done.result->contains("fr"));
    EXPECT_EQ(done.result->at("fr").translatedText, "Bonjour");
    EXPECT_EQ(done.result->at("fr").translateChannel, "phrasebook");
    const std::vector<DevServer::Request> sent = Server().Requests("/translate/translate");
    ASSERT_THAT(sent, SizeIs(1));
    EXPECT_EQ(sent[0].Field("source"), "en");
    EXPECT_FALSE(sent[0].Parameters.contains("format")) << "A blank format is not sent.";

    // The phrasebook has no "xx", so the service refuses the request, and the status has to be
    // found in the message the caller gets.
    const SDKTranslate::Response refused = AskOne({"Hello", "xx", {}, {}, nullptr});
    EXPECT_FALSE(refused.success);
    EXPECT_THAT(refused.errorMessage.value_or(""), HasSubstr("400")) << "A refusal passes the transport's message on.";
}

// The entries are put into the result while the list is read, and a failure does not take them
// back. In the first body "de" is stored, the second entry then ends the reading with an error,
// and the caller gets success false together with a map that holds "de". A caller must therefore
// look at success before using the result.
TEST_F(Translation, TheRequestFormKeepsWhatItReadBeforeAFailure) {
    LogIn();
    const struct {
        const char* Body;
        const char* Error;
        std::vector<std::string> Languages;
    } cases[] = {
        {R"({"data":{"translations":[{"language":"de","translatedText":"a"},{"language":"de"}]}})",
         "translate json error -> ",
         {"de"}},
        {R"({"data":{"translations":[]}})", "translate json list error", {}},
        {R"({"data":{"translations":{}}})", "translate json error -> ", {}},
        {R"({"data":{"translations":[{"language":"fr"},3]}})", "translate json error -> ", {"fr"}},
    };
    for (const auto& test : cases) {
        ReplyWith(test.Body);
        const SDKTranslate::Response done = AskOne({"Hello", "de", {}, {}, nullptr});
        EXPECT_FALSE(done.success) << test.Body;
        EXPECT_THAT(done.errorMessage.value_or(""), StartsWith(test.Error)) << test.Body;
        std::vector<std::string> languages;
        // A response without a result counts like one with an empty map. The value is a copy that
        // lives as long as the loop, and the map hands out its keys in sorted order.
        for (const auto& [language, item] :
             done.result.value_or(std::map<std::string, SDKTranslate::TranslationResponseItem>())) {
            languages.push_back(language);
        }
        EXPECT_EQ(languages, test.Languages) << test.Body;
    }
    ReplyWith(R"({"data":{"translations":[{"translatedText":"x"}]}})");
    const SDKTranslate::Response done = AskOne({"Hello", "de", {}, {}, nullptr});
    EXPECT_TRUE(done.success) << "A missing language is the empty one.";
    EXPECT_TRUE(done.result && done.result->contains(""));
}

// Here the caller drives the work with MoveNext and finds the outcome in the request itself, so
// the request is shared and not const. A request without text is refused even though nobody has
// logged in yet.
TEST_F(Translation, TheSteppedFormEndsOnceTheResponseIsSet) {
    auto refused = std::make_shared<SDKTranslate::Request>(SDKTranslate::Request{"", "de", {}, {}, nullptr});
    const Base::Routine refusal = SDKTranslate::Translate(refused);
    // The first step still returns true although the response is already set. A caller that waits
    // for false needs one more step.
    EXPECT_TRUE(refusal.MoveNext());
    ASSERT_TRUE(refused->response);
    EXPECT_EQ(refused->response->errorMessage, "request sourceText is empty");
    EXPECT_FALSE(refusal.MoveNext()) << "The refusal ends it at the second step.";

    LogIn();
    auto request = std::make_shared<SDKTranslate::Request>(SDKTranslate::Request{"Hello", "de", {}, {}, nullptr});
    const Base::Routine routine = SDKTranslate::Translate(request);
    int steps = 0;
    // Each turn lets the SDK and the server work and then moves the routine on by one step. More
    // than one step shows that the routine really waited for the reply.
    EXPECT_TRUE(StepUntil(
        [&] {
            ++steps;
            return !routine.MoveNext();
        },
        60));
    EXPECT_GT(steps, 1);
    ASSERT_TRUE(request->response);
    EXPECT_TRUE(request->response->success);
    EXPECT_EQ(request->response->result->at("de").translatedText, "Hallo");

    // Collecting the answers in a list lets the last check find a second one as well as a failed
    // one.
    std::vector<bool> calls;
    SDKTranslate::Translate("Hello", "fr",
                            [&](bool success, const std::string&, const std::string&) { calls.push_back(success); });
    EXPECT_THAT(calls, IsEmpty()) << "The plain form never answers inside the call.";
    EXPECT_TRUE(StepUntil([&] { return !calls.empty(); }, 60));
    EXPECT_THAT(calls, ElementsAre(true));
}

} // namespace
} // namespace NYX
