// Measuring UI rectangles. A missing one throws NullReferenceException.
#pragma once

#include "platform/ui/canvas/RectTransform.h"

namespace Engine {
class ScrollView;
}

namespace KVN {

using RectTransformRef = Engine::Ref<Engine::RectTransform>;

/// In the rectangle's own units.
namespace RectTransformExtensions {
[[nodiscard]] float GetWidth(const RectTransformRef& rect);
[[nodiscard]] float GetHeight(const RectTransformRef& rect);
} // namespace RectTransformExtensions

/// In world space. Sizes and bounds run from the bottom left corner to the top right one, so they suit a rectangle
/// that is not turned.
namespace RectTransformHelper {
[[nodiscard]] float GetWidthInWorldSpace(const RectTransformRef& rt);
[[nodiscard]] float GetHeightInWorldSpace(const RectTransformRef& rt);
[[nodiscard]] Engine::Vector3 GetRightTopCorner(const RectTransformRef& rt);
[[nodiscard]] Engine::Vector3 GetLeftBottomCorner(const RectTransformRef& rt);
void GetLeftCorners(const RectTransformRef& rt, Engine::Vector3& leftTop, Engine::Vector3& leftBottom);
void GetRightCorners(const RectTransformRef& rt, Engine::Vector3& rightTop, Engine::Vector3& rightBottom);
[[nodiscard]] Engine::Vector3 GetLeftCenter(const RectTransformRef& rt);
[[nodiscard]] Engine::Vector3 GetRightCenter(const RectTransformRef& rt);
void GetXBounds(const RectTransformRef& rt, float& xMin, float& xMax);
void GetYBounds(const RectTransformRef& rt, float& yMin, float& yMax);
[[nodiscard]] float GetBoundsXMin(const RectTransformRef& rt);
[[nodiscard]] float GetBoundsXMax(const RectTransformRef& rt);
[[nodiscard]] float GetBoundsYMin(const RectTransformRef& rt);
[[nodiscard]] float GetBoundsYMax(const RectTransformRef& rt);
[[nodiscard]] Engine::Rect GetWorldRect(const RectTransformRef& rt);
} // namespace RectTransformHelper

namespace ScrollRectExtensions {
/// The position to give the content so that this child of it comes into view. Brings every canvas up to date first.
[[nodiscard]] Engine::Vector2 GetSnapToPositionToBringChildIntoView(const Engine::Ref<Engine::ScrollView>& scrollView,
                                                                    const RectTransformRef& child);
} // namespace ScrollRectExtensions

} // namespace KVN
