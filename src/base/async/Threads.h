#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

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

/// Frees what the crypto library keeps for the calling thread (its random generators, its error queue). The library
/// frees it itself only from a key destructor as the thread exits, when a leak checker that runs as the process exits
/// beside that thread may no longer see it held. The last thing a thread that may use the library does:
/// StartDetachedThread and ThreadBody call it. A thread its owner keeps for the whole run calls it each time it runs
/// out of work, as a pool's worker does before the pool counts as idle; the library makes what it needs again at the
/// next use.
void ReleaseThreadState() noexcept;

/// The body of a thread that its owner starts and joins (a std::thread, a std::jthread): `work`, and then
/// ReleaseThreadState, however `work` ends.
///
///     m_Thread = std::thread(Base::ThreadBody([this] { m_Io.run(); }));
template <class Work>
[[nodiscard]] auto ThreadBody(Work work) {
    return [work = std::move(work)]() mutable {
        struct Release {
            Release() = default;
            Release(const Release&) = delete;
            Release& operator=(const Release&) = delete;
            ~Release() { ReleaseThreadState(); }
        } const release;
        std::move(work)();
    };
}

} // namespace Base
