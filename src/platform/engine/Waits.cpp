#include "platform/engine/Waits.h"

#include "base/Immortal.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Time.h"

#include <mutex>

namespace Engine {
namespace {

struct Waiter {
    /// It lives in the suspended coroutine's frame.
    Wait* Awaited;
    Base::Continuation Coroutine;
};

struct PhaseQueue {
    std::mutex Mutex;
    std::vector<Waiter> Arrivals;
    /// The main thread's alone.
    std::vector<Waiter> Waiting;
};

PhaseQueue& QueueOf(Phase phase) {
    static Base::Immortal<std::array<PhaseQueue, PhaseCount>> s_Queues;
    return (*s_Queues)[static_cast<size_t>(phase)];
}

template <auto Now>
Wait DelayBy(double seconds, Base::CancellationToken cancel) {
    if (!(seconds >= 0)) {
        throw Base::ArgumentOutOfRangeException("A delay cannot be negative.");
    }
    return WaitUntil([deadline = Now() + seconds] { return HasReached(Now(), deadline); }, std::move(cancel));
}

Base::Task<> AwaitAsTask(Wait wait) {
    co_await wait;
}

Base::Task<> CancelWhenOver(Wait wait, Base::CancellationSource source) {
    co_await wait;
    source.Cancel();
}

} // namespace

void WaitQueue::Add(Wait& wait, Base::Continuation waiter) {
    PhaseQueue& queue = QueueOf(wait.m_Phase);
    const std::lock_guard lock(queue.Mutex);
    queue.Arrivals.push_back({&wait, std::move(waiter)});
}

void WaitQueue::Run(Phase phase) {
    PhaseQueue& queue = QueueOf(phase);
    {
        const std::lock_guard lock(queue.Mutex);
        std::ranges::move(queue.Arrivals, std::back_inserter(queue.Waiting));
        queue.Arrivals.clear();
    }
    for (Waiter& waiter : queue.Waiting) {
        if (waiter.Coroutine.OwnerIsGone() || waiter.Awaited->Poll()) {
            waiter.Coroutine.Resume();
        }
    }
    std::erase_if(queue.Waiting, [](const Waiter& waiter) { return !waiter.Coroutine; });
}

Base::Task<> Wait::AsTask() && {
    return AwaitAsTask(std::move(*this));
}

void Wait::Suspend(Base::Continuation waiter) {
    WaitQueue::Add(*this, std::move(waiter));
}

bool Wait::Poll() noexcept {
    try {
        return m_Cancel.IsCancellationRequested() || !m_IsOver || m_IsOver();
    } catch (...) {
        m_Error = std::current_exception();
        return true;
    }
}

void Wait::await_resume() const {
    if (m_Error) {
        std::rethrow_exception(m_Error);
    }
    m_Cancel.ThrowIfCancellationRequested();
}

Wait Yield(Phase phase, Base::CancellationToken cancel) {
    return {phase, nullptr, std::move(cancel)};
}

Wait NextFrame(Base::CancellationToken cancel) {
    return DelayFrames(1, std::move(cancel));
}

Wait DelayFrames(int frames, Base::CancellationToken cancel) {
    const int64_t due = int64_t{Time::FrameCount()} + frames;
    return WaitUntil([due] { return Time::FrameCount() >= due; }, std::move(cancel));
}

Wait EndOfFrame(Base::CancellationToken cancel) {
    return Yield(Phase::EndOfFrame, std::move(cancel));
}

Wait Delay(double seconds, Base::CancellationToken cancel) {
    return DelayBy<&Time::GameTimeAsDouble>(seconds, std::move(cancel));
}

Wait DelayUnscaled(double seconds, Base::CancellationToken cancel) {
    return DelayBy<&Time::UnscaledTimeAsDouble>(seconds, std::move(cancel));
}

Wait DelayRealtime(double seconds, Base::CancellationToken cancel) {
    return DelayBy<&Time::RealTimeAsDouble>(seconds, std::move(cancel));
}

Wait WaitUntil(std::function<bool()> predicate, Base::CancellationToken cancel) {
    return {Phase::Update, std::move(predicate), std::move(cancel)};
}

Wait WaitWhile(std::function<bool()> predicate, Base::CancellationToken cancel) {
    return WaitUntil([predicate = std::move(predicate)] { return !predicate(); }, std::move(cancel));
}

void CancelAfter(Base::CancellationSource source, double seconds) {
    CancelWhenOver(DelayRealtime(seconds, source.Token()), source).Forget();
}

Base::Task<> RunRoutine(Base::Routine routine, Base::CancellationToken cancel) {
    co_await Base::SwitchToMainThread();
    cancel.ThrowIfCancellationRequested();
    const RoutineHandle handle = RoutineQueue::Prepare(std::move(routine));
    const Base::Task<> end = handle.AsTask();
    const Base::CancellationRegistration stopOnCancel = cancel.Register([handle] {
        Base::MainThread::IsCurrent() ? handle.Stop() : Base::MainThread::Post([handle] { handle.Stop(); });
    });
    RoutineQueue::Begin(handle);
    co_await end;
}

} // namespace Engine
