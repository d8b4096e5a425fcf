#include "base/async/Task.h"

#include "base/ScopeExit.h"
#include "base/async/Routine.h"

#include <atomic>
#include <thread>
#include <tuple>

namespace Base {
namespace {

Task<int> Doubled(Task<int> input, [[maybe_unused]] std::shared_ptr<int> witness = nullptr) {
    co_return 2 * co_await input;
}

TEST(Task, ResumesEveryWaiterWithTheResultOrTheError) {
    const CompletionSource<int> good, bad;
    const Task<int> first = Doubled(good.GetTask()), second = Doubled(first), failed = Doubled(bad.GetTask());
    const Task<> all = WhenAll(std::vector{second, failed});
    EXPECT_THROW((void)first.Result(), InvalidOperationException);

    bad.TrySetException(FormatException("bad"));
    EXPECT_THROW(all.Result(), FormatException);
    EXPECT_TRUE(good.TrySetResult(3));
    EXPECT_FALSE(good.TrySetCanceled());
    EXPECT_EQ(second.Result(), 12);
}

TEST(Task, FreesWaitersWhoseSourceIsGone) {
    const auto witness = std::make_shared<int>();
    auto source = std::make_optional<CompletionSource<int>>();
    const Task<int> outer = Doubled(Doubled(WithCancellation(source->GetTask(), {})), witness);
    EXPECT_EQ(witness.use_count(), 2);
    source.reset();
    EXPECT_EQ(witness.use_count(), 1);
    EXPECT_EQ(outer.Status(), TaskStatus::Pending);
}

TEST(Task, ReportsOnlyFailuresThatNobodyLookedAt) {
    static int s_Reports;
    s_Reports = 0;
    const ScopeExit restore(
        [previous = SetUnhandledSink([](const std::exception_ptr&) { ++s_Reports; })] { SetUnhandledSink(previous); });
    {
        const CompletionSource<int> failing, canceled;
        Doubled(Doubled(failing.GetTask())).Forget();
        Doubled(canceled.GetTask()).Forget();
        failing.TrySetException(FormatException("lost"));
        canceled.TrySetCanceled();
    }
    EXPECT_EQ(s_Reports, 1);
}

TEST(Task, ALinkedTokenCancelsTheWaitButNotTheWork) {
    const CancellationSource parent;
    const CancellationToken token =
        CancellationSource::Linked({CancellationSource::Linked({parent.Token()}).Token()}).Token();
    const CompletionSource<int> work;
    const Task<int> waiting = WithCancellation(work.GetTask(), token);
    parent.Cancel();
    EXPECT_EQ(waiting.Status(), TaskStatus::Canceled);
    EXPECT_TRUE(work.TrySetResult(1));
}

Task<bool> WorksOnThePoolAndComesBack() {
    const bool workedOnMain = co_await RunOnThreadPool(&MainThread::IsCurrent);
    co_return MainThread::IsCurrent() && !workedOnMain;
}

TEST(Task, AWaiterOnTheMainThreadResumesThere) {
    std::vector<Task<bool>> tasks;
    std::generate_n(std::back_inserter(tasks), 200, &WorksOnThePoolAndComesBack);
    const Task<> all = WhenAll(tasks);
    while (!all.IsCompleted()) {
        ASSERT_TRUE(MainThread::WaitForWork(std::chrono::seconds(30)));
        MainThread::Drain();
    }
    EXPECT_TRUE(std::ranges::all_of(tasks, &Task<bool>::Result));
}

Task<> FailsOnAWorker() {
    co_await SwitchToThreadPool();
    throw FormatException("on a worker");
}

Task<bool> HearsTheFailure(Task<> failing) {
    try {
        co_await failing;
    } catch (const FormatException&) {
        co_return true;
    }
    co_return false;
}

// The worker lets go of a task that failed before it wakes the waiters, so that the failure is freed wherever the last
// reference goes, only after its reader is done with it; under TSan, with no report. Each of two waiters hears it.
TEST(Task, AFailureOnAWorkerReachesEachWaiterAndIsFreedAfterTheLastHasReadIt) {
    for (int round = 0; round < 200; ++round) {
        std::vector<Task<bool>> heard;
        {
            const Task<> failing = FailsOnAWorker();
            heard = {HearsTheFailure(failing), HearsTheFailure(failing)};
        }
        const Task<> all = WhenAll(heard);
        while (!all.IsCompleted()) {
            ASSERT_TRUE(MainThread::WaitForWork(std::chrono::seconds(30)));
            MainThread::Drain();
        }
        ASSERT_TRUE(std::ranges::all_of(heard, &Task<bool>::Result)) << round;
    }
}

// The round of the test under way, and the last round whose failure the main thread has read and let go of. Relaxed,
// so that the pool thread that waits for it learns nothing of what the main thread did: the wait only puts what the
// pool thread does after it at the worst time. A count, not a flag, so that a pool thread that a busy machine let run
// only after its round ended holds no later round's thread.
std::atomic<int> s_Round;
std::atomic<int> s_FailureDroppedIn;

// Holds the pool thread, after it woke the main thread, until the main thread has dropped the failure of its round.
void HoldUntilTheFailureIsDropped() {
    const int round = s_Round.load(std::memory_order_relaxed);
    for (int turn = 0; turn < 10'000'000 && s_FailureDroppedIn.load(std::memory_order_relaxed) < round; ++turn) {
        std::this_thread::yield();
    }
}

Task<> FailsOnAWorkerOnceLet(Task<> let) {
    co_await SwitchToThreadPool();
    co_await let;
    throw FormatException("on a worker");
}

Task<> Awaits(Task<> task) {
    co_await task;
}

// Awaits a task that nothing else on this side holds, so that only the failure is left here once it is thrown.
Task<std::string> ReadsTheFailureOf(const std::function<Task<>()>& make) {
    std::string message;
    try {
        co_await make();
    } catch (const std::exception& error) {
        message = error.what();
    }
    s_FailureDroppedIn.store(s_Round.load(std::memory_order_relaxed), std::memory_order_relaxed);
    co_return message;
}

// A failure that ends on a pool thread and wakes a waiter on the main thread: the pool thread lets go of the failure,
// and of every state that holds it, before the waiter wakes, so that it is freed only after the waiter has read and
// dropped it; under TSan, with no report. The pool thread is held after the wake until the failure is dropped.
TEST(Task, AFailureSetOnAWorkerIsNeverFreedThereAfterTheMainThreadReadIt) {
    const std::vector<std::tuple<std::string_view, std::function<Task<>()>, std::string_view>> shapes = {
        {"a task awaited through WhenAll",
         [] {
             const CompletionSource<> let;
             const Task<> all = WhenAll(std::vector{FailsOnAWorkerOnceLet(let.GetTask())});
             Task<> awaited = Awaits(all);
             all.OnCompleted(&HoldUntilTheFailureIsDropped);
             ThreadPool::Post([let] { let.TrySetResult(); });
             return awaited;
         },
         "on a worker"},
        {"a completion source set by a job",
         [] {
             const CompletionSource<> source;
             ThreadPool::Post([source = source]() mutable {
                 std::move(source).TrySetException(FormatException("set on a worker"));
                 HoldUntilTheFailureIsDropped();
             });
             return source.GetTask();
         },
         "set on a worker"},
        {"a waiter that holds the task, before the one on the main thread",
         [] {
             const CompletionSource<> let;
             const Task<> failing = FailsOnAWorkerOnceLet(let.GetTask());
             failing.OnCompleted([failing] { static_cast<void>(failing.Error()); });
             Task<> awaited = Awaits(failing);
             failing.OnCompleted(&HoldUntilTheFailureIsDropped);
             ThreadPool::Post([let] { let.TrySetResult(); });
             return awaited;
         },
         "on a worker"},
    };
    for (const auto& [shape, make, message] : shapes) {
        for (int round = 0; round < 100; ++round) {
            s_Round.fetch_add(1, std::memory_order_relaxed);
            const Task<std::string> read = ReadsTheFailureOf(make);
            while (!read.IsCompleted()) {
                ASSERT_TRUE(MainThread::WaitForWork(std::chrono::seconds(30)));
                MainThread::Drain();
            }
            ASSERT_EQ(read.Result(), message) << shape << ", round " << round;
        }
    }
}

Routine DropsItselfThenThrows(Routine* self) {
    co_yield WaitForSeconds{2};
    *self = {};
    throw FormatException("late");
}

TEST(Routine, StepsOnDemandAndSurvivesLosingItsLastCopyMidStep) {
    Routine routine = DropsItselfThenThrows(&routine);
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_EQ(std::get<WaitForSeconds>(routine.Current()).Seconds, 2);
    EXPECT_THROW(routine.MoveNext(), FormatException);
    EXPECT_FALSE(routine.MoveNext());
}

} // namespace
} // namespace Base
