/*
 * Pins the edges of two float helpers: approximate equality, over a table tried in both argument
 * orders, and the angle in degrees, which is 0 once the vectors are too short to have a direction.
 */
#include "platform/engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Engine;

TEST(EngineMath, FloatsAreApproximatelyEqualWithinAMillionthOrEightOfTheSmallestSteps) {
    constexpr float Smallest = std::numeric_limits<float>::denorm_min();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // The tolerance grows with the larger operand: at 1e6 a millionth is 1, so a gap of 0.5
    // passes. Near zero the floor of eight denormal steps takes over, and it is exclusive: 7 steps
    // pass, 8 fail.
    const struct {
        float A, B;
        bool Equal;
    } cases[] = {
        {1, 1.0000005f, true},   {1, 1.000002f, false},    {1e6f, 1e6f + 0.5f, true}, {0, 0, true},
        {0, 7 * Smallest, true}, {0, 8 * Smallest, false}, {1e-39f, 0, false},        {-0.0f, 0, true},
        {NaN, NaN, false},       {NaN, 0, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Math::Approximately(row.A, row.B), row.Equal) << row.A << " ~ " << row.B;
        EXPECT_EQ(Math::Approximately(row.B, row.A), row.Equal) << row.B << " ~ " << row.A;
    }
}

TEST(EngineMath, TheAngleBetweenVectorsIsNoneWhenEitherHasNoDirection) {
    EXPECT_EQ(Math::RadToDeg, 57.29578f);
    EXPECT_EQ(Math::Angle({1, 0, 0}, {0, 1, 0}), std::acos(0.0f) * 57.29578f);
    EXPECT_EQ(Math::Angle({2, 0, 0}, {-3, 0, 0}), std::acos(-1.0f) * 57.29578f);
    EXPECT_EQ(Math::Angle({1, 1, 0}, {1, 1, 0}), 0);
    EXPECT_EQ(Math::Angle({}, {0, 1, 0}), 0);
    // The product of the lengths is 1e-16 here, 1e-14 there.
    EXPECT_EQ(Math::Angle({1e-8f, 0, 0}, {0, 1e-8f, 0}), 0);
    EXPECT_EQ(Math::Angle({1e-7f, 0, 0}, {0, 1e-7f, 0}), std::acos(0.0f) * 57.29578f);
}

} // namespace
