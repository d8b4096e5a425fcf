#pragma once

#include "base/async/Task.h"

#include <coroutine>
#include <cstddef>
#include <deque>
#include <mutex>

namespace KVN {

/// Moves coroutines onto pool threads while waking as few as it can: the caller wakes one only when none of the
/// lane's workers is free, and a free worker takes whatever is waiting, one coroutine after the other.
///
/// A worker that sees others waiting as it takes one asks for a second worker first, so coroutines whose calls block
/// still run side by side, up to `maxWorkers` of them. Any thread. The lane must outlive what is waiting in it.
class WorkerLane {
public:
    explicit WorkerLane(size_t maxWorkers) noexcept : m_MaxWorkers(maxWorkers) {}
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    struct [[nodiscard]] Entry : std::suspend_always {
        WorkerLane* Lane;
        template <class P>
        void await_suspend(std::coroutine_handle<P> handle) const {
            Lane->Add(Base::Continuation(handle));
        }
    };

    /// `co_await lane.Enter()`: the coroutine goes on on one of the lane's workers.
    [[nodiscard]] Entry Enter() noexcept { return {{}, this}; }

private:
    void Add(Base::Continuation next);
    void Work();
    /// Takes a worker for the pool when none is free and the lane may have one more. Under the lock.
    [[nodiscard]] bool TakeWorker() noexcept;

    const size_t m_MaxWorkers;
    std::mutex m_Mutex;
    std::deque<Base::Continuation> m_Waiting;
    /// Asked of the pool and not yet ended.
    size_t m_Workers = 0;
    /// Of those, the ones running a coroutine.
    size_t m_Busy = 0;
};

} // namespace KVN
