// Benchmarks come in pairs: `Name` is printed beside `Name_Baseline` with the ratio of their times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace Bench {

/// Calls of operator new on this thread so far.
[[nodiscard]] uint64_t AllocationCount() noexcept;

/// Reports this thread's allocations per iteration as the counter "allocs". Make it just before the timed loop.
class CountAllocations {
public:
    explicit CountAllocations(benchmark::State& state) noexcept : m_State(state), m_Start(AllocationCount()) {}
    ~CountAllocations() {
        const auto made = static_cast<double>(AllocationCount() - m_Start);
        m_State.counters["allocs"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_State;
    uint64_t m_Start;
};

} // namespace Bench
