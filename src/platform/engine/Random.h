#pragma once

#include <cstdint>

namespace Engine {

/// The shared generator for game play; not for secrets. Any thread.
class Random {
public:
    static void Seed(uint32_t seed);
    /// From 0 to 1.
    [[nodiscard]] static float Value();
    [[nodiscard]] static float Range(float min, float max);
    /// From `min` up to, but not including, `max`; `min` when they are equal.
    [[nodiscard]] static int32_t Range(int32_t min, int32_t max);
};

} // namespace Engine
