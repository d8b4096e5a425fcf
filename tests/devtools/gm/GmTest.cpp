#include "app/session/GameAppBase.h"
#include "base/io/File.h"
#include "boot/application/AppInfos.h"
#include "devserver/Server.h"
#include "devserver/services/gm/GmService.h"
#include "devtools/RegisterTypes.h"
#include "devtools/gm/GMManager.h"
#include "devtools/gm/GMViaKelvo.h"
#include "devtools/gm/KelvoGMAPISettings.h"
#include "platform/engine/Application.h"
#include "support/assets/Assets.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

using namespace testing;
using namespace Testing;
using Q9::GMResult;
using Q9::GMResultPtr;

GMResultPtr Answer(std::string result, std::string error = {}) {
    auto answer = std::make_shared<GMResult>();
    answer->Result = std::move(result);
    answer->Error = std::move(error);
    return answer;
}

class GmTest : public EngineTest {
protected:
    GmTest() {
        KVN::DevTools::RegisterTypes();
        KVN::D::SetEnable(true);
    }
    // A service lives as long as the process: the one a test registered goes with it. Commands cannot be taken off,
    // so theirs own what they touch.
    ~GmTest() override { GMManager::RegisterService(nullptr); }

    GMResultPtr Run(const std::string& line) { return Await(GMManager::RequestCommandAsync(line)); }
};

struct FakeService : Q9::IGMService {
    std::vector<std::vector<std::string>> Calls;
    std::function<GMResultPtr()> Reply = [] { return Answer("remote"); };

    Base::Task<GMResultPtr> Request(std::string command, std::vector<std::string> args) override {
        std::vector<std::string> call{command};
        call.insert(call.end(), args.begin(), args.end());
        Calls.push_back(call);
        co_await Engine::NextFrame();
        co_return Reply();
    }
};

TEST_F(GmTest, ALineIsSplitAtEverySpaceAndRunsTheLocalCommand) {
    const auto seen = std::make_shared<std::vector<std::vector<std::string>>>();
    GMManager::RegisterLocalCommand("give", [seen](const GMManager::Args& args) {
        seen->push_back(args);
        return Answer("given " + std::to_string(args.size()));
    });
    GMManager::RegisterLocalCommand("", [seen](const GMManager::Args& args) { seen->push_back(args); });

    EXPECT_EQ(Run("give gold 10")->Result, "given 2");
    EXPECT_EQ(Run("give  gold")->Result, "given 2");
    EXPECT_EQ(Run("")->Result, "");
    EXPECT_THAT(*seen, ElementsAre(ElementsAre("gold", "10"), ElementsAre("", "gold"), IsEmpty()));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "Local gm command found: give"));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "GM Success: given 2"));
}

TEST_F(GmTest, AFailingCommandBecomesAnErrorAnswer) {
    GMManager::RegisterLocalCommand(
        "boom", [](const GMManager::Args&) -> GMResultPtr { throw Base::InvalidOperationException("no gold"); });
    EXPECT_EQ(Run("boom")->Error, "GM Failed: no gold");
    EXPECT_THAT(Errors(), Contains("GM Failed: GM Failed: no gold, "));
}

TEST_F(GmTest, CommandsWithCapitalsRunLocallyAndAreOffered) {
    const auto service = std::make_shared<FakeService>();
    GMManager::RegisterService(service);
    const auto plays = std::make_shared<int>(0);
    GMManager::RegisterLocalCommand("ping", [](const GMManager::Args&) { return Answer("pong"); });
    GMManager::RegisterLocalCommand("Play", [plays](const GMManager::Args&) { ++*plays; });

    std::vector<std::string> completions{"kept"};
    GMManager::GetLocalCommandCompletions("P", completions);
    EXPECT_THAT(completions, ElementsAre("kept", "ping", "Play"));

    EXPECT_EQ(Run("PING")->Result, "pong");
    EXPECT_EQ(Run("Play"), GMResult::empty);
    EXPECT_EQ(*plays, 1);
    EXPECT_EQ(Run("other x")->Result, "remote");
    // A line that names no command is never sent: it is refused, unless a test has registered a local command "".
    for (const char* nameless : {"", " additem 1001"}) {
        const std::string error = Run(nameless)->Error;
        EXPECT_TRUE(error.empty() || error == "A GM command needs a name, as in \"additem 1001 5\"") << error;
    }
    EXPECT_THAT(service->Calls, ElementsAre(ElementsAre("other", "x")));
}

