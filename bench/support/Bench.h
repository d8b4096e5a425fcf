// Benchmarks come in pairs: `Name` is printed beside `Name_Baseline`, or beside the baseline that it timed in turn with
// its own work (TimeInTurn), with the ratio of their times.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace Bench {

/// Calls of operator new on this thread so far.
[[nodiscard]] uint64_t AllocationCount() noexcept;
/// Calls of operator new on every thread of the process so far.
[[nodiscard]] uint64_t ProcessAllocationCount() noexcept;

/// Which threads' allocations a benchmark counts: its own, or those of every thread, for work spread over workers.
enum class Threads { This, All };

/// Reports allocations per iteration as the counter "allocs" (this thread's) or "allocs_all" (every thread's). Make
/// it just before the timed loop.
class CountAllocations {
public:
    explicit CountAllocations(benchmark::State& state, Threads threads = Threads::This) noexcept
        : m_State(state), m_Threads(threads), m_Start(Count()) {}
    ~CountAllocations() {
        const auto made = static_cast<double>(Count() - m_Start);
        m_State.counters[m_Threads == Threads::All ? "allocs_all" : "allocs"] =
            benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    }

private:
    [[nodiscard]] uint64_t Count() const noexcept {
        return m_Threads == Threads::All ? ProcessAllocationCount() : AllocationCount();
    }

    benchmark::State& m_State;
    Threads m_Threads;
    uint64_t m_Start;
};

/// The counter that, where a benchmark sets it, holds its baseline's time per iteration in nanoseconds.
inline constexpr const char* BaselineCounter = "baseline_ns";

/// Times `run` and `baseline` in turn within each iteration, so that a spell in which the machine runs slower falls on
/// both alike rather than on one side of the ratio. Each is first called once untimed, so that its timed call finds
/// the caches and the heap as its own work leaves them, not as the other's did; `beforeRun`, untimed, comes before
/// each call of `run`. The benchmark's time is `run`'s; `baseline`'s goes to BaselineCounter. Register the benchmark
/// with UseManualTime().
template <class Run, class Baseline, class BeforeRun>
void TimeInTurn(benchmark::State& state, Run run, Baseline baseline, BeforeRun beforeRun) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto& before, auto& call) {
        before();
        call();
        before();
        const auto start = Clock::now();
        call();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto nothing = [] {};
    double baselineSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.SetIterationTime(timed(beforeRun, run));
        baselineSeconds += timed(nothing, baseline);
    }
    state.counters[BaselineCounter] = benchmark::Counter(baselineSeconds * 1e9, benchmark::Counter::kAvgIterations);
}

template <class Run, class Baseline>
void TimeInTurn(benchmark::State& state, Run run, Baseline baseline) {
    TimeInTurn(state, run, baseline, [] {});
}

} // namespace Bench
