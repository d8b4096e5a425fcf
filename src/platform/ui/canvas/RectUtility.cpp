/*
 * Converts between screen points, world points and a rectangle's own space, and puts boxes around
 * rectangles. A hit is tested in steps: a ray from the screen point meets the rectangle's plane,
 * that point is taken into local space, and there it is compared with GetRect, so a rotated
 * rectangle needs no special case. A ray that misses the plane gives nullopt, which ends the
 * chain.
 */
#include "platform/ui/canvas/RectUtility.h"

#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectTransform.h"

namespace Engine::RectUtility {

std::optional<Vector3> ScreenToWorldPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    // An overlay is looked at from far in front, so that a rectangle's depth does not matter.
    constexpr float OverlayDistance = 1000;
    const Vector3 position = rect.Position();
    const Ray ray = camera ? camera->ScreenPointToRay(screenPoint)
                           : Ray{.Origin = {screenPoint, position.z - OverlayDistance}, .Direction = Math::Forward};
    const auto distance = Plane::Through(rect.Forward(), position).Raycast(ray);
    return distance ? std::optional(ray.PointAt(*distance)) : std::nullopt;
}

std::optional<Vector2> ScreenToLocalPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    const auto world = ScreenToWorldPoint(rect, screenPoint, camera);
    return world ? std::optional<Vector2>(rect.InverseTransformPoint(*world)) : std::nullopt;
}

bool ContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    const auto local = ScreenToLocalPoint(rect, screenPoint, camera);
    if (!local || !rect.GetRect().Contains(*local)) {
        return false;
    }
    // An axis that is scaled to nothing maps every point to the pivot.
    const Vector3 scale = rect.LossyScale();
    return scale.x != 0 && scale.y != 0;
}

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    return camera ? camera->WorldToScreenPoint(worldPoint) : worldPoint;
}

Bounds RelativeBounds(const Transform& root, const Transform& child) {
    const Matrix4 toRoot = root.WorldToLocalMatrix();
    std::optional<Bounds> bounds;
    for (const auto& rect : child.GetComponentsInChildren<RectTransform>()) {
        for (const Vector3& corner : rect->WorldCorners()) {
            const Vector3 point = Math::MultiplyPoint(toRoot, corner);
            // The first corner starts the box, so that the origin of `root` is not drawn into it.
            bounds = bounds.value_or(Bounds{.Center = point});
            bounds->Encapsulate(point);
        }
    }
    return bounds.value_or(Bounds());
}

Rect Enclose(const Matrix4& matrix, const Rect& rect) {
    // Negative parts of the two edges push the minimum out and positive parts the maximum, which
    // spares mapping all four corners. A 10 by 4 rectangle at the origin, turned a quarter to the
    // left, has the edges (0, 10) and (-4, 0) and so the box from (-4, 0) to (0, 10). The result's
    // w is dropped, so the matrix must have no perspective.
    const Vector2 corner = matrix * Vector4(rect.Min(), 0, 1);
    const Vector2 across = Vector2(matrix[0]) * rect.Width;
    const Vector2 up = Vector2(matrix[1]) * rect.Height;
    return Rect::FromMinMax(corner + glm::min(across, 0.0f) + glm::min(up, 0.0f),
                            corner + glm::max(across, 0.0f) + glm::max(up, 0.0f));
}

} // namespace Engine::RectUtility
