#pragma once

#include "base/Exception.h"
#include "base/async/Cancellation.h"
#include "base/async/Threads.h"

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace Base {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

template <class T = void>
class Task;

namespace Detail {

class TaskState {
public:
    TaskState() = default;
    TaskState(const TaskState&) = delete;
    /// Reports a failure that nobody looked at.
    ~TaskState();

    [[nodiscard]] TaskStatus Status() const noexcept { return m_Status.load(std::memory_order_acquire); }
    [[nodiscard]] std::exception_ptr Error() const noexcept;
    /// Throws the task's error, or InvalidOperationException while it is pending.
    void ThrowUnlessSucceeded() const;

    /// True for the one caller who may then store a result and Finish.
    [[nodiscard]] bool Claim() noexcept { return !m_Claimed.exchange(true); }
    void Finish(std::exception_ptr error = nullptr);
    /// Finish in two halves, for one who lets go of the state in between, so that its reference (and with it the
    /// failure's) is gone before any waiter runs and may drop the last one on another thread.
    [[nodiscard]] std::vector<std::function<void()>> Complete(std::exception_ptr error) noexcept;
    /// Runs each waiter in turn and destroys it before the next runs, so that what one holds (the task, say) is gone
    /// before a later one wakes a waiting side on another thread.
    static void Wake(std::vector<std::function<void()>> waiters) noexcept;
    /// Nothing can finish this task any more: drops its waiters.
    void Abandon() noexcept;
    /// Runs `next` when the task ends, at once if it has.
    void Then(std::function<void()> next);

private:
    std::mutex m_Mutex;
    std::atomic<TaskStatus> m_Status = TaskStatus::Pending;
    std::atomic<bool> m_Claimed = false;
    mutable std::atomic<bool> m_Observed = false;
    bool m_Abandoned = false;
    std::exception_ptr m_Error;
    std::vector<std::function<void()>> m_Waiters;
};

template <class T>
struct TaskStateOf : TaskState {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> Result;
};

class PromiseBase {
public:
    std::suspend_never initial_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { m_Error = std::current_exception(); }

    auto final_suspend() noexcept {
        struct Awaiter : std::suspend_always {
            PromiseBase* Promise;
            void await_suspend(std::coroutine_handle<> self) const noexcept { Promise->End(self); }
        };
        return Awaiter{{}, this};
    }

    void Resume(std::coroutine_handle<> self);
    [[nodiscard]] bool OwnerIsGone() const { return m_OwnerLives && !m_OwnerLives(); }

protected:
    explicit PromiseBase(std::shared_ptr<TaskState> state) noexcept : m_State(std::move(state)) {}
    ~PromiseBase();

    template <class First, class... Rest>
    void Adopt(First& self, Rest&...) {
        if constexpr (requires { self.WeakHandle(); }) {
            m_OwnerLives = [handle = self.WeakHandle()] { return static_cast<bool>(handle); };
        } else if constexpr (requires { self.weak_from_this(); }) {
            m_Owner = self.weak_from_this().lock();
        }
    }
    void Adopt() noexcept {}

    std::shared_ptr<TaskState> m_State;

private:
    /// Frees the frame first, so that waiters see its locals gone.
    void End(std::coroutine_handle<> self) noexcept;

    std::exception_ptr m_Error;
    std::function<bool()> m_OwnerLives;
    std::shared_ptr<const void> m_Owner;
};

template <class T>
struct PromiseOf : PromiseBase {
    using PromiseBase::PromiseBase;
    void return_value(T value) { static_cast<TaskStateOf<T>&>(*m_State).Result.emplace(std::move(value)); }
};

template <>
struct PromiseOf<void> : PromiseBase {
    using PromiseBase::PromiseBase;
    void return_void() const noexcept {}
};

} // namespace Detail

/// A suspended Task coroutine, for writing awaiters. It owns the frame: dropped without Resume(), it destroys it.
class Continuation {
public:
    Continuation() noexcept = default;
    template <std::derived_from<Detail::PromiseBase> P>
    Continuation(std::coroutine_handle<P> handle) noexcept : m_Handle(handle), m_Promise(&handle.promise()) {}
    Continuation(Continuation&& other) noexcept
        : m_Handle(std::exchange(other.m_Handle, nullptr)), m_Promise(other.m_Promise) {}
    Continuation& operator=(Continuation&& other) noexcept;
    ~Continuation();

    explicit operator bool() const noexcept { return static_cast<bool>(m_Handle); }
    /// Whether this is a method of an engine object that has died, which Resume() would only cancel.
    [[nodiscard]] bool OwnerIsGone() const { return m_Handle && m_Promise->OwnerIsGone(); }
    /// Does nothing the second time.
    void Resume();
    /// A copyable job that resumes the coroutine.
    [[nodiscard]] std::function<void()> ToJob() &&;

private:
    std::coroutine_handle<> m_Handle;
    Detail::PromiseBase* m_Promise = nullptr;
};

namespace Detail {

/// Resumes `waiter` when the task ends: on the main thread if that is where it waits, else wherever the task ends.
void Await(std::shared_ptr<TaskState> state, Continuation waiter);

} // namespace Detail

/// The result of a coroutine that starts at once. Copies share it, and any number of coroutines may await it.
///
/// - A method of an engine object ends as cancelled, without running further, when the object dies during a wait.
///   Where work must go on after that, write a static function that takes a handle.
/// - A method of a class with `shared_from_this` keeps its object alive.
/// - A coroutine whose wait can never end (its CompletionSource is gone) is destroyed, and its task stays pending.
/// - A failure that nobody looks at is reported when the last copy goes; a cancellation is not.
template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : Detail::PromiseOf<T> {
        template <class... Parameters>
        explicit promise_type(Parameters&... parameters)
            : Detail::PromiseOf<T>(std::make_shared<Detail::TaskStateOf<T>>()) {
            this->Adopt(parameters...);
        }
        Task get_return_object() { return Task(std::static_pointer_cast<Detail::TaskStateOf<T>>(this->m_State)); }
    };

    /// A task that has succeeded, with a default result.
    Task() : Task(std::make_shared<Detail::TaskStateOf<T>>()) {
        m_State->Result.emplace();
        m_State->Finish();
    }

    [[nodiscard]] TaskStatus Status() const noexcept { return m_State->Status(); }
    [[nodiscard]] bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }
    /// The error of a failed or cancelled task, which then counts as looked at.
    [[nodiscard]] std::exception_ptr Error() const noexcept { return m_State->Error(); }

    /// The result of a finished task, or its error. A result that cannot be copied can be taken once.
    T Result() const {
        m_State->ThrowUnlessSucceeded();
        if constexpr (std::is_copy_constructible_v<T>) {
            return *m_State->Result;
        } else if constexpr (!std::is_void_v<T>) {
            return std::move(*m_State->Result);
        }
    }

    /// Lets the task run on with nobody waiting.
    void Forget() const noexcept {}

    /// Calls `next` when the task ends, on the thread that ends it; at once if it has.
    void OnCompleted(std::function<void()> next) const { m_State->Then(std::move(next)); }

    [[nodiscard]] bool await_ready() const noexcept { return IsCompleted(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        Detail::Await(m_State, handle);
    }
    T await_resume() const { return Result(); }

private:
    template <class>
    friend class CompletionSource;

    explicit Task(std::shared_ptr<Detail::TaskStateOf<T>> state) noexcept : m_State(std::move(state)) {}

    std::shared_ptr<Detail::TaskStateOf<T>> m_State;
};

