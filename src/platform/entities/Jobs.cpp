#include "platform/entities/Jobs.h"

#include "base/TypeName.h"
#include "base/async/Threads.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine::Entities {

namespace Detail {

[[gnu::tls_model("initial-exec")]] constinit thread_local JobScheduler::RunningItem t_Running{};

struct JobAccess {
    static JobState* State(const JobHandle& h) noexcept { return h.m_State; }
    static uint32_t Generation(const JobHandle& h) noexcept { return h.m_Generation; }
    static JobHandle Make(JobState* state, uint32_t generation) noexcept { return {state, generation}; }
};

struct JobState {
    uint32_t Generation = 1;
    /// Its place in the order of scheduling.
    uint64_t Serial = 0;
    const std::type_info* Kind = nullptr;
    bool Done = true;
    int32_t ItemCount = 0;
    int32_t NextItem = 0;
    int32_t Running = 0;
    std::vector<JobHandle> DependsOn;
    void (*Run)(void*, int32_t) = nullptr;
    void (*Drop)(void*) = nullptr;
    alignas(std::max_align_t) unsigned char Work[JobScheduler::InlineWorkBytes];
};

} // namespace Detail

namespace {

using Detail::JobAccess;
using Detail::JobState;

using Detail::t_Running;

class Pool {
public:
    static constexpr int GrowBy = 32;

    Pool() {
        const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
        const int32_t workers = int32_t(std::clamp(hardware - 1, 1u, 7u));
        m_All.reserve(1024);
        m_Free.reserve(1024);
        m_Active.reserve(1024);
        m_Limit = workers;
        for (int32_t i = 0; i < workers; ++i) {
            m_Threads.emplace_back(Base::ThreadBody([this, i] { WorkerLoop(i); }));
        }
    }
    ~Pool() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        m_Wake.notify_all();
        for (auto& thread : m_Threads) {
            thread.join();
        }
    }

    static Pool& Get() {
        static Pool pool;
        return pool;
    }

    [[nodiscard]] int32_t Workers() {
        std::lock_guard lock(m_Mutex);
        return m_Limit;
    }

    void SetLimit(int32_t workers) {
        {
            std::lock_guard lock(m_Mutex);
            m_Limit = workers < 0 ? int32_t(m_Threads.size()) : std::min(workers, int32_t(m_Threads.size()));
        }
        m_Wake.notify_all();
    }

    // All state below is guarded by m_Mutex.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    std::vector<std::unique_ptr<JobState>> m_All;
    std::vector<JobState*> m_Free;
    std::vector<JobState*> m_Active;
    bool m_Stopping = false;
    // Workers with an index from this on wait without taking work.
    int32_t m_Limit = 0;
    int32_t m_Sleeping = 0;
    int32_t m_Completing = 0;
    uint64_t m_Scheduled = 0;
    // Counts the events that can give a waiting thread something to do: a job scheduled, a job finished. Written
    // under m_Mutex, read without it by threads that spin before they sleep. On a line of its own, so that the
    // spinning readers do not take the mutex's line away from the threads that lock it.
    alignas(64) std::atomic<uint32_t> m_Events{0};
    char m_EventsLine[64 - sizeof(std::atomic<uint32_t>)] = {};

    // How long a thread that waits for a job in flight watches for its end before it sleeps. The passes of a frame
    // follow each other within microseconds, and a sleeping thread takes tens of them to wake up: a worker that finds
    // the next pass still waiting for the current one, or a thread that completes a job whose last items run
    // elsewhere, would otherwise sleep through most of the next pass. Nothing spins while no job is in flight.
    static constexpr std::chrono::microseconds SpinFor{50};

    // With the lock held: whether something is in flight that a waiting thread may get work from or see finish.
    [[nodiscard]] bool WorthSpinningLocked() const noexcept { return !m_Active.empty(); }

