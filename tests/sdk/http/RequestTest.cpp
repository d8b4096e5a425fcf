/*
 * Sends requests through SDKCore and the fallback client Http2 to the development server, then
 * compares what the server received with what the callbacks heard. Record() turns each callback
 * into one text line in m_Heard, so a lost or repeated answer shows, and the number of lines tells
 * Last() which recorded request to fetch. Replies arrive while the test steps, so a test waits
 * with Settle() or StepUntil() before it compares them. Further tests cover the choice of a CDN
 * and of service addresses, and those without the fixture check form encoding and reply parsing
 * with no server at all.
 */
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Network.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/http/FallbackRequest.h"
#include "sdk/core/http/HttpResponseParser.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/http/NyxHttpRequest.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/OnlineSdkTest.h"

namespace {

using namespace NYX;
using DevServer::Response;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Pair;
using testing::StartsWith;
using Method = SDKCore::Method;
constexpr auto Auth = Names::ServerName::Auth;

class Requests : public Testing::OnlineSdkTest {
protected:
    Requests() {
        Server().Serve("/auth2/x", Response::Text("fine"));
        Discover();
    }

    Http2::RequestCallBack Record() {
        return [this](bool success, const std::string& message, const std::optional<std::string>& data) {
            // A missing body is written as null, which tells it from an empty one.
            m_Heard.push_back((success ? "ok|" : "failed|") + message + "|" + data.value_or("null"));
        };
    }
    // Pairs the newest answer with the request of the same number. This holds as long as each
    // answer so far belongs to one request to /auth2/x; before the first answer the index wraps
    // round and is out of range.
    DevServer::Request Last() { return Server().Requests("/auth2/x").at(m_Heard.size() - 1); }

    std::vector<std::string> m_Heard;
};

TEST_F(Requests, APostCarriesBearerCommonHeadersAndParts) {
    EnableLogs();
    V3SDKManager::Instance().AuthResultInfo().jwt = "s3cr3t";
    // The old Authorization header has to give way to the session's token. The same token stands
    // in the query, so the file search below also covers the address as it is logged.
    SDKCore::NYXAccountRequest(Auth, "/x?refresh_token=s3cr3t", Method::Post,
                               {{"list", Base::ValueList{1, 2}}, {"a\"\r\nb", "é"}}, Record(),
                               {{"Authorization", "old"}});
    Settle();
    ASSERT_THAT(m_Heard, ElementsAre("ok|OK|fine"));
    const auto request = Last();
    EXPECT_EQ(request.Header("Authorization"), "Bearer s3cr3t");
    EXPECT_EQ(request.Header("User-Agent"), "NYXNetwork/6.7.16 (Android)");
    EXPECT_EQ(request.Header("NYX-Platform-Name"), "ANDROID");
    EXPECT_EQ(request.Field("list"), "[1,2]");
    // The quote and the line break in the name arrive percent-escaped, so they cannot end the
    // part's header early.
    EXPECT_EQ(request.Field("a%22%0D%0Ab"), "é");
    // Two fields were passed; the third part is added by the SDK.
    EXPECT_EQ(request.Parts.size(), 3u);
    EXPECT_THAT(DayLog(), HasSubstr("User new network lib.Post"));
    EXPECT_THAT(FilesContaining("s3cr3t"), IsEmpty());

    V3SDKManager::Instance().Logout();
    SDKCore::NYXAccountRequest(Auth, "/x", Method::Get, {}, Record());
    // Nothing is stepped in between: without a token the request is refused within the call.
    EXPECT_THAT(m_Heard.back(), StartsWith("failed|error : Authorization"));
}

TEST_F(Requests, QueriesAreMergedAndEscapedOnBothBackEnds) {
    SDKCore::NYXRequest(Auth, "/x?z=9&a=0", Method::Get, {{"a", 1}, {"b", "x y"}, {"client_id", "mine"}}, Record());
    Settle();
    // The parameter a=1 replaces a=0 in its place, and the caller's client_id yields to the SDK's
    // own. This back end writes a space as + and escapes the colon.
    EXPECT_THAT(Last().Target, MatchesRegex(R"(/auth2/x\?z=9&a=1&b=x\+y&client_id=q9%3A1.2.3&nyxReqId=[-0-9a-f]{36})"));

    GlobalUtil::SetCharacterJwtToken("hero");
    SDKCore::Request(Auth, "/x?z=9", Method::Get, {{"a", "1&2 %41"}, {"access_token", "t"}}, Record());
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 2; }));
    EXPECT_EQ(m_Heard[1], "ok|Request success|fine");
    // The fallback differs: a space becomes %20, the colon stays, an existing %41 is not escaped
    // again, and no nyxReqId is added. The access_token parameter is left out, and the character
    // token goes into the header.
    EXPECT_EQ(Last().Target, "/auth2/x?z=9&a=1%262%20%41&client_id=q9:1.2.3");
    EXPECT_EQ(Last().Header("Authorization"), "Bearer hero");
}

