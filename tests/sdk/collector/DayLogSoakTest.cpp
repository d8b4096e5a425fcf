// The day logs that the server asks for, on a bad network: the services spoil a share of their answers at random, and
// every start hands the client the whole list of requests, served or not. No log is lost: each request is served once
// the network is good, with every line written before it was asked, and a log is sent again only after an answer that
// was spoiled. scripts/soak runs it with its share and seed (KVN_SOAK_FAULT_SHARE, KVN_SOAK_BAD_ROUNDS,
// KVN_SOAK_SEED); the suite runs a few rounds.
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "support/main/Soak.h"
#include "support/sdk/OnlineSdkTest.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace NYX;

/// The test calendar's day, which the rounds stay within.
constexpr const char* Today = "20240615";

class DayLogBadNetworkSoak : public Testing::OnlineSdkTest {
protected:
    /// Writes a line to the day file and has the server ask for the day's log under a new id.
    void Ask() {
        const size_t n = m_Asked.size();
        NYX_LOG(Base::Format("soak line {0}", n));
        const std::string id = Base::Format("soak-{0}", n);
        Services().RequestDayLog(id, Today);
        m_Asked.push_back({id, Today, Server().Url("/daylogs/" + id)});
    }

    /// What a start does with the switches: every request the server has made, served or not.
    void Start() { Await(LogUtil::UploadLogCache(m_Asked)); }

    [[nodiscard]] size_t Unserved() const {
        return static_cast<size_t>(std::ranges::count_if(
            m_Asked, [](const UploadLogCacheData& data) { return !LogCache::Instance().GetIsUploaded(data.ID); }));
    }

    std::vector<UploadLogCacheData> m_Asked;
};

TEST_F(DayLogBadNetworkSoak, EveryAskedDayLogArrivesWholeOnceTheNetworkIsGood) {
    const int share = Testing::SoakNumber("KVN_SOAK_FAULT_SHARE", 30);
    const int rounds = Testing::SoakNumber("KVN_SOAK_BAD_ROUNDS", 3);
    EnableLogs();
    Discover();
    constexpr const char* DayLogs = "/daylogs/*";
    Server().SpoilAnswers(share, static_cast<uint64_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    // Past the rounds asked for, until a spoiled answer has left a request unserved for the next start, within a bound.
    int round = 0;
    size_t unserved = 0;
    for (; round < rounds || (unserved == 0 && round < rounds * 25); ++round) {
        Ask();
        Start();
        unserved = std::max(unserved, Unserved());
    }
    const size_t spoiled = Server().Spoiled(DayLogs);
    const size_t cut = Server().Cut(DayLogs);
    Server().SpoilAnswers(0);
    Ask();
    Start();

    // An empty answer cut or changed still reads as taken; only a refusal leaves a request to the next start, and at a
    // low share that may not come within the bound.
    EXPECT_GT(spoiled, 0u) << "No answer of the day logs' service was spoiled.";
    for (size_t i = 0; i < m_Asked.size(); ++i) {
        const std::string& id = m_Asked[i].ID;
        EXPECT_TRUE(LogCache::Instance().GetIsUploaded(id)) << "The day log " << id << " was never served.";
        const std::string log = Services().DayLog(id);
        for (size_t line = 0; line <= i; ++line) {
            EXPECT_TRUE(Base::Contains(log, Base::Format("soak line {0}\n", line)))
                << "The day log " << id << " lacks line " << line << ", written before it was asked.";
        }
        const std::string path = "/daylogs/" + id;
        EXPECT_LE(Server().Requests(path).size(), 1 + Server().Spoiled(path))
            << "The day log " << id << " was sent again after the server had taken it.";
    }
    std::printf(
        "Day logs on a bad network: %d rounds, %zu answers spoiled (%zu cut after the server took the log), up to "
        "%zu requests left for the next start; all %zu served whole once the network was good, each sent again "
        "only after a spoiled answer\n",
        round, spoiled, cut, unserved, m_Asked.size());
    std::fflush(stdout);
}

} // namespace
