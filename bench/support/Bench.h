// Benchmarks come in pairs: `Name` is printed beside `Name_Baseline`, or beside the baseline that it timed in turn with
// its own work (TimeInTurn), with the ratio of their times.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>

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

/// Does nothing: the default of TimeInTurn's untimed steps.
struct Nothing {
    void operator()() const noexcept {}
};

/// Times `run` and `baseline` in turn within each iteration, so that a spell in which the machine runs slower falls on
/// both alike rather than on one side of the ratio. Each is first called once untimed, so that its timed call finds
/// the caches and the heap as its own work leaves them, not as the other's did; `beforeRun`, untimed, comes before
/// each call of `run`, and `beforeBaseline` before each call of `baseline`. The benchmark's time is `run`'s;
/// `baseline`'s goes to BaselineCounter. With `allocations` set, the allocations of `run`'s timed calls alone are
/// counted as CountAllocations counts them. Register the benchmark with UseManualTime().
template <class Run, class Baseline, class BeforeRun = Nothing, class BeforeBaseline = Nothing>
void TimeInTurn(benchmark::State& state, Run run, Baseline baseline, BeforeRun beforeRun = {},
                BeforeBaseline beforeBaseline = {}, std::optional<Threads> allocations = std::nullopt) {
    using Clock = std::chrono::steady_clock;
    const auto count = [&] {
        return !allocations ? 0 : *allocations == Threads::All ? ProcessAllocationCount() : AllocationCount();
    };
    uint64_t allocated = 0;
    const auto timed = [&](auto& before, auto& call, bool counted) {
        before();
        call();
        before();
        const uint64_t allocatedBefore = counted ? count() : 0;
        const auto start = Clock::now();
        call();
        const auto end = Clock::now();
        if (counted) {
            allocated += count() - allocatedBefore;
        }
        return std::chrono::duration<double>(end - start).count();
    };
    double baselineSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.SetIterationTime(timed(beforeRun, run, allocations.has_value()));
        baselineSeconds += timed(beforeBaseline, baseline, false);
    }
    state.counters[BaselineCounter] = benchmark::Counter(baselineSeconds * 1e9, benchmark::Counter::kAvgIterations);
    if (allocations) {
        state.counters[*allocations == Threads::All ? "allocs_all" : "allocs"] =
            benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    }
}

/// TimeInTurn for work that times itself, where only some of a call is the work: `run` and `baseline` each return the
/// seconds of their own timed parts. Each is first called once as a warm-up. Register with UseManualTime().
template <class Run, class Baseline>
void TimeOwnInTurn(benchmark::State& state, Run run, Baseline baseline) {
    double baselineSeconds = 0;
    for ([[maybe_unused]] auto _ : state) {
        static_cast<void>(run());
        state.SetIterationTime(run());
        static_cast<void>(baseline());
        baselineSeconds += baseline();
    }
    state.counters[BaselineCounter] = benchmark::Counter(baselineSeconds * 1e9, benchmark::Counter::kAvgIterations);
}

/// Calls `call` `times` times: a batch, for work too short to time one call of it against the clock's own cost.
template <class Call>
[[nodiscard]] auto Batch(int times, Call call) {
    return [times, call]() mutable {
        for (int index = 0; index < times; ++index) {
            call();
        }
    };
}

} // namespace Bench
