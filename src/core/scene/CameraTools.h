#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <array>

namespace Engine {
class Camera;
}

namespace KVN {

class CameraTools {
    using Vector3 = Engine::Vector3;

public:
    /// Bottom left, bottom right, top right, top left and centre of a view.
    using Corners = std::array<Vector3, 5>;

    /// The edges of the view count; what lies behind the camera does not.
    [[nodiscard]] static bool IsInCameraView(Vector3 worldPos, const Engine::Ref<Engine::Camera>& camera);

    /// Where the view meets the plane. At the first miss it answers false: that entry is zero, the rest are untouched.
    static bool GetPlaneCorners(const Engine::Plane& plane, const Engine::Ref<Engine::Camera>& camera,
                                Corners& corners);
    static bool GetPlaneCorners(Vector3 normal, Vector3 planePoint, const Engine::Ref<Engine::Camera>& camera,
                                Corners& corners);

    /// False, and zero, unless the plane lies ahead of the ray's origin.
    static bool GetRayPlaneIntersection(const Engine::Plane& plane, const Engine::Ray& ray, Vector3& intersection);
    static bool GetRayPlaneIntersection(Vector3 normal, Vector3 planePoint, const Engine::Ray& ray,
                                        Vector3& intersection);
};

/// For developers: keeps track of where the view of the camera beside it meets the ground.
class CameraView final : public Engine::Component {
public:
    /// Zero until it has started.
    [[nodiscard]] const CameraTools::Corners& Corners() const noexcept { return mCorners; }
    /// A shipped client draws no developer overlays.
    void DrawCameraViewRect() const noexcept {}

    static void RegisterType();

private:
    void OnStart() override;
    void OnUpdate() override;
    void ComputeCorners();

    Engine::Ref<Engine::Camera> mCamera;
    /// The pose that the corners belong to.
    Engine::Vector3 mOriPos{0};
    Engine::Vector3 mOriAng{0};
    CameraTools::Corners mCorners{};
};

} // namespace KVN
