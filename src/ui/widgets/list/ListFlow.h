#pragma once

#include "platform/ui/canvas/RectTransform.h"

#include <cstdint>

namespace KVN::UI {

/// The first entry is at the edge named first.
enum class ListItemArrangeType : int32_t { TopToBottom, BottomToTop, LeftToRight, RightToLeft };

/// An arrangement as an axis and a direction. Distances "along" the flow grow towards the later entries in all four.
struct ListFlow {
    Engine::Axis Axis = Engine::VerticalAxis;
    /// 1 when later entries lie further up or right, else -1.
    float Sign = -1;

    [[nodiscard]] static constexpr ListFlow Of(ListItemArrangeType type) noexcept {
        using enum ListItemArrangeType;
        return {type == TopToBottom || type == BottomToTop ? Engine::VerticalAxis : Engine::HorizontalAxis,
                type == BottomToTop || type == LeftToRight ? 1.0f : -1.0f};
    }

    [[nodiscard]] float Along(Engine::Vector2 point) const noexcept { return Sign * point[Axis]; }
    [[nodiscard]] Engine::Vector2 WithAlong(Engine::Vector2 point, float distance) const noexcept {
        point[Axis] = Sign * distance;
        return point;
    }
    /// How far from a rectangle's start edge a pivot lies, as a fraction of its size.
    [[nodiscard]] float Fraction(Engine::Vector2 pivot) const noexcept {
        return Sign > 0 ? pivot[Axis] : 1 - pivot[Axis];
    }
    /// A pivot or an anchor, moved to the start edge.
    [[nodiscard]] Engine::Vector2 AtStart(Engine::Vector2 pivot) const noexcept {
        pivot[Axis] = Sign > 0 ? 0 : 1;
        return pivot;
    }
};

} // namespace KVN::UI
