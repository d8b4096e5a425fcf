#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace Base {

/// The thread that loaded the program, and the queue of work for it that the frame loop drains.
class MainThread {
public:
    [[nodiscard]] static bool IsCurrent() noexcept;
    /// Any thread. The job runs in the next drain.
    static void Post(std::function<void()> job);
    /// Runs the jobs that were queued when it was called. One that throws is reported and the rest still run.
    static void Drain();
    /// Blocks until a job is queued or the time is up, and says whether one is.
    static bool WaitForWork(std::chrono::milliseconds limit);
};

/// Background threads, started as needed. Jobs may block.
class ThreadPool {
public:
    /// Jobs beyond this many at once wait for a thread.
    static constexpr size_t MaxThreads = 32;

    /// A job that throws is reported.
    static void Post(std::function<void()> job);
    /// Blocks until no job is queued or running, or the time is up, and says whether the pool is idle.
    static bool WaitUntilIdle(std::chrono::milliseconds limit);
};

/// Starts a thread that no one joins. It is made detached, so that no call on its handle follows its start and
/// nothing but the thread itself owns what it runs. (A joinable thread's record is kept until it is joined or detached,
/// so a detach after the start is not itself unsafe; this form only leaves nothing to get wrong.) The name, at
/// most 15 bytes of it, is what the system's tools show; an empty one keeps the starter's. Throws std::system_error
/// when the system gives no thread.
void StartDetachedThread(std::string_view name, std::function<void()> work);

} // namespace Base
