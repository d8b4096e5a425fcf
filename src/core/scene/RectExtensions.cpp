/*
 * Measures a UI rectangle in its own units or in world space, and works out where scroll content
 * must go to show a child. The world-space helpers start from the rectangle's four world corners,
 * taken singly through CornerOf or together in GetWorldRect. No state is kept here, so each call
 * asks for the corners anew.
 */
#include "core/scene/RectExtensions.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/ScrollView.h"

namespace KVN {

using Engine::Vector3;

float RectTransformExtensions::GetWidth(const RectTransformRef& rect) {
    return rect->GetRect().Width;
}

float RectTransformExtensions::GetHeight(const RectTransformRef& rect) {
    return rect->GetRect().Height;
}

namespace RectTransformHelper {
namespace {

// The values index the array from WorldCorners, so they must keep its order: clockwise from the
// bottom left, with TopRight at 2.
enum Corner { BottomLeft, TopLeft, TopRight, BottomRight };

Vector3 CornerOf(const RectTransformRef& rt, Corner corner) {
    return rt->WorldCorners()[corner];
}

} // namespace

float GetWidthInWorldSpace(const RectTransformRef& rt) {
    return GetWorldRect(rt).Width;
}

float GetHeightInWorldSpace(const RectTransformRef& rt) {
    return GetWorldRect(rt).Height;
}

Vector3 GetRightTopCorner(const RectTransformRef& rt) {
    return CornerOf(rt, TopRight);
}

Vector3 GetLeftBottomCorner(const RectTransformRef& rt) {
    return CornerOf(rt, BottomLeft);
}

void GetLeftCorners(const RectTransformRef& rt, Vector3& leftTop, Vector3& leftBottom) {
    leftTop = CornerOf(rt, TopLeft);
    leftBottom = CornerOf(rt, BottomLeft);
}

void GetRightCorners(const RectTransformRef& rt, Vector3& rightTop, Vector3& rightBottom) {
    rightTop = CornerOf(rt, TopRight);
    rightBottom = CornerOf(rt, BottomRight);
}

Vector3 GetLeftCenter(const RectTransformRef& rt) {
    // The midpoint of the left edge, which holds for a turned rectangle too: (0, 4) and (0, 0)
    // give (0, 2).
    return (CornerOf(rt, TopLeft) + CornerOf(rt, BottomLeft)) / 2.0f;
}

Vector3 GetRightCenter(const RectTransformRef& rt) {
    return (CornerOf(rt, TopRight) + CornerOf(rt, BottomRight)) / 2.0f;
}

void GetXBounds(const RectTransformRef& rt, float& xMin, float& xMax) {
    xMin = GetBoundsXMin(rt);
    xMax = GetBoundsXMax(rt);
}

void GetYBounds(const RectTransformRef& rt, float& yMin, float& yMax) {
    yMin = GetBoundsYMin(rt);
    yMax = GetBoundsYMax(rt);
}

// Reads one corner instead of searching all four. If a rectangle from (1, 2) to (5, 4) is turned
// half round about its centre, its bottom left corner lies at (5, 4), so this gives 5 and
// GetBoundsXMax gives 1.
float GetBoundsXMin(const RectTransformRef& rt) {
    return CornerOf(rt, BottomLeft).x;
}

float GetBoundsXMax(const RectTransformRef& rt) {
    return CornerOf(rt, TopRight).x;
}

float GetBoundsYMin(const RectTransformRef& rt) {
    return CornerOf(rt, BottomLeft).y;
}

float GetBoundsYMax(const RectTransformRef& rt) {
    return CornerOf(rt, TopRight).y;
}

Engine::Rect GetWorldRect(const RectTransformRef& rt) {
    const std::array<Vector3, 4> corners = rt->WorldCorners();
    // Corners at (1, 2) and (5, 4) give a width of 4 and a height of 2.
    return Engine::Rect::FromMinMax(corners[BottomLeft], corners[TopRight]);
}

} // namespace RectTransformHelper

Engine::Vector2
ScrollRectExtensions::GetSnapToPositionToBringChildIntoView(const Engine::Ref<Engine::ScrollView>& scrollView,
                                                            const RectTransformRef& child) {
    // Must come before the positions are read, since pending layout changes could still move them.
    Engine::Canvas::ForceUpdateCanvases();
    // The content moves opposite to the child's offset: a viewport at (0, 0) and a child at (0,
    // -300) give (0, 300).
    return -Engine::Vector2(scrollView->Viewport()->LocalPosition() + child->LocalPosition());
}

} // namespace KVN
