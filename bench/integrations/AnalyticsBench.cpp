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

#include <filesystem>

#include <unistd.h>

namespace {

using Vendors::CloudStream;

/// Accepts every record at once, so that only the client's own work is timed.
class Sink final : public CloudStream, public CloudStream::Client, public std::enable_shared_from_this<Sink> {
public:
    std::shared_ptr<Client> CreateClient(const Settings&) override { return shared_from_this(); }
    Base::Task<Answer> PutRecord(Record) override { co_return Answer{.StatusCode = 200}; }
};

void StartUploader() {
    [[maybe_unused]] static const bool s_Started = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("kvn-analytics-" + std::to_string(getpid()));
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = folder, .TemporaryCachePath = folder});
        KVN::Integrations::RegisterTypes();
        Vendors::Vendor<CloudStream>::Install(std::make_shared<Sink>());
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

/// Times bursts that just fill the free requests, and lets those end between bursts.
template <class Call>
void TimeBursts(benchmark::State& state, Call call) {
    StartUploader();
    constexpr size_t Burst = KVN::RecordUploader::MaxRunningRequests;
    while (state.KeepRunningBatch(Burst)) {
        for (size_t index = 0; index < Burst; ++index) {
            call();
        }
        state.PauseTiming();
        EndRequests();
        state.ResumeTiming();
    }
}

void TraceRecordSent(benchmark::State& state) {
    TimeBursts(state, TraceClick);
}
BENCHMARK(TraceRecordSent);

void TraceRecordSent_Baseline(benchmark::State& state) {
    TimeBursts(state, [sid = 0]() mutable { DumpClick(++sid); });
}
BENCHMARK(TraceRecordSent_Baseline);

// The share of a sent record that is the system's: waking a pool thread.
void TraceRecordThreadWake(benchmark::State& state) {
    TimeBursts(state, [] { Base::ThreadPool::Post([] {}); });
}
BENCHMARK(TraceRecordThreadWake);

// No request ends here, so each record is queued and evicts the oldest.
void TraceRecordQueued(benchmark::State& state) {
    StartUploader();
    for (auto _ : state) {
        TraceClick();
    }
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
