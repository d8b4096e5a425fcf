// Analytics on a bad network: the cloud stream and the log service spoil a share of their answers at random (errors,
// stalls, drops, cut and changed bodies) while records are traced to both. No record may be lost: each reaches its
// service in this run or, after its last retry, in the next one. A record reaches its service twice only where an
// answer was cut after the service had taken it, so that the device could not know. scripts/soak runs it with its
// share, rounds and seed (KVN_SOAK_FAULT_SHARE, KVN_SOAK_BAD_ROUNDS, KVN_SOAK_SEED); the suite runs a few rounds.
#include "base/io/File.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "platform/engine/Application.h"
#include "support/integrations/HubTest.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <chrono>
#include <cstdio>
#include <map>

namespace KVN {
namespace {

using KVNConfig::KinesisConfig;

constexpr const char* StreamRoute = DevServer::Analytics::StreamRoute;
constexpr const char* LogRoute = DevServer::Analytics::LogRoute;
/// Where the restarted run leaves what it delivered, one "<home> <sid>" a line, for the run that started it.
constexpr const char* DeliveredLater = "delivered-after-restart.txt";

/// How many times each record reached one home, by its sid.
using Counts = std::map<int64_t, int>;

class AnalyticsBadNetworkSoak : public Testing::HubTest {
protected:
    AnalyticsBadNetworkSoak() {
        KinesisAnalytics::Init(false);
        SLSAnalytics::Init(false);
    }

    static void Trace(int64_t sid) {
        const auto click = [sid] {
            auto record = std::make_shared<UserClick>();
            record->Sid = sid;
            record->ControlId = "soak";
            return record;
        };
        KinesisAnalytics::TraceEvent("pb_user_click", "bi_client_pb", click());
        SLSAnalytics::TraceEvent("user_click", "body", click());
    }

    static bool Idle() { return KinesisAnalytics::Idle() && SLSAnalytics::Idle(); }

    /// Ticks until neither uploader sends nor holds a record in memory, for up to a real minute: a stalled answer
    /// holds its request for seconds, however fast the ticks go.
    bool TickUntilIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!TickUntil(Idle, 10) && std::chrono::steady_clock::now() < end) {
        }
        return Idle();
    }

    /// The records that wait on disk, in both folders.
    static size_t Cached() {
        size_t count = 0;
        for (const std::string& folder : {KinesisConfig::KinesisCachedDataDir(), SLSConfig::CachedDataDir()}) {
            count += Base::Directory::Exists(folder) ? Base::Directory::Files(folder).size() : 0;
        }
        return count;
    }

    Counts Stream() const {
        Counts counts;
        for (const UserClick& click : Delivered<UserClick>("pb_user_click")) {
            ++counts[click.Sid];
        }
        return counts;
    }

    Counts Log() {
        Counts counts;
        for (const auto& record : Analytics().LogRecords()) {
            ++counts[Base::TryParse<int64_t>(record.Fields.at("Sid")).value_or(-1)];
        }
        return counts;
    }

    static std::string DeliveredLaterPath() { return Engine::Application::PersistentDataPath() + "/" + DeliveredLater; }

    /// Sends what waits after a good network: each second the uploaders send the first record of each generation, so
    /// after as many seconds as records wait, only those that wait for the next run are left.
    void Drain() {
        ASSERT_TRUE(TickUntilIdle());
        for (size_t left = Cached() + 1; left > 0; --left) {
            TickUntil([] { return false; }, 1);
        }
        ASSERT_TRUE(TickUntilIdle());
    }
};

TEST_F(AnalyticsBadNetworkSoak, NoRecordIsLostAndOnlyACutAnswerSendsOneAgain) {
    if (Testing::ProcessRole() == "restarted") {
        // The next run, on a good network, sends what the last retries left on disk.
        ASSERT_TRUE(TickUntil([] { return Idle() && Cached() == 0; }));
        std::string lines;
        for (const auto& [home, counts] : {std::pair("stream", Stream()), std::pair("log", Log())}) {
            for (const auto& [sid, count] : counts) {
                for (int i = 0; i < count; ++i) {
                    lines += Base::Format("{0} {1}\n", home, sid);
                }
            }
        }
        Base::File::WriteAtomic(DeliveredLaterPath(), lines);
        return;
    }
    const int share = Testing::SoakNumber("KVN_SOAK_FAULT_SHARE", 30);
    const int rounds = Testing::SoakNumber("KVN_SOAK_BAD_ROUNDS", 3);
    constexpr int PerRound = 20;
    Server().SpoilAnswers(share, static_cast<uint64_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    int64_t traced = 0;
    // Past the rounds asked for, more come until both homes have had answers spoiled, or until the bound.
    const auto bothSpoiled = [&] { return Server().Spoiled(StreamRoute) > 0 && Server().Spoiled(LogRoute) > 0; };
    for (int round = 0; round < rounds || (!bothSpoiled() && round < rounds * 10); ++round) {
        // More than the uploaders send at once, so that some wait in memory.
        for (int i = 0; i < PerRound; ++i) {
            Trace(++traced);
        }
        ASSERT_TRUE(TickUntilIdle()) << "The uploaders still send, in round " << round << " of the bad network.";
    }
    const size_t spoiledStream = Server().Spoiled(StreamRoute);
    const size_t spoiledLog = Server().Spoiled(LogRoute);
    Server().SpoilAnswers(0);
    Drain();
    const size_t waited = Cached();
    ASSERT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_EQ(Cached(), 0U) << "The next run left records on disk.";

    Counts stream = Stream();
    Counts log = Log();
    for (const std::string& line : Base::Split(Base::File::ReadText(DeliveredLaterPath()), '\n')) {
        const std::vector<std::string> parts = Base::Split(line, ' ');
        if (parts.size() == 2) {
            ++(parts[0] == "stream" ? stream : log)[Base::TryParse<int64_t>(parts[1]).value_or(-1)];
        }
    }
    const auto again = [&](const Counts& counts, const char* home) {
        int extra = 0;
        for (int64_t sid = 1; sid <= traced; ++sid) {
            const auto found = counts.find(sid);
            EXPECT_TRUE(found != counts.end()) << "The record " << sid << " never reached the " << home << ".";
            extra += found != counts.end() ? found->second - 1 : 0;
        }
        EXPECT_EQ(counts.size(), static_cast<size_t>(traced)) << "The " << home << " holds records never traced.";
        return extra;
    };
    const int streamAgain = again(stream, "stream");
    const int logAgain = again(log, "log service");
    EXPECT_LE(streamAgain, static_cast<int>(Server().Cut(StreamRoute)))
        << "The stream got records twice whose answers were not cut.";
    EXPECT_LE(logAgain, static_cast<int>(Server().Cut(LogRoute)))
        << "The log service got records twice whose answers were not cut.";
    EXPECT_GT(spoiledStream, 0U) << "No answer of the stream was spoiled.";
    EXPECT_GT(spoiledLog, 0U) << "No answer of the log service was spoiled.";
    std::printf("Analytics on a bad network: %lld records to each of the stream and the log service, none lost "
                "(%zu and %zu answers spoiled; %d and %d sent again after %zu and %zu cut answers); %zu waited on disk "
                "for the next run, which sent them\n",
                static_cast<long long>(traced), spoiledStream, spoiledLog, streamAgain, logAgain,
                Server().Cut(StreamRoute), Server().Cut(LogRoute), waited);
    std::fflush(stdout);
}

} // namespace
} // namespace KVN