TEST_F(Requests, EveryFailureIsReportedOnce) {
    Server().Serve("/error", Response::Text("<html>", 500));
    for (const std::string& url : {Server().Url("/error"), DeadUrl(), std::string("file:///etc/hostname")}) {
        SDKCore::Get(url, Auth, Record());
        Settle();
    }
    Simulated::ScriptFailure(Simulated::NetworkManagerClass, "nyxRequestTextHttp", "broken");
    SDKCore::Get(Server().Url("/error"), Auth, Record());
    Settle();
    // An error status still hands over its body; without a reply the data is null. An exception
    // from the platform call becomes an ordinary failure.
    EXPECT_THAT(m_Heard, ElementsAre(MatchesRegex("failed.*<html>"), MatchesRegex("failed.*null"),
                                     MatchesRegex("failed.*null"), StartsWith("failed|Exception call")));
}

TEST_F(Requests, AReplyTooLongToKeepFailsOnceOnBothBackEnds) {
    const std::string limit = "The body is longer than the 4194304 bytes that may be kept in memory.";
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        // The fallback refuses an address asked again within 0.1 seconds, so the clock moves on
        // before the second round.
        AdvanceClock(1);
        m_Heard.clear();
        // 64 << 20 is 67108864 bytes, sixteen times the limit. Without an announced length the
        // excess can be noticed only while reading.
        Server().Inject("/auth2/x", {.OmitLength = !announced, .Flood = 64 << 20}, 2);
        SDKCore::NYXRequest(Auth, "/x", Method::Get, {}, Record());
        Http2::Get(Server().Url("/auth2/x?fallback"), Auth, Record());
        ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 2; }));
        Settle();
        EXPECT_THAT(m_Heard, testing::UnorderedElementsAre("failed|" + limit + "|null",
                                                           StartsWith("failed|Request Finished with Error! " + limit)));
    }
    // Two rounds with two back ends make four, so neither of them tried again.
    EXPECT_EQ(Server().Requests("/auth2/x").size(), 4u);
}

TEST_F(Requests, TheFallbackRefusesAUrlUntilItHasRested) {
    Server().Serve("/error", Response::Text("why", 500));
    // The rest counts from the last attempt, even a refused one. Attempts fall at 0, 0.05, 0.13
    // and 0.28: the first is sent, the second is refused, the third comes 0.08 after the refused
    // second and is refused too, and the fourth is sent after 0.15. Refusals are heard at once,
    // hence ahead of both replies.
    for (const double pause : {0.0, 0.05, 0.08, 0.15}) {
        AdvanceClock(pause);
        Http2::Get(Server().Url("/error"), Auth, Record());
    }
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 4; }));
    const auto refused = HasSubstr("less than 0.1s");
    const auto failed = "failed|Request failed: Internal Server Error|why";
    EXPECT_THAT(m_Heard, ElementsAre(refused, refused, failed, failed));

    // A clock set back does not refuse the address until it has caught up.
    SetUtcNow(std::chrono::system_clock::time_point(std::chrono::hours(1)));
    Http2::Get(Server().Url("/error"), Auth, Record());
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 5; }));
    EXPECT_EQ(m_Heard.back(), failed);
}