TEST_F(GmTest, EveryAnswerIsReportedOnceAndNullCountsAsEmpty) {
    GMManager::RegisterLocalCommand("nothing", [](const GMManager::Args&) { return GMResultPtr(); });
    GMManager::RegisterLocalCommand("text", [](const GMManager::Args&) { return Answer("a text"); });

    EXPECT_EQ(Run("nothing"), GMResult::empty);
    Run("text");
    EXPECT_EQ(GMManager::GetGMResultAndClear(), "a text");
    EXPECT_EQ(GMManager::GetGMResultAndClear(), "");

    // Without a service the refusal is the latest answer, not an earlier success.
    Run("text");
    const auto refused = Run("unknown");
    EXPECT_EQ(refused->Error, "GM service has not been initialized yet");
    EXPECT_EQ(GMManager::Result(), refused);
    EXPECT_EQ(GMManager::GetGMResultAndClear(), "");
}

TEST_F(GmTest, AServicesAnswerReachesTheTerminalWithItsControlsEscaped) {
    const auto service = std::make_shared<FakeService>();
    service->Reply = [] {
        return Answer("\x1b]0;owned\x07"
                      "done\xc2\x9b"
                      "2J\x9b"
                      "31m\n[Error] forged",
                      "\x1b[2J");
    };
    GMManager::RegisterService(service);
    // Both the success line and the failure line carry what the service sent.
    const std::string shown = ConsoleOf([&] { Run("additem 1001"); });

    for (const char control : {'\x1b', '\x07', '\x9b'}) {
        EXPECT_EQ(shown.find(control), std::string::npos) << shown;
    }
    EXPECT_NE(shown.find("\\x1b]0;owned\\x07done\\u009b2J\\x9b31m\n  [Error] forged"), std::string::npos) << shown;
    EXPECT_NE(shown.find("GM Failed: \\x1b[2J, \\x1b]0;owned"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n[Error] forged"), std::string::npos) << shown;
}

TEST_F(GmTest, AFailingServiceFaultsTheTaskAndReachesTheResultAsAnError) {
    const auto service = std::make_shared<FakeService>();
    service->Reply = []() -> GMResultPtr { throw Base::IOException("the line is down"); };
    GMManager::RegisterService(service);

    EXPECT_THROW(Run("remote"), Base::IOException);
    GMManager::RegisterLocalCommand("ok", [](const GMManager::Args&) { return Answer("fine"); });
    Run("ok");
    GMManager::RequestCommand("remote");
    ASSERT_TRUE(StepUntil([] { return GMManager::Result() && !GMManager::Result()->Error.empty(); }));
    EXPECT_EQ(GMManager::Result()->Error, "the line is down");
    EXPECT_EQ(GMManager::Result()->Result, "");
}

struct Player : KVN::IPlayerInfoProvider {
    int64_t PlayerID() const override { return 1234567890123; }
    int32_t ServerID() const override { return 2; }
    bool IsLogin() const override { return true; }
    float PayTotal() const override { return 0; }
};

/// The client's web GM service against the local GM service, as the beta environment of a debug run.
class GmWebTest : public GmTest {
protected:
    GmWebTest() {
        KVN::AppInfos::IsDebug = true;
        KVN::GameAppBase::SetPlayerInfoProvider(std::make_shared<Player>());
        WriteSettings<Q9::KelvoGMAPISettings>(
            Base::Format(R"({{"hosts": {{"m_keys": ["beta"], "m_values": ["{0}"]}}}})", m_Server.Url(Route)));
        // The record read by an earlier test of the process names that test's server.
        (void)Q9::KelvoGMAPISettings::Reload();
        GMManager::RegisterService(std::make_shared<Q9::GMViaKelvo>());
    }
    ~GmWebTest() override {
        KVN::GameAppBase::SetPlayerInfoProvider(nullptr);
        KVN::AppInfos::IsDebug = m_WasDebug;
        // The token is kept for the run, and its file outlives the test.
        Q9::GMViaKelvo::SetAuthorizationToken("");
    }

    static std::string TokenPath() {
        return Engine::Application::PersistentDataPath() + "/" + Q9::GMViaKelvo::TokenFileName;
    }
    /// The line through RequestCommand, as a console sends it; its answer.
    static GMResultPtr Send(const std::string& line) {
        GMManager::GetGMResultAndClear();
        GMManager::RequestCommand(line);
        EXPECT_TRUE(StepUntil([] { return GMManager::Result() != nullptr; }));
        return GMManager::Result();
    }

    static constexpr const char* Route = DevServer::GmService::Route;
    const bool m_WasDebug = KVN::AppInfos::IsDebug;
    DevServer::Server m_Server;
};

TEST_F(GmWebTest, ALineReachesTheGmServiceWithTheTokenFromItsFile) {
    // The token is read from its file once in a process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Base::File::WriteAtomic(TokenPath(), std::string_view("s3cret-token\r\n"));
    const DevServer::GmService gm(m_Server, "s3cret-token");

    const auto answer = Send("additem 1001  5");
    EXPECT_EQ(answer->Error, "");
    EXPECT_EQ(answer->Result, "additem 1001  5 done on server 2 for 1 player(s)");
    const auto commands = gm.Commands();
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_EQ(commands[0].Authorization, "s3cret-token");
    EXPECT_THAT(commands[0].Players, ElementsAre(1234567890123));
    EXPECT_EQ(m_Server.Requests(Route).at(0).Body,
              R"({"server_ids":[2],"cmd":"additem","players":[1234567890123],"args":["1001","","5"]})");
    EXPECT_EQ(m_Server.Requests(Route).at(0).Header("Content-Type"), "application/json");
}

TEST_F(GmWebTest, FailedAndMalformedAnswersComeBackAsErrors) {
    const DevServer::GmService gm(m_Server);
    m_Server.Inject(Route, {.Status = 500});
    const auto failed = Send("level 30");
    EXPECT_THAT(failed->Error, HasSubstr("500"));
    EXPECT_EQ(failed->Result, "");

    m_Server.Serve(Route, DevServer::Response::Json("{\"data\": [", 200));
    EXPECT_THAT(Send("level 30")->Error, HasSubstr("not a JSON object"));
    m_Server.Serve(Route, DevServer::Response::Json(R"({"msg": "ok"})", 200));
    EXPECT_THAT(Send("level 30")->Error, HasSubstr("no \"data\" list"));
    EXPECT_EQ(m_Server.Requests(Route).size(), 3U);
    EXPECT_TRUE(gm.Commands().empty());
}

TEST_F(GmWebTest, AServiceThatHoldsTheConnectionAnswersTheCommandWithAnError) {
    const DevServer::GmService gm(m_Server);
    const auto patience = std::exchange(Q9::GMViaKelvo::Patience, std::chrono::milliseconds(300));
    m_Server.Inject(Route, {.Stall = true});
    const auto held = Send("level 30");
    Q9::GMViaKelvo::Patience = patience;
    m_Server.Release();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held->Error, "");
    EXPECT_EQ(held->Result, "");
    EXPECT_EQ(Send("level 30")->Error, "");
}

TEST_F(GmWebTest, WhatIsMissingOrUnsafeIsRefusedBeforeAnythingIsSent) {
    const DevServer::GmService gm(m_Server);
    KVN::GameAppBase::SetPlayerInfoProvider(nullptr);
    EXPECT_THAT(Send("level 30")->Error, HasSubstr("player's information"));
    KVN::GameAppBase::SetPlayerInfoProvider(std::make_shared<Player>());

    KVN::AppInfos::IsDebug = false;
    EXPECT_EQ(Send("level 30")->Error, "GM host not found for env: gold");
    KVN::AppInfos::IsDebug = true;

    Q9::GMViaKelvo::SetAuthorizationToken("token\r\nX-Injected: yes");
    EXPECT_THAT(Send("level 30")->Error, HasSubstr("control character"));
    EXPECT_TRUE(m_Server.Requests(Route).empty());
}

TEST_F(GmWebTest, TheTokenIsReadOnceAndWrittenForItsOwnerAlone) {
    const DevServer::GmService gm(m_Server);
    EXPECT_EQ(Q9::GMViaKelvo::AuthorizationToken(), "");
    Base::File::WriteAtomic(TokenPath(), std::string_view("later"));
    EXPECT_EQ(Q9::GMViaKelvo::AuthorizationToken(), "");
    EXPECT_EQ(Send("level 30")->Error, "");
    EXPECT_EQ(m_Server.Requests(Route).at(0).Header("Authorization"), "");

    Q9::GMViaKelvo::SetAuthorizationToken("fresh");
    EXPECT_EQ(Base::File::ReadText(TokenPath()), "fresh");
    struct stat status{};
    ASSERT_EQ(stat(TokenPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    Base::File::WriteAtomic(TokenPath(), std::string_view("changed by hand"));
    Q9::GMViaKelvo::SetAuthorizationToken("fresh");
    EXPECT_EQ(Base::File::ReadText(TokenPath()), "changed by hand");
}

/// The GM tool on a bad network: the GM service spoils a share of its answers at random (errors, stalls, drops, cut
/// and changed bodies). Every command must still be answered once, a command runs at most once on the servers, and
/// once the network is good again every command succeeds. scripts/soak runs it with its share, rounds and seed
/// (KVN_SOAK_FAULT_SHARE, KVN_SOAK_BAD_ROUNDS, KVN_SOAK_SEED); the suite runs a few rounds.
class GmBadNetworkSoak : public GmWebTest {
protected:
    enum class Outcome { Succeeded, Changed, Failed };

    /// Sends the command and steps until it has answered, and a little longer; its outcome, or none when it answered
    /// never or twice.
    static std::optional<Outcome> AnsweredOnce(int number) {
        const std::string expected = Base::Format("soak {0} done on server 2 for 1 player(s)", number);
        auto answers = std::make_shared<std::vector<Outcome>>();
        Ask(Base::Format("soak {0}", number), expected, answers).Forget();
        // A stall lasts a few seconds.
        const bool answered = StepUntil([&] { return !answers->empty(); }, 120);
        StepFor(0.5);
        if (!answered || answers->size() != 1) {
            return std::nullopt;
        }
        return answers->front();
    }

private:
    static Base::Task<> Ask(std::string line, std::string expected, std::shared_ptr<std::vector<Outcome>> answers) {
        try {
            const GMResultPtr answer = co_await GMManager::RequestCommandAsync(line);
            // Plain HTTP cannot tell a text changed on the way.
            answers->push_back(!answer->Error.empty()       ? Outcome::Failed
                               : answer->Result == expected ? Outcome::Succeeded
                                                            : Outcome::Changed);
        } catch (const Base::FormatException&) {
            // An answer cut or changed into one that is no longer the service's record.
            answers->push_back(Outcome::Failed);
        }
    }
};

TEST_F(GmBadNetworkSoak, EachCommandIsAnsweredOnceRunsAtMostOnceAndAllServeAgainAfter) {
    const int share = Testing::SoakNumber("KVN_SOAK_FAULT_SHARE", 30);
    const int rounds = Testing::SoakNumber("KVN_SOAK_BAD_ROUNDS", 3);
    constexpr int PerRound = 10;
    const DevServer::GmService gm(m_Server);
    m_Server.SpoilAnswers(share, static_cast<uint64_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    std::map<Outcome, int> tally;
    std::set<std::string> succeeded;
    int number = 0;
    // Past the rounds asked for, more come until an answer has been spoiled, or until the bound.
    for (int round = 0; round < rounds || (m_Server.Spoiled(Route) == 0 && round < rounds * 10); ++round) {
        for (int i = 0; i < PerRound; ++i) {
            const std::optional<Outcome> outcome = AnsweredOnce(++number);
            ASSERT_TRUE(outcome) << "The command soak " << number << " did not answer once on a bad network.";
            ++tally[*outcome];
            if (*outcome == Outcome::Succeeded) {
                succeeded.insert(std::to_string(number));
            }
        }
    }
    const size_t spoiled = m_Server.Spoiled(Route);
    m_Server.SpoilAnswers(0);
    const int sent = number;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AnsweredOnce(++number), Outcome::Succeeded) << "A command failed once the network was good again.";
    }
    EXPECT_GT(spoiled, 0U) << "No answer of the GM service was spoiled.";
    // The client never sends a command again: each one the servers ran, they ran once, and each that the tool was
    // told had run did run.
    std::map<std::string, int> runs;
    for (const auto& command : gm.Commands()) {
        ++runs[command.Args.at(0)];
    }
    for (const auto& [argument, count] : runs) {
        EXPECT_EQ(count, 1) << "The command soak " << argument << " ran " << count << " times.";
    }
    for (const std::string& argument : succeeded) {
        EXPECT_TRUE(runs.contains(argument)) << "The command soak " << argument << " answered but never ran.";
    }
    std::printf("GM tool on a bad network: %d commands, each answered once (%zu answers spoiled, %d ok, %d failed, "
                "%d changed on the way), none run twice; all served again after\n",
                sent, spoiled, tally[Outcome::Succeeded], tally[Outcome::Failed], tally[Outcome::Changed]);
    std::fflush(stdout);
}

TEST(GmReply, TheAnswerIsThePlayersServerEntry) {
    struct Case {
        const char* Reply;
        const char* Result;
    };
    for (const auto& [reply, result] : std::vector<Case>{
             {R"({"data": [{"serverId": 1, "error": {"msg": "one"}}, {"serverId": 2, "error": {"msg": "two"}}]})",
              "two"},
             {R"({"data": [{"serverId": 1, "error": {"msg": "one"}}]})", ""},
             {R"({"data": [null, 7, {"serverId": 2}]})", ""},
             {R"({"data": [null, {"serverId": 2, "error": {"msg": "two"}}]})", "two"},
             {R"({"data": [{"serverId": 2, "error": null}]})", ""},
         }) {
        EXPECT_EQ(Q9::GMViaKelvo::ReadResult(reply, 2), result) << reply;
    }
    EXPECT_THROW(static_cast<void>(Q9::GMViaKelvo::ReadResult(R"({"data": {}})", 2)), Base::FormatException);
}

} // namespace
