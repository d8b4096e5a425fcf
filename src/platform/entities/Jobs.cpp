#include "platform/entities/Jobs.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine::Entities {

namespace Detail {

struct JobAccess {
    static JobState* State(const JobHandle& h) noexcept { return h.m_State; }
    static uint32_t Generation(const JobHandle& h) noexcept { return h.m_Generation; }
    static JobHandle Make(JobState* state, uint32_t generation) noexcept { return {state, generation}; }
};

struct JobState {
    uint32_t Generation = 1;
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
            m_Threads.emplace_back([this, i] { WorkerLoop(i); });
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

    // Takes one item of the first runnable job; false when there is none.
    bool TakeLocked(JobState*& job, int32_t& item) {
        for (JobState* candidate : m_Active) {
            if (candidate->NextItem >= candidate->ItemCount) {
                continue;
            }
            const bool ready = std::all_of(candidate->DependsOn.begin(), candidate->DependsOn.end(),
                                           [&](const JobHandle& dep) { return IsCompletedLocked(dep); });
            if (!ready) {
                continue;
            }
            job = candidate;
            item = candidate->NextItem++;
            ++candidate->Running;
            return true;
        }
        return false;
    }

    [[nodiscard]] bool IsCompletedLocked(const JobHandle& handle) const noexcept {
        return handle.IsNull() || CompletedLocked(JobAccess::State(handle), JobAccess::Generation(handle));
    }

    void FinishItemLocked(JobState* job) {
        --job->Running;
        if (job->NextItem < job->ItemCount || job->Running > 0) {
            return;
        }
        job->Done = true;
        job->Drop(job->Work);
        job->DependsOn.clear();
        ++job->Generation;
        m_Active.erase(std::find(m_Active.begin(), m_Active.end(), job));
        m_Free.push_back(job);
        // A finished job may make others runnable, and ends somebody's wait. Waking nobody costs a system call, so
        // only those who wait are woken.
        WakeWorkersLocked();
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
        lock.unlock();
        if (item < job->ItemCount && job->Run) {
            job->Run(job->Work, item);
        }
        lock.lock();
        FinishItemLocked(job);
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

void JobHandle::Complete() const {
    if (IsNull()) {
        return;
    }
    Pool& pool = Pool::Get();
    std::unique_lock lock(pool.m_Mutex);
    while (!pool.IsCompletedLocked(*this)) {
        JobState* job = nullptr;
        int32_t item = 0;
        if (pool.TakeLocked(job, item)) {
            pool.RunOne(lock, job, item);
        } else {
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

JobHandle JobScheduler::ScheduleRaw(int32_t itemCount, std::span<const JobHandle> dependsOn, void* source, Place place,
                                    Run run, Drop drop) {
    Pool& pool = Pool::Get();
    JobHandle handle;
    {
        std::lock_guard lock(pool.m_Mutex);
        JobState* job = pool.AcquireLocked();
        job->Done = false;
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
        handle = JobAccess::Make(job, job->Generation);
        pool.WakeWorkersLocked();
    }
    return handle;
}

int32_t JobScheduler::WorkerCount() {
    return Pool::Get().Workers();
}

void JobScheduler::SetWorkerLimit(int32_t workers) {
    Pool::Get().SetLimit(workers);
}

void JobScheduler::CompleteAll() {
    Pool& pool = Pool::Get();
    std::unique_lock lock(pool.m_Mutex);
    while (!pool.m_Active.empty()) {
        JobState* job = nullptr;
        int32_t item = 0;
        if (pool.TakeLocked(job, item)) {
            pool.RunOne(lock, job, item);
        } else {
            pool.WaitFinishedLocked(lock);
        }
    }
}

} // namespace Engine::Entities
