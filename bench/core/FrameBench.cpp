#include "core/pools/Pool.h"
#include "core/text/StringBuilderCache.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/Log.h"
#include "support/Bench.h"

#include <functional>
#include <vector>

namespace KVN {
namespace {

constexpr int Handlers = 1000;
constexpr int Timers = 1000;
constexpr float Delta = 1.0F / 60;
constexpr int ListLength = 32;

void RunFrame() {
    FrameUpdateRegistry::Update(Delta);
    FrameUpdateRegistry::LateUpdate(Delta);
}

// The baseline makes the same number of calls, each through a plain std::function.
void Frame(benchmark::State& state) {
    struct Listener {
        float Total = 0;
    };
    Engine::Log::SetConsoleEnabled(false);
    std::vector<Listener> listeners(Handlers);
    int ticks = 0;
    TimerManager::Init();
    for (Listener& listener : listeners) {
        FrameUpdateRegistry::RegisterUpdate(&listener, [&listener](float delta) { listener.Total += delta; });
    }
    for (int i = 0; i < Timers; ++i) {
        TimerManager::Tick(TimerManager::Inf, 0.5F + static_cast<float>(i) / Timers, [&ticks] { ++ticks; });
    }
    std::vector<float> totals(Handlers + Timers);
    std::vector<std::function<void(float)>> functions;
    for (float& total : totals) {
        functions.emplace_back([&total](float delta) { total += delta; });
    }
    Bench::TimeInTurn(
        state, RunFrame,
        [&] {
            for (const auto& function : functions) {
                function(Delta);
            }
        },
        Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::This);
    for (Listener& listener : listeners) {
        FrameUpdateRegistry::UnregisterUpdate(&listener);
    }
    TimerManager::DeInit();
}
BENCHMARK(Frame)->UseManualTime();

void Fill(std::vector<int>& list) {
    for (int i = 0; i < ListLength; ++i) {
        list.push_back(i);
    }
    benchmark::DoNotOptimize(list.data());
}

void PooledList(benchmark::State& state) {
    Fill(*Utility::ListPool<int>::Borrow());
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        Fill(*Utility::ListPool<int>::Borrow());
    }
}
BENCHMARK(PooledList);

void PooledList_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> list;
        Fill(list);
    }
}
BENCHMARK(PooledList_Baseline);

void CachedBuilder(benchmark::State& state) {
    TStringBuilderCache::Acquire()->Dispose();
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        const auto builder = TStringBuilderCache::StartAppend("Bundles/Android/textures_");
        benchmark::DoNotOptimize(builder->Append(123456).Append('@').Append(1.25F).ToString().data());
        builder->Dispose();
    }
}
BENCHMARK(CachedBuilder);

void CachedBuilder_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = "Bundles/Android/textures_" + std::to_string(123456) + '@' + std::to_string(1.25F);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(CachedBuilder_Baseline);

} // namespace
} // namespace KVN
