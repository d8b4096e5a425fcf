#pragma once

#include "platform/ui/canvas/RectTransform.h"

namespace Engine {

class LayoutRebuilder {
public:
    /// Has the layout that this rectangle takes part in, if any, redone before the next frame is drawn.
    static void MarkLayoutForRebuild(RectTransform* rect);
    /// Lays out the rectangle and the unbroken chain of controllers below it, now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

/// What the enabled layout elements of an object ask for together; 0 where none has an opinion.
namespace LayoutUtility {

[[nodiscard]] float MinSize(const RectTransform& rect, Axis axis);
/// Never less than the minimum.
[[nodiscard]] float PreferredSize(const RectTransform& rect, Axis axis);
[[nodiscard]] float FlexibleSize(const RectTransform& rect, Axis axis);

} // namespace LayoutUtility
} // namespace Engine
