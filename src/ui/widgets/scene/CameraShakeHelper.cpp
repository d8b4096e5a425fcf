/*
 * Runs one named coroutine that adds a wandering offset to the camera's local position each frame.
 * The offset heads for a random point on a circle and, until the time is up, takes a new point on
 * arrival. The coroutine's name is the shared state: starting, stopping and the busy test all go
 * through it.
 */
#include "ui/widgets/scene/CameraShakeHelper.h"

#include "core/routines/CoroutineMgr.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"

#include <cmath>

namespace KVNCore::Script::UI {
namespace {

using Engine::Vector3;
using KVN::CoroutineMgr;

constexpr const char* RoutineName = "ShakeScreen";
/// Units a second.
constexpr float OffsetSpeed = 50;

// The angle is drawn in degrees and y stays 0, so the height is left alone: with range 2, angle 0
// gives (0, 0, 2) and angle 90 about (2, 0, 0).
Vector3 GetOffset(float range) {
    const float angle = static_cast<float>(Engine::Random::Range(0, 360)) * Engine::Math::DegToRad;
    return {range * std::sin(angle), 0, range * std::cos(angle)};
}

Base::Routine ShakeRandomOffset(Engine::Ref<Engine::Camera> camera, float duration, float magnitude, bool restore,
                                std::function<void()> onShakeEnd) {
    Vector3 offset(0);
    Vector3 target = GetOffset(magnitude);
    const Vector3 start = camera ? camera->GetTransform()->LocalPosition() : Vector3(0);
    float elapsed = 0;
    // Once the duration has passed no new target is chosen, but the offset still travels to its
    // last one. With magnitude 1 that is at most 2 units, about 0.04 seconds. The camera is tested
    // again after each yield, as it may be gone by then.
    while (camera && (elapsed < duration || !Engine::Math::Approximately(offset, target))) {
        offset = Engine::Math::MoveTowards(offset, target, OffsetSpeed * Engine::Time::DeltaTime());
        if (elapsed < duration && Engine::Math::Approximately(offset, target)) {
            target = GetOffset(magnitude);
        }
        camera->GetTransform()->SetLocalPosition(camera->GetTransform()->LocalPosition() + offset);
        elapsed += Engine::Time::DeltaTime();
        co_yield nullptr;
    }
    // Frees the name now, so that the handler can start the next shake.
    CameraShakeHelper::StopShakeScreen();
    if (camera && restore) {
        // This also discards whatever else moved the camera during the shake.
        camera->GetTransform()->SetLocalPosition(start);
    }
    if (camera && onShakeEnd) {
        onShakeEnd();
    }
}

} // namespace

void CameraShakeHelper::ShakeScreenRandomOffset(Engine::Ref<Engine::Camera> camera, float duration, float magnitude,
                                                bool isNeedRestorePos, std::function<void()> onShakeEnd) {
    // A refused call drops its onShakeEnd without calling it.
    if (!IsShakingScreen()) {
        CoroutineMgr::StartCoroutine(
            ShakeRandomOffset(camera, duration, magnitude, isNeedRestorePos, std::move(onShakeEnd)), RoutineName);
    }
}

void CameraShakeHelper::StopShakeScreen() {
    CoroutineMgr::StopCoroutine(RoutineName);
}

bool CameraShakeHelper::IsShakingScreen() {
    return CoroutineMgr::HasCoroutine(RoutineName);
}

} // namespace KVNCore::Script::UI
