/*
 * Exercises the pools and caches through what they hand back, what they destroy and which errors
 * they log. The typed pools and the named pool behave as stacks, so many expectations follow from
 * last in, first out. The list, dictionary and element pools are reached through static calls and
 * keep their contents between uses, whereas the other pools and caches are local to a test. A
 * small script runner drives the two kinds of cache pool so that their eviction orders can be
 * compared.
 */
#include "core/pools/Pool.h"
#include "core/pools/CachePool.h"
#include "core/pools/LRUCache.h"
#include "core/pools/ObjectPool.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

using testing::ElementsAre;
using Pools = Testing::EngineTest;

TEST_F(Pools, ARepeatedReleaseNeverLendsOneObjectTwice) {
    int releases = 0;
    Utility::ObjectPool<int> pool(nullptr, [&](int&) { ++releases; });
    const auto element = pool.Get();
    pool.Release(element);
    // The element is still on top of the stack, so this call logs an error and does not run the
    // release callback again.
    pool.Release(element);
    EXPECT_THAT(Errors(), ElementsAre(testing::HasSubstr("already released")));
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(pool.Get(), element);
    EXPECT_NE(pool.Get(), element);
    EXPECT_EQ(pool.CountActive(), 2);
}

TEST_F(Pools, AnElementReleasedAgainLaterIsStackedOnce) {
    int releases = 0;
    Utility::ObjectPool<int> pool(nullptr, [&](int&) { ++releases; });
    const auto a = pool.Get();
    const auto b = pool.Get();
    pool.Release(a);
    pool.Release(b);
    // Here b lies on top, so a is not the latest release. No error is logged, but a must still not
    // be stacked twice: the callback count and the inactive count both stay at 2.
    pool.Release(a);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(pool.CountInactive(), 2);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), a);
    const auto fresh = pool.Get();
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);

    // The shared pools go through the same check, and an element that Clear dropped may come back.
    const auto list = Utility::ListPool<int>::Get();
    const auto other = Utility::ListPool<int>::Get();
    Utility::ListPool<int>::Release(list);
    Utility::ListPool<int>::Release(other);
    Utility::ListPool<int>::Release(list);
    EXPECT_EQ(Utility::ListPool<int>::Get(), other);
    EXPECT_EQ(Utility::ListPool<int>::Get(), list);
    EXPECT_NE(Utility::ListPool<int>::Get(), list);
    // Clear forgets the element, so releasing it once more is a first release and Get hands it out
    // again.
    pool.Release(a);
    pool.Clear();
    pool.Release(a);
    EXPECT_EQ(pool.Get(), a);
}

TEST_F(Pools, ContainersComeBackEmptyAndAProxyReturnsItsElements) {
    Utility::ListPool<int>::Borrow()->assign(100, 7);
    EXPECT_TRUE(Utility::ListPool<int>::Borrow()->empty());
    // The borrowed list goes back at the end of its statement. It is emptied but keeps its
    // storage, so the room for 100 elements is still there.
    EXPECT_GE(Utility::ListPool<int>::Borrow()->capacity(), 100U);
    Utility::DictionaryPool<int, int>::Borrow()->Set(1, 2);
    EXPECT_TRUE((Utility::DictionaryPool<int, int>::Get()->empty()));

    auto proxy = PooledListProxy<int>::Create();
    proxy.Add() = 3;
    proxy.Add() = 1;
    proxy.Insert(0) = 2;
    // The comparer returns a difference, negative when the left one comes first, so 2, 3, 1
    // becomes 1, 2, 3. RemoveAt(0) then drops the 1 and leaves two elements, which puts index 2
    // out of range.
    proxy.Sort(std::minus());
    proxy.RemoveAt(0);
    EXPECT_THROW(proxy.RemoveAt(2), Base::ArgumentOutOfRangeException);
    proxy.Dispose();
    proxy.Dispose();
    // Dispose hands back 2 and then 3, and the second Dispose adds nothing. The stack therefore
    // yields 3 and 2, then a new element of value 0, as the removed 1 was not handed back.
    for (const int expected : {3, 2, 0}) {
        EXPECT_EQ(*Utility::Pool<int>::Get(), expected);
    }
}

