#pragma once

#include "base/async/Task.h"

#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace KVN {

/// Moves coroutines onto pool threads while waking as few as it can: the caller wakes one only when none of the
/// lane's workers is free, and a free worker takes whatever is waiting, one coroutine after the other.
///
/// A worker that sees others waiting as it takes one asks for a second worker first, so coroutines whose calls block
/// still run side by side, up to `maxWorkers` of them. Any thread. A coroutine that waits in a lane destroyed meanwhile
/// is still resumed, and must find out for itself that what it belongs to is gone.
class WorkerLane {
public:
    explicit WorkerLane(size_t maxWorkers) : m_State(std::make_shared<State>(maxWorkers)) {}
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    struct [[nodiscard]] Entry : std::suspend_always {
        WorkerLane* Lane;
        template <class P>
        void await_suspend(std::coroutine_handle<P> handle) const {
            Add(Lane->m_State, Base::Continuation(handle));
        }
    };
    /// `co_await lane.Enter()`: the coroutine goes on on one of the lane's workers.
    [[nodiscard]] Entry Enter() noexcept { return {{}, this}; }

private:
    /// What the workers share. A worker's job holds it, so that a lane destroyed (with the run that owned it) while
    /// a job waits for a pool thread leaves that job its own state to finish with, not freed memory.
    struct State {
        explicit State(size_t maxWorkers) noexcept : MaxWorkers(maxWorkers) {}
        const size_t MaxWorkers;
        std::mutex Mutex;
        std::deque<Base::Continuation> Waiting;
        /// Asked of the pool and not yet ended.
        size_t Workers = 0;
        /// Of those, the ones running a coroutine.
        size_t Busy = 0;
    };

    static void Add(const std::shared_ptr<State>& state, Base::Continuation next);
    static void Work(const std::shared_ptr<State>& state);
    /// Takes a worker for the pool when none is free and the lane may have one more. Under the lock.
    [[nodiscard]] static bool TakeWorker(State& state) noexcept;

    const std::shared_ptr<State> m_State;
};

} // namespace KVN
