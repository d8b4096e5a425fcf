#include "base/async/Task.h"

#include "base/ScopeExit.h"
#include "base/async/Routine.h"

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
