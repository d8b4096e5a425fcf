#include "base/async/Threads.h"

#include "base/Exception.h"
#include "base/Immortal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <openssl/crypto.h>
#include <pthread.h>

namespace Base {
namespace {

using Job = std::function<void()>;

constexpr size_t MaxWorkers = ThreadPool::MaxThreads;

const std::thread::id s_MainThread = std::this_thread::get_id();

struct JobQueue {
    std::mutex Mutex;
    std::condition_variable Added;
    std::deque<Job> Jobs;

    // Runs and destroys the oldest job with the lock released.
    void RunOldest(std::unique_lock<std::mutex>& lock) {
        Job job = std::move(Jobs.front());
        Jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            ReportUnhandled(std::current_exception());
        }
        job = nullptr;
        lock.lock();
    }
};

struct Pool : JobQueue {
    std::condition_variable Idle;
    size_t Workers = 0;
    size_t Unfinished = 0;

    [[noreturn]] void Work() {
        std::unique_lock lock(Mutex);
        for (;;) {
            Added.wait(lock, [this] { return !Jobs.empty(); });
            RunOldest(lock);
            if (Jobs.empty()) {
                // A worker is never ended, so what its jobs had the crypto library keep for it would still be held as
                // the process exits, where a leak checker may no longer see it held: a worker that runs dry lets go of
                // it, before it counts as idle.
                lock.unlock();
                ReleaseThreadState();
                lock.lock();
            }
            if (--Unfinished == 0) {
                // Outside the lock, so that a waiter that wakes does not at once wait again for this thread's lock.
                lock.unlock();
                Idle.notify_all();
                lock.lock();
            }
        }
    }
};

JobQueue& MainQueue() {
    static Immortal<JobQueue> s_Queue;
    return *s_Queue;
}

// Workers are detached and the pool is never destroyed: a job that blocks must not hold up the exit.
Pool& ThePool() {
    static Immortal<Pool> s_Pool;
    return *s_Pool;
}

} // namespace

bool MainThread::IsCurrent() noexcept {
    return std::this_thread::get_id() == s_MainThread;
}

void MainThread::Post(Job job) {
    JobQueue& queue = MainQueue();
    {
        const std::lock_guard lock(queue.Mutex);
        queue.Jobs.push_back(std::move(job));
    }
    // Outside the lock, as in ThreadPool::Post. The queue is never destroyed, so it may be notified after the unlock.
    queue.Added.notify_one();
}

void MainThread::Drain() {
    JobQueue& queue = MainQueue();
    std::unique_lock lock(queue.Mutex);
    // A job may itself drain, so the queue can run dry before the count does.
    for (size_t left = queue.Jobs.size(); left > 0 && !queue.Jobs.empty(); --left) {
        queue.RunOldest(lock);
    }
}

bool MainThread::WaitForWork(std::chrono::milliseconds limit) {
    JobQueue& queue = MainQueue();
    std::unique_lock lock(queue.Mutex);
    return queue.Added.wait_for(lock, limit, [&] { return !queue.Jobs.empty(); });
}

void ThreadPool::Post(Job job) {
    Pool& pool = ThePool();
    {
        const std::lock_guard lock(pool.Mutex);
        pool.Jobs.push_back(std::move(job));
        if (++pool.Unfinished > pool.Workers && pool.Workers < MaxWorkers) {
            StartDetachedThread({}, [&pool] { pool.Work(); });
            ++pool.Workers;
        }
    }
    // Outside the lock: a worker woken while the poster still holds it would wait for it at once, and the poster's
    // unlock would then have to wake it a second time. The pool is never destroyed, so this is safe after the unlock.
    pool.Added.notify_one();
}

bool ThreadPool::WaitUntilIdle(std::chrono::milliseconds limit) {
    Pool& pool = ThePool();
    std::unique_lock lock(pool.Mutex);
    return pool.Idle.wait_for(lock, limit, [&] { return pool.Unfinished == 0; });
}

void StartDetachedThread(std::string_view name, std::function<void()> work) {
    struct Start {
        std::string Name;
        std::function<void()> Work;
    };
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto start = std::make_unique<Start>(std::string(name), std::move(work));
    pthread_t thread{};
    const int error = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            const std::unique_ptr<Start> owned(static_cast<Start*>(argument));
            if (!owned->Name.empty()) {
                constexpr size_t LongestThreadName = 15;
                pthread_setname_np(pthread_self(), owned->Name.substr(0, LongestThreadName).c_str());
            }
            std::exchange(owned->Work, nullptr)();
            ReleaseThreadState();
            return nullptr;
        },
        start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
    // The thread owns it now, and may already have let it go.
    static_cast<void>(start.release());
}

void ReleaseThreadState() noexcept {
    // Freed here, while the thread still runs, the state is never seen as lost by a process that exits beside a
    // thread that ends.
    OPENSSL_thread_stop();
}

} // namespace Base
