/*
 * Checks the text builder's number formats, its counting in UTF-16 units and its growth, then the
 * two caches that lend builders out. A builder goes from Acquire or StartAppend to a release or
 * Dispose, and the tests compare pointers to see whether the same one is lent again.
 */
#include "core/text/StringBuilderCache.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

struct StringBuilders : Testing::EngineTest {
    // The caches live for the process: a builder that an earlier test kept lent would take a slot of this one.
    StringBuilders() { TStringBuilderCache::StartAfresh(); }
};

template <class... Args>
std::string Appended(Args... args) {
    return TStringBuilder(0).Append(args...).ToString();
}

TEST_F(StringBuilders, NumbersAreTruncatedNotRounded) {
    // Digits beyond the shown ones are cut off: -0.0625 gives -0.062, and 123456.75 keeps one
    // decimal and gives 123456.7.
    const std::pair<std::string, const char*> cases[]{
        {Appended(INT32_MIN), "-2147483648"},
        {Appended(INT64_MIN), "-9223372036854775808"},
        {Appended(uint8_t{200}), "200"},
        {Appended(true), "true"},
        {Appended(1.5F), "1.5"},
        {Appended(2.0F), "2.000"},
        {Appended(0.25F, 1U), "0.2"},
        {Appended(-0.0625F), "-0.062"},
        {Appended(15000000.0F), "15000000.0"},
        {Appended(123456.75F), "123456.7"},
        {Appended(1.5F, 3U, false), "1.500"},
        {Appended(2.0), "2.000000000"},
        {Appended(std::nan("")), "NaN"},
        {Appended(1e30), "1E+30"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(StringBuilders, CountsUtf16UnitsAndLogsLargeGrowth) {
    // Takes three units from unit 1 on: one for 中 and two for the emoji's surrogate pair.
    TStringBuilder builder("a中😀b", 1, 3, 0);
    builder.Append(char16_t{0xD83D}).Append(char16_t{0xDE00});
    EXPECT_EQ(builder.ToString(), "中😀😀");
    EXPECT_EQ(builder.Size(), 5);
    // The second ToString() runs after the first Append, so 5 units become 10 and then 20, which
    // the capacity of 32 holds.
    builder.Append(builder.ToString()).Append(builder.ToString());
    EXPECT_EQ(builder.Capacity(), 32);
    EXPECT_THROW(builder.Append("中", 0, 2), Base::ArgumentOutOfRangeException);
    EXPECT_THROW(TStringBuilder(-1), Base::ArgumentOutOfRangeException);

    TStringBuilder(4096).EnsureCapacity(4097);
    EXPECT_THAT(Errors(), testing::ElementsAre("TStringBuilder ensureCapacity value = 8192"));
}

TEST_F(StringBuilders, OnlyALaxReleaseAdoptsAnUntrackedBuilder) {
    std::vector<TStringBuilderCache::Builder> lent(6);
    std::ranges::generate(lent, [] { return TStringBuilderCache::StartAppend("x"); });
    // The sixth builder found no slot in the cache, so disposing of it does not make it available.
    lent[5]->Dispose();
    EXPECT_NE(TStringBuilderCache::Acquire(), lent[5]);

    // With false the untracked builder is taken in, at the cost of the slot that lent[0] had. It
    // comes back empty.
    TStringBuilderCache::Release(lent[5], false);
    lent[0]->Dispose();
    EXPECT_EQ(TStringBuilderCache::Acquire(), lent[5]);
    EXPECT_EQ(lent[5]->ToString(), "");
    EXPECT_NE(TStringBuilderCache::Acquire(), lent[0]) << "it was pushed out of the cache";
}

TEST_F(StringBuilders, AReleasedBuilderIsLentOnceUnlessItGrewTooLarge) {
    const auto small = TStringBuilderCache::Acquire(64);
    small->Append("kept");
    const std::string text = TStringBuilderCache::GetContentAndRelease(small);
    // A second release of the same builder must not count, or two callers would be lent it at
    // once.
    small->Dispose();
    EXPECT_EQ(TStringBuilderCache::Acquire(100), small);
    EXPECT_NE(TStringBuilderCache::Acquire(), small);
    EXPECT_EQ(text, "kept");

    // A capacity above 4096 is enough to keep the builder from being lent again.
    small->EnsureCapacity(4097);
    small->Dispose();
    EXPECT_NE(TStringBuilderCache::Acquire(), small);
}

TEST_F(StringBuilders, ThePlainCacheKeepsASmallBuilderInsteadOfGrowingIt) {
    const auto first = StringBuilderCache::Acquire();
    StringBuilderCache::Release(first);
    // The released builder is too small for 300, so another is made and the first stays in the
    // cache beside it. One of 600 is not kept at all.
    const auto larger = StringBuilderCache::Acquire(300);
    const auto untracked = StringBuilderCache::Acquire(600);
    StringBuilderCache::Release(larger);
    StringBuilderCache::Release(untracked);
    EXPECT_EQ(StringBuilderCache::Acquire(300), larger);
    EXPECT_EQ(StringBuilderCache::Acquire(), first);
    EXPECT_NE(StringBuilderCache::Acquire(600), untracked);
}

} // namespace
} // namespace KVN
