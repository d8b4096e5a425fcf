/*
 * Checks that a closed queue still hands out what it holds, in order, and then releases a blocked
 * reader.
 */
#include "base/async/BlockingQueue.h"

TEST(BlockingQueue, DrainsInOrderAndReleasesItsReaderOnClose) {
    Base::BlockingQueue<int> queue;
    EXPECT_FALSE(queue.TryPop(std::chrono::milliseconds(1)));
    std::vector<int> seen;
    std::thread reader([&] {
        // Pop gives an empty optional once the queue is closed and drained, which ends the loop
        // and lets join return.
        while (const std::optional<int> item = queue.Pop()) {
            seen.push_back(*item);
        }
    });
    queue.Push(1);
    queue.Push(2);
    queue.Close();
    EXPECT_FALSE(queue.Push(3));
    reader.join();
    EXPECT_THAT(seen, testing::ElementsAre(1, 2));
}
