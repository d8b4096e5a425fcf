#include "support/engine/EngineTest.h"

#include "base/ScopeExit.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

using namespace Engine;
using Base::Routine;
using Base::Task;
using Base::TaskStatus;
using testing::ElementsAre;
using testing::IsEmpty;

struct Host : Component {
    bool Ready = false;
    int FixedSteps = 0;

    void OnFixedUpdate() override { ++FixedSteps; }

    Task<> WaitForReady(bool* resumed) {
        co_await WaitUntil([this] { return Ready; });
        *resumed = true;
    }

    Routine DestroySelf(std::vector<int>* frames) {
        co_yield nullptr;
        DestroyImmediate(GetSceneObject());
        frames->push_back(Time::FrameCount());
        co_yield nullptr;
        frames->push_back(-1);
    }
};

Routine Inner(std::vector<int>* frames) {
    frames->push_back(Time::FrameCount());
    co_yield Base::WaitForSeconds{0.5f};
}

Routine Outer(std::vector<int>* frames) {
    co_yield Inner(frames);
    frames->push_back(Time::FrameCount());
    co_yield Base::WaitForEndOfFrame{};
    frames->push_back(Time::FrameCount());
    co_yield nullptr;
    frames->push_back(Time::FrameCount());
}

Routine Fail() {
    co_yield nullptr;
    throw Base::FormatException("bad");
}

Task<bool> ComesBackFromThePool() {
    co_await Base::SwitchToThreadPool();
    co_await Delay(0.1);
    co_return Base::MainThread::IsCurrent();
}

using FrameLoopTest = Testing::EngineTest;

TEST_F(FrameLoopTest, RoutinesStartAtOnceNestAndFollowTheirYields) {
    std::vector<int> frames;
    const int start = Time::FrameCount();
    const Task<> done = Spawn<Host>()->StartRoutine(Outer(&frames)).AsTask();
    EXPECT_THAT(frames, ElementsAre(start));
    // Frames of a fixed length: a step paced to real time, as on a loaded machine, would count frames of its own.
    Step(31);
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_THAT(frames, ElementsAre(start, start + 30, start + 30, start + 31));
}

TEST_F(FrameLoopTest, DeactivationEndsRoutinesButDisablingDoesNot) {
    std::vector<int> frames;
    const int start = Time::FrameCount();
    const Ref<Host> host = Spawn<Host>();
    const RoutineHandle routine = host->StartRoutine(Outer(&frames));
    host->SetEnabled(false);
    EXPECT_TRUE(routine.IsRunning());
    host->GetSceneObject()->SetActive(false);
    EXPECT_EQ(routine.AsTask().Status(), TaskStatus::Canceled);
    EXPECT_FALSE(host->StartRoutine(Outer(&frames)));
    StepFor(1);
    EXPECT_THAT(frames, ElementsAre(start));
}

TEST_F(FrameLoopTest, ARoutineMayDestroyItsHost) {
    std::vector<int> frames;
    const int start = Time::FrameCount();
    const Ref<Host> host = Spawn<Host>();
    host->StartRoutine(host->DestroySelf(&frames));
    Step(3);
    EXPECT_THAT(frames, ElementsAre(start + 1));
}

TEST_F(FrameLoopTest, ARoutinesErrorReachesItsWaiterOrElseTheLog) {
    EXPECT_THROW(Await(RunRoutine(Fail())), Base::FormatException);
    EXPECT_THAT(Errors(), IsEmpty());
    Spawn<Host>()->StartRoutine(Fail());
    Step();
    EXPECT_THAT(Errors(), ElementsAre("FormatException: bad"));
}

TEST_F(FrameLoopTest, ATaskWhoseOwnerDiesMidWaitIsCancelled) {
    bool resumed = false;
    const Ref<Host> host = Spawn<Host>();
    const Task<> task = host->WaitForReady(&resumed);
    Destroy(host);
    Step(3);
    EXPECT_EQ(task.Status(), TaskStatus::Canceled);
    EXPECT_FALSE(resumed);
}

