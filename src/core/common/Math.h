// Angles are in degrees, and the ground is the x-z plane. Any thread.
#pragma once

#include "platform/engine/Math.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace KVN {

class AngleTool {
public:
    /// The heading on the ground, from +z towards +x: -180 to 180.
    [[nodiscard]] static float DirToAngle(Engine::Vector3 v) noexcept;
    /// The shortest signed turn; half a circle is +180.
    [[nodiscard]] static float AngleOffset(float from, float to) noexcept;
    /// Turns by at most `step` the shorter way. The result may leave 0 to 360.
    [[nodiscard]] static float AngleStep(float from, float to, float step) noexcept;
};

namespace Common {

/// Clamps. Unless `min` is below `max` it logs an error and answers `v`.
[[nodiscard]] float GetRangeValue(float v, float min, float max);
[[nodiscard]] int Clamp(int value, int min, int max) noexcept;
/// Whether the value lies between the bounds, in either order and both included.
[[nodiscard]] bool IsClamp(int value, int minValue, int maxValue) noexcept;
/// Halves go away from zero. Throws ArgumentOutOfRangeException unless `precision` is from 0 to 15.
[[nodiscard]] float Round(float num, int precision);
[[nodiscard]] double Round(double num, int precision);
[[nodiscard]] bool FloatEqual(float a, float b, float tolerance = std::numeric_limits<float>::denorm_min()) noexcept;
[[nodiscard]] bool Approximately(float a, float b, float esp = 0.0001f) noexcept;
/// Of a sorted list's elements from `startIndex` to `endIndex`, both included. A bad range gives false and 0.
bool CalcMedian(float& median, const std::vector<float>& list, int startIndex, int endIndex);

/// Both clamp, and work in single precision.
[[nodiscard]] float InverseLerpLong(int64_t a, int64_t b, int64_t value) noexcept;
[[nodiscard]] int64_t LerpLong(int64_t a, int64_t b, float t) noexcept;

/// From 0 up to 360.
[[nodiscard]] float SimplifyDegree_360(float degreeValue) noexcept;
/// The angle from -90 to 90 that has the same sine.
[[nodiscard]] float SimplifyDegree_90(float degreeValue) noexcept;
[[nodiscard]] float DegreeTowards(float from, float to, float maxDelta) noexcept;

/// Halves go to the even neighbour.
[[nodiscard]] Engine::Vector2Int ToVector2Int(Engine::Vector2 vector2) noexcept;
/// Appends each cell of the rectangle's border once, going round from its lowest corner along x.
void GetSurroundPath(int minX, int maxX, int minY, int maxY, std::vector<Engine::Vector2Int>& result);
/// How often the segment crosses the circle on the ground, and where, nearest the start first. `radius` is not squared.
int LineInterCircle(Engine::Vector3 ptStart, Engine::Vector3 ptEnd, Engine::Vector3 ptCenter, double radius,
                    Engine::Vector3& ptInter1, Engine::Vector3& ptInter2) noexcept;

/// Bit rotations. The byte forms are meant for 0 to 8 bits.
[[nodiscard]] uint8_t RecyclingShiftLeft(uint8_t v, int bits) noexcept;
[[nodiscard]] uint8_t RecyclingShiftRight(uint8_t v, int bits) noexcept;
[[nodiscard]] uint32_t RecyclingShiftLeft(uint32_t v, int bits) noexcept;
[[nodiscard]] uint32_t RecyclingShiftRight(uint32_t v, int bits) noexcept;
/// Between a number and its four bytes, the most significant first.
void UInt4Bit(uint32_t v, uint32_t& v1, uint32_t& v2, uint32_t& v3, uint32_t& v4) noexcept;
void Bit4UInt(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t& v) noexcept;
/// From 0xRRGGBBAA.
[[nodiscard]] Engine::Color ConverHex2RGBA(uint32_t hex) noexcept;

} // namespace Common
} // namespace KVN