TEST_F(Pools, ANamedPoolHoldsOneMoreThanItsCapacity) {
    ObjectPool pool(2);
    for (int i = 1; i <= 4; ++i) {
        // With a capacity of 2 the first three objects are accepted and the fourth is refused.
        EXPECT_EQ(pool.Add("a", Base::AnyObject(std::make_shared<int>(i))), i <= 3);
    }
    EXPECT_FALSE(pool.Add("b", {}));
    const Base::AnyObject held(std::make_shared<int>(5));
    EXPECT_TRUE(pool.Add("b", held));
    EXPECT_TRUE(pool.Add("b", Base::AnyObject(std::make_shared<int>(6))));
    // The object is found although 6 lies above it, so the check covers more than the top of the
    // stack.
    EXPECT_FALSE(pool.Add("b", held)) << "one object is never handed out twice";
    EXPECT_EQ(*pool.Get("b").As<int>(), 6);
    EXPECT_EQ(*pool.Get("b").As<int>(), 5);
    EXPECT_FALSE(pool.Get("b"));
    EXPECT_EQ(*pool.Get("a").As<int>(), 3);
    std::vector<int> disposed;
    pool.Clear([&](const Base::AnyObject& object) { disposed.push_back(*object.As<int>()); });
    // Get has already taken 3, and Clear visits the remaining two from the top down.
    EXPECT_THAT(disposed, ElementsAre(2, 1));
    EXPECT_FALSE(pool.Get("a"));
}

/// What a pool of two names and one object each destroys. A capital letter gets; a small one releases itself.
template <template <class, class> class Cache>
std::string Destroyed(std::string_view script) {
    std::string destroyed;
    Cache<char, int> pool(2, 1, nullptr, [&](char c) { destroyed += c; }, [](char c) { return c != 'x'; });
    for (const char step : script) {
        const std::string name(1, static_cast<char>(std::tolower(step)));
        // This test must come first: tolower leaves '!' unchanged, so the next branch would
        // release it as an object.
        if (step == '!') {
            pool.ClearAll();
        } else if (step == name[0]) {
            pool.Release(name, step);
        } else {
            EXPECT_EQ(pool.Get(name, 0), name[0]);
        }
    }
    return destroyed;
}

TEST(CachePool, TheTwoKindsEvictByTheirOwnOrder) {
    // The second a exceeds the one object its name may hold, so an a is destroyed. That release
    // also renews the name, so c, as a third name, evicts b.
    EXPECT_EQ(Destroyed<Utility::CachePool>("abac"), "ab");
    // This kind goes by the arrival of the name, which a second release does not renew, so c
    // evicts a.
    EXPECT_EQ(Destroyed<CachePool>("abac"), "aa");
    // Getting a empties its name but the name keeps its place and counts as used, so b is the
    // oldest when c arrives.
    EXPECT_EQ(Destroyed<Utility::CachePool>("abAc"), "b");
    EXPECT_EQ(Destroyed<CachePool>("abAc"), "") << "an emptied name frees its place";
    // Both names were emptied and came back in the order a, b, so c evicts a.
    EXPECT_EQ(Destroyed<CachePool>("abABabc"), "a");
    // The predicate refuses x, which is destroyed at once. The first clear destroys a and b, and
    // the second finds nothing left.
    EXPECT_EQ(Destroyed<CachePool>("axb!!"), "xab");
}

TEST(LRUCache, EvictsTheLeastRecentlyUsedKey) {
    LRUCache<std::string, int> cache(2);
    int value = 0;
    cache.Set("a", 1);
    cache.Set("b", 2);
    // Reading a makes b the least recently used key, so c evicts b. Setting a afterwards replaces
    // its value without evicting anything.
    cache.TryGet("a", value);
    cache.Set("c", 3);
    cache.Set("a", 4);
    EXPECT_FALSE(cache.TryGet("b", value));
    std::map<std::string, int> seen;
    // The callback reads the cache while it is being walked. Such a read changes the order of use,
    // and the walk must still reach both keys.
    cache.ForEach([&](const std::string& key, int) { cache.TryGet(key, seen[key]); });
    EXPECT_EQ(seen, (std::map<std::string, int>{{"a", 4}, {"c", 3}}));
}

} // namespace
} // namespace KVN