TEST_F(FrameLoopTest, TheTimeScaleSlowsOnlyGameTime) {
    const int start = Time::FrameCount();
    const Ref<Host> host = Spawn<Host>();
    Time::SetTimeScale(0.5f);
    const Task<> scaled = Delay(1);
    const Task<> unscaled = DelayUnscaled(1);
    // Frames of a fixed length: a step paced to real time, as on a loaded machine, would count frames of its own.
    Step(59);
    EXPECT_FALSE(unscaled.IsCompleted());
    Step(1);
    EXPECT_TRUE(unscaled.IsCompleted());
    EXPECT_EQ(Time::FrameCount() - start, 60);
    Step(59);
    EXPECT_FALSE(scaled.IsCompleted());
    Step(1);
    EXPECT_TRUE(scaled.IsCompleted());
    EXPECT_EQ(Time::FrameCount() - start, 120);
    EXPECT_EQ(host->FixedSteps, 50);
}

TEST_F(FrameLoopTest, CancelAfterEndsWaitsAndRoutinesWhileGameTimeStandsStill) {
    Time::SetTimeScale(0);
    const double start = Time::RealTimeAsDouble();
    std::vector<int> frames;
    const Base::CancellationSource source;
    CancelAfter(source, 2);
    const Task<> routine = RunRoutine(Outer(&frames), source.Token());
    EXPECT_THROW(Await(Delay(1, source.Token()).AsTask()), Base::OperationCanceledException);
    EXPECT_EQ(routine.Status(), TaskStatus::Canceled);
    EXPECT_NEAR(Time::RealTimeAsDouble() - start, 2, 0.05);
}

TEST_F(FrameLoopTest, APacedStepEndsWhereItWasAskedWhateverNanosecondTheClockReads) {
    // A sixtieth of a second is no whole number of nanoseconds, and about one start in ten once left a remainder that
    // rounded to no step at all.
    for (int i = 0; i < 100; ++i) {
        AdvanceClock(1e-9 * (i * 7919 % 1000003));
        const double start = Time::RealTimeAsDouble();
        StepPaced(0.1);
        EXPECT_NEAR(Time::RealTimeAsDouble() - start, 0.1, 1e-6) << i;
    }
}

TEST_F(FrameLoopTest, AWaitEndsOnceItsConditionHoldsHoweverLongTheClockTookToComeTo) {
    // No patience at all stands for a machine so loaded that the clock, which keeps pace with busy threads, took more
    // real time to come to the condition than a wait is given past its limit.
    const Base::ScopeExit restore(
        [saved = std::exchange(OverduePatience, std::chrono::milliseconds(0))] { OverduePatience = saved; });
    const double start = Time::RealTimeAsDouble();
    EXPECT_TRUE(StepUntil([&] { return Time::RealTimeAsDouble() - start >= 5; }, 10));
    const double past = Time::RealTimeAsDouble();
    EXPECT_FALSE(StepUntil([] { return false; }, 1));
    EXPECT_GT(Time::RealTimeAsDouble() - past, 1);
}

// While another thread of the process is busy, as one that a loaded machine keeps waiting for a processor is, a wait's
// clock moves no faster than real time, so that its limit never passes before that thread could do its work.
TEST_F(FrameLoopTest, AWaitKeepsPaceWithRealTimeWhileAnotherThreadIsBusy) {
    const Base::ScopeExit restore(
        [saved = std::exchange(OverduePatience, std::chrono::milliseconds(0))] { OverduePatience = saved; });
    std::atomic<bool> done = false;
    std::jthread busy([&done] {
        while (!done.load()) {
        }
    });
    const auto realStart = std::chrono::steady_clock::now();
    const double start = Time::RealTimeAsDouble();
    EXPECT_FALSE(StepUntil([] { return false; }, 0.3));
    const double moved = Time::RealTimeAsDouble() - start;
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    done = true;
    EXPECT_GE(moved, 0.3);
    EXPECT_LE(moved, real);
}

TEST_F(FrameLoopTest, AWaitBegunOnAPoolThreadEndsInTheFrameLoop) {
    EXPECT_TRUE(Await(ComesBackFromThePool()));
}

TEST_F(FrameLoopTest, TheRenderIntervalSkipsOnlyTheRenderPhase) {
    int rendered = 0;
    int prepared = 0;
    Listen(FrameLoop::On(Phase::Render), [&] { ++rendered; });
    Listen(FrameLoop::On(Phase::PreRender), [&] { ++prepared; });
    Time::SetRenderInterval(3);
    Step(9);
    EXPECT_EQ(rendered, 3);
    EXPECT_EQ(prepared, 9);
}

} // namespace
