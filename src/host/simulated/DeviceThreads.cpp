#include "host/simulated/DeviceThreads.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Simulated {
namespace {

using Job = std::function<void()>;

constexpr std::chrono::seconds ExitGrace{1};

thread_local bool s_OnUiThread = false;

class Device {
public:
    static Device& Get() {
        static Base::Immortal<Device> s_Device;
        return *s_Device;
    }

    Device() {
        Base::StartDetachedThread({}, [this] { RunUi(); });
        std::atexit([] { Get().Stop(); });
    }

    std::shared_ptr<void> Busy() {
        const std::lock_guard lock(m_Mutex);
        return Count(m_Unfinished);
    }

    uint64_t Generation() {
        const std::lock_guard lock(m_Mutex);
        return m_Generation;
    }

    // The job is destroyed before the device counts as idle, so what it held is released by then.
    Job Track(Job job, std::optional<uint64_t> generation = std::nullopt) {
        return [this, busy = Busy(), generation = generation.value_or(Generation()), job = std::move(job)]() mutable {
            if (const std::shared_ptr<void> running = Enter(generation)) {
                try {
                    std::exchange(job, nullptr)();
                } catch (...) {
                    Base::ReportUnhandled(std::current_exception());
                }
            }
        };
    }

    void PostToUi(Job job) {
        const std::lock_guard lock(m_Mutex);
        m_UiJobs.push_back(std::move(job));
        m_Changed.notify_all();
    }

    void EndProcess() {
        std::unique_lock lock(m_Mutex);
        ++m_Generation;
        m_Changed.wait_for(lock, ExitGrace, [this] { return m_Running == 0; });
    }

    bool WaitUntilIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, limit, [this] { return m_Unfinished == 0; });
    }

private:
    // Raises a counter, with the lock held, until the result is dropped.
    std::shared_ptr<void> Count(size_t& counter) {
        ++counter;
        return std::shared_ptr<size_t>(&counter, [this](size_t* raised) {
            const std::lock_guard lock(m_Mutex);
            --*raised;
            m_Changed.notify_all();
        });
    }

    std::shared_ptr<void> Enter(uint64_t generation) {
        const std::lock_guard lock(m_Mutex);
        return m_Stopped || generation != m_Generation ? nullptr : Count(m_Running);
    }

    Job NextUiJob() {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return !m_UiJobs.empty(); });
        Job job = std::move(m_UiJobs.front());
        m_UiJobs.pop_front();
        return job;
    }

    [[noreturn]] void RunUi() {
        s_OnUiThread = true;
        for (;;) {
            Job job = NextUiJob();
            job();
            // The UI thread is never ended, so what its jobs had the crypto library keep for it would still be held as
            // the process exits: it lets go of it each time it runs dry, as a pool's worker does, and before the job
            // that ran last is destroyed, so that the device counts as idle only once it has.
            if (RanDry()) {
                Base::ReleaseThreadState();
            }
        }
    }

    bool RanDry() {
        const std::lock_guard lock(m_Mutex);
        return m_UiJobs.empty();
    }

    void Stop() {
        std::unique_lock lock(m_Mutex);
        m_Stopped = true;
        m_Changed.wait_for(lock, ExitGrace, [this] { return m_Running == 0; });
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Job> m_UiJobs;
    size_t m_Unfinished = 0;
    size_t m_Running = 0;
    bool m_Stopped = false;
    /// Which process of the app the jobs are for: those of one that has ended are dropped.
    uint64_t m_Generation = 0;
};

} // namespace

void DeviceThreads::PostToUi(Job job) {
    Device::Get().PostToUi(Device::Get().Track(std::move(job)));
}

void DeviceThreads::PostToWorker(Job job) {
    Base::ThreadPool::Post(Device::Get().Track(std::move(job)));
}

void DeviceThreads::PostToWorker(Job job, uint64_t process) {
    Base::ThreadPool::Post(Device::Get().Track(std::move(job), process));
}

uint64_t DeviceThreads::Process() {
    return Device::Get().Generation();
}

void DeviceThreads::EndProcess() {
    Device::Get().EndProcess();
}

bool DeviceThreads::IsUiThread() noexcept {
    return s_OnUiThread;
}

std::shared_ptr<void> DeviceThreads::Busy() {
    return Device::Get().Busy();
}

bool DeviceThreads::WaitUntilIdle(std::chrono::milliseconds limit) {
    return Device::Get().WaitUntilIdle(limit);
}

} // namespace Simulated
