/*
 * Tests a list with keyed access, whose entries can be moved to either end and removed by key. One
 * test follows the order through moves, the other checks that misuse throws and leaves the list as
 * it was.
 */
#include "core/containers/LinkedHashList.h"

namespace KVN {
namespace {

TEST(LinkedHashList, KeepsOrderThroughMovesAndRemovals) {
    LinkedHashList<char> list;
    EXPECT_EQ(list.PopLast(), char());
    list.AddLast('b');
    list.AddLast('c');
    list.AddFirst('a', 'z');
    // In this list the item serves as its own key, so the z passed beside a finds nothing.
    EXPECT_FALSE(list.MoveToFirst('z'));
    list.MoveToFirst('c');
    // Moving the entry that is already first must leave the links intact.
    list.MoveToFirst('c');
    list.MoveToLast('a');
    EXPECT_EQ(std::string(list.begin(), list.end()), "cba");
    EXPECT_EQ(list.Remove('b'), 'b');
    EXPECT_EQ(list.PopFirst(), 'c');
    EXPECT_FALSE(list.ContainsKey('c'));
    EXPECT_THAT(list.GetKeys(), testing::ElementsAre('a'));
}

TEST(LinkedHashList, MisuseThrowsAndChangesNothing) {
    LinkedHashList<int, std::string> list;
    list.AddLast(1, "a");
    EXPECT_THROW(list.AddFirst(2, "a"), Base::ArgumentException);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.ContainsItem(2));
    EXPECT_THROW((void)list.Get("b"), Base::KeyNotFoundException);

    auto walk = list.begin();
    // Removing the entry under an iterator makes the next step throw instead of following a dead
    // link.
    list.RemoveFirst();
    EXPECT_THROW(++walk, Base::InvalidOperationException);
}

} // namespace
} // namespace KVN
