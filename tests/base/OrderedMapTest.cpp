/*
 * Tests the map's order against a literal list, and its lookups against a std::map that receives
 * the same random operations. The random run happens once with the default hash and once with one
 * that collides heavily, so both short and long searches are covered.
 */
#include "base/OrderedMap.h"

#include <map>
#include <random>

namespace Base {
namespace {

TEST(OrderedMap, KeepsInsertionOrderThroughGrowthAndRemoval) {
    OrderedMap<std::string, int> map;
    for (int i = 99; i >= 0; --i) {
        map.Add(std::to_string(i), i);
    }
    // Setting a present key changes its value but not its place, so "50" still comes before "1"
    // and "0" at the end.
    map.Set("50", -1);
    EXPECT_THROW(map.Add("7", 0), ArgumentException);
    EXPECT_TRUE(map.Remove("99"));
    EXPECT_EQ(map.At(std::string_view("3")), 3);
    EXPECT_THROW((void)map.At("99"), KeyNotFoundException);

    map.RemoveIf([](const auto& entry) { return entry.second > 1; });
    // A key that was removed earlier comes back as a new entry, at the end.
    map["99"] = 9;
    EXPECT_EQ(map, (OrderedMap<std::string, int>{{"50", -1}, {"1", 1}, {"0", 0}, {"99", 9}}));
}

// Few hashes, so that many keys share a first slot and a tag, and a lookup must pass them by comparing keys.
struct FewHashes {
    // Keys 5, 66 and 127 all give 5.
    size_t operator()(int key) const noexcept { return static_cast<size_t>(key % 61); }
};

TEST(OrderedMap, FindsEveryKeyAndNoOtherAtEverySizeThroughReserveRemovalAndHashesGivenAhead) {
    const auto check = [](auto& map, const std::map<int, int>& expected, int range) {
        ASSERT_EQ(map.size(), expected.size());
        // Asks for absent keys too, as a wrong match would show only there.
        for (int key = 0; key < range; ++key) {
            const auto entry = expected.find(key);
            const int* value = map.Find(key);
            ASSERT_EQ(value != nullptr, entry != expected.end()) << key;
            if (value) {
                EXPECT_EQ(*value, entry->second) << key;
            }
        }
    };
    const auto run = [&](auto map) {
        std::map<int, int> expected;
        std::mt19937 random(7);
        constexpr int Range = 3000;
        // Far fewer than the keys that end up in the map, so it must also grow past its
        // reservation.
        map.Reserve(700);
        for (int step = 0; step < 6000; ++step) {
            const int key = static_cast<int>(random() % Range);
            switch (random() % 4) {
            case 0:
                // Both sides leave the value of a present key alone and report false.
                EXPECT_EQ(map.TryAdd(key, step, map.HashOf(key)), expected.emplace(key, step).second);
                break;
            case 1:
                map.Set(key, step);
                expected[key] = step;
                break;
            case 2:
                // A missing key starts from 0 and so becomes 1.
                map[key] += 1;
                expected[key] += 1;
                break;
            default:
                // Removals are kept rare so that the map keeps growing between checks.
                if (step % 16 == 0) {
                    EXPECT_EQ(map.Remove(key), expected.erase(key) == 1);
                }
            }
            if (step % 500 == 0) {
                check(map, expected, Range);
            }
        }
        map.RemoveIf([](const auto& entry) { return entry.first % 3 == 0; });
        std::erase_if(expected, [](const auto& entry) { return entry.first % 3 == 0; });
        check(map, expected, Range);
    };
    run(OrderedMap<int, int>());
    run(OrderedMap<int, int, FewHashes>());
}

} // namespace
} // namespace Base
