#pragma once

#include "platform/engine/Math.h"

#include <optional>

namespace Engine {

class Camera;
class RectTransform;
class Transform;

/// Between the screen and rectangles. The camera is the canvas's event camera: null for an overlay, whose world units
/// are pixels.
namespace RectUtility {

/// Where the screen point meets the rectangle's plane, inside it or not; nothing when it misses the plane.
[[nodiscard]] std::optional<Vector3> ScreenToWorldPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera);
[[nodiscard]] std::optional<Vector2> ScreenToLocalPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera);
[[nodiscard]] bool ContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
[[nodiscard]] Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);

/// The box, in the space of `root`, around `child` and the active rectangles below it.
[[nodiscard]] Bounds RelativeBounds(const Transform& root, const Transform& child);

/// The upright rectangle around `rect` once it has gone through the matrix.
[[nodiscard]] Rect Enclose(const Matrix4& matrix, const Rect& rect);

} // namespace RectUtility
} // namespace Engine
