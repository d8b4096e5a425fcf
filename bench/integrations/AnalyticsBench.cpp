#include "base/time/DateTime.h"
#include "integrations/RegisterTypes.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/RecordUploader.h"
#include "integrations/analytics/SDKStatistics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/vendors/CloudStream.h"
#include "platform/vendors/Vendor.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using Vendors::CloudStream;

/// Accepts every record at once, so that only the client's own work is timed, or holds the answers until released.
class Sink final : public CloudStream, public CloudStream::Client, public std::enable_shared_from_this<Sink> {
public:
    std::shared_ptr<Client> CreateClient(const Settings&) override { return shared_from_this(); }

    Base::Task<Answer> PutRecord(Record) override {
        if (!m_Holding) {
            co_return Answer{.StatusCode = 200};
        }
        const Base::CompletionSource<Answer> answer;
        {
            const std::lock_guard lock(m_Mutex);
            m_Held.push_back(answer);
        }
        co_return co_await answer.GetTask();
    }

    void Hold() { m_Holding = true; }

    void Release() {
        m_Holding = false;
        std::vector<Base::CompletionSource<Answer>> held;
        {
            const std::lock_guard lock(m_Mutex);
            held.swap(m_Held);
        }
        for (const auto& answer : held) {
            answer.TrySetResult(Answer{.StatusCode = 200});
        }
    }

private:
    std::atomic<bool> m_Holding = false;
    std::mutex m_Mutex;
    std::vector<Base::CompletionSource<Answer>> m_Held;
};

Sink& TheSink() {
    static const auto s_Sink = std::make_shared<Sink>();
    return *s_Sink;
}

void StartUploader() {
    [[maybe_unused]] static const bool s_Started = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("kvn-analytics-" + std::to_string(getpid()));
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = folder, .TemporaryCachePath = folder});
        KVN::Integrations::RegisterTypes();
        Vendors::Vendor<CloudStream>::Install(TheSink().shared_from_this());
        KVN::KinesisAnalytics::Init(false);
        std::filesystem::remove_all(folder);
        return true;
    }();
}

void EndRequests() {
    Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1));
    Base::MainThread::Drain();
}

const KVN::SDKStatistics::Args Args{"tab_resources", "slot_3"};

void TraceClick() {
    KVN::SDKStatistics().TraceUserClick("UIShopBuyButton", "UIShopMainWindow", "UIShopConfirmWindow", "shop", Args);
}

void DumpClick(int64_t sid) {
    const nlohmann::ordered_json click{{"TestFlag", 0},
                                       {"Sid", sid},
                                       {"GameCd", 1041},
                                       {"UserId", ""},
                                       {"CreatedAt", Base::DateTime::UtcNow().ToUnixMilliseconds()},
                                       {"SessionId", KVN::SDKStatistics::SessionID()},
                                       {"EventId", "-1"},
                                       {"ControlId", "UIShopBuyButton"},
                                       {"FromPageId", "UIShopMainWindow"},
                                       {"ToPageId", "UIShopConfirmWindow"},
                                       {"JsonAttrs", {{"attribute1", Args[0]}, {"attribute2", Args[1]}}},
                                       {"BusinessName", "shop"}};
    benchmark::DoNotOptimize(click.dump());
}

/// The main thread's own time. A pool thread that it wakes may be run on its core for a while, and wall time would
/// count that as the main thread's.
double MainThreadSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

constexpr size_t Burst = KVN::RecordUploader::MaxRunningRequests;

/// A burst that just fills the free requests, with those let end after it: the main thread's seconds for one call and
/// for what the answers leave it, not its wait for the pool.
template <class Call>
double BurstSecondsPerCall(Call& call) {
    const double start = MainThreadSeconds();
    for (size_t index = 0; index < Burst; ++index) {
        call();
    }
    const double called = MainThreadSeconds();
    Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1));
    const double answered = MainThreadSeconds();
    Base::MainThread::Drain();
    return (called - start + MainThreadSeconds() - answered) / static_cast<double>(Burst);
}

/// Times bursts, each iteration one call's share of its burst. Register with UseManualTime().
template <class Call>
void TimeBursts(benchmark::State& state, Call call) {
    StartUploader();
    for ([[maybe_unused]] auto _ : state) {
        state.SetIterationTime(BurstSecondsPerCall(call));
    }
}

// Against only writing each record's JSON, in turn burst by burst.
void TraceRecordSent(benchmark::State& state) {
    StartUploader();
    auto dump = [sid = 0]() mutable { DumpClick(++sid); };
    auto trace = TraceClick;
    Bench::TimeOwnInTurn(state, [&] { return BurstSecondsPerCall(trace); }, [&] { return BurstSecondsPerCall(dump); });
}
BENCHMARK(TraceRecordSent)->UseManualTime();

// The share of a sent record that is the system's: waking a pool thread, once for each burst.
void TraceRecordThreadWake(benchmark::State& state) {
    TimeBursts(state, [count = size_t{0}]() mutable {
        if (count++ % KVN::RecordUploader::MaxRunningRequests == 0) {
            Base::ThreadPool::Post([] {});
        }
    });
}
BENCHMARK(TraceRecordThreadWake)->UseManualTime();

// No request ends here, so each record is queued and evicts the oldest.
void TraceRecordQueued(benchmark::State& state) {
    StartUploader();
    TheSink().Hold();
    for (auto _ : state) {
        TraceClick();
    }
    TheSink().Release();
    EndRequests();
}
BENCHMARK(TraceRecordQueued);

void TraceRecordQueued_Baseline(benchmark::State& state) {
    int64_t sid = 0;
    for (auto _ : state) {
        DumpClick(++sid);
    }
}
BENCHMARK(TraceRecordQueued_Baseline);

} // namespace
