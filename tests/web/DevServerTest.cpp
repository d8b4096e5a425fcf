#include "WebTest.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Owners.h"

#include <mutex>

namespace {

using namespace Engine;
using namespace testing;
using DevServerTest = Testing::WebTest;

TEST_F(DevServerTest, ServesRangesAndFaults) {
    const struct {
        const char* Range;
        DevServer::Fault Fault;
        int Status;
        std::string ContentRange;
        std::string Body;
    } cases[] = {
        {"bytes=0-", {}, 206, "bytes 0-9/10", Content},
        {"bytes=2-4", {}, 206, "bytes 2-4/10", "234"},
        {"bytes=8-99", {}, 206, "bytes 8-9/10", "89"},
        {"bytes=-3", {}, 206, "bytes 7-9/10", "789"},
        {"bytes=10-", {}, 416, "bytes */10", "<html><body>Error 416</body></html>"},
        {"bytes=2-", {.Status = 416}, 416, "bytes */10", "<html><body>Error 416</body></html>"},
        {"bytes=2-", {.Status = 503}, 503, "", "<html><body>Error 503</body></html>"},
        {"bytes=2-", {.IgnoreRange = true}, 200, "", Content},
        {"bytes=2-", {.RangeFromStart = true}, 206, "bytes 0-9/10", Content},
        {"bytes=2-", {.OmitLength = true}, 206, "bytes 2-9/10", "23456789"},
        {"bytes=2-", {.TruncateTo = 5}, 206, "bytes 2-4/5", "234"},
        {"bytes=7-",
         {.FlipByte = 8},
         206,
         "bytes 7-9/10",
         "7\xC7"
         "9"},
        {"bytes=2-", {.DropAfter = 3}, 206, "bytes 2-9/10", "234"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        m_Server.Inject("/fi*", row.Fault);
        const auto request = Fetch({.Url = m_Server.Url("/file"), .Headers = {{"Range", row.Range}}});
        EXPECT_EQ(request->ResponseCode(), row.Status);
        EXPECT_EQ(request->Response().Header("content-range").value_or(""), row.ContentRange);
        EXPECT_EQ(request->Response().ContentLength().has_value(), !row.Fault.OmitLength);
        EXPECT_EQ(Base::AsText(request->Data()), row.Body);
        EXPECT_EQ(request->Result() == WebResult::ConnectionError, row.Fault.DropAfter.has_value());
    }
    EXPECT_EQ(m_Server.Requests("/file").size(), std::size(cases));
}

TEST_F(DevServerTest, AnswersInPlaceOfTheServiceOrHangsUpAfterIt) {
    std::atomic<int> ran = 0;
    m_Server.Route("/act", [&ran](const DevServer::Request&) { return ++ran, DevServer::Response::Json("{}"); });
    const struct {
        DevServer::Fault Fault;
        WebResult Result;
        std::string Type;
        std::string Start;
        size_t Length;
        int Ran;
    } cases[] = {
        {{.Hangup = true}, WebResult::ConnectionError, "", "", 0, 1},
        {{.WrongType = true}, WebResult::Success, "text/html; charset=utf-8", "<html>", 49, 0},
        {{.Flood = 1000}, WebResult::Success, "application/json", "[0,0,", 1000, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        ran = 0;
        m_Server.Inject("/act", row.Fault);
        const auto request = Fetch({.Url = m_Server.Url("/act"), .Method = "POST"});
        EXPECT_EQ(request->Result(), row.Result);
        EXPECT_EQ(request->Response().Header("Content-Type").value_or(""), row.Type);
        EXPECT_EQ(request->Data().size(), row.Length);
        EXPECT_TRUE(Base::AsText(request->Data()).starts_with(row.Start));
        EXPECT_EQ(ran, row.Ran);
    }
    EXPECT_EQ(m_Server.Requests("/act").size(), std::size(cases));
}

TEST_F(DevServerTest, SpoilsTheServicesOwnAnswerAfterItRan) {
    std::atomic<int> ran = 0;
    m_Server.Route("/act", [&ran](const DevServer::Request&) {
        return ++ran, DevServer::Response::Json(R"({"name":"harbour","count":3})");
    });
    m_Server.Serve("/page", DevServer::Response::Text("not json"));
    const std::string sound = R"({"name":"harbour","count":3})";
    const struct {
        const char* Path;
        DevServer::Fault Fault;
        WebResult Result;
        std::string Body;
        bool Spoilable;
    } cases[] = {
        {"/act", {.InAList = true}, WebResult::Success, "[" + sound + "]", true},
        {"/act", {.Retyped = true}, WebResult::Success, R"({"name":7,"count":"7"})", true},
        {"/page", {.Retyped = true}, WebResult::Success, "not json", false},
        {"/act", {.DropHalfway = true}, WebResult::ConnectionError, sound.substr(0, sound.size() / 2), true},
        // What comes past the length is no part of the answer, and a client that reads by it takes none of it.
        {"/act", {.Overlong = 4096}, WebResult::Success, sound, true},
        {"/act", {.ResetAfterHeaders = true}, WebResult::ConnectionError, "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        ran = 0;
        const size_t unspoilable = m_Server.Unspoilable();
        m_Server.Inject(row.Path, row.Fault);
        const auto request = Fetch({.Url = m_Server.Url(row.Path), .Method = "POST"});
        EXPECT_EQ(request->Result(), row.Result);
        EXPECT_EQ(Base::AsText(request->Data()), row.Body);
        EXPECT_EQ(ran, std::string_view(row.Path) == "/act" ? 1 : 0);
        EXPECT_EQ(m_Server.Unspoilable() == unspoilable, row.Spoilable);
    }
}

TEST_F(DevServerTest, SpoilsASeededShareOfAnswersAlikeForTheSameSeed) {
    const auto outcomes = [](int percent, uint64_t seed) {
        const DevServer::Server server({.Content = Testing::ScratchDir(),
                                        .FaultPercent = percent,
                                        .FaultSeed = seed,
                                        .LongestStall = std::chrono::milliseconds(1)});
        std::vector<std::string> seen;
        for (int i = 0; i < 40; ++i) {
            const auto request = Fetch({.Url = server.Url("/file")});
            seen.push_back(std::to_string(request->ResponseCode()) + ' ' + std::string(Base::AsText(request->Data())));
        }
        return seen;
    };
    const auto intact = [](const std::string& outcome) { return outcome == std::string("200 ") + Content; };
    const std::vector<std::string> first = outcomes(50, 7);
    EXPECT_EQ(outcomes(50, 7), first);
    EXPECT_NE(outcomes(50, 8), first);
    const auto halfIntact = std::ranges::count_if(first, intact);
    EXPECT_THAT(halfIntact, AllOf(Ge(15), Le(35)));
    EXPECT_EQ(std::ranges::count_if(outcomes(0, 7), intact), 40);
    EXPECT_LT(std::ranges::count_if(outcomes(100, 7), intact), halfIntact) << "only a stall leaves an answer whole";

    DevServer::Server calmed({.Content = Testing::ScratchDir(), .FaultPercent = 100});
    calmed.SpoilAnswers(0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Base::AsText(Fetch({.Url = calmed.Url("/file")})->Data()), Content);
    }
}

TEST_F(DevServerTest, WritesDownEachRequestAndCanIgnoreEveryRangeAndPaceItsBodies) {
    const std::string log = PathOf("access.txt");
    std::mutex lock;
    std::vector<std::chrono::microseconds> pauses;
    const auto paused = [&] {
        const std::lock_guard hold(lock);
        return std::exchange(pauses, {});
    };
    DevServer::Server server({.Content = Testing::ScratchDir(),
                              .BytesPerSecond = 100,
                              .Pause =
                                  [&](std::chrono::microseconds pause) {
                                      const std::lock_guard hold(lock);
                                      pauses.push_back(pause);
                                  },
                              .AccessLog = log});
    const auto fetch = [&](const char* range) {
        return Fetch({.Url = server.Url("/file"), .Headers = {{"Range", range}}})->ResponseCode();
    };
    EXPECT_EQ(fetch("bytes=2-"), 206);
    EXPECT_THAT(paused(), ElementsAre(std::chrono::milliseconds(80))) << "8 bytes at 100 a second";
    server.IgnoreRanges(true);
    EXPECT_EQ(fetch("bytes=2-"), 200);
    EXPECT_THAT(paused(), ElementsAre(std::chrono::milliseconds(100)));
    server.IgnoreRanges(false);
    EXPECT_EQ(Fetch({.Url = server.Url("/file")})->ResponseCode(), 200);
    EXPECT_EQ(Base::File::ReadText(log), "GET /file bytes=2-\nGET /file bytes=2-\nGET /file -\n");

    // A long body goes out in blocks, each after the time it takes at the rate; a fault's rate is its own.
    server.Serve("/long", DevServer::Response::Text(std::string(600 << 10, 'x')));
    server.Inject("/long", {.BytesPerSecond = 1 << 20});
    paused();
    EXPECT_EQ(Fetch({.Url = server.Url("/long")})->Data().size(), size_t{600 << 10});
    EXPECT_THAT(paused(), ElementsAre(std::chrono::microseconds(250000), std::chrono::microseconds(250000),
                                      std::chrono::microseconds(85937)));
}

TEST_F(DevServerTest, KeepsToItsFolderAndItsPort) {
    Base::Directory::Create(PathOf("inner"));
    const DevServer::Server inner({.Content = PathOf("inner")});
    EXPECT_EQ(Fetch({inner.Url("/..%2Ffile")})->ResponseCode(), 403);
    EXPECT_EQ(Fetch({inner.Url("/file")})->ResponseCode(), 404);
    EXPECT_THROW(DevServer::Server({.Port = inner.Port()}), Base::IOException);
}

TEST_F(DevServerTest, RoutesReadFormsAndMayThrow) {
    m_Server.Route("/form", [](const DevServer::Request& request) {
        return DevServer::Response::Text(request.Field("id") + request.Field("log") +
                                         request.Parts.begin()->second.FileName);
    });
    m_Server.Route("/broken", [](const auto&) -> DevServer::Response { throw Base::Exception("no"); });
    const auto form = Fetch({.Url = m_Server.Url("/form?id=7"),
                             .Method = "POST",
                             .Headers = {{"Content-Type", "multipart/form-data; boundary=B"}},
                             .Body = Base::ToBytes("--B\r\nContent-Disposition: form-data; name=\"log\"; "
                                                   "filename=\"a.txt\"\r\n\r\nlines\r\n--B--\r\n")});
    EXPECT_EQ(form->Text(), "7linesa.txt");
    EXPECT_EQ(Fetch({m_Server.Url("/broken")})->ResponseCode(), 500);
}

TEST_F(DevServerTest, StopsUnderAStalledRequest) {
    m_Server.Inject("/file", {.Stall = true});
    const auto request = WebRequest::Get(m_Server.Url("/file"));
    request->Send().Forget();
    ASSERT_TRUE(m_Server.WaitForRequests("/file"));
    m_Server.Stop();
    request->Wait();
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
}

TEST_F(DevServerTest, HoldsTheAnswerOfAnyRouteUntilItsControlRouteLetsItGo) {
    DevServer::Server server({.Control = true});
    std::atomic<int> served = 0;
    server.Route("/count", [&](const auto&) { return DevServer::Response::Text(std::to_string(++served)); });
    const auto control = [&](const std::string& method, const std::string& path) {
        return Fetch({.Url = server.Url(path), .Method = method});
    };
    const auto held = [&] { return Base::Json::Parse(control("GET", "/-/held")->Text()); };

    // A pattern that matches everything holds no control request, or nothing could let it go.
    EXPECT_EQ(control("POST", "/-/hold?route=*")->ResponseCode(), 200);
    const auto request = WebRequest::Get(server.Url("/count"));
    request->Send().Forget();
    BlockUntil([&] { return held()["held"] == Base::Value(1); });
    EXPECT_EQ(held()["paths"]["/count"], Base::Value(1));
    EXPECT_EQ(served, 0) << "a held request takes effect only once it is let go";
    EXPECT_FALSE(request->IsDone());

    EXPECT_EQ(Base::Json::Parse(control("POST", "/-/release")->Text())["released"], Base::Value(1));
    request->Wait();
    EXPECT_EQ(request->Text(), "1");
    EXPECT_EQ(held()["held"], Base::Value(0));
    EXPECT_EQ(Fetch({server.Url("/count")})->Text(), "2") << "one hold holds one answer";
    EXPECT_THAT(server.Requests(), SizeIs(2)) << "control requests stay out of the log";

    // Held after the route has run: the request takes effect at once, and only its answer waits.
    EXPECT_EQ(control("POST", "/-/hold?route=/count&at=answer")->ResponseCode(), 200);
    const auto late = WebRequest::Get(server.Url("/count"));
    late->Send().Forget();
    BlockUntil([&] { return server.Holding("/count") == 1; });
    EXPECT_EQ(served, 3);
    EXPECT_FALSE(late->IsDone());
    control("POST", "/-/release");
    late->Wait();
    EXPECT_EQ(late->Text(), "3");

    const struct {
        const char* Method;
        const char* Path;
        int Status;
    } refused[] = {
        {"GET", "/-/hold?route=/count", 405},
        {"POST", "/-/hold", 400},
        {"POST", "/-/hold?route=/a&count=0", 400},
        {"POST", "/-/hold?route=/a&count=x", 400},
        {"POST", "/-/hold?route=/a&at=later", 400},
        {"GET", "/-/release", 405},
        {"POST", "/-/else", 404},
    };
    for (const auto& row : refused) {
        EXPECT_EQ(control(row.Method, row.Path)->ResponseCode(), row.Status) << row.Method << ' ' << row.Path;
    }
    // A server without them serves "/-/" as any other path.
    EXPECT_EQ(Fetch({.Url = m_Server.Url("/-/release"), .Method = "POST"})->ResponseCode(), 404);
}

// The stream's records are told apart by their bytes and the log service's by their fields, so one sent twice is
// listed once, with its count, and two that differ in a byte are two.
TEST_F(DevServerTest, ListsEachAnalyticsRecordItTookWithHowOftenItCame) {
    const DevServer::Analytics analytics(m_Server);
    const auto put = [&](std::string_view bytes) {
        return Fetch({.Url = m_Server.Url("/stream/put?stream=bi&key=0001-pb_user_click"),
                      .Method = "POST",
                      .Headers = {{"X-Identity-Pool", "pool"}},
                      .Body = Base::ToBytes(bytes)})
            ->ResponseCode();
    };
    const auto track = [&](std::string_view query) {
        return Fetch({m_Server.Url("/logstores/bi/track?APIVersion=0.6.0&" + std::string(query))})->ResponseCode();
    };
    ASSERT_EQ(put("\x10\x01"), 200);
    ASSERT_EQ(put("\x10\x02"), 200);
    ASSERT_EQ(put("\x10\x01"), 200);
    ASSERT_EQ(Fetch({.Url = m_Server.Url("/stream/put?stream=bi&key=k"), .Method = "POST", .Body = Base::ToBytes("x")})
                  ->ResponseCode(),
              403)
        << "a refused record did not arrive";
    ASSERT_EQ(track("Sid=1&name=a"), 200);
    ASSERT_EQ(track("name=a&Sid=1"), 200);
    ASSERT_EQ(track("Sid=2&name=a"), 200);

    const Base::Value listed = Base::Json::Parse(Fetch({m_Server.Url("/analytics/records")})->Text());
    const auto entry = [](const std::string& table, const std::string& identity, int64_t count) {
        return Base::Value(Base::ValueMap{{"table", table}, {"record", identity}, {"count", count}});
    };
    const auto hashOf = [](std::string_view bytes) { return Base::ToHex(Base::Sha256(Base::AsBytes(bytes))); };
    EXPECT_EQ(listed["records"], Base::Value(Base::ValueList{entry("pb_user_click", hashOf("\x10\x01"), 2),
                                                             entry("pb_user_click", hashOf("\x10\x02"), 1),
                                                             entry("bi", hashOf("Sid=1\nname=a\n"), 2),
                                                             entry("bi", hashOf("Sid=2\nname=a\n"), 1)}));
    EXPECT_EQ(listed["untold"], Base::Value(0));
    EXPECT_EQ(DevServer::Analytics::IdentityOf(analytics.StreamRecords().back()), hashOf("\x10\x01"));
}

TEST_F(DevServerTest, WritesDownWhoseEachTokenARequestBearsButNeverTheToken) {
    const std::string log = PathOf("owners.txt");
    DevServer::Server server({.OwnersLog = log});
    DevServer::Gateway gateway(server);
    const DevServer::AccountService accounts(server, gateway);
    const auto ask = [&](const std::string& method, const std::string& target, const std::string& token = {}) {
        WebRequestOptions options{.Url = server.Url(target), .Method = method};
        if (!token.empty()) {
            options.Headers = {{"Authorization", "Bearer " + token}};
        }
        const auto request = Fetch(std::move(options));
        EXPECT_EQ(request->ResponseCode(), 200) << target << ": " << request->Text();
        return Base::Json::Parse(request->Text());
    };
    const Base::Value first = ask("POST", "/auth2/authorize?user=facebook:1&password=pass-71c4");
    const Base::Value second = ask("POST", "/auth2/authorize?user=facebook:2&password=pass-71c4");
    const std::string jwt = first["jwt"].AsText();
    ASSERT_FALSE(jwt.empty());
    // Nothing is written before the server is told whose tokens are.
    ask("GET", "/gateway2/characters", jwt);
    server.TellOwners([gateway, accounts](const DevServer::Request& request) {
        return DevServer::TokenOwners(gateway, accounts, request);
    });
    const Base::Value characters = ask("GET", "/gateway2/characters/query/or/create", jwt)["characters"];
    ASSERT_EQ(characters.AsList().size(), 1U);
    const std::string character = characters.AsList().front()["character_id"].AsText();
    const std::string characterToken =
        ask("POST", "/gateway2/authorize/character?current_character_id=" + character, jwt)["jwt"].AsText();
    ask("POST", "/gateway2/character/heartbeat", characterToken);
    // The refresh token is written down as it came, before the route uses it up; used, it is still its account's.
    ask("POST", "/auth2/authorize?refresh_token=" + first["refresh_token"].AsText());
    ask("POST", "/auth2/authorize?refresh_token=" + first["refresh_token"].AsText());
    ask("GET", "/gateway2/characters?access_token=" + second["jwt"].AsText());
    // One that the services never issued is told as such, and a request with none is not written down.
    EXPECT_EQ(Fetch({.Url = server.Url("/gateway2/characters"), .Headers = {{"Authorization", "Bearer forged"}}})
                  ->ResponseCode(),
              401);
    ask("GET", "/gateway2/entrance");

    const std::string a = first["account_id_str"].AsText();
    const std::string b = second["account_id_str"].AsText();
    ASSERT_NE(a, b);
    const std::string written = Base::File::ReadText(log);
    EXPECT_EQ(written, fmt::format("GET /gateway2/characters/query/or/create account-token={0}\n"
                                   "POST /gateway2/authorize/character account-token={0}\n"
                                   "POST /gateway2/character/heartbeat character-token={0}/{1}\n"
                                   "POST /auth2/authorize refresh-token={0}\n"
                                   "POST /auth2/authorize spent-refresh-token={0}\n"
                                   "GET /gateway2/characters account-token={2}\n"
                                   "GET /gateway2/characters unissued-token=none\n",
                                   a, character, b));
    for (const std::string& secret : gateway.Secrets()) {
        EXPECT_THAT(written, Not(HasSubstr(secret)));
    }
    for (const std::string& secret : accounts.Secrets()) {
        EXPECT_THAT(written, Not(HasSubstr(secret)));
    }
}

} // namespace
