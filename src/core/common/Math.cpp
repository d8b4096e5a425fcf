/*
 * Does the arithmetic for angles, rounding, ranges, ground geometry and bit patterns. The
 * functions keep no state between calls and work from their arguments alone. Most of the care goes
 * into edges: angles that cross zero, 64-bit differences that overflow, and shifts as wide as the
 * type. The degree helpers normalise their input to one turn before they compare, so callers may
 * pass angles of several turns.
 */
#include "core/common/Math.h"

#include "core/log/D.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace KVN {

// The x coordinate goes first into atan2, which puts zero on +z: (1, 0, 0) gives 90 and (0, 0, -1)
// gives 180.
float AngleTool::DirToAngle(Engine::Vector3 v) noexcept {
    return std::atan2(v.x, v.z) * Engine::Math::RadToDeg;
}

// Repeat brings the difference into one positive turn, and more than half a turn is then taken the
// other way. From 350 to 10 gives 20; from 10 to 350 gives 340, hence -20.
float AngleTool::AngleOffset(float from, float to) noexcept {
    const float turn = Engine::Math::Repeat(to - from, 360);
    return turn > 180 ? turn - 360 : turn;
}

float AngleTool::AngleStep(float from, float to, float step) noexcept {
    const float offset = AngleOffset(from, to);
    // The minimum keeps the step from passing the target. From 350 to 10, a step of 5 gives 355
    // and a step of 30 gives 370, which is 10 after a full turn.
    return from + Engine::Math::Sign(offset) * std::min(std::abs(offset), step);
}

