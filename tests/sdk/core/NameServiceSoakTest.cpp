// The name service on a bad network: a share of its answers fail, come cut off or stop short, and each locate answers
// once; a spoiled answer is never taken, so the services in use, and the copy kept for the next start, stay the ones
// the server named; once the network is good a locate succeeds. Its answers are spoiled only in ways that change no
// byte: they carry the services' host names, and a changed byte would turn a loopback address into a name the client
// then looks up. scripts/soak runs it with its share and seed (KVN_SOAK_FAULT_SHARE, KVN_SOAK_BAD_ROUNDS,
// KVN_SOAK_SEED); the suite runs a few rounds.
#include "platform/engine/Preferences.h"
#include "sdk/core/names/Names.h"
#include "support/main/Soak.h"
#include "support/sdk/OnlineSdkTest.h"

#include <cstdio>
#include <memory>
#include <random>

namespace NYX {
namespace {

class NameServiceBadNetworkSoak : public Testing::OnlineSdkTest {
protected:
    /// Locates the services afresh, without the kept copy, and answers each time the call answers.
    std::shared_ptr<std::vector<bool>> Locate() {
        auto answers = std::make_shared<std::vector<bool>>();
        const SDKAppInfo app = AppInfo();
        Names::SharedInstance().Init(
            app.GameId, app.GameVersion, app.Env,
            [answers](bool success, const std::string&) { answers->push_back(success); }, app.NameAddress, true);
        EXPECT_TRUE(StepUntil([&] { return !answers->empty(); }, 120)) << "A locate never answered.";
        return answers;
    }

    [[nodiscard]] std::string Kept() const {
        const SDKAppInfo app = AppInfo();
        // Under the game and its environment, gold.
        return Engine::Preferences::GetString(std::string(Names::NameServerUrlsCacheKey) + "_" + app.GameId + "_gold");
    }
};

TEST_F(NameServiceBadNetworkSoak, EachLocateAnswersOnceAndNoSpoiledAnswerIsTaken) {
    const int share = Testing::SoakNumber("KVN_SOAK_FAULT_SHARE", 30);
    const int rounds = Testing::SoakNumber("KVN_SOAK_BAD_ROUNDS", 3);
    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    Discover();
    const auto named = Names::SharedInstance().GetUsingServers();
    const std::string answer = Kept();
    ASSERT_TRUE(named && !answer.empty());

    // Every round locates a few times, as starts and refreshes do; past the rounds asked for, until some answer has
    // been spoiled, within a bound.
    constexpr int LocatesPerRound = 5;
    std::vector<std::shared_ptr<std::vector<bool>>> calls;
    int spoiled = 0;
    int failed = 0;
    int round = 0;
    for (; round < rounds || (spoiled == 0 && round < rounds * 50); ++round) {
        for (int i = 0; i < LocatesPerRound; ++i) {
            const bool spoil = static_cast<int>(random() % 100) < share;
            if (spoil) {
                const uint64_t at = random() % answer.size();
                const DevServer::Fault faults[] = {
                    {.Status = 500}, {.Status = 503}, {.TruncateTo = at}, {.DropAfter = at}};
                Server().Inject("/batchlocate", faults[random() % std::size(faults)]);
                ++spoiled;
            }
            calls.push_back(Locate());
            const bool succeeded = !calls.back()->empty() && calls.back()->front();
            failed += succeeded ? 0 : 1;
            EXPECT_EQ(Names::SharedInstance().GetUsingServers(), named)
                << "A locate changed the services in use, in round " << round;
            const std::string kept = Kept();
            EXPECT_TRUE(kept.empty() || kept == answer) << "A spoiled answer was kept: " << kept;
            EXPECT_TRUE(spoil || succeeded) << "A locate on a sound answer failed, in round " << round;
        }
    }
    const std::shared_ptr<std::vector<bool>> clean = Locate();
    EXPECT_TRUE(!clean->empty() && clean->front()) << "A locate failed once the network was good.";
    EXPECT_EQ(Kept(), answer);
    // A call could answer again late, as when a time limit fires after the reply: past the requests' limit, every call
    // must still have answered once.
    StepFor(61, 1);
    for (const auto& answers : calls) {
        EXPECT_EQ(answers->size(), 1u) << "A locate answered " << answers->size() << " times.";
    }
    std::printf("Name service on a bad network: %d rounds, %zu locates, %d answers spoiled without a changed byte, %d "
                "failed; each answered once, no spoiled answer taken, all served again after\n",
                round, calls.size(), spoiled, failed);
    std::fflush(stdout);
}

} // namespace
} // namespace NYX
