#include "config/tables/BlockPool.h"

#include <gtest/gtest.h>

#include <array>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using KVN::Cfg::Detail::BlockAllocator;
using KVN::Cfg::Detail::BlockPool;

// Enough texts to fill several blocks; each is its own shared part and its characters.
TEST(BlockPool, ObjectsOutliveTheirPoolAndAreFreedOnAnyThread) {
    constexpr int Count = 2000;
    const auto textOf = [](int index) { return fmt::format("text number {} of a great many", index); };
    std::vector<std::shared_ptr<const std::string>> texts;
    std::shared_ptr<std::array<char, BlockPool::MaxObject * 2>> large;
    {
        BlockPool pool;
        for (int index = 0; index < Count; ++index) {
            texts.push_back(std::allocate_shared<const std::string>(BlockAllocator<char>(pool), textOf(index)));
        }
        large = std::allocate_shared<std::array<char, BlockPool::MaxObject * 2>>(BlockAllocator<char>(pool));
        large->fill('x');
        // Some go while the pool still cuts from their block, or has moved on: a block freed too early is a use after
        // free, one never freed a leak, for the sanitizer.
        texts[0].reset();
        texts[Count - 2].reset();
        texts.push_back(std::allocate_shared<const std::string>(BlockAllocator<char>(pool), textOf(Count)));
    }
    std::thread([&] {
        for (size_t index = 0; index < texts.size(); index += 2) {
            texts[index].reset();
        }
        large.reset();
    }).join();
    for (size_t index = 1; index < texts.size(); index += 2) {
        EXPECT_EQ(*texts[index], textOf(static_cast<int>(index)));
    }
}

} // namespace
