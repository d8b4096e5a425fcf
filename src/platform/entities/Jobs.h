#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Engine::Entities {

namespace Detail {
struct JobState;
struct JobAccess;
} // namespace Detail

/// A scheduled job, or nothing. Copyable and cheap; a handle to a finished job stays finished. Main thread.
class JobHandle {
public:
    JobHandle() noexcept = default;

    [[nodiscard]] bool IsCompleted() const;
    /// Waits for the job and everything it depends on; the calling thread helps run work meanwhile. Inside a job, a
    /// wait for a job that is not done is refused with an error in the log and returns at once: the job waited for
    /// may be the running one, or wait for it, and neither could ever finish. Give it as a dependency instead.
    void Complete() const;
    /// A handle that completes when both have.
    [[nodiscard]] static JobHandle Combine(JobHandle a, JobHandle b);

    [[nodiscard]] bool IsNull() const noexcept { return m_State == nullptr; }

private:
    friend struct Detail::JobAccess;
    JobHandle(Detail::JobState* state, uint32_t generation) noexcept : m_State(state), m_Generation(generation) {}

    Detail::JobState* m_State = nullptr;
    uint32_t m_Generation = 0;
};

/// The process's worker threads. A job is split into items (`work(item)` for item 0 … count − 1) that run in
/// parallel once every job it depends on has finished. The work is destroyed as its last item ends, on that item's
/// thread, before the job counts as complete. Jobs, their dependency lists and their work are pooled, so a
/// steady frame schedules without allocating.
class JobScheduler {
public:
    static constexpr size_t InlineWorkBytes = 256;

    /// `kind` names the job in what is logged about it (its work's type unless given); refusals inside a job are
    /// logged once for each kind of job.
    template <class F>
    static JobHandle Schedule(int32_t itemCount, F&& work, std::span<const JobHandle> dependsOn = {},
                              const std::type_info* kind = nullptr) {
        using Work = std::decay_t<F>;
        static_assert(sizeof(Work) <= InlineWorkBytes && alignof(Work) <= alignof(std::max_align_t),
                      "Capture less in a job: its work is kept inline.");
        static_assert(std::is_nothrow_invocable_v<Work&, int32_t>, "Job work must be noexcept.");
        Work local(std::forward<F>(work));
        return ScheduleRaw(
            itemCount, dependsOn, kind ? kind : &typeid(Work), &local,
            [](void* storage, void* source) { new (storage) Work(std::move(*static_cast<Work*>(source))); },
            [](void* storage, int32_t item) { (*static_cast<Work*>(storage))(item); },
            std::is_trivially_destructible_v<Work> ? Drop(nullptr)
                                                   : [](void* storage) { static_cast<Work*>(storage)->~Work(); });
    }

    /// The number of worker threads that take work: all of them (at least one) unless SetWorkerLimit says fewer.
    [[nodiscard]] static int32_t WorkerCount();
    /// Lets at most `workers` of the worker threads take work from now on; 0 leaves every job to the thread that
    /// completes it, as on a single core. A negative limit lifts the limit. Jobs already taken run to their end.
    static void SetWorkerLimit(int32_t workers);
    /// Waits for every job scheduled so far. Refused inside a job, which is among them.
    static void CompleteAll();

    /// Which item of which job this thread is running: jobs numbered in the order they were scheduled, from 1.
    struct RunningItem {
        uint64_t Job = 0;
        int32_t Item = 0;
        /// What kind of job it is: the type of its work.
        const std::type_info* Kind = nullptr;
    };
    /// The item this thread is running now; Job is 0 outside a job. A job's work must not wait for jobs, which may be
    /// itself, nor change the store: the main thread's members of World use this to refuse such calls.
    [[nodiscard]] static RunningItem CurrentItem() noexcept;
    [[nodiscard]] static bool InJob() noexcept { return CurrentItem().Job != 0; }
    /// How many calls have been refused inside jobs, in this process: each refusal is logged once for each member and
    /// kind of job, and counted every time. A state the game may ask, a debug screen or a check after a frame's jobs
    /// say, since the log tells of a slip only the first time.
    [[nodiscard]] static uint64_t RefusedCalls() noexcept;
    /// For tests that run one after another in one process: forgets which refusals and misuses of jobs have been
    /// logged, so that each is logged once more, as in a new process.
    static void ForgetReported();

private:
    using Place = void (*)(void* storage, void* source);
    using Run = void (*)(void* storage, int32_t item);
    using Drop = void (*)(void* storage);
    static JobHandle ScheduleRaw(int32_t itemCount, std::span<const JobHandle> dependsOn, const std::type_info* kind,
                                 void* source, Place place, Run run, Drop drop);
};

namespace Detail {
/// Called inside a job for a call that is refused there: logs an error that names `member` (with its class), why it
/// is refused and what to do `instead`, once for each member and kind of job, since a job meets it for every entity
/// of every frame; counts every refusal.
[[gnu::cold, gnu::noinline]] void RefuseInJob(std::string_view member, std::string_view why,
                                              std::string_view instead) noexcept;
/// Counts a refusal of `prefix` + `member` inside the running job, and answers whether it is the first of that member
/// in that kind of job (since ForgetReported), the one that is logged. A flag per member and kind: no lock, no text.
[[nodiscard]] bool CountRefusal(std::string_view prefix, std::string_view member) noexcept;
/// Logs the refusal that CountRefusal answered first.
[[gnu::cold, gnu::noinline]] void ReportRefusal(std::string_view member, std::string_view why,
                                                std::string_view instead) noexcept;
/// True the first time it is given a key (since ForgetReported): what is reported once asks it first, before it makes
/// any text. A flag per key in a table without a lock, so that a slip met for every entity costs a lookup.
[[nodiscard]] bool FirstReport(uint64_t key) noexcept;
/// The key of one kind of report (`what`, a constant of its own) for one instance of it (`which`: a type, a member).
[[nodiscard]] uint64_t ReportKey(uint64_t what, uint64_t which) noexcept;
} // namespace Detail

} // namespace Engine::Entities