TEST_F(Requests, TheFallbackPostsFormsAndBytes) {
    // A field whose name is blank is dropped, which leaves one part.
    Http2::Post(Server().Url("/auth2/x?form"), Auth, TextMap{{"a", "x y"}, {" ", "nameless"}}, Record());
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 1; }));
    EXPECT_EQ(Last().Field("a"), "x y");
    EXPECT_EQ(Last().Parts.size(), 1u);
    EXPECT_EQ(Last().Header("User-Agent"), "NYX/6.7.16 (Android)");

    std::pair<int64_t, int64_t> sent;
    Http2::Post(Server().Url("/auth2/x?raw"), Auth, Base::Bytes(5000, 'x'), Record(), {{"Bundle-Id", "mine"}},
                [&](int64_t uploaded, int64_t length) { sent = {uploaded, length}; });
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 2; }));
    EXPECT_EQ(Last().Body, std::string(5000, 'x'));
    EXPECT_EQ(Last().Header("Bundle-Id"), "mine");
    EXPECT_THAT(sent, testing::Pair(5000, 5000));
    EXPECT_THAT(m_Heard, testing::Each("ok|Request success|fine"));
}

TEST_F(Requests, TheFallbackStreamsAndDownloads) {
    std::string streamed;
    std::pair<int64_t, int64_t> received;
    // With a fragment callback the body goes there, and the final answer carries empty data.
    Http2::Get(
        Server().Url("/auth2/x"), Auth, Record(), [&](int64_t count, int64_t length) { received = {count, length}; },
        [&](Base::ByteView fragment, int32_t) { streamed += Base::AsText(fragment); }, {});
    ASSERT_TRUE(StepUntil([&] { return m_Heard.size() == 1; }));
    EXPECT_EQ(streamed, "fine");
    EXPECT_THAT(received, testing::Pair(4, 4));

    Server().Serve("/error", Response::Text("why", 500));
    for (const char* path : {"/auth2/x", "/error"}) {
        const size_t before = m_Heard.size();
        Http2::GetWithDownloadData(Server().Url(path), [&](bool success, const std::string& message, const auto& data) {
            // Turns the bytes into text for Record(); missing bytes stay missing and read null. On
            // a failure the server's text arrives as the message.
            Record()(success, message, data ? std::optional(std::string(Base::AsText(*data))) : std::nullopt);
        });
        ASSERT_TRUE(StepUntil([&] { return m_Heard.size() > before; }));
    }
    EXPECT_THAT(m_Heard, ElementsAre("ok|Request success|", "ok|Request success|fine", "failed|why|null"));
}

TEST_F(Requests, TheFallbackReportsACancelledOrBrokenRequestOnce) {
    Server().Inject("/auth2/x", {.Stall = true});
    const auto stalled = Http2::Get(Server().Url("/auth2/x"), Auth, Record());
    // The request must be under way before it is cancelled. The second cancel finds it finished
    // and must not cause another answer.
    ASSERT_TRUE(Server().WaitForRequests("/auth2/x"));
    V3SDKManager::Instance().CancelRequest(stalled);
    Step(2);
    V3SDKManager::Instance().CancelRequest(stalled);
    Server().Release();

    Server().Inject("/auth2/x", {.DropAfter = 2});
    for (const std::string& url : {Server().Url("/auth2/x?cut"), DeadUrl(), std::string("httpd.conf")}) {
        const size_t before = m_Heard.size();
        Http2::Get(url, Auth, Record());
        ASSERT_TRUE(StepUntil([&] { return m_Heard.size() > before; }));
    }
    Settle();
    const auto broken = StartsWith("failed|Request Finished with Error! ");
    EXPECT_THAT(m_Heard, ElementsAre("failed|Request Aborted!|null", broken, broken,
                                     StartsWith("failed|CreateRequest has exception:")));
}