/// The producing side of a task that no coroutine backs. Copies share it; the first outcome wins. Any thread.
/// Set on the main thread, it resumes its waiters before it returns.
///
/// A job or callback that holds a copy and sets it on another thread sets it as `std::move(source).TrySet...()`: the
/// copy is let go before the waiters wake, where one kept until the job is destroyed would hold the failure on that
/// thread after the waiting side may have read and dropped it. The source is empty then, and may not be used again.
template <class T = void>
class CompletionSource {
public:
    [[nodiscard]] Task<T> GetTask() const { return Task<T>(Require(m_Producer)->State); }

    template <class... Result>
    bool TrySetResult(Result&&... result) const& {
        return SetResult(m_Producer, std::forward<Result>(result)...);
    }
    template <class... Result>
    bool TrySetResult(Result&&... result) && {
        return SetResult(std::move(m_Producer), std::forward<Result>(result)...);
    }

    bool TrySetException(std::exception_ptr error) const& { return SetException(m_Producer, std::move(error)); }
    bool TrySetException(std::exception_ptr error) && { return SetException(std::move(m_Producer), std::move(error)); }

    template <std::derived_from<std::exception> E>
    bool TrySetException(E error) const& {
        return TrySetException(std::make_exception_ptr(std::move(error)));
    }
    template <std::derived_from<std::exception> E>
    bool TrySetException(E error) && {
        return std::move(*this).TrySetException(std::make_exception_ptr(std::move(error)));
    }

