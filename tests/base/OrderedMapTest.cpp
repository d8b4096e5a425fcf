#include "base/OrderedMap.h"

namespace Base {
namespace {

TEST(OrderedMap, KeepsInsertionOrderThroughGrowthAndRemoval) {
    OrderedMap<std::string, int> map;
    for (int i = 99; i >= 0; --i) {
        map.Add(std::to_string(i), i);
    }
    map.Set("50", -1);
    EXPECT_THROW(map.Add("7", 0), ArgumentException);
    EXPECT_TRUE(map.Remove("99"));
    EXPECT_EQ(map.At(std::string_view("3")), 3);
    EXPECT_THROW((void)map.At("99"), KeyNotFoundException);

    map.RemoveIf([](const auto& entry) { return entry.second > 1; });
    map["99"] = 9;
    EXPECT_EQ(map, (OrderedMap<std::string, int>{{"50", -1}, {"1", 1}, {"0", 0}, {"99", 9}}));
}

} // namespace
} // namespace Base
