/*
 * Tests points against a camera's view and finds where that view meets a plane. The corner search
 * casts a ray through each viewport corner and the centre, and the overloads that take a normal
 * and a point build a plane and forward to the others. CameraView applies this to the plane
 * through the origin that faces up, and recomputes when its transform has moved or turned.
 */
#include "core/scene/CameraTools.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"

namespace KVN {

using Engine::Camera;
using Engine::Plane;
using Engine::Ref;
using Engine::Vector3;

bool CameraTools::IsInCameraView(Vector3 worldPos, const Ref<Camera>& camera) {
    const Vector3 point = camera->WorldToViewportPoint(worldPos);
    const auto eye = camera->GetTransform();
    // The viewport range alone is not enough, because a point behind the camera can project into
    // it too. A positive dot product means less than 90 degrees from the forward axis.
    return point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1 &&
           glm::dot(Engine::Math::Normalized(worldPos - eye->Position()), eye->Forward()) > 0;
}

bool CameraTools::GetPlaneCorners(const Plane& plane, const Ref<Camera>& camera, Corners& corners) {
    const Engine::Vector2 viewportPoints[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    for (size_t i = 0; i < corners.size(); ++i) {
        if (!GetRayPlaneIntersection(plane, camera->ViewportPointToRay(viewportPoints[i]), corners[i])) {
            return false;
        }
    }
    return true;
}

bool CameraTools::GetPlaneCorners(Vector3 normal, Vector3 planePoint, const Ref<Camera>& camera, Corners& corners) {
    return GetPlaneCorners(Plane::Through(normal, planePoint), camera, corners);
}

bool CameraTools::GetRayPlaneIntersection(const Plane& plane, const Engine::Ray& ray, Vector3& intersection) {
    // No hit becomes 0, which the test for a positive distance rejects together with a plane at
    // the ray's origin.
    const float distance = plane.Raycast(ray).value_or(0);
    intersection = distance > 0 ? ray.PointAt(distance) : Vector3(0);
    return distance > 0;
}

bool CameraTools::GetRayPlaneIntersection(Vector3 normal, Vector3 planePoint, const Engine::Ray& ray,
                                          Vector3& intersection) {
    return GetRayPlaneIntersection(Plane::Through(normal, planePoint), ray, intersection);
}

void CameraView::OnStart() {
    mCamera = GetComponent<Camera>();
    ComputeCorners();
}

void CameraView::OnUpdate() {
    if (!Engine::Math::Approximately(GetTransform()->Position(), mOriPos) ||
        !Engine::Math::Approximately(GetTransform()->EulerAngles(), mOriAng)) {
        ComputeCorners();
    }
}

void CameraView::ComputeCorners() {
    // The pose is stored whether or not the plane is hit, so a view that misses it is not tried
    // again until the camera moves.
    mOriPos = GetTransform()->Position();
    mOriAng = GetTransform()->EulerAngles();
    CameraTools::GetPlaneCorners(Engine::Math::Up, Vector3(0), mCamera, mCorners);
}

void CameraView::RegisterType() {
    Reflect::Class<CameraView>().Base<Component>();
}

} // namespace KVN
