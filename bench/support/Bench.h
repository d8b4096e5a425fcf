// Benchmarks come in pairs: `Name` is printed beside `Name_Baseline` with the ratio of their times.
#pragma once

#include <benchmark/benchmark.h>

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

} // namespace Bench
