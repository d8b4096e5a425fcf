// Annotations for the game code and its tools.
#pragma once

#include <cstdint>

namespace KVN {

/// Marks a step of asset processing, and gives its place among the others.
class CustomAttribute {
public:
    explicit CustomAttribute(int32_t order) noexcept : m_Order(order) {}

    [[nodiscard]] int32_t Order() const noexcept { return m_Order; }

private:
    int32_t m_Order;
};

class PreProcessAssetsAttribute : public CustomAttribute {
public:
    using CustomAttribute::CustomAttribute;
};

class PostProcessAssetsAttribute : public CustomAttribute {
public:
    using CustomAttribute::CustomAttribute;
};

/// Has the editing tools show a range within two limits.
struct MinMaxRangeAttribute {
    float MinValue = 0;
    float MinValueLimit;
    float MaxValue = 0;
    float MaxValueLimit;

    MinMaxRangeAttribute(float minLimit, float maxLimit) noexcept : MinValueLimit(minLimit), MaxValueLimit(maxLimit) {}
};

} // namespace KVN