    bool TrySetCanceled() const& { return TrySetException(OperationCanceledException()); }
    bool TrySetCanceled() && { return std::move(*this).TrySetException(OperationCanceledException()); }

private:
    struct Producer;

    static const std::shared_ptr<Producer>& Require(const std::shared_ptr<Producer>& producer) {
        if (!producer) {
            throw InvalidOperationException("The completion source was moved from.");
        }
        return producer;
    }

    template <class... Result>
    static bool SetResult(std::shared_ptr<Producer> producer, Result&&... result) {
        if (!Require(producer)->State->Claim()) {
            return false;
        }
        producer->State->Result.emplace(std::forward<Result>(result)...);
        End(std::move(producer), nullptr);
        return true;
    }

    static bool SetException(std::shared_ptr<Producer> producer, std::exception_ptr error) {
        if (!Require(producer)->State->Claim()) {
            return false;
        }
        End(std::move(producer), std::move(error));
        return true;
    }

    // Lets go of this call's reference before it wakes the waiters: a waiter may drop the source, and with it the last
    // other reference, once it has read the outcome; what this thread held must be gone by then, not freed after.
    static void End(std::shared_ptr<Producer> producer, std::exception_ptr error) noexcept {
        std::vector<std::function<void()>> waiters = producer->State->Complete(std::move(error));
        producer.reset();
        Detail::TaskState::Wake(std::move(waiters));
    }

    struct Producer {
        std::shared_ptr<Detail::TaskStateOf<T>> State = std::make_shared<Detail::TaskStateOf<T>>();
        ~Producer() { State->Abandon(); }
    };

    std::shared_ptr<Producer> m_Producer = std::make_shared<Producer>();
};

/// `co_await SwitchToThreadPool()`: the coroutine goes on on a pool thread.
struct [[nodiscard]] SwitchToThreadPool : std::suspend_always {
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        ThreadPool::Post(Continuation(handle).ToJob());
    }
};

/// `co_await SwitchToMainThread()`: the coroutine goes on in the frame loop, at once if it is there already.
struct [[nodiscard]] SwitchToMainThread : std::suspend_always {
    [[nodiscard]] bool await_ready() const noexcept { return MainThread::IsCurrent(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        MainThread::Post(Continuation(handle).ToJob());
    }
};

/// Runs `work` on the pool. A coroutine that awaits it on the main thread goes on there.
template <class F>
Task<std::invoke_result_t<F&>> RunOnThreadPool(F work) {
    co_await SwitchToThreadPool();
    co_return work();
}

/// Ends when every task has succeeded, or with the first error as soon as there is one.
template <class T>
Task<> WhenAll(const std::vector<Task<T>>& tasks) {
    const CompletionSource<> all;
    const auto remaining = std::make_shared<std::atomic<size_t>>(tasks.size());
    for (const Task<T>& task : tasks) {
        // Runs on the thread that ends the task and is destroyed there after the wake: it takes out the task, the
        // failure and the source it holds, so that none of them is still held on that thread when the waiters wake.
        task.OnCompleted([all = all, remaining, task = task]() mutable {
            if (std::exception_ptr error = Task<T>(std::move(task)).Error()) {
                std::move(all).TrySetException(std::move(error));
            } else if (--*remaining == 0) {
                std::move(all).TrySetResult();
            }
        });
    }
    if (tasks.empty()) {
        all.TrySetResult();
    }
    return all.GetTask();
}

namespace Detail {

// Holds no completion source itself, so that it is freed when neither the task nor the token can fire any more.
template <class T>
Task<T> ResultAfter(Task<> gate, Task<T> task, [[maybe_unused]] CancellationRegistration registration) {
    co_await gate;
    co_return task.Result();
}

} // namespace Detail

/// The task's outcome, or a cancellation as soon as the token fires. The task itself runs on.
template <class T>
Task<T> WithCancellation(Task<T> task, const CancellationToken& cancel) {
    const CompletionSource<> first;
    CancellationRegistration registration =
        cancel.Register([first = first]() mutable { std::move(first).TrySetCanceled(); });
    task.OnCompleted([first = first]() mutable { std::move(first).TrySetResult(); });
    return Detail::ResultAfter(first.GetTask(), std::move(task), std::move(registration));
}

} // namespace Base