namespace Common {
namespace {

constexpr int MaxPrecision = 15;
/// From here up a double has no fraction to round.
constexpr double WholeNumbersOnly = 1e16;
constexpr double SegmentTolerance = 0.0001;
constexpr uint32_t ShiftMask = 31;

/// Exact up to the float's precision, also where the difference does not fit in 64 signed bits.
float Difference(int64_t to, int64_t from) {
    // The unsigned subtraction holds even the widest gap, from the lowest to the highest int64_t,
    // which a signed one would overflow.
    const auto magnitude = static_cast<float>(uint64_t(std::max(to, from)) - uint64_t(std::min(to, from)));
    return to < from ? -magnitude : magnitude;
}

// Masking keeps the shift counts below 32, where a shift is defined. 0x81 turned left by 1 is
// 0x102 | 0x01, and the cast drops the ninth bit to leave 0x03.
uint8_t ShiftBothWays(uint32_t byte, uint32_t left, uint32_t right) {
    return static_cast<uint8_t>(byte << (left & ShiftMask) | byte >> (right & ShiftMask));
}

} // namespace

float GetRangeValue(float v, float min, float max) {
    if (min < max) {
        return Engine::Math::Clamp(v, min, max);
    }
    D::Error("[PublicFunc] Error min and max.");
    return v;
}

int Clamp(int value, int min, int max) noexcept {
    return Engine::Math::Clamp(value, min, max);
}

bool IsClamp(int value, int minValue, int maxValue) noexcept {
    return value >= std::min(minValue, maxValue) && value <= std::max(minValue, maxValue);
}

float Round(float num, int precision) {
    return static_cast<float>(Round(static_cast<double>(num), precision));
}

double Round(double num, int precision) {
    if (precision < 0 || precision > MaxPrecision) {
        throw Base::ArgumentOutOfRangeException("Rounding digits must be between 0 and 15, inclusive.");
    }
    const double scale = std::pow(10.0, precision);
    // With one digit, 1.25 becomes 12.5, then 13, then 1.3. NaN and infinity fail the comparison
    // and come back unchanged.
    return std::abs(num) < WholeNumbersOnly ? Base::RoundHalfAway(num * scale) / scale : num;
}

bool FloatEqual(float a, float b, float tolerance) noexcept {
    return std::abs(b - a) <= tolerance;
}

bool Approximately(float a, float b, float esp) noexcept {
    return FloatEqual(a, b, esp);
}

bool CalcMedian(float& median, const std::vector<float>& list, int startIndex, int endIndex) {
    // An end just one below the start passes as an empty range. The median is then the element at
    // `startIndex`, which the last test keeps inside the list.
    if (startIndex < 0 || startIndex - 1 > endIndex || std::max(startIndex, endIndex) >= std::ssize(list)) {
        KVN_WARNING("[Common] CalcMedian failed, list.count = {0}, {1}, {2}", list.size(), startIndex, endIndex);
        median = 0;
        return false;
    }
    const int count = endIndex - startIndex + 1;
    const int middle = startIndex + count / 2;
    // Indices 2 to 5 make a count of 4 and a middle of 4, so elements 3 and 4 are averaged; 2 to 4
    // gives element 3 alone.
    median = count > 0 && count % 2 == 0 ? (list[middle - 1] + list[middle]) * 0.5f : list[middle];
    return true;
}

float InverseLerpLong(int64_t a, int64_t b, int64_t value) noexcept {
    // Equal ends are caught first, as they would divide by zero. Descending ranges work because
    // both signs cancel: from 10 to 0, the value 4 gives -6 / -10 = 0.6.
    return a == b ? 0 : Engine::Math::Clamp01(Difference(value, a) / Difference(b, a));
}

int64_t LerpLong(int64_t a, int64_t b, float t) noexcept {
    // The distance is kept without a sign, as it can exceed int64_t. The sum is taken in unsigned
    // arithmetic, where wrapping is defined, and cast back. From 10 to 2 at 0.25 the distance is 2
    // and the result 8.
    const auto distance = Base::SaturatingCast<uint64_t>(std::abs(Difference(b, a)) * Engine::Math::Clamp01(t));
    return static_cast<int64_t>(b < a ? uint64_t(a) - distance : uint64_t(a) + distance);
}

float SimplifyDegree_360(float degreeValue) noexcept {
    // fmod keeps the sign of its input: -30 stays -30 here and becomes 330 below.
    const float remainder = std::fmod(degreeValue, 360.0f);
    // A tiny negative remainder rounds up to a full circle.
    return remainder < 0 ? std::fmod(remainder + 360, 360.0f) : remainder;
}

// Mirrors the left half of the circle onto the right: 100 gives 80, 200 gives -20 and 300 gives
// -60.
float SimplifyDegree_90(float degreeValue) noexcept {
    const float degrees = SimplifyDegree_360(degreeValue);
    if (degrees > 270) {
        return degrees - 360;
    }
    return degrees > 90 ? 180 - degrees : degrees;
}

float DegreeTowards(float from, float to, float maxDelta) noexcept {
    const float start = SimplifyDegree_360(from);
    const float target = SimplifyDegree_360(to);
    const float gap = std::abs(target - start);
    const float step = Engine::Math::Sign(target - start) * maxDelta;
    // Over half a turn apart, the shorter way crosses zero, so the step is subtracted instead of
    // added. From 350 to 10 the gap is 340 and the way really 20: a `maxDelta` of 5 gives 355, and
    // one of 30 lands on 10.
    if (gap > 180) {
        return 360 - gap < maxDelta ? target : SimplifyDegree_360(start - step);
    }
    return gap < maxDelta ? target : start + step;
}

Engine::Vector2Int ToVector2Int(Engine::Vector2 vector2) noexcept {
    return {Base::RoundToInt(vector2.x), Base::RoundToInt(vector2.y)};
}

// Each side stops before its last corner and leaves that to the next side. From (0, 0) to (2, 1)
// this appends (0, 0), (1, 0), (2, 0), (2, 1), (1, 1), (0, 1).
void GetSurroundPath(int minX, int maxX, int minY, int maxY, std::vector<Engine::Vector2Int>& result) {
    for (int x = minX; x < maxX; ++x) {
        result.emplace_back(x, minY);
    }
    for (int y = minY; y < maxY; ++y) {
        result.emplace_back(maxX, y);
    }
    for (int x = maxX; x > minX; --x) {
        result.emplace_back(x, maxY);
    }
    for (int y = maxY; y > minY; --y) {
        result.emplace_back(minX, y);
    }
}

int LineInterCircle(Engine::Vector3 ptStart, Engine::Vector3 ptEnd, Engine::Vector3 ptCenter, double radius,
                    Engine::Vector3& ptInter1, Engine::Vector3& ptInter2) noexcept {
    ptInter1 = ptInter2 = Engine::Vector3(0);
    const glm::dvec2 start(ptStart.x, ptStart.z);
    const glm::dvec2 segment = glm::dvec2(ptEnd.x, ptEnd.z) - start;
    const glm::dvec2 toCenter = glm::dvec2(ptCenter.x, ptCenter.z) - start;
    const double length = glm::length(segment);
    if (length == 0) {
        return 0;
    }
    const glm::dvec2 direction = segment / length;
    const double projection = glm::dot(toCenter, direction);
    // This is the squared radius less the squared distance from the centre to the line. For a
    // segment from (0, 0) to (10, 0), centre (5, 3) and radius 5 it is 25 - 34 + 25 = 16, so the
    // crossings lie at 5 - 4 = 1 and 5 + 4 = 9.
    const double discriminant = radius * radius - glm::dot(toCenter, toCenter) + projection * projection;
    if (discriminant < 0) {
        return 0;
    }
    int count = 0;
    // The smaller root goes first, which gives the order of the results. If only the larger one
    // falls on the segment, it fills `ptInter1`.
    for (const double t : {projection - std::sqrt(discriminant), projection + std::sqrt(discriminant)}) {
        if (t > -SegmentTolerance && t - length < SegmentTolerance) {
            const glm::dvec2 point = start + direction * t;
            (count++ == 0 ? ptInter1 : ptInter2) = Engine::Vector3(point.x, 0, point.y);
        }
    }
    return count;
}

uint8_t RecyclingShiftLeft(uint8_t v, int bits) noexcept {
    return ShiftBothWays(v, uint32_t(bits), 8 - uint32_t(bits));
}

uint8_t RecyclingShiftRight(uint8_t v, int bits) noexcept {
    return ShiftBothWays(v, 8 - uint32_t(bits), uint32_t(bits));
}

uint32_t RecyclingShiftLeft(uint32_t v, int bits) noexcept {
    return std::rotl(v, bits);
}

uint32_t RecyclingShiftRight(uint32_t v, int bits) noexcept {
    return std::rotr(v, bits);
}

void UInt4Bit(uint32_t v, uint32_t& v1, uint32_t& v2, uint32_t& v3, uint32_t& v4) noexcept {
    v1 = v >> 24;
    v2 = v >> 16 & 0xFF;
    v3 = v >> 8 & 0xFF;
    v4 = v & 0xFF;
}

void Bit4UInt(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t& v) noexcept {
    // The first shift pushes out the excess bits of `v1` by itself; the others need the mask, or
    // they would spill into the byte above.
    v = v1 << 24 | (v2 & 0xFF) << 16 | (v3 & 0xFF) << 8 | (v4 & 0xFF);
}

Engine::Color ConverHex2RGBA(uint32_t hex) noexcept {
    return Engine::Color32{uint8_t(hex >> 24), uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex)}.ToColor();
}

} // namespace Common
} // namespace KVN
