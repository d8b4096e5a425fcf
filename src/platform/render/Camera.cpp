#include "platform/render/Camera.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/render/Rendering.h"

#include <glm/ext/matrix_clip_space.hpp>

namespace Engine {
namespace {

std::vector<Ref<Camera>>& EnabledCameras() {
    static Base::Immortal<std::vector<Ref<Camera>>> s_Cameras;
    return *s_Cameras;
}

Vector2 PixelSize(const Camera& camera) {
    return {camera.PixelWidth(), camera.PixelHeight()};
}

Vector2 ViewSizeAt(const Camera& camera, float distance) {
    return Vector2(camera.Aspect(), 1) * (2 * camera.HalfHeightAt(distance));
}

} // namespace

Ref<Camera> Camera::Main() {
    for (const Ref<Camera>& camera : All()) {
        if (camera->IsMain) {
            return camera;
        }
    }
    return nullptr;
}

const std::vector<Ref<Camera>>& Camera::All() {
    return EnabledCameras();
}

void Camera::RegisterType() {
    Reflect::Enum<CameraClear>().Values({"Color", "DepthOnly", "Nothing"});
    Reflect::Class<Camera>()
        .Base<Component>()
        .Field("IsMain", &Camera::IsMain)
        .Field("Orthographic", &Camera::Orthographic)
        .Field("OrthographicSize", &Camera::OrthographicSize)
        .Field("FieldOfView", &Camera::FieldOfView)
        .Field("NearClip", &Camera::NearClip)
        .Field("FarClip", &Camera::FarClip)
        .Field("Depth", &Camera::Depth)
        .Field("Clear", &Camera::Clear)
        .Field("BackgroundColor", &Camera::BackgroundColor)
        .Field("CullingMask", &Camera::CullingMask)
        .Field("TargetTexture", &Camera::TargetTexture)
        .Field("ForceIntoRenderTexture", &Camera::ForceIntoRenderTexture);
}

int Camera::PixelWidth() const {
    return TargetTexture ? TargetTexture->Width() : Screen::Width();
}

int Camera::PixelHeight() const {
    return TargetTexture ? TargetTexture->Height() : Screen::Height();
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

float Camera::HalfHeightAt(float distance) const {
    return Orthographic ? OrthographicSize : distance * std::tan(FieldOfView * Math::DegToRad / 2);
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const auto transform = GetTransform();
    const Quaternion back = glm::conjugate(transform->Rotation());
    return Math::Compose(back * -transform->Position(), back, Vector3(1));
}

Matrix4 Camera::ProjectionMatrix() const {
    const Vector2 half = ViewSizeAt(*this, NearClip) / 2.0f;
    return Orthographic ? glm::orthoLH_NO(-half.x, half.x, -half.y, half.y, NearClip, FarClip)
                        : glm::perspectiveLH_NO(FieldOfView * Math::DegToRad, Aspect(), NearClip, FarClip);
}

Vector3 Camera::WorldToViewportPoint(Vector3 point) const {
    const auto transform = GetTransform();
    const Vector3 local = transform->InverseTransformDirection(point - transform->Position());
    const Vector2 size = ViewSizeAt(*this, local.z);
    if (size.y == 0) {
        return Vector3(0);
    }
    return {Vector2(local) / size + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 point) const {
    return WorldToViewportPoint(point) * Vector3(PixelSize(*this), 1);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 point) const {
    const auto transform = GetTransform();
    const Vector3 local((Vector2(point) - 0.5f) * ViewSizeAt(*this, point.z), point.z);
    return transform->Position() + transform->TransformDirection(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 point) const {
    return ViewportToWorldPoint({ScreenToViewportPoint(Vector2(point)), point.z});
}

Vector2 Camera::ScreenToViewportPoint(Vector2 point) const {
    return point / PixelSize(*this);
}

Ray Camera::ViewportPointToRay(Vector2 point) const {
    const Vector3 local = Orthographic ? Math::Forward : Vector3((point - 0.5f) * ViewSizeAt(*this, 1), 1);
    return {ViewportToWorldPoint({point, NearClip}), GetTransform()->TransformDirection(glm::normalize(local))};
}

Ray Camera::ScreenPointToRay(Vector2 point) const {
    return ViewportPointToRay(ScreenToViewportPoint(point));
}

void Camera::Render() {
    Rendering::DrawCamera(*this);
}

void Camera::OnEnable() {
    Rendering::Start();
    EnabledCameras().emplace_back(this);
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), Ref(this));
}

} // namespace Engine
