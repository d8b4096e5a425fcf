/*
 * Counts heap allocations by replacing the global operator new and delete, and supplies the main
 * function that runs the benchmarks and prints each beside its baseline. The reporter only gathers
 * runs while the benchmarks go on and prints them at the end, because a separate baseline may run
 * after the benchmark it belongs to. Both counters only ever grow, so a caller takes the
 * difference of two readings.
 */
#include "support/Bench.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Needs no atomic, as a thread touches only its own copy.
thread_local uint64_t s_Allocations = 0;
// Relaxed order is enough: the total has to be right, but it orders no other memory.
std::atomic<uint64_t> s_ProcessAllocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    ++s_Allocations;
    s_ProcessAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure below, while operator new must
    // return a pointer even for size zero.
    const std::size_t bytes = size != 0 ? size : 1;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 64 become 163 / 64 * 64 = 128.
    void* memory = alignment > alignof(std::max_align_t)
                       ? std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment)
                       : std::malloc(bytes);
    if (!memory) {
        throw std::bad_alloc();
    }
    return memory;
}

/// Prints one line per benchmark: its time, its baseline's time, their ratio and its counters.
class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    // Returning false would keep the library from running the benchmarks.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { m_Runs.insert(m_Runs.end(), runs.begin(), runs.end()); }

    void Finalize() override {
        for (const Run& run : m_Runs) {
            // A coefficient of variation is a share, not a time.
            if (!run.run_name.function_name.ends_with(BaselineSuffix) && run.aggregate_unit == benchmark::kTime) {
                Print(run);
            }
        }
    }

    [[nodiscard]] bool Failed() const { return std::ranges::any_of(m_Runs, &Run::error_occurred); }

private:
    static constexpr std::string_view BaselineSuffix = "_Baseline";

    // The accumulated time is in seconds over all iterations: 0.5 s over 1000 iterations gives
    // 500,000 ns. With UseManualTime() it is the sum of the times passed to SetIterationTime.
    static double Nanoseconds(const Run& run) {
        return run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
    }

    /// The baseline's time beside a run: the one that the run timed in turn with its own work, or else that of the
    /// baseline benchmark's run of the same repetition, or of the same aggregate.
    [[nodiscard]] std::optional<double> BaselineNanoseconds(const Run& run) const {
        // The library has already divided this counter by the iterations, so it is used as it
        // stands.
        if (const auto inTurn = run.counters.find(Bench::BaselineCounter); inTurn != run.counters.end()) {
            return inTurn->second.value;
        }
        const auto baseline = std::ranges::find_if(m_Runs, [&](const Run& other) {
            return other.run_name.function_name == run.run_name.function_name + std::string(BaselineSuffix) &&
                   other.run_name.args == run.run_name.args && other.run_type == run.run_type &&
                   other.aggregate_name == run.aggregate_name &&
                   (run.run_type == Run::RT_Aggregate || other.repetition_index == run.repetition_index);
        });
        return baseline != m_Runs.end() ? std::optional(Nanoseconds(*baseline)) : std::nullopt;
    }

    /// A run's time over its baseline's. The mean and the median of repetitions are those of the repetitions' own
    /// ratios, so that each ratio they rest on compares two figures of one repetition; two spreads make no ratio.
    [[nodiscard]] std::optional<double> Ratio(const Run& run) const {
        // Two repetitions of 10 against 5 ns and 30 against 10 ns have the ratios 2 and 3, so the
        // mean is 2.5, where the mean times would give 20 / 7.5 = 2.67. The call of Ratio below
        // goes one level deep, since a repetition has no aggregate name.
        if (run.aggregate_name == "mean" || run.aggregate_name == "median") {
            std::vector<double> ratios;
            for (const Run& repetition : m_Runs) {
                if (repetition.run_type == Run::RT_Iteration && !repetition.error_occurred &&
                    repetition.run_name.function_name == run.run_name.function_name &&
                    repetition.run_name.args == run.run_name.args) {
                    if (const std::optional<double> ratio = Ratio(repetition)) {
                        ratios.push_back(*ratio);
                    }
                }
            }
            if (ratios.empty()) {
                return std::nullopt;
            }
            if (run.aggregate_name == "mean") {
                return std::accumulate(ratios.begin(), ratios.end(), 0.0) / static_cast<double>(ratios.size());
            }
            std::ranges::sort(ratios);
            // Of four sorted ratios the median is the mean of those at 1 and 2; of five it is the
            // one at 2.
            const size_t half = ratios.size() / 2;
            return ratios.size() % 2 != 0 ? ratios[half] : (ratios[half - 1] + ratios[half]) / 2;
        }
        // Reached by the other aggregates, such as the standard deviation.
        if (run.run_type == Run::RT_Aggregate) {
            return std::nullopt;
        }
        const std::optional<double> baselineNs = BaselineNanoseconds(run);
        return baselineNs ? std::optional(Nanoseconds(run) / *baselineNs) : std::nullopt;
    }

    void Print(const Run& run) const {
        // Comes before any use of the run's time, which means nothing after an error.
        if (run.error_occurred) {
            fmt::print("{:<44} failed: {}\n", run.run_name.function_name, run.error_message);
            return;
        }
        const std::string& args = run.run_name.args;
        // With the argument 64, the mean of repetitions is labelled "Name/64_mean".
        const std::string label = run.run_name.function_name + (args.empty() ? "" : "/" + args) +
                                  (run.aggregate_name.empty() ? "" : "_" + run.aggregate_name);
        fmt::print("{:<44} {:>14.1f} ns", label, Nanoseconds(run));
        if (const std::optional<double> baselineNs = BaselineNanoseconds(run)) {
            fmt::print("  baseline {:>14.1f} ns", *baselineNs);
        }
        if (const std::optional<double> ratio = Ratio(run)) {
            fmt::print("  ratio {:6.3f}", *ratio);
        }
        // The baseline's counter is left out here because it has its own column above.
        for (const auto& [name, counter] : run.counters) {
            if (name != Bench::BaselineCounter) {
                fmt::print("  {}={:.4g}", name, counter.value);
            }
        }
        fmt::print("\n");
    }

    std::vector<Run> m_Runs;
};

} // namespace

uint64_t Bench::AllocationCount() noexcept {
    return s_Allocations;
}

uint64_t Bench::ProcessAllocationCount() noexcept {
    return s_ProcessAllocations.load(std::memory_order_relaxed);
}

// The standard library's array and nothrow forms call these two by default, so they are counted as
// well.
void* operator new(std::size_t size) {
    return Allocate(size, alignof(std::max_align_t));
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, std::size_t(alignment));
}

// Memory from malloc and from aligned_alloc is both released by free, so all the forms of delete
// can do the same.
void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The runs are complete here, as RunSpecifiedBenchmarks returns only after the reporter is
    // finalized. An error in a baseline's run counts too.
    return reporter.Failed() ? 1 : 0;
}