TEST_F(Requests, AFallbackReplyIsParsedIntoACodeAndARecord) {
    // 2000 goes with a success status and 2001 with the HTTP error. A JSON array is no record: the
    // converter gets null, yet the code stays 2000.
    const std::pair<Response, std::string> cases[] = {
        {Response::Json(R"({"a":1})"), "2000 success object"},
        {Response::Json("[1]"), "2000 success none"},
        {Response::Json(R"({"a":1})", 404), "2001 Not Found object"},
    };
    for (const auto& [reply, expected] : cases) {
        Server().Serve("/reply", reply);
        std::string heard;
        // No handle is kept here, so the request has to stay alive by itself until its callback
        // has run.
        std::make_shared<FallbackRequest>(Server().Url("/reply"), Method::Get, [&](FallbackRequest& request) {
            HttpResponseParser::Parse<std::string>(
                request, &request.Response.value(), [](const Base::ValueMap* map) { return map ? "object" : "none"; },
                [&](bool, int code, const std::string& message, const std::string& record) {
                    heard = std::to_string(code) + " " + message + " " + record;
                });
        })->Send();
        ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }));
        EXPECT_EQ(heard, expected);
    }
}

TEST_F(Requests, TheLateProbesOfAnEarlierStartLeaveTheChosenCdn) {
    const std::vector<std::string> cdns{DeadUrl(), Server().Url()};
    // Holds the first start's probe. The second start's probe is answered and selects cdns[1];
    // only then is the first let go with 503, so that start finds all its candidates failed, which
    // must not undo the choice.
    Server().Inject("/.well-known/ok.txt", {.Status = 503, .Stall = true});
    V3SDKManager::Instance().CdnRouteSelect(cdns);
    ASSERT_TRUE(Server().WaitForRequests("/.well-known/ok.txt"));
    V3SDKManager::Instance().CdnRouteSelect(cdns);
    ASSERT_TRUE(StepUntil([&] { return Names::SharedInstance().TheFastCdnUrl == cdns[1]; }));
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return Logged(Engine::LogType::Error, "GetSDKCdn all failed"); }));
    EXPECT_EQ(Names::SharedInstance().TheFastCdnUrl, cdns[1]);
}

TEST_F(Requests, AnIdlePumpWritesNoLogLines) {
    struct Module final : ISDKManager {
        std::string HotUpdateVersion() override { return "v7"; }
    };
    V3SDKManager::Instance().ISDKManager = std::make_shared<Module>();
    // Lets pending work finish before logging is turned on, so that its lines do not count.
    Settle();
    EnableLogs();
    StepFor(1);
    EXPECT_EQ(DayLog(), "");
}

TEST(Forms, EscapeFileBytesAndEncodeLaterFields) {
    NyxHttpRequest request;
    request.FormUsage = NyxHttpFormUsage::UrlEncoded;
    request.AddField("b", "x y");
    // Base64 of FB EF is ++8=, which is then escaped: + becomes %2B and = becomes %3D.
    request.AddBinaryData("f", {0xFB, 0xEF});
    EXPECT_EQ(Base::AsText(request.SelectFormImplementation()->GetData()), "b=x%20y&f=%2B%2B8%3D");

    NyxHttpMultiPartForm form;
    form.AddField("a", "1");
    // Building the data once must not freeze the form: the field added afterwards has to appear in
    // the next result.
    form.GetData();
    // With no file name given, the field name plus .dat is used. Line breaks are removed from the
    // content type, so Evil cannot start a header of its own.
    form.AddBinaryData("late", {'x'}, {}, "a/b\r\nEvil");
    EXPECT_THAT(std::string(Base::AsText(form.GetData())),
                HasSubstr("filename=\"late.dat\"\r\nContent-Type: a/bEvil\r\n"));
}

