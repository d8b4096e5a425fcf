/*
 * Carries an outcome from the side that produces it to the callbacks waiting for it. Completing a
 * TaskState publishes error and status under its mutex and hands out the waiters, which run after
 * the unlock. A coroutine that ends frees its frame before it completes the state. Await turns a
 * suspended coroutine into such a waiter, whose Continuation owns the frame until it is resumed or
 * dropped.
 */
#include "base/async/Task.h"

namespace Base {
namespace Detail {
namespace {

TaskStatus StatusOf(const std::exception_ptr& error) {
    if (!error) {
        return TaskStatus::Succeeded;
    }
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return TaskStatus::Canceled;
    } catch (...) {
        return TaskStatus::Faulted;
    }
}

} // namespace

TaskState::~TaskState() {
    if (Status() == TaskStatus::Faulted && !m_Observed) {
        ReportUnhandled(m_Error);
    }
}

std::exception_ptr TaskState::Error() const noexcept {
    if (Status() == TaskStatus::Pending) {
        return nullptr;
    }
    m_Observed = true;
    return m_Error;
}

void TaskState::ThrowUnlessSucceeded() const {
    if (Status() == TaskStatus::Pending) {
        throw InvalidOperationException("The task has not completed.");
    }
    // Read through Error(), so that the failure counts as observed and the destructor does not
    // report it.
    if (const std::exception_ptr error = Error()) {
        std::rethrow_exception(error);
    }
}

void TaskState::Finish(std::exception_ptr error) {
    Wake(Complete(std::move(error)));
}

std::vector<std::function<void()>> TaskState::Complete(std::exception_ptr error) noexcept {
    std::vector<std::function<void()>> waiters;
    const std::lock_guard lock(m_Mutex);
    m_Error = std::move(error);
    // Stored after m_Error with release order: whoever sees a status other than Pending may read
    // the error without the lock.
    m_Status.store(StatusOf(m_Error), std::memory_order_release);
    waiters.swap(m_Waiters);
    return waiters;
}

void TaskState::Wake(std::vector<std::function<void()>> waiters) noexcept {
    for (auto& waiter : waiters) {
        try {
            std::exchange(waiter, nullptr)();
        } catch (...) {
            ReportUnhandled(std::current_exception());
        }
    }
}

void TaskState::Abandon() noexcept {
    // Declared before the lock, so the waiters die after the unlock; destroying one may free a
    // coroutine frame and run its destructors.
    std::vector<std::function<void()>> destroyedAfterUnlock;
    const std::lock_guard lock(m_Mutex);
    m_Abandoned = true;
    destroyedAfterUnlock.swap(m_Waiters);
}

void TaskState::Then(std::function<void()> next) {
    std::unique_lock lock(m_Mutex);
    if (Status() != TaskStatus::Pending) {
        // `next` may call Then on this state again, and the mutex is not recursive.
        lock.unlock();
        next();
    } else if (!m_Abandoned) {
        m_Waiters.push_back(std::move(next));
    }
}

// End() has moved m_State out by now, so only a frame destroyed before its end abandons the task.
PromiseBase::~PromiseBase() {
    if (m_State) {
        m_State->Abandon();
    }
}

void PromiseBase::Resume(std::coroutine_handle<> self) {
    // Engine handles may be tested on the main thread only.
    if (MainThread::IsCurrent() && OwnerIsGone()) {
        m_Error = std::make_exception_ptr(OperationCanceledException("The task's owner was destroyed."));
        return End(self);
    }
    self.resume();
}

void PromiseBase::End(std::coroutine_handle<> self) noexcept {
    // Moved to locals because destroy() frees this promise too; no member may be touched after it.
    std::shared_ptr<TaskState> state = std::move(m_State);
    std::exception_ptr error = std::move(m_Error);
    self.destroy();
    std::vector<std::function<void()>> waiters = state->Complete(std::move(error));
    // Let go before waking: a waiter on another thread may drop the last reference, and the state's failure with it,
    // once it has read the failure; what this thread still held must be gone by then, not after.
    state.reset();
    TaskState::Wake(std::move(waiters));
}

void Await(std::shared_ptr<TaskState> state, Continuation waiter) {
    // onMainThread is fixed when the wait begins, not when the task ends.
    state->Then([resume = std::move(waiter).ToJob(), onMainThread = MainThread::IsCurrent()] {
        if (onMainThread && !MainThread::IsCurrent()) {
            MainThread::Post(resume);
        } else {
            resume();
        }
    });
}

} // namespace Detail

Continuation& Continuation::operator=(Continuation&& other) noexcept {
    // Leaves with the old handle after the swaps and destroys that frame.
    Continuation previous(std::move(other));
    std::swap(m_Handle, previous.m_Handle);
    std::swap(m_Promise, previous.m_Promise);
    return *this;
}

Continuation::~Continuation() {
    if (m_Handle) {
        m_Handle.destroy();
    }
}

void Continuation::Resume() {
    if (m_Handle) {
        // Cleared before the resume, which may run the coroutine to its end and free the frame;
        // the destructor must not destroy it again.
        m_Promise->Resume(std::exchange(m_Handle, nullptr));
    }
}

std::function<void()> Continuation::ToJob() && {
    // std::function needs a copyable callable, so the copies share one Continuation, and the last
    // to go frees a frame never resumed.
    return [shared = std::make_shared<Continuation>(std::move(*this))] { shared->Resume(); };
}

} // namespace Base