    // Releases the lock and watches m_Events until it moves or SpinFor passes; locks again. True when it moved, so
    // that the caller looks for work again instead of sleeping.
    bool SpinLocked(std::unique_lock<std::mutex>& lock) {
        const uint32_t seen = m_Events.load(std::memory_order_relaxed);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + SpinFor;
        for (uint32_t round = 1; m_Events.load(std::memory_order_relaxed) == seen; ++round) {
            Pause();
            if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) {
                break;
            }
        }
        lock.lock();
        // Read again under the lock, which every change is made under: an event between the last look and the lock
        // notified nobody, so a caller that went to sleep now would miss it.
        return m_Events.load(std::memory_order_relaxed) != seen;
    }

    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    }

    [[nodiscard]] bool CompletedLocked(const JobState* state, uint32_t generation) const noexcept {
        return state->Generation != generation || state->Done;
    }

    JobState* AcquireLocked() {
        if (m_Free.empty()) {
            // Grow in steps, each state with room for its dependencies, so that a steady frame allocates nothing.
            for (int i = 0; i < GrowBy; ++i) {
                m_All.push_back(std::make_unique<JobState>());
                m_All.back()->DependsOn.reserve(8);
                m_Free.push_back(m_All.back().get());
            }
        }
        JobState* state = m_Free.back();
        m_Free.pop_back();
        return state;
    }

    // The first job with an item left whose dependencies have all finished, or null.
    [[nodiscard]] JobState* RunnableLocked() const noexcept {
        for (JobState* candidate : m_Active) {
            if (candidate->NextItem < candidate->ItemCount && ReadyLocked(*candidate)) {
                return candidate;
            }
        }
        return nullptr;
    }

    [[nodiscard]] bool ReadyLocked(const JobState& job) const noexcept {
        return std::all_of(job.DependsOn.begin(), job.DependsOn.end(),
                           [&](const JobHandle& dep) { return IsCompletedLocked(dep); });
    }

    // Takes one item of the first runnable job; false when there is none.
    bool TakeLocked(JobState*& job, int32_t& item) {
        JobState* candidate = RunnableLocked();
        if (!candidate) {
            return false;
        }
        job = candidate;
        item = candidate->NextItem++;
        ++candidate->Running;
        return true;
    }

    [[nodiscard]] bool IsCompletedLocked(const JobHandle& handle) const noexcept {
        return handle.IsNull() || CompletedLocked(JobAccess::State(handle), JobAccess::Generation(handle));
    }

    // Ends one item of the job; the last one to end finishes the job. The work is destroyed before the job counts as
    // done, with the lock released: its destructor may ask the scheduler (a handle's state, a new job), and is a part
    // of the job, so that a wait there that could never end is refused as in the job's items.
    void FinishItemLocked(std::unique_lock<std::mutex>& lock, JobState* job) {
        if (--job->Running > 0 || job->NextItem < job->ItemCount) {
            return;
        }
        if (job->Drop) {
            // No item is left to take and none runs: nobody else touches the job meanwhile.
            lock.unlock();
            job->Drop(job->Work);
            lock.lock();
        }
        job->Done = true;
        job->DependsOn.clear();
        ++job->Generation;
        m_Active.erase(std::find(m_Active.begin(), m_Active.end(), job));
        m_Free.push_back(job);
        m_Events.fetch_add(1, std::memory_order_relaxed);
        // A finished job may make others runnable, and ends somebody's wait. Waking nobody costs a system call, and
        // waking workers for nothing costs each of them a trip through the lock, so only those who wait are woken,
        // and workers only when there is work.
        if (RunnableLocked()) {
            WakeWorkersLocked();
        }
        if (m_Completing > 0) {
            m_Finished.notify_all();
        }
    }

    void WakeWorkersLocked() {
        if (m_Sleeping > 0 && m_Limit > 0) {
            m_Wake.notify_all();
        }
    }

    // Waits on m_Finished, counted so that finishing jobs know whether to notify.
    void WaitFinishedLocked(std::unique_lock<std::mutex>& lock) {
        ++m_Completing;
        m_Finished.wait(lock);
        --m_Completing;
    }

    void RunOne(std::unique_lock<std::mutex>& lock, JobState* job, int32_t item) {
        const JobScheduler::RunningItem outer = t_Running;
        t_Running = {job->Serial, item, job->Kind};
        lock.unlock();
        if (item < job->ItemCount && job->Run) {
            job->Run(job->Work, item);
        }
        lock.lock();
        FinishItemLocked(lock, job);
        t_Running = outer;
    }

    void WorkerLoop(int32_t index) {
        std::unique_lock lock(m_Mutex);
        while (!m_Stopping) {
            JobState* job = nullptr;
            int32_t item = 0;
            if (index < m_Limit && TakeLocked(job, item)) {
                RunOne(lock, job, item);
                continue;
            }
            if (index < m_Limit && WorthSpinningLocked() && SpinLocked(lock)) {
                continue;
            }
            ++m_Sleeping;
            m_Wake.wait(lock);
            --m_Sleeping;
        }
    }

