/*
 * Runs coroutines through a WorkerLane and checks that they leave the main thread, go in turn with
 * one worker and overlap no further than the worker limit. Each one awaits the lane, then reports
 * on a shared board under its mutex, while the test thread sleeps on the board's condition
 * variable until the counts it expects are there.
 */
#include "integrations/analytics/WorkerLane.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace KVN {
namespace {

using namespace std::chrono_literals;

constexpr auto Patience = 30s;

/// Where the coroutines on the lane report, and where they may be held as a blocking call would hold them.
struct Board {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<int> Entered;
    size_t Inside = 0;
    size_t MostInside = 0;
    bool Open = false;

    // `done` runs with Mutex held, so it may read the fields directly but must not lock it again.
    bool WaitFor(const auto& done) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, Patience, [&] { return done(); });
    }
};

Base::Task<> Visit(WorkerLane& lane, Board& board, int index, bool blocks) {
    co_await lane.Enter();
    std::unique_lock lock(board.Mutex);
    board.Entered.push_back(Base::MainThread::IsCurrent() ? -1 : index);
    board.MostInside = std::max(board.MostInside, ++board.Inside);
    board.Changed.notify_all();
    // The wait gives the mutex up, so other coroutines can enter and raise Inside while this one
    // still occupies its worker.
    if (blocks) {
        board.Changed.wait_for(lock, Patience, [&] { return board.Open; });
    }
    --board.Inside;
    board.Changed.notify_all();
}

/// Coroutines numbered from 0 that enter a lane at once. The workers end before the lane goes, even when a test fails.
struct Visits {
    Board Notes;
    WorkerLane Lane;
    std::vector<Base::Task<>> Tasks;

    Visits(size_t workers, int count, bool block) : Lane(workers) {
        for (int index = 0; index < count; ++index) {
            Tasks.push_back(Visit(Lane, Notes, index, block));
        }
    }
    ~Visits() {
        // The last notice comes before the coroutine has unlocked and returned, so the pool must
        // fall idle too before the board and lane it refers to are destroyed.
        Notes.WaitFor([&] { return Notes.Entered.size() == Tasks.size() && Notes.Inside == 0; });
        EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(Patience));
    }
};

TEST(WorkerLane, OneWorkerTakesTheCoroutinesInTurnOffTheMainThread) {
    Visits visits(1, 5, false);
    Board& board = visits.Notes;
    ASSERT_TRUE(board.WaitFor([&] { return board.Entered.size() == 5 && board.Inside == 0; }));
    EXPECT_THAT(board.Entered, testing::ElementsAre(0, 1, 2, 3, 4));
    EXPECT_EQ(board.MostInside, 1);
}

TEST(WorkerLane, CallsThatBlockRunSideBySideUpToTheLimit) {
    Visits visits(3, 4, true);
    Board& board = visits.Notes;
    ASSERT_TRUE(board.WaitFor([&] { return board.Inside == 3; }));
    {
        const std::lock_guard lock(board.Mutex);
        EXPECT_THAT(board.Entered, testing::UnorderedElementsAre(0, 1, 2));
        board.Open = true;
        board.Changed.notify_all();
    }
    ASSERT_TRUE(board.WaitFor([&] { return board.Entered.size() == 4 && board.Inside == 0; }));
    EXPECT_EQ(board.MostInside, 3);
}

} // namespace
} // namespace KVN
