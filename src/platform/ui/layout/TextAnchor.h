#pragma once

#include <glm/vec2.hpp>

namespace Engine {

/// Where text, or a layout group's children, sit in a rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// The share of the spare room that lies to the left of the content (x) and above it (y).
[[nodiscard]] inline glm::vec2 LeadingShare(TextAnchor anchor) noexcept {
    const int column = static_cast<int>(anchor) % 3;
    const int row = static_cast<int>(anchor) / 3;
    return glm::vec2(column, row) * 0.5f;
}

} // namespace Engine
