/*
 * Checks the containers for what callers rely on: iteration order, tie breaking, behaviour on
 * missing keys, and state after a failed call. Most tests run a short script of calls on one
 * container and compare the outcome. The state machine writes its transitions to a string, and the
 * thread-safe collections are run from three threads at once.
 */
#include "core/containers/IndexedSet.h"
#include "core/containers/MultiKeyDictionary.h"
#include "core/containers/OrderedDictionary.h"
#include "core/containers/PriorityQueue.h"
#include "core/containers/RefValue.h"
#include "core/containers/StateMachine.h"
#include "core/containers/TSCollection.h"

#include <thread>

namespace KVN {
namespace {

using testing::ElementsAre;

TEST(OrderedDictionary, KeepsEachKeyOnceAndSwapsToTheEnds) {
    OrderedDictionary<char, int> map;
    EXPECT_EQ(map.GetLastValue(), 0);
    map.Add('a', 1);
    map.Add('b', 2);
    EXPECT_THROW(map.Add('a', 9), Base::ArgumentException);
    map.Set('c', 3);
    map.Set('b', 4);
    // PutLast swaps rather than shifts: a, b, c becomes c, b, a. Setting b again had changed its
    // value but not its place.
    EXPECT_TRUE(map.PutLast('a'));
    EXPECT_FALSE(map.PutFirst('x'));
    EXPECT_THAT(map.Keys(), ElementsAre('c', 'b', 'a'));
    EXPECT_EQ(map.GetLastValue(), 1);

    // Two valid indexes end at 2, so this call has no effect and does not throw.
    map.RemoveByIndex(3);
    EXPECT_TRUE(map.Remove(map.Keys()[0]));
    EXPECT_FALSE(map.Remove('c'));
    EXPECT_EQ(map.GetValueByIndex(0), 4);
    EXPECT_THROW((void)map['c'], Base::KeyNotFoundException);
}

TEST(PriorityQueue, GrowsFromNothingAndPopsInFallingOrder) {
    PriorityQueue<int> queue(0);
    EXPECT_THROW((void)queue.Peek(), Base::IndexOutOfRangeException);
    for (int i = 0; i < 100; ++i) {
        // Since 37 and 100 share no factor, this visits each number from 0 to 99 once in scattered
        // order.
        queue.Push(i * 37 % 100);
    }
    EXPECT_EQ(queue.Capability(), 128);
    for (int i = 99; i >= 0; --i) {
        ASSERT_EQ(queue.Pop(), i);
    }
    EXPECT_THROW(queue.Pop(), Base::InvalidOperationException);
    // The failed pop must not drive the count below zero.
    EXPECT_EQ(queue.Count(), 0);
}

TEST(PriorityQueue, BreaksTiesTheSameWayEveryTime) {
    struct Node {
        char Name;
        int Cost;
        // The comparison is reversed, so a lower cost ranks higher and e, at cost 2, leaves last.
        int CompareTo(const Node& other) const { return other.Cost - Cost; }
    };
    PriorityQueue<std::shared_ptr<Node>> queue(1);
    for (const Node node : {Node{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}, {'e', 2}}) {
        queue.Push(std::make_shared<Node>(node));
    }
    std::string order;
    while (!queue.Empty()) {
        order += queue.Pop()->Name;
    }
    // Ties follow the heap, not the order of insertion. After a leaves, e sinks from the root
    // along the left side and lifts b and then d, which puts d ahead of c.
    EXPECT_EQ(order, "abdce");
}

TEST(MultiKeyDictionary, DropsAnInnerMapWithItsLastEntry) {
    MultiKeyDictionary<char, char, int> map;
    map['a']['x'] = 1;
    map['a']['y'] = 2;
    int value = 7;
    EXPECT_FALSE(map.TryGetValue('b', 'x', value));
    // A failed lookup overwrites the output with the default, so the 7 is gone.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(map.Remove('a', 'x'));
    EXPECT_FALSE(map.Remove('a', 'x'));
    EXPECT_TRUE(map.ContainsKey('a', 'y'));
    EXPECT_TRUE(map.Remove('a', 'y'));
    EXPECT_TRUE(map.empty());
}

TEST(IndexedSet, KeepsItsOrderThroughRemovals) {
    IndexedSet<int> set;
    for (const int item : {5, 6, 5, 7, 8, 9}) {
        set.AddUnique(item);
    }
    set.Remove(6);
    // Removing 6 moved 8 from index 3 to 2; a stale position would remove the wrong item here.
    set.Remove(8);
    EXPECT_FALSE(set.Remove(6));
    EXPECT_THAT(std::vector(set.begin(), set.end()), ElementsAre(5, 7, 9));
}

TEST(RefValue, CopiesShareTheValue) {
    const RefValue<int> first = 5;
    // The change goes through a temporary copy and is still seen through first.
    RefValue<int>(first).SetValue(6);
    EXPECT_EQ(int(first), 6);
    // Both hold 6, so equality means sharing the same value, not having equal ones.
    EXPECT_FALSE(first == RefValue<int>(6));
}

TEST(StateMachine, ExitsBeforeEnteringAndRunsTheGlobalStateFirst) {
    struct Named final : IState<std::string*> {
        explicit Named(std::string name) : Name(std::move(name)) {}
        void Enter(std::string* log) override { *log += " +" + Name; }
        void Execute(std::string* log) override { *log += " " + Name; }
        void Exit(std::string* log) override { *log += " -" + Name; }
        std::string Name;
    };
    std::string log;
    StateMachine machine(&log);
    machine.Update();
    machine.SetGlobalState(std::make_shared<Named>("G"));
    machine.ChangeState(std::make_shared<Named>("A"));
    machine.ChangeState(std::make_shared<Named>("B"));
    // Changing to the current state logs nothing and must not count as a transition, or the revert
    // below would return to B instead of A.
    machine.ChangeState(machine.CurrentState());
    machine.RevertToPreviousState();
    machine.Update();
    machine.ChangeState(nullptr);
    EXPECT_EQ(log, " +A -A +B -B +A G A -A");
}

TEST(TSCollections, LoseNothingBetweenThreads) {
    Utils::TSDictionary<int, int> counts;
    Utils::TSQueue<int> queue;
    const auto work = [&] {
        for (int i = 0, taken = 0; i < 2000; ++i) {
            queue.Enqueue(1);
            // Each thread adds before it takes, so an item is there for it whatever the others do.
            ASSERT_TRUE(queue.TryDequeue(taken));
            // The first call stores the taken 1 and later ones add one, so three threads of 2000
            // rounds reach 6000 if no update is lost.
            counts.AddOrUpdate(0, taken, [](int, int old) { return old + 1; });
        }
    };
    {
        // The threads join when this block ends, before the totals are read.
        const std::jthread first(work), second(work), third(work);
    }
    counts.BeginLock();
    std::thread([&] { EXPECT_THROW(counts.EndLock(), Base::InvalidOperationException); }).join();
    int total = 0;
    // The thread holding the lock can still use the dictionary, while another thread may not end
    // that lock.
    EXPECT_TRUE(counts.TryRemove(0, total));
    counts.EndLock();
    EXPECT_EQ(total, 6000);
    EXPECT_EQ(counts.Count(), 0);
    EXPECT_FALSE(queue.TryDequeue(total));
}

} // namespace
} // namespace KVN