private:
    std::vector<std::thread> m_Threads;
};

} // namespace

bool JobHandle::IsCompleted() const {
    if (IsNull()) {
        return true;
    }
    Pool& pool = Pool::Get();
    std::lock_guard lock(pool.m_Mutex);
    return pool.IsCompletedLocked(*this);
}

namespace {
constexpr std::string_view WaitsForAJob = "the job it waits for may be this one, or wait for it, and then neither ever "
                                          "finishes";
} // namespace

void JobHandle::Complete() const {
    if (IsNull()) {
        return;
    }
    Pool& pool = Pool::Get();
    std::unique_lock lock(pool.m_Mutex);
    if (t_Running.Job != 0 && !pool.IsCompletedLocked(*this)) [[unlikely]] {
        lock.unlock();
        Detail::RefuseInJob("JobHandle::Complete", WaitsForAJob,
                            "give the job as a dependency when this one is scheduled, or complete it on the main "
                            "thread");
        return;
    }
    while (!pool.IsCompletedLocked(*this)) {
        JobState* job = nullptr;
        int32_t item = 0;
        if (pool.TakeLocked(job, item)) {
            pool.RunOne(lock, job, item);
        } else if (!pool.SpinLocked(lock)) {
            pool.WaitFinishedLocked(lock);
        }
    }
}

JobHandle JobHandle::Combine(JobHandle a, JobHandle b) {
    if (a.IsCompleted()) {
        return b;
    }
    if (b.IsCompleted() || (a.m_State == b.m_State && a.m_Generation == b.m_Generation)) {
        return a;
    }
    const JobHandle both[] = {a, b};
    return JobScheduler::Schedule(0, [](int32_t) noexcept {}, both);
}

JobHandle JobScheduler::ScheduleRaw(int32_t itemCount, std::span<const JobHandle> dependsOn, const std::type_info* kind,
                                    void* source, Place place, Run run, Drop drop) {
    Pool& pool = Pool::Get();
    JobHandle handle;
    {
        std::lock_guard lock(pool.m_Mutex);
        JobState* job = pool.AcquireLocked();
        job->Done = false;
        job->Serial = ++pool.m_Scheduled;
        job->Kind = kind;
        // A job without items still runs one empty item, so that it finishes once its dependencies have.
        job->ItemCount = std::max(itemCount, 1);
        job->NextItem = 0;
        job->Running = 0;
        job->Run = itemCount > 0 ? run : nullptr;
        job->Drop = drop;
        for (const JobHandle& dep : dependsOn) {
            if (!pool.IsCompletedLocked(dep)) {
                job->DependsOn.push_back(dep);
            }
        }
        place(job->Work, source);
        pool.m_Active.push_back(job);
        pool.m_Events.fetch_add(1, std::memory_order_relaxed);
        handle = JobAccess::Make(job, job->Generation);
        // A job that waits for others is woken for when the last of them finishes.
        if (job->DependsOn.empty()) {
            pool.WakeWorkersLocked();
        }
    }
    return handle;
}

JobScheduler::RunningItem JobScheduler::CurrentItem() noexcept {
    return t_Running;
}