TEST(NativeBackEnd, ReadsTheLibrarysReplyWithItsDefaults) {
    EXPECT_FALSE(NyxHttpManager::ParseResponse("<html>"));
    // Missing fields take defaults: not succeeded, code 0. Data that is not base64 counts as no
    // data.
    const auto bare = NyxHttpManager::ParseResponse(R"({"message":"m","data":"%%"})").value();
    EXPECT_EQ(bare.ToString(), "Succeed:False, HttpCode:0, Message:m, Data:");
    EXPECT_FALSE(bare.Data);
    EXPECT_FALSE(bare.GetHeadersList());

    // Header values become lists: an array is kept, null gives an empty list, and the number 3 a
    // list with its text.
    const auto full = NyxHttpManager::ParseResponse(
        R"({"success":true,"httpCode":201,"data":"b2s=","responseHeaders":{"A":["1","2"],"B":null,"C":3}})");
    EXPECT_EQ(full->ToString(), "Succeed:True, HttpCode:201, Message:, Data:ok");
    EXPECT_THAT(full->GetHeadersList().value(),
                ElementsAre(Pair("A", ElementsAre("1", "2")), Pair("B", IsEmpty()), Pair("C", ElementsAre("3"))));

    EXPECT_EQ(NyxHttpManager::ConvertHeaderValue2String(Base::ValueList{"x", "y"}), "x");
    EXPECT_EQ(NyxHttpManager::ConvertHeaderValue2String(Base::ValueList{}, "d"), "d");
    EXPECT_EQ(NyxHttpManager::ConvertHeaderValue2String({}, "d"), "d");
}

TEST(Forms, AValueLongerThan256UnitsNeedsParts) {
    const auto repeat = [](std::string_view text, int count) {
        std::string repeated;
        for (int i = 0; i < count; ++i) {
            repeated += text;
        }
        return repeated;
    };
    // Length is counted in UTF-16 units, not bytes: 256 times é is 512 bytes but 256 units and
    // still fits. The emoji takes two units, so 128 make 256 and fit, while 129 make 258 and need
    // parts.
    const std::pair<std::string, bool> cases[] = {
        {repeat("a", 256), false},          {repeat("a", 257), true},          {repeat("\u00e9", 256), false},
        {repeat("\U0001F600", 128), false}, {repeat("\U0001F600", 129), true},
    };
    for (const auto& [value, multipart] : cases) {
        NyxHttpRequest request;
        request.Method = Method::Put;
        request.AddField("v", value);
        const auto form = request.SelectFormImplementation();
        EXPECT_EQ(std::dynamic_pointer_cast<NyxHttpMultiPartForm>(form) != nullptr, multipart) << value.size();
    }
}

TEST_F(Requests, ABadDiscoveryAnswerFailsOnceAndKeepsTheAddresses) {
    Names& names = Names::SharedInstance();
    // The last answer names a host beside a ttl that is text; it must be rejected as a whole, or
    // the address of auth2 would change.
    for (const Response& bad : {Response::Text("<html>", 502), Response::Text(""), Response::Json("[1]"),
                                Response::Json(R"({"ttl":"x","servers":{"auth2":{"host":"h"}}})")}) {
        Server().Serve("/batchlocate", bad);
        Server().Serve("/sdkswitch", bad);
        std::vector<bool> heard;
        const auto hear = [&](bool success, const auto&...) { heard.push_back(success); };
        names.Init("q9", "1", Env::gold, hear, Server().Url(), true);
        names.GetSDKSwitch("q9", "1", Env::gold, hear, Server().Url());
        names.CdnRequest(Server().Url("/sdkswitch"), hear, Server().Url());
        Settle();
        EXPECT_THAT(heard, ElementsAre(false, false, false)) << bad.Body;
        EXPECT_EQ(names.GetServerUrl(Auth), Server().Url("/auth2"));
    }
}

TEST_F(Requests, TheStoredAnswerServesAtOnceAndIsRefreshed) {
    int successes = 0;
    Names::SharedInstance().Init(
        "q9", "1.2.3", Env::gold, [&](bool success, const std::string&) { successes += success; }, Server().Url());
    // Compared before any stepping: the stored answer is used within the call, and the refresh
    // that follows does not call back again.
    EXPECT_EQ(successes, 1);
    Settle();
    Settle();
    EXPECT_EQ(successes, 1);
    const size_t asked = Server().Requests("/batchlocate").size();
    StepFor(1805, 1);
    Settle();
    EXPECT_EQ(Server().Requests("/batchlocate").size(), asked + 1);
}

} // namespace
