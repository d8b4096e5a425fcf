/*
 * Runs queued coroutines on pool threads: Add queues one and may ask the pool for a worker, and
 * Work takes them in order, with the lock released while each runs, until none waits.
 */
#include "integrations/analytics/WorkerLane.h"

namespace KVN {

void WorkerLane::Add(const std::shared_ptr<State>& state, Base::Continuation next) {
    bool wake = false;
    {
        const std::lock_guard lock(state->Mutex);
        state->Waiting.push_back(std::move(next));
        wake = TakeWorker(*state);
    }
    if (wake) {
        Base::ThreadPool::Post([state] { Work(state); });
    }
}

void WorkerLane::Work(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->Mutex);
    while (!state->Waiting.empty()) {
        Base::Continuation next = std::move(state->Waiting.front());
        state->Waiting.pop_front();
        ++state->Busy;
        const bool wake = !state->Waiting.empty() && TakeWorker(*state);
        lock.unlock();
        if (wake) {
            Base::ThreadPool::Post([state] { Work(state); });
        }
        next.Resume();
        lock.lock();
        --state->Busy;
    }
    --state->Workers;
}

bool WorkerLane::TakeWorker(State& state) noexcept {
    // With MaxWorkers 4, Workers 2 and Busy 1, a worker is free or on its way, so none is added;
    // at Busy 2 a third is.
    if (state.Workers > state.Busy || state.Workers >= state.MaxWorkers) {
        return false;
    }
    ++state.Workers;
    return true;
}

} // namespace KVN