int32_t JobScheduler::WorkerCount() {
    return Pool::Get().Workers();
}

void JobScheduler::SetWorkerLimit(int32_t workers) {
    Pool::Get().SetLimit(workers);
}

void JobScheduler::CompleteAll() {
    if (t_Running.Job != 0) [[unlikely]] {
        Detail::RefuseInJob("JobScheduler::CompleteAll", "the running job is among those it waits for",
                            "give the jobs this one needs as its dependencies when it is scheduled, and complete all "
                            "on the main thread");
        return;
    }
    Pool& pool = Pool::Get();
    std::unique_lock lock(pool.m_Mutex);
    while (!pool.m_Active.empty()) {
        JobState* job = nullptr;
        int32_t item = 0;
        if (pool.TakeLocked(job, item)) {
            pool.RunOne(lock, job, item);
        } else if (!pool.SpinLocked(lock)) {
            pool.WaitFinishedLocked(lock);
        }
    }
}

namespace {
std::atomic<uint64_t> s_Refused{0};

// One flag per thing that is told once, as a key in a table without a lock: a job meets its slip for every entity of
// every frame, and all but the first must cost no more than a lookup, with no text made and no lock taken.
constexpr size_t ReportSlots = 1024;
std::array<std::atomic<uint64_t>, ReportSlots> s_ReportKeys{};

uint64_t RefusalKey(std::string_view prefix, std::string_view member, const std::type_info* kind) noexcept {
    uint64_t hash = 0xCBF29CE484222325;
    for (const std::string_view part : {prefix, member}) {
        for (const char c : part) {
            hash = (hash ^ uint8_t(c)) * 0x100000001B3;
        }
    }
    return Detail::ReportKey(hash, uint64_t(reinterpret_cast<uintptr_t>(kind)));
}
} // namespace

uint64_t Detail::ReportKey(uint64_t what, uint64_t which) noexcept {
    const uint64_t key = what ^ (which * 0x9E3779B97F4A7C15);
    // Zero marks a free slot.
    return key != 0 ? key : 1;
}

bool Detail::FirstReport(uint64_t key) noexcept {
    for (size_t probe = 0; probe < ReportSlots; ++probe) {
        std::atomic<uint64_t>& slot = s_ReportKeys[(key + probe) % ReportSlots];
        uint64_t seen = slot.load(std::memory_order_acquire);
        if (seen == 0 && slot.compare_exchange_strong(seen, key, std::memory_order_acq_rel)) {
            return true;
        }
        if (seen == key) {
            return false;
        }
    }
    // With the table full, every later key counts as told.
    return false;
}

void JobScheduler::ForgetReported() {
    for (std::atomic<uint64_t>& slot : s_ReportKeys) {
        slot.store(0, std::memory_order_release);
    }
}

uint64_t JobScheduler::RefusedCalls() noexcept {
    return s_Refused.load(std::memory_order_relaxed);
}

bool Detail::CountRefusal(std::string_view prefix, std::string_view member) noexcept {
    s_Refused.fetch_add(1, std::memory_order_relaxed);
    // Once for each member and kind of job: one job meets it for every entity of every frame, and another that makes
    // the same slip is told too.
    return FirstReport(RefusalKey(prefix, member, t_Running.Kind));
}

void Detail::ReportRefusal(std::string_view member, std::string_view why, std::string_view instead) noexcept {
    const std::type_info* kind = t_Running.Kind;
    const std::string job = kind ? Base::Demangle(kind->name()) : std::string("unknown");
    Log::Write(LogType::Error,
               fmt::format("{} is refused inside a job: {}. Instead, {}. (In the job {}; later refusals there are "
                           "counted, not logged.)",
                           member, why, instead, job));
}

void Detail::RefuseInJob(std::string_view member, std::string_view why, std::string_view instead) noexcept {
    if (CountRefusal({}, member)) {
        ReportRefusal(member, why, instead);
    }
}

} // namespace Engine::Entities
