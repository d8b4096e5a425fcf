/*
 * Pins down decimal arithmetic through its printed text, so that the number of places is checked
 * along with the value. The first test covers results that fit or can be rounded, and the second
 * those that must be refused. Arithmetic and Parse throw on overflow, while TryParse and the
 * integer conversions return an empty optional.
 */
#include "base/Decimal.h"

#include <gtest/gtest.h>

namespace {

using Base::Decimal;

// Malformed text throws here, which the second test relies on.
Decimal D(std::string_view text) {
    return Decimal::Parse(text);
}

TEST(Decimal, ComputesExactlyAndKeepsTheScale) {
    // A sum keeps the longer scale, as in 1.50 + 1 = 2.50, and a product adds the scales up. A
    // quotient gets the places it needs but no fewer than the dividend had, so 10 / 4 is 2.5 and
    // 2.50 / 1 stays 2.50.
    const std::pair<Decimal, const char*> cases[] = {
        {D("1.5") + 2, "3.5"},
        {D("1.50") + 1, "2.50"},
        {D("0.1") + D("0.2"), "0.3"},
        {D("1.5") * D("1.5"), "2.25"},
        {D("1") - D("1.25"), "-0.25"},
        {D("-1.5") + D("1.5"), "0.0"},
        {D("10") / 4, "2.5"},
        {D("1") / 8, "0.125"},
        {D("2.50") / 1, "2.50"},
        {D("1") / D("0.5"), "2"},
        {D("1") / 3, "0.3333333333333333333333333333"},
        {D("2") / 3, "0.6666666666666666666666666667"},
        {D("1") / 3 * 3, "0.9999999999999999999999999999"},
        {D("79228162514264337593543950335") / 10, "7922816251426433759354395033.5"},
        {D("79228162514264337593543950335") - 1, "79228162514264337593543950334"},
        // Digits that do not fit are rounded half to even.
        {D("0.00000000000000000000000000025"), "0.0000000000000000000000000002"},
        {D("0.00000000000000000000000000035"), "0.0000000000000000000000000004"},
        {D("0.000000000000000000000000000250001"), "0.0000000000000000000000000003"},
        {D("7922816251426433759354395033.45"), "7922816251426433759354395033.4"},
        {D("7922816251426433759354395033.55"), "7922816251426433759354395034"},
        {D("+007"), "7"},
        {D("-0"), "0"},
        {Decimal(int64_t{-9'223'372'036'854'775'807} - 1), "-9223372036854775808"},
        {Decimal(uint64_t{18'446'744'073'709'551'615U}), "18446744073709551615"},
        {Decimal::FromDouble(0.1), "0.1"},
        {Decimal::FromDouble(2.5), "2.5"},
        {Decimal::FromDouble(1e20), "100000000000000000000"},
        {Decimal::FromDouble(1.0 / 3), "0.333333333333333"},
        {Decimal::FromSingle(0.1F), "0.1"},
        {-D("1.5"), "-1.5"},
    };
    // In the table, ...033.55 would round to ...033.6, but its digits then exceed the largest
    // coefficient by one. The last place is dropped as well, which gives ...034.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.ToString(), text);
    }
    // Equality goes by value, so a different scale does not matter.
    EXPECT_EQ(D("1.5"), D("1.50"));
    EXPECT_LT(D("-2"), D("1.5"));
    EXPECT_GT(D("0.3"), D("0.29999"));
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(D("2.5").ToInt64(), 2);
    EXPECT_EQ(D("3.5").ToInt64(), 4);
    EXPECT_EQ(D("-3.5").ToInt64(), -4);
    // A negative value, or one past the largest unsigned 64-bit integer, gives no result instead
    // of wrapping around.
    EXPECT_EQ(D("-1").ToUInt64(), std::nullopt);
    EXPECT_EQ(D("18446744073709551616").ToUInt64(), std::nullopt);
    EXPECT_EQ(D("3.25").ToDouble(), 3.25);
}

TEST(Decimal, RefusesWhatDoesNotFit) {
    // This is 2^96 - 1, the largest coefficient, so adding 1 or doubling it cannot fit.
    const Decimal largest = D("79228162514264337593543950335");
    EXPECT_THROW(static_cast<void>(largest + 1), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(largest * 2), Base::OverflowException);
    // Dividing by a half doubles the value, so a division can overflow too.
    EXPECT_THROW(static_cast<void>(largest / D("0.5")), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(-largest - 1), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(D("1") / 0), Base::DivideByZeroException);
    // There are no places to round away in a whole number, so one past the largest is refused.
    EXPECT_THROW(static_cast<void>(D("79228162514264337593543950336")), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(Decimal::FromDouble(1e29)), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(Decimal::FromDouble(std::nan(""))), Base::OverflowException);
    // Exponents and leading spaces are not accepted, nor is a sign or a point without digits.
    for (const char* text : {"", "-", ".", "1.2.3", "1e5", "abc", " 1"}) {
        EXPECT_EQ(Decimal::TryParse(text), std::nullopt) << text;
    }
    EXPECT_THROW(static_cast<void>(D("x")), Base::FormatException);
    // A product's places past 28 are rounded rather than refused.
    EXPECT_EQ((D("0.0000000000000001") * D("0.0000000000000001")).ToString(), "0.0000000000000000000000000000");
}

} // namespace
