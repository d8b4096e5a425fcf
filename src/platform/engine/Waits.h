// What a task can wait for. Any thread may wait; the task goes on in the frame loop. A cancelled wait throws
// OperationCanceledException there, the next time its phase runs, or at once if it was cancelled beforehand.
#pragma once

#include "base/async/Routine.h"
#include "base/async/Task.h"
#include "platform/engine/FrameLoop.h"

#include <functional>

namespace Engine {

/// Something to `co_await`, once. Convert it to a Task to keep it or to combine it with others.
class [[nodiscard]] Wait {
public:
    /// Over when `isOver` says so, which is asked each time the phase runs; without one, the first time.
    Wait(Phase phase, std::function<bool()> isOver, Base::CancellationToken cancel) noexcept
        : m_Phase(phase), m_IsOver(std::move(isOver)), m_Cancel(std::move(cancel)) {}

    Base::Task<> AsTask() &&;
    operator Base::Task<>() && { return std::move(*this).AsTask(); }

    [[nodiscard]] bool await_ready() const noexcept { return m_Cancel.IsCancellationRequested(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        Suspend(handle);
    }
    void await_resume() const;

private:
    friend class WaitQueue;

    void Suspend(Base::Continuation waiter);
    bool Poll() noexcept;

    Phase m_Phase;
    std::function<bool()> m_IsOver;
    Base::CancellationToken m_Cancel;
    std::exception_ptr m_Error;
};

/// Until that phase next runs, which may be in this frame.
Wait Yield(Phase phase = Phase::Update, Base::CancellationToken cancel = {});
/// Until the update phase of a later frame.
Wait NextFrame(Base::CancellationToken cancel = {});
Wait DelayFrames(int frames, Base::CancellationToken cancel = {});
Wait EndOfFrame(Base::CancellationToken cancel = {});

/// Seconds of game time, of unscaled frame time, and of real time, counted from the call.
Wait Delay(double seconds, Base::CancellationToken cancel = {});
Wait DelayUnscaled(double seconds, Base::CancellationToken cancel = {});
Wait DelayRealtime(double seconds, Base::CancellationToken cancel = {});

/// Asks in each update phase, from the next one on; what the predicate throws reaches the waiter. Awaited directly in
/// a method of an engine object, the predicate may capture `this`: it is not asked once the object is gone.
Wait WaitUntil(std::function<bool()> predicate, Base::CancellationToken cancel = {});
Wait WaitWhile(std::function<bool()> predicate, Base::CancellationToken cancel = {});

/// Cancels the source once that much real time has passed, in the frame loop.
void CancelAfter(Base::CancellationSource source, double seconds);

/// Runs a routine that no component hosts. On the main thread its first step runs inside the call.
Base::Task<> RunRoutine(Base::Routine routine, Base::CancellationToken cancel = {});

/// For a routine to `co_yield`: until the task has ended, however it ends.
template <class T>
[[nodiscard]] Base::WaitFor WaitForTask(Base::Task<T> task) {
    return {[task] { return task.IsCompleted(); }};
}

} // namespace Engine
